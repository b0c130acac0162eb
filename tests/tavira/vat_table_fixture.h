// Journal lines for the VAT-table tests: each line with the fields that the
// list reads, named by its description (megnevezes) so that a test can say
// which lines a list takes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace vat_table_fixture {

struct Line {
    std::string name;  // megnevezes
    std::string account = "911";
    std::string contra = "311";  // empty: a head line
    std::optional<bool> debit = false;  // nullopt: a blank tartozik
    int64_t amount = 1000;
    std::optional<int64_t> vat = 270;
    std::string rate = "27";
    std::string kind = "N";
    std::optional<int64_t> month = 3;
    std::optional<int64_t> posting = 1;
    std::string document = "SZ-1";
    std::string partner = "Vevő Kft";
    std::optional<tables::Date> docDate = tables::Date{2026, 3, 10};
    std::optional<tables::Date> perfDate = tables::Date{2026, 3, 8};
    bool deleted = false;
};

inline void append(tables::Table& t, const std::vector<Line>& lines) {
    for (const Line& l : lines) {
        tables::Record r = t.blankRecord();
        auto number = [&](const char* field, const std::optional<int64_t>& v) {
            if (v) r.set(field, static_cast<long long>(*v));
        };
        auto text = [&](const char* field, const std::string& v) {
            if (!v.empty()) r.set(field, v);
        };
        number("iktatoszam", l.posting);
        text("szamlaszam", l.account);
        text("ellszamla", l.contra);
        if (l.debit) r.set("tartozik", *l.debit);
        r.set("osszeg", static_cast<long long>(l.amount));
        number("afa", l.vat);
        text("afaszaz", l.rate);
        text("afatipus", l.kind);
        number("honap", l.month);
        text("biz_szam", l.document);
        text("ugyfel", l.partner);
        text("megnevezes", l.name);
        if (l.docDate) r.set("sz_datum", *l.docDate);
        if (l.perfDate) r.set("telj_datum", *l.perfDate);
        const uint32_t recno = t.append(r);
        if (l.deleted) t.remove(recno);
    }
}

// A new journal at path with the lines.
inline void write(const std::filesystem::path& path, const std::vector<Line>& lines) {
    tables::Table::create(path, tables::layout::journalFields());
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    append(*t, lines);
}

// A new settings table at path with the rows {szoveg, megnevezes}; the
// current year's row first.
inline void writeSettings(const std::filesystem::path& path,
                          const std::vector<std::pair<std::string, std::string>>& rows) {
    tables::Table::create(path, tables::layout::settingsFields());
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    tables::Record year = t->blankRecord();
    year.set("megnevezes", std::string(tables::layout::settings::kCurrentYear));
    year.set("szoveg", "26");
    t->append(year);
    for (const auto& [key, value] : rows) {
        tables::Record r = t->blankRecord();
        r.set("szoveg", key);
        r.set("megnevezes", value);
        t->append(r);
    }
}

}  // namespace vat_table_fixture
