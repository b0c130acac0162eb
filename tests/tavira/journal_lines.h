// The tests' journal lines: the one writer (tests/tables/journal_writer.h)
// and an empty journal of a test's own.
#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/journal_writer.h"

namespace journal_lines {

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
