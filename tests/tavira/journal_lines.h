// Journal lines as the tests write them: a posting's line with its accounts,
// amount, VAT, settlement links and settled sum.
#pragma once

#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace journal_lines {

struct Line {
    int64_t posting;  // iktatoszam; 0 leaves it blank
    int64_t line;     // al_iktato
    const char* account;
    const char* contra;
    long long amount;
    long long vat = 0;
    const char* links = "";  // rend_tetel
    long long settled = 0;   // rendezve
    const char* kind = "";   // afatipus
    bool covered = false;    // kiegyenlit
};

inline tables::Record record(const tables::Table& journal, const Line& l) {
    tables::Record r = journal.blankRecord();
    if (l.posting) r.set("iktatoszam", static_cast<long long>(l.posting));
    r.set("al_iktato", static_cast<long long>(l.line));
    r.set("szamlaszam", l.account);
    r.set("ellszamla", l.contra);
    r.set("osszeg", l.amount);
    r.set("afa", l.vat);
    r.set("rend_tetel", l.links);
    r.set("rendezve", l.settled);
    r.set("afatipus", l.kind);
    r.set("kiegyenlit", l.covered);
    return r;
}

inline void append(tables::Table& journal, const std::vector<Line>& lines) {
    for (const Line& l : lines) journal.append(record(journal, l));
}

inline void append(const std::filesystem::path& journal, const std::vector<Line>& lines) {
    auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
    append(*t, lines);
}

// An empty journal (sz_tavir.dbf) in a folder of its own, written without
// waiting for the disk.
struct TempJournal {
    TempJournal() {
        tables::setSyncWrites(false);
        path = std::filesystem::path(dir.path().toStdString()) / "sz_tavir.dbf";
        tables::Table::create(path, tables::layout::journalFields());
    }
    // A file's bytes, to tell whether anything wrote to it.
    static std::string bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    QTemporaryDir dir;
    std::filesystem::path path;
};

}  // namespace journal_lines
