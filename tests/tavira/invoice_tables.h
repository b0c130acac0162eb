// The invoice tables of a company's nav folder for the tests of the invoice
// road, and an independent reader of what was written (python3-dbfread).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace invoice_tables {

namespace fs = std::filesystem;
namespace layout = tables::layout;

// Empty invoice tables in folder/nav.
inline void makeNavTables(const fs::path& folder) {
    fs::create_directories(folder / layout::kNavFolder);
    for (auto name : {layout::kOutgoingHeaders, layout::kIncomingHeaders})
        tables::Table::create(folder / layout::kNavFolder / name, layout::invoiceHeaderFields());
    for (auto name : {layout::kOutgoingLines, layout::kIncomingLines})
        tables::Table::create(folder / layout::kNavFolder / name, layout::invoiceLineFields());
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Each live record of a table as the named fields, tab-separated, read by
// dbfread: a blank field "-", logicals T/F, dates yyyy-mm-dd, numbers as
// Python prints them.
inline std::vector<std::string> readBack(const fs::path& table, const std::vector<std::string>& fields) {
    std::string names;
    for (const auto& f : fields) names += (names.empty() ? "" : ",") + f;
    const std::string script =
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp852', char_decode_errors='strict')\n"
        "def f(v):\n"
        "    if v is None or v == '': return '-'\n"
        "    if v is True: return 'T'\n"
        "    if v is False: return 'F'\n"
        "    return str(v)\n"
        "for r in t:\n"
        "    print('\\t'.join(f(r[n.upper()]) for n in sys.argv[2].split(',')))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + table.string() + "' '" + names + "'";
    std::vector<std::string> rows;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {"reader failed"};
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    if (::pclose(pipe) != 0) return {"reader failed: " + out};
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        rows.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

}  // namespace invoice_tables
