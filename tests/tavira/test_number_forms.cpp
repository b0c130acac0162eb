// Numbers under a Hungarian desktop's locale.  QApplication takes the process
// locale from the environment (setlocale(LC_ALL, "")), and hu_HU.UTF-8 asks
// printf and strtod for a decimal comma; what the tables store must keep the
// dBase form with a point whatever the locale.  Each test here runs with the
// process locale set to hu_HU.UTF-8 the same way, reads the written files
// raw, with python3-dbfread (which would take a comma too, so the raw bytes
// are the check of the form) and with the table layer.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "invoice_tables.h"
#include "posting/invoice_list.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/value.h"
#include "tests/tables/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;

constexpr const char* kHungarianLocale = "hu_HU.UTF-8";

class HungarianLocale : public tables::testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // As QApplication does, with the locale of a Hungarian desktop.
        ASSERT_NE(std::setlocale(LC_ALL, kHungarianLocale), nullptr)
            << kHungarianLocale << " is not installed (tools/install-deps.sh generates it)";
        // The locale really asks for a decimal comma: otherwise this test proves nothing.
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        ASSERT_STREQ(probe, "1,5");
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        ScratchFolder::TearDown();
    }

    // The bytes of a field of a record, as they stand in the file.
    static std::string rawField(const fs::path& table, const std::vector<tables::FieldDef>& fields, uint32_t recno,
                                std::string_view name) {
        const std::string bytes = readBytes(table);
        const auto u16 = [&](size_t at) {
            return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
                   static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        };
        size_t at = u16(8) + recno * u16(10) + 1;  // past the header, the records before and the deletion flag
        for (const tables::FieldDef& f : fields) {
            if (f.name == name) return bytes.substr(at, static_cast<size_t>(f.length));
            at += static_cast<size_t>(f.length);
        }
        return "no field " + std::string(name);
    }
};

struct LayoutCase {
    const char* file;
    const std::vector<tables::FieldDef>& (*fields)();
};

const LayoutCase kLayouts[] = {
    {"sz_tavir.dbf", layout::journalFields},   {"sz_nev.dbf", layout::chartFields},
    {"sz_tukor.dbf", layout::referenceChartFields}, {"partner.dbf", layout::partnerFields},
    {"m1adatok.dbf", layout::settingsFields},  {"munkak.dbf", layout::jobFields},
    {"beszamolo.dbf", layout::reportLineFields}, {"kszamla.dbf", layout::invoiceHeaderFields},
    {"ktetel.dbf", layout::invoiceLineFields},
};

// Every numeric field with decimals of every table the program makes, written
// with a fraction and a negative fraction and read back three ways.
TEST_F(HungarianLocale, EveryDecimalFieldIsWrittenAndReadWithAPoint) {
    int decimalFields = 0;
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.file);
        const std::vector<tables::FieldDef>& fields = c.fields();
        const fs::path path = file(c.file);
        tables::Table::create(path, fields);
        std::vector<std::string> names;
        {
            auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
            tables::Record first = t->blankRecord(), second = t->blankRecord();
            for (const tables::FieldDef& f : fields) {
                if ((f.type != 'N' && f.type != 'F') || f.decimals == 0) continue;
                names.push_back(f.name);
                first.set(f.name, 1234.5);
                second.set(f.name, -0.5);
            }
            t->append(first);
            t->append(second);
        }
        decimalFields += static_cast<int>(names.size());
        if (names.empty()) continue;

        auto t = tables::Table::open(path, tables::OpenMode::Shared);
        std::vector<std::string> expectedRows(2);
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const tables::FieldDef& f = fields[static_cast<size_t>(t->requireField(name))];
            const std::string zeros(static_cast<size_t>(f.decimals - 1), '0');
            const std::string big = "1234.5" + zeros, small = "-0.5" + zeros;
            EXPECT_EQ(rawField(path, fields, 0, name), std::string(static_cast<size_t>(f.length) - big.size(), ' ') + big);
            EXPECT_EQ(rawField(path, fields, 1, name), std::string(static_cast<size_t>(f.length) - small.size(), ' ') + small);
            EXPECT_EQ(t->get(0, name).asDouble(), 1234.5);
            EXPECT_EQ(t->get(1, name).asDouble(), -0.5);
            for (std::string& row : expectedRows) row += row.empty() ? "" : "\t";
            expectedRows[0] += "1234.5";
            expectedRows[1] += "-0.5";
        }
        EXPECT_EQ(invoice_tables::readBack(path, names), expectedRows);
    }
    // arfolyam of the invoice headers, mennyiseg and netto_ar of the invoice
    // lines, and any the layouts gain.
    EXPECT_GE(decimalFields, 3);
}

// Numbers the table layer takes as text (a typed value, a value of a list)
// and gives as text (the grids, the messages) keep the point too.
TEST_F(HungarianLocale, NumbersAsTextKeepThePoint) {
    const std::vector<tables::FieldDef> fields = {{"ERTEK", 'N', 12, 2}, {"EGESZ", 'N', 10, 0}};
    tables::Table::create(file("t.dbf"), fields);
    {
        auto t = tables::Table::open(file("t.dbf"), tables::OpenMode::Exclusive);
        tables::Record r = t->blankRecord();
        r.set("ERTEK", tables::Value("12.75"));
        r.set("EGESZ", tables::Value(" 42 "));
        t->append(r);
    }
    EXPECT_EQ(rawField(file("t.dbf"), fields, 0, "ERTEK"), "       12.75");
    EXPECT_EQ(rawField(file("t.dbf"), fields, 0, "EGESZ"), "        42");
    auto t = tables::Table::open(file("t.dbf"), tables::OpenMode::Shared);
    EXPECT_EQ(t->get(0, "ERTEK").asText(), "12.75");
    EXPECT_EQ(tables::Value("0.125").asDouble(), 0.125);
    EXPECT_EQ(tables::Value(2.5).asText(), "2.5");
    try {
        tables::roundHalfEven(1.5e300);
        ADD_FAILURE() << "no error";
    } catch (const tables::NumberOutOfRange& e) {
        EXPECT_STREQ(e.what(), "A szám nem fér el egész számként: 1.5e+300");
    }
}

// The import of an invoice list on a Hungarian desktop: the quantity and the
// rate keep their point, the unit price (rounded to whole forints on import)
// is not lost.
TEST_F(HungarianLocale, AnImportedInvoiceListKeepsItsFractions) {
    invoice_tables::makeNavTables(dir);
    const fs::path list = file("lista.xml");
    invoice_tables::writeFile(list, R"(<?xml version="1.0" encoding="UTF-8"?>
<x:szamlak xmlns:x="http://schemas.nav.gov.hu/2013/szamla">
  <x:szamla>
    <x:fejlec><x:szlasorszam>H-1</x:szlasorszam><x:szladatum>2024-03-01</x:szladatum></x:fejlec>
    <x:vevo><x:nev>Vevő Kft.</x:nev></x:vevo>
    <x:termek_szolgaltatas_tetelek>
      <x:termeknev>Kábel</x:termeknev>
      <x:menny>1.5</x:menny>
      <x:nettoegysar>666.83</x:nettoegysar>
      <x:nettoar>1000.25</x:nettoar>
      <x:bruttoar>1270.32</x:bruttoar>
    </x:termek_szolgaltatas_tetelek>
    <x:osszesites>
      <x:afarovat><x:nettoar>1000.25</x:nettoar><x:adokulcs>27</x:adokulcs><x:adoertek>270.07</x:adoertek><x:bruttoar>1270.32</x:bruttoar></x:afarovat>
      <x:vegosszeg><x:bruttoarossz>1270.32</x:bruttoarossz></x:vegosszeg>
    </x:osszesites>
  </x:szamla>
</x:szamlak>
)");
    const fs::path headers = dir / layout::kNavFolder / layout::kOutgoingHeaders;
    const fs::path lines = dir / layout::kNavFolder / layout::kOutgoingLines;
    {
        auto h = tables::Table::open(headers, tables::OpenMode::Shared);
        auto l = tables::Table::open(lines, tables::OpenMode::Shared);
        const invoice_list::Result r = invoice_list::importList(list, *h, *l);
        EXPECT_EQ(r.added, 1);
        EXPECT_EQ(r.lines, 1);
    }
    EXPECT_EQ(rawField(lines, layout::invoiceLineFields(), 0, "MENNYISEG"), "         1.5000");
    EXPECT_EQ(rawField(lines, layout::invoiceLineFields(), 0, "NETTO_AR"), "         667.00");
    EXPECT_EQ(rawField(lines, layout::invoiceLineFields(), 0, "NETTO_O"), "           1000");
    EXPECT_EQ(rawField(headers, layout::invoiceHeaderFields(), 0, "ARFOLYAM").find(','), std::string::npos);
    EXPECT_EQ(invoice_tables::readBack(lines, {"mennyiseg", "netto_ar", "netto_o", "brutto_o"}),
              (std::vector<std::string>{"1.5\t667.0\t1000\t1270"}));
    EXPECT_EQ(invoice_tables::readBack(headers, {"arfolyam", "vegosszeg", "alap27", "afa27"}),
              (std::vector<std::string>{"1.0\t1270\t1000\t270"}));
    auto l = tables::Table::open(lines, tables::OpenMode::Shared);
    EXPECT_EQ(l->get(0, "mennyiseg").asDouble(), 1.5);
    EXPECT_EQ(l->get(0, "netto_ar").asDouble(), 667);
}

}  // namespace
