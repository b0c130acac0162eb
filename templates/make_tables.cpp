// Makes the installation's tables from the readable sources of this folder.
//
//   make_tables OUTPUT_FOLDER TEMPLATES_FOLDER
//
// Every table is written with the Hungarian language byte (code page 852):
// the settings, the charts and the report lines from their CSV files, the
// journal, partners, jobs and the four invoice tables of nav/ empty.  The INI
// file is converted from UTF-8 to Windows-1250 with CR LF line ends.
//
// CSV files are UTF-8, ';'-separated, without quoting; the first row names
// the fields.  A bad row (wrong number of columns, a value too wide for its
// field, a bad logical or number) stops the run with the file and line.
//
// All files are first written into a scratch folder inside OUTPUT_FOLDER and
// then put in place only where they are missing (installation::placeMissing):
// a file that is there, the user's books above all, is never written over,
// and a failed run leaves every file alone.  The build runs it on the program
// folder and on its own copy of the installation, `cmake --install` on the
// installed folder.

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tables/codepage.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/value.h"
#include "templates/installation.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TableSource {
    fs::path file;                              // relative to the output folder
    const std::vector<tables::FieldDef>& fields;
    std::string csv;                            // empty: the table stays empty
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    if (s.starts_with("\xEF\xBB\xBF")) s.erase(0, 3);
    return s;
}

// Lines without their CR LF or LF; the line end after the last line is optional.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> splitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t semi = line.find(';', start);
        fields.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) return fields;
        start = semi + 1;
    }
}

size_t characterCount(std::string_view utf8) {
    size_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

std::optional<tables::Value> parseNumber(const tables::FieldDef& field, const std::string& text) {
    std::string_view t = text;
    size_t dot = t.find('.');
    std::string_view whole = t.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
    if (whole.starts_with('-')) whole.remove_prefix(1);
    auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
    if (whole.empty() || !digits(whole) || !digits(fraction)) return std::nullopt;
    if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > size_t(field.decimals)))
        return std::nullopt;
    const char* end = text.data() + text.size();
    if (dot == std::string_view::npos) {
        long long n = 0;
        auto [p, ec] = std::from_chars(text.data(), end, n);
        if (ec != std::errc() || p != end) return std::nullopt;
        return tables::Value(n);
    }
    double d = 0;
    auto [p, ec] = std::from_chars(text.data(), end, d);
    if (ec != std::errc() || p != end) return std::nullopt;
    return tables::Value(d);
}

tables::Value parseValue(const tables::FieldDef& field, const std::string& text) {
    if (text.empty()) return {};
    switch (field.type) {
    case 'C':
        if (characterCount(text) > size_t(field.length))
            throw Failure("the value of " + field.name + " is wider than " + std::to_string(field.length) +
                          " characters: " + text);
        return tables::Value(text);
    case 'N':
    case 'F':
        if (auto n = parseNumber(field, text)) return *n;
        throw Failure("not a number for " + field.name + ": " + text);
    case 'L':
        if (text == "true") return tables::Value(true);
        if (text == "false") return tables::Value(false);
        throw Failure("not a logical (true or false) for " + field.name + ": " + text);
    case 'D':
        if (auto d = tables::Date::parse(text); d && d->valid()) return tables::Value(*d);
        throw Failure("not a date for " + field.name + ": " + text);
    default:
        return tables::Value(text);
    }
}

void fillTable(const fs::path& tablePath, const fs::path& csvPath) {
    const std::string where = csvPath.string() + ":";
    std::vector<std::string> lines = splitLines(readFile(csvPath));
    if (lines.empty()) throw Failure(where + "1: the header row is missing");

    auto table = tables::Table::open(tablePath, tables::OpenMode::Exclusive);
    std::vector<int> columns;  // field index of each CSV column
    for (const std::string& name : splitFields(lines[0])) {
        int index = table->fieldIndex(name);
        if (index < 0) throw Failure(where + "1: no field " + name + " in " + tablePath.filename().string());
        for (int seen : columns)
            if (seen == index) throw Failure(where + "1: field " + name + " named twice");
        columns.push_back(index);
    }

    std::vector<tables::Record> records;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string at = where + std::to_string(i + 1) + ": ";
        std::vector<std::string> values = splitFields(lines[i]);
        if (values.size() != columns.size())
            throw Failure(at + std::to_string(values.size()) + " columns, the header has " +
                          std::to_string(columns.size()));
        tables::Record record = table->blankRecord();
        for (size_t c = 0; c < columns.size(); ++c) {
            try {
                const tables::FieldDef& field = table->fields()[size_t(columns[c])];
                record.set(columns[c], parseValue(field, values[c]));
            } catch (const std::exception& e) {
                throw Failure(at + e.what());
            }
        }
        records.push_back(std::move(record));
    }
    table->appendBatch(records);
}

// UTF-8 with any line ends -> Windows-1250 with CR LF after every line.
void writeIni(const fs::path& from, const fs::path& to) {
    std::string text;
    for (const std::string& line : splitLines(readFile(from))) text += line + "\r\n";
    std::string bytes;
    try {
        bytes = tables::toWindows1250(text);
    } catch (const std::exception& e) {
        throw Failure(from.string() + ": " + e.what());
    }
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out.flush()) throw Failure(to.string() + ": cannot be written");
}

void makeAll(const fs::path& output, const fs::path& templates) {
    const std::vector<TableSource> sources = {
        {layout::kSettings, layout::settingsFields(), "settings.csv"},
        {layout::kChart, layout::chartFields(), "chart.csv"},
        {layout::kReferenceChart, layout::referenceChartFields(), "reference_chart.csv"},
        {layout::kReportLines, layout::reportLineFields(), "report_lines.csv"},
        {layout::kJournal, layout::journalFields(), ""},
        {layout::kPartners, layout::partnerFields(), ""},
        {layout::kJobs, layout::jobFields(), ""},
        {fs::path(layout::kNavFolder) / layout::kOutgoingHeaders, layout::invoiceHeaderFields(), ""},
        {fs::path(layout::kNavFolder) / layout::kOutgoingLines, layout::invoiceLineFields(), ""},
        {fs::path(layout::kNavFolder) / layout::kIncomingHeaders, layout::invoiceHeaderFields(), ""},
        {fs::path(layout::kNavFolder) / layout::kIncomingLines, layout::invoiceLineFields(), ""},
    };

    // The tables are made in a folder of their own outside the output, so a
    // build or install stopped half-way leaves nothing beside the books.
    std::string pattern = (fs::temp_directory_path() / "tavira-tables.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw Failure("cannot make a scratch folder in " + fs::temp_directory_path().string());
    const fs::path scratch = pattern;
    struct Removed {
        fs::path folder;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removed{scratch};
    fs::create_directories(scratch / layout::kNavFolder);
    for (const TableSource& source : sources) {
        const fs::path path = scratch / source.file;
        tables::Table::create(path, source.fields, layout::kHungarian852);
        if (!source.csv.empty()) fillTable(path, templates / source.csv);
    }
    writeIni(templates / layout::kIniFile, scratch / layout::kIniFile);

    // Everything is made: what is missing goes in place, in the output and in
    // the installation's own copy (where the user's folders take theirs from).
    installation::placeMissing(scratch, output);
    installation::placeMissing(scratch, output / installation::kOwnTables);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_tables OUTPUT_FOLDER TEMPLATES_FOLDER\n";
        return 2;
    }
    try {
        const fs::path output = argv[1];
        const fs::path templates = argv[2];
        if (!fs::is_directory(templates)) throw Failure(templates.string() + ": not a folder");
        fs::create_directories(output);
        // Nothing missing, nothing to make (the build runs this at every build).
        if (installation::missing(output).empty() && installation::missing(output / installation::kOwnTables).empty())
            return 0;
        tables::setSyncWrites(false);  // the scratch copies: placeMissing syncs what it puts in place
        makeAll(output, templates);
    } catch (const std::exception& e) {
        std::cerr << "make_tables: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
