// A table from outside bytes: opened, walked, indexed and, when the first
// byte's lowest bit is set, written to.
// Input: [flags, length of the .dbf (16 bits, little-endian), the .dbf, the .dbt].
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

using namespace tables;

namespace {

// Replaces any earlier file at p with the given bytes.
void writeFile(const std::filesystem::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs f and swallows only TableError; any other exception leaves the target and fails the replay.
template <typename F>
void tolerate(F f) {
    try {
        f();
    } catch (const TableError&) {
    }
}

// Reads up to 1000 records in several ways (raw, as a value, as integers, through a RecordWalk, as
// a whole record), then walks live records and builds up to eight tags.
void readAll(Table& t) {
    const auto& fields = t.fields();
    RecordWalk walk(t);
    // The cap bounds the run time when the header claims a very large record count.
    const uint32_t n = std::min<uint32_t>(t.recordCount(), 1000);
    for (uint32_t r = 0; r < n; ++r) {
        (void)t.isDeleted(r);
        for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
            (void)t.raw(r, f);
            tolerate([&] { (void)t.get(r, f).asText(); });
            // Memo text is also read through parseLinks, by the field's name through the walk.
            if (fields[f].type == 'M')
                tolerate([&] {
                    std::string spare;
                    (void)layout::parseLinks(walk.memo(r, walk.field(fields[f].name), spare));
                });
            if (fields[f].type == 'N' || fields[f].type == 'F') {
                tolerate([&] { (void)t.getInt(r, f); });
                tolerate([&] { (void)walk.integer(r, walk.field(fields[f].name)); });
                tolerate([&] { (void)t.get(r, f).asInt(); });
            }
        }
        tolerate([&] {
            Record rec = t.record(r);
            for (int f = 0; f < static_cast<int>(fields.size()); ++f) tolerate([&] { (void)rec.get(f); });
        });
    }
    // The walk is given the first and last fields, which are distinct only when there are at least
    // two.
    if (fields.size() >= 2) {
        uint32_t live = 0;
        walk.forEachLive({walk.field(fields.front().name), walk.field(fields.back().name)}, [&](uint32_t) { ++live; });
        (void)live;
    }
    for (size_t f = 0; f < fields.size() && f < 8; ++f)
        tolerate([&] {
            // Tags are named T0 to T7 after their field; the third member is true only for
            // character fields at odd positions, so both of its settings are built.
            t.addTag({"T" + std::to_string(f), {fields[f].name}, fields[f].type == 'C' && f % 2 == 1});
            // A tag that was made is found by its name and searched with both a text and a number
            // key.
            if (auto* tag = t.tag("T" + std::to_string(f))) {
                (void)tag->order();
                (void)tag->lowerBound("A");
                (void)tag->lowerBound(1.0);
            }
        });
}

// Fills a blank record with one value for each field type, decimals choosing 1234.5 over 12345,
// then appends it and reads every field back.
void appendOne(Table& t) {
    Record r = t.blankRecord();
    const auto& fields = t.fields();
    for (int f = 0; f < static_cast<int>(fields.size()); ++f) {
        tolerate([&] {
            switch (fields[f].type) {
            case 'C': r.set(f, "Árvíztűrő"); break;
            case 'N':
            case 'F': r.set(f, fields[f].decimals ? Value(1234.5) : Value(12345)); break;
            case 'D': r.set(f, Date{2026, 12, 14}); break;
            case 'L': r.set(f, true); break;
            case 'M': r.set(f, "Kiegyenlítés 17;3;12345"); break;
            default: r.set(f, "x");
            }
        });
    }
    tolerate([&] {
        // append returns the new record's number, which is used to read its fields back.
        uint32_t recno = t.append(r);
        for (int f = 0; f < static_cast<int>(fields.size()); ++f) tolerate([&] { (void)t.get(recno, f); });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three bytes are needed before any file: the flags and the two bytes of the .dbf length.
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    // The length is clamped to what follows the header: with size 10 and length bytes 0x20 0x00 it
    // gives 32, cut to 7, so the .dbf takes all seven bytes and the .dbt is empty.
    const size_t length = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
    const auto dbf = fuzz::scratchFolder() / "t.dbf";
    const auto dbt = fuzz::scratchFolder() / "t.dbt";
    setSyncWrites(false);
    writeFile(dbf, data + 3, length);
    writeFile(dbt, data + 3 + length, size - 3 - length);
    // The lowest flag bit opens the table exclusively and appends a record; otherwise the table is
    // only read.
    const bool write = flags & 1;
    tolerate([&] {
        auto t = Table::open(dbf, write ? OpenMode::Exclusive : OpenMode::ReadOnly);
        readAll(*t);
        if (write) {
            appendOne(*t);
            // Reading again covers the appended record too.
            readAll(*t);
        }
    });
    return 0;
}
