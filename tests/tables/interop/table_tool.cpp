// Writes, dumps and appends to tables through the table library, for the
// interoperability tests in test_interop.py.
//
//   table_tool write OUT.dbf [LANGUAGE_BYTE]   the fixed table (default 0x22)
//   table_tool dump IN.dbf                     every record as one JSON line
//   table_tool append IN.dbf                   one fixed record with a memo
//   table_tool upgrade IN.dbf                  the opening's column changes:
//                                              TIPUS C 1 added, NEV widened to 30
//   table_tool patch IN.dbf                    the opening's header patch (0x22)
//   table_tool add IN.dbf FIELD=VALUE...       appends one record with these fields
//   table_tool put IN.dbf KEY=VALUE FIELD=VALUE...
//                                              gives every record whose KEY holds VALUE
//                                              the other fields; appends one when none does
//
// Values of add and put are written as dump prints them: text as it is,
// numbers, dates yyyy-mm-dd, logicals true or false; an empty value is blank.
// (The screen tests of tests/scenarios make their company folders with them.)
#include <charconv>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <utility>
#include <vector>
#include <string>

#include "tables/dbf.h"
#include "tables/schema.h"

using namespace tables;

namespace {

const std::string kHungarian = "őűŐŰáéíóöüú ÁÉÍÓÖÜÚ";

// The first n characters of the Hungarian text and CR LF, repeated; one byte
// each in both code pages.  test_interop.py makes the same text.
std::string memoText(size_t n) {
    const std::string unit = kHungarian + "\r\n";
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; chars < n; ++chars) {
        size_t len = 1;
        auto c = static_cast<unsigned char>(unit[i]);
        if (c >= 0xC0) len = c >= 0xE0 ? 3 : 2;
        out.append(unit, i, len);
        i = (i + len) % unit.size();
    }
    return out;
}

void writeFixed(const std::string& path, uint8_t language) {
    Table::create(path,
                  {{"NEV", 'C', 40, 0},
                   {"OSSZEG", 'N', 16, 0},
                   {"AR", 'N', 18, 2},
                   {"ARANY", 'F', 12, 4},
                   {"DATUM", 'D', 8, 0},
                   {"KIEGY", 'L', 1, 0},
                   {"MEGJ", 'M', 10, 0}},
                  language);
    auto t = Table::open(path, OpenMode::Exclusive);
    auto add = [&](Value nev, Value osszeg, Value ar, Value arany, Value datum, Value kiegy, Value megj) {
        Record r = t->blankRecord();
        const Value values[] = {nev, osszeg, ar, arany, datum, kiegy, megj};
        for (int i = 0; i < 7; ++i)
            if (!values[i].isNull()) r.set(i, values[i]);
        return t->append(r);
    };
    add(kHungarian, 999999999999999LL, -1234567890123.45, 0.125, Date{2024, 2, 29}, true, memoText(504));
    add("Negatív összeg", -999999999999999LL, -0.01, -3.5, Date{1999, 12, 31}, false, memoText(505));
    add(Value(), Value(), Value(), Value(), Value(), Value(), Value());  // every field blank
    add("Nulla", 0, 0.0, 0.0, Date{2000, 1, 1}, false, "");
    uint32_t gone = add("Törölt sor", -1, -2.5, Value(), Date{2023, 12, 31}, true, "törölt memó");
    add("Hosszú memó", 123456789012345LL, 1234567890123.45, 99999.9999, Date{1900, 1, 1}, false, memoText(5000));
    t->remove(gone);
}

void appendFixed(const std::string& path) {
    auto t = Table::open(path, OpenMode::Shared);
    Record r = t->blankRecord();
    for (int i = 0; i < static_cast<int>(t->fields().size()); ++i) {
        const FieldDef& f = t->fields()[i];
        switch (f.type) {
        case 'C': r.set(i, "Új sor őű"); break;
        case 'N':
        case 'F': r.set(i, f.decimals > 0 ? Value(-42.5) : Value(-4242)); break;
        case 'D': r.set(i, Date{2025, 1, 31}); break;
        case 'L': r.set(i, true); break;
        case 'M': r.set(i, "Hozzáfűzött memó: " + kHungarian); break;
        }
    }
    t->append(r);
}

std::string json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Text: return json(v.asText());
    case Value::Kind::Integer: return std::to_string(v.asInt());
    case Value::Kind::Real: {
        char buf[64];
        auto end = std::to_chars(buf, buf + sizeof buf, v.asDouble()).ptr;
        std::string s(buf, end);
        return s.find_first_of(".e") == std::string::npos ? s + ".0" : s;
    }
    case Value::Kind::Date: {
        auto d = *v.asDate();
        char buf[16];
        std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d\"", d.year, d.month, d.day);
        return buf;
    }
    case Value::Kind::Logical: return v.asBool() ? "true" : "false";
    }
    return "null";
}

void dump(const std::string& path) {
    auto t = Table::open(path, OpenMode::ReadOnly);
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        std::string line = std::string("{\"_deleted\": ") + (t->isDeleted(r) ? "true" : "false");
        for (int i = 0; i < static_cast<int>(t->fields().size()); ++i)
            line += ", " + json(t->fields()[i].name) + ": " + json(t->get(r, i));
        std::cout << line << "}\n";
    }
}

// FIELD=VALUE as the field's value.
std::pair<int, Value> assignment(const Table& t, const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) throw std::runtime_error("not FIELD=VALUE: " + text);
    const int field = t.requireField(text.substr(0, eq));
    const std::string v = text.substr(eq + 1);
    const FieldDef& f = t.fields()[field];
    if (v.empty()) return {field, Value()};
    switch (f.type) {
    case 'N':
    case 'F':
        if (f.decimals > 0) return {field, Value(std::stod(v))};
        return {field, Value(std::stoll(v))};
    case 'D': {
        int y = 0, m = 0, d = 0;
        if (std::sscanf(v.c_str(), "%d-%d-%d", &y, &m, &d) != 3) throw std::runtime_error("not yyyy-mm-dd: " + v);
        return {field, Value(Date{y, m, d})};
    }
    case 'L':
        if (v != "true" && v != "false") throw std::runtime_error("not true or false: " + v);
        return {field, Value(v == "true")};
    default: return {field, Value(v)};
    }
}

void put(const std::string& path, char** first, char** last, bool byKey) {
    auto t = Table::open(path, OpenMode::Exclusive);
    std::vector<std::pair<int, Value>> values;
    for (char** a = first; a != last; ++a) values.push_back(assignment(*t, *a));
    auto fill = [&](Record& r) {
        for (const auto& [field, value] : values)
            if (value.isNull()) r.setNull(t->fields()[field].name);
            else r.set(field, value);
    };
    bool found = false;
    if (byKey && !values.empty()) {
        const auto& [key, want] = values.front();
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            if (t->isDeleted(r) || json(t->get(r, key)) != json(want)) continue;
            Record record = t->record(r);
            fill(record);
            t->update(r, record);
            found = true;
        }
    }
    if (!found) {
        Record r = t->blankRecord();
        fill(r);
        t->append(r);
    }
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string mode = argc >= 3 ? argv[1] : "";
        if (mode == "write") {
            writeFixed(argv[2], static_cast<uint8_t>(argc >= 4 ? std::stoi(argv[3], nullptr, 0) : 0x22));
        } else if (mode == "dump") {
            dump(argv[2]);
        } else if (mode == "open") {
            Table::open(argv[2], OpenMode::Shared);  // as a program opening the company does
        } else if (mode == "append") {
            appendFixed(argv[2]);
        } else if (mode == "upgrade") {
            addColumn(argv[2], {"TIPUS", 'C', 1, 0});
            widenColumn(argv[2], "NEV", 30);
        } else if (mode == "patch") {
            std::cout << (patchHeader(argv[2]) ? "stamped" : "kept") << "\n";
        } else if (mode == "add" || mode == "put") {
            put(argv[2], argv + 3, argv + argc, mode == "put");
        } else {
            std::cerr << "usage: table_tool write OUT.dbf [LANGUAGE_BYTE] | dump IN.dbf | open IN.dbf | append IN.dbf"
                         " | upgrade IN.dbf | patch IN.dbf | add IN.dbf FIELD=VALUE... | put IN.dbf KEY=VALUE FIELD=VALUE...\n";
            return 2;
        }
    } catch (const std::exception& e) {
        std::cerr << "table_tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
