// Field values through the file: every type, blanks, widths and code pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scratch.h"
#include "tables/codepage.h"
#include "tables/dbf.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

// One field for each type letter the tests use: C, N without and with decimals, F, D and L. Their
// widths are the limits the width tests probe.
const std::vector<FieldDef> kFields = {
    {"NEV", 'C', 20, 0},  {"OSSZEG", 'N', 15, 0}, {"ARFOLYAM", 'N', 10, 2}, {"SULY", 'F', 12, 3},
    {"DATUM", 'D', 8, 0}, {"JEL", 'L', 1, 0},
};

class Fields : public ScratchFolder {};

// The records are written in one opening and read back after the table is closed and reopened, so
// every value passes through the file itself.
TEST_F(Fields, EveryTypeRoundTripsAndBlanksStayBlank) {
    Table::create(file("t.dbf"), kFields);
    {
        auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
        Record full = t->blankRecord();
        full.set("nev", "Kovács Ödön");
        // 14 digits plus the sign make 15 characters, exactly OSSZEG's width.
        full.set("osszeg", Value(static_cast<long long>(-12345678901234LL)));  // 15 characters with the sign
        full.set("arfolyam", 382.5);
        full.set("suly", 1.125);
        full.set("datum", Date{2026, 2, 28});
        full.set("jel", false);
        t->append(full);
        t->append(t->blankRecord());  // every field blank
        Record zero = t->blankRecord();
        // Unlike record 1, a 0 that is set explicitly is stored as a number and does not read as
        // null (see the check below).
        zero.set("osszeg", 0);
        zero.set("jel", true);
        // A date field also takes text in year.month.day. form; 2024 is a leap year, so February
        // 29 is valid.
        zero.set("datum", "2024.02.29.");
        t->append(zero);
    }
    auto t = Table::open(file("t.dbf"), OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(t->get(0, "NEV").asText(), "Kovács Ödön");
    EXPECT_EQ(t->get(0, "osszeg").asInt(), -12345678901234LL);
    EXPECT_DOUBLE_EQ(t->get(0, "arfolyam").asDouble(), 382.5);
    EXPECT_DOUBLE_EQ(t->get(0, "suly").asDouble(), 1.125);
    EXPECT_EQ(t->get(0, "datum").asDate(), (Date{2026, 2, 28}));
    EXPECT_EQ(t->get(0, "jel"), Value(false));
    // In the record that was appended blank, every non-character field reads as null.
    for (const char* f : {"osszeg", "arfolyam", "suly", "datum", "jel"}) EXPECT_TRUE(t->get(1, f).isNull()) << f;
    EXPECT_EQ(t->get(1, "nev").asText(), "");  // character fields are blank-padded: blank is empty text
    EXPECT_EQ(t->get(1, "osszeg").asInt(), 0);  // a blank number reads as 0 where a number is needed
    EXPECT_FALSE(t->get(1, "jel").asBool());
    EXPECT_FALSE(t->get(2, "osszeg").isNull());
    EXPECT_EQ(t->get(2, "osszeg").asInt(), 0);
    EXPECT_EQ(t->get(2, "jel"), Value(true));
    EXPECT_EQ(t->get(2, "datum").asDate(), (Date{2024, 2, 29}));
    // getInt takes the index from fieldIndex and gives the same value that get(...).asInt() gives.
    EXPECT_EQ(t->getInt(0, t->fieldIndex("osszeg")), -12345678901234LL);
    // The value is only set on a record in memory and never appended; the 15-wide limit is checked
    // when it is set, and 15 nines just fit.
    Record big = t->blankRecord();
    big.set("osszeg", Value(static_cast<long long>(999999999999999LL)));  // 15 digits
    EXPECT_EQ(big.get("osszeg").asInt(), 999999999999999LL);
}

// Every case must throw from set() rather than store a shortened value.
TEST_F(Fields, ValuesTooWideForTheirFieldAreRefusedNotCut) {
    Table::create(file("t.dbf"), kFields);
    auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
    Record r = t->blankRecord();
    struct Case {
        const char* field;
        Value value;
    } cases[] = {
        {"nev", "Ez a név huszonegy b."},                  // 21 characters in a 20-wide field
        {"nev", "ŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐ"},                  // 21 characters of two UTF-8 bytes each
        {"osszeg", Value(static_cast<long long>(1000000000000000LL))},  // 16 digits
        {"osszeg", Value(static_cast<long long>(-100000000000000LL))},  // 15 digits and the sign
        {"arfolyam", 12345678.5},                          // "12345678.50" needs 11
        {"osszeg", "tizenkettő"},                           // not a number at all
        {"datum", "2026.02.30."},                           // no such day
    };
    // The failed sets leave r usable, as the fitting set below shows.
    for (auto& c : cases) EXPECT_THROW(r.set(c.field, c.value), TableError) << c.field << " " << c.value.asText();
    // Width counts characters, not UTF-8 bytes: this text is 20 characters but 22 bytes, and it is
    // accepted. The 21 two-byte letters above are refused.
    r.set("nev", "Pontosan húsz betűs!");  // exactly 20 characters fits
    EXPECT_EQ(r.get("nev").asText(), "Pontosan húsz betűs!");
}

// Numbers in a file that no program of ours wrote: beyond 64 bits, not finite.
TEST_F(Fields, NumbersOutOfRangeInAFileAreAClearErrorNamingTableRecordAndField) {
    // A single 20-wide field, so each record is 21 bytes: one deletion-flag byte and then the
    // field.
    Table::create(file("h.dbf"), {{"OSSZEG", 'N', 20, 0}});
    // These are written straight into the file, right-aligned to 20 characters. The first string
    // is 21 characters, and substr keeps its last 20.
    const std::vector<std::string> stored = {"  9223372036854775807", "99999999999999999999", "                 nan",
                                             "               1e300", "-9999999999999999999", "                -inf"};
    {
        auto t = Table::open(file("h.dbf"), OpenMode::Exclusive);
        // Six blank records reserve the space whose bytes are overwritten below.
        std::vector<Record> blanks(stored.size(), t->blankRecord());
        t->appendBatch(blanks);
    }
    std::string bytes = readBytes(file("h.dbf"));
    // The header is the 32-byte dBase file header, one 32-byte field descriptor and a terminator
    // byte, 65 bytes in all. For example, record 2's field starts at 65 + 2 * 21 + 1 = 108.
    const size_t header = 32 + 32 + 1;
    for (size_t i = 0; i < stored.size(); ++i)
        bytes.replace(header + i * 21 + 1, 20, stored[i].substr(stored[i].size() - 20));
    writeBytes(file("h.dbf"), bytes);

    auto t = Table::open(file("h.dbf"), OpenMode::ReadOnly);
    const int f = t->fieldIndex("osszeg");
    RecordWalk walk(*t);
    const auto wf = walk.field("osszeg");
    // INT64_MAX still fits. Record 0 is read through all three paths: get, getInt and a
    // RecordWalk.
    EXPECT_EQ(t->get(0, f).asInt(), INT64_MAX);
    EXPECT_EQ(t->getInt(0, f), INT64_MAX);
    EXPECT_EQ(walk.integer(0, wf), INT64_MAX);
    // Records 1 to 5 hold values beyond 64 bits or not finite. Each of the three read paths must
    // throw a TableError naming the field in upper case and containing "tartomány".
    for (uint32_t r = 1; r < stored.size(); ++r) {
        // Record labels count from 1: record r appears as "r+1. rekord".
        const std::string record = std::to_string(r + 1) + ". rekord";
        for (auto read : std::vector<std::function<void()>>{[&] { t->get(r, f); }, [&] { t->getInt(r, f); },
                                                            [&] { t->record(r).get("osszeg"); }}) {
            try {
                read();
                // Reached only when the read did not throw.
                ADD_FAILURE() << stored[r];
            } catch (const TableError& e) {
                EXPECT_NE(std::string(e.what()).find("OSSZEG"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("tartomány"), std::string::npos) << e.what();
            }
        }
        // The message must also name the record and the file. If get does not throw, the loop
        // above has already reported it.
        try {
            t->get(r, f);
        } catch (const TableError& e) {
            EXPECT_NE(std::string(e.what()).find(record), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("h.dbf"), std::string::npos) << e.what();
        }
    }
    // Only records 1 and 4 are checked here: their digit strings lie beyond 64 bits on either
    // side.
    EXPECT_THROW(walk.integer(1, wf), TableError);  // 20 digits; "nan" and the like read as 0 here
    EXPECT_THROW(walk.integer(4, wf), TableError);
    // Adding the tag reads nothing. Its order is built on first use, and that build meets the
    // out-of-range values and throws.
    t->addTag({"OSSZEG", {"osszeg"}});
    EXPECT_THROW(t->tag("OSSZEG")->order(), TableError);  // built at its first use
    EXPECT_THROW(roundHalfEven(1e300), NumberOutOfRange);
    EXPECT_THROW(roundHalfEven(std::nan("")), NumberOutOfRange);
    // -2^63 is exactly representable as a double and equals INT64_MIN, so it is the one edge value
    // that converts.
    EXPECT_EQ(roundHalfEven(-9223372036854775808.0), INT64_MIN);
}

TEST_F(Fields, WideNumbersAndOutOfRangeValuesAreWrittenWholeOrRefused) {
    // SZAM is 100 wide with 70 decimals. EGESZ is 20 wide, just room for INT64_MIN with its sign.
    Table::create(file("w.dbf"), {{"SZAM", 'N', 100, 70}, {"EGESZ", 'N', 20, 0}});
    auto t = Table::open(file("w.dbf"), OpenMode::Exclusive);
    Record r = t->blankRecord();
    r.set("szam", 1.5);
    r.set("egesz", Value(static_cast<long long>(INT64_MIN)));
    t->append(r);
    const std::string raw(t->raw(0, t->fieldIndex("szam")));
    // 1.5 with 70 decimals takes 72 characters ("1." and then 70 digits), right-aligned behind 28
    // spaces to fill 100.
    EXPECT_EQ(raw, std::string(100 - 72, ' ') + "1." + "5" + std::string(69, '0'));
    EXPECT_DOUBLE_EQ(t->get(0, "szam").asDouble(), 1.5);
    EXPECT_EQ(t->getInt(0, t->fieldIndex("egesz")), INT64_MIN);
    // An integer field refuses values that are not finite or exceed 64 bits, whether they come as
    // a double, as text or as negative infinity.
    for (Value v : {Value(1e300), Value(std::nan("")), Value("1e300"), Value("nan"), Value(-HUGE_VAL)})
        EXPECT_THROW(r.set("egesz", v), TableError) << v.asText();
}

// Each language byte stores the same text with different bytes and reads it back as the same
// UTF-8.
TEST_F(Fields, HungarianTextThroughBothCodePages) {
    const std::string text = "őű ŐŰ áéíóöüú ÁÉÍÓÖÜÚ";
    struct Case {
        uint8_t languageByte;
        char o2;  // how ő is stored
    } cases[] = {{0x22, '\x8B'}, {0xC8, '\xF5'}};
    for (auto& c : cases) {
        auto path = file("t" + std::to_string(c.languageByte) + ".dbf");
        Table::create(path, {{"NEV", 'C', 40, 0}}, c.languageByte);
        {
            // Shared mode allows appending; only emptying needs Exclusive (see
            // EmptyingNeedsExclusiveUse).
            auto t = Table::open(path, OpenMode::Shared);
            Record r = t->blankRecord();
            r.set("nev", text);
            t->append(r);
        }
        auto t = Table::open(path, OpenMode::ReadOnly);
        EXPECT_EQ(t->get(0, "nev").asText(), text);
        // raw gives the stored bytes before conversion, so its first byte is the stored first
        // letter of the text.
        EXPECT_EQ(t->raw(0, 0)[0], c.o2) << "language byte " << int(c.languageByte);
    }
}

// Only 0x22 gives CP852; 0xC8, 0x00 and 0x57 all give CP1250.
TEST_F(Fields, LanguageByteChoosesTheCodePage) {
    EXPECT_EQ(codePageOfLanguageByte(0x22), CodePage::CP852);
    EXPECT_EQ(codePageOfLanguageByte(0xC8), CodePage::CP1250);
    EXPECT_EQ(codePageOfLanguageByte(0x00), CodePage::CP1250);
    EXPECT_EQ(codePageOfLanguageByte(0x57), CodePage::CP1250);
}

// The table is created without a language byte. The error message must quote the character that
// could not be stored.
TEST_F(Fields, CharacterTheCodePageLacksIsAClearError) {
    Table::create(file("t.dbf"), {{"NEV", 'C', 40, 0}});
    auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
    Record r = t->blankRecord();
    try {
        r.set("nev", "Ár: 5 €");  // CP852 has no euro sign
        FAIL() << "no error";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("€"), std::string::npos) << e.what();
    }
    // The Windows-1250 converters are checked directly, both ways. Unlike the table's code page
    // here, they do store the euro sign.
    EXPECT_EQ(toWindows1250("Árvíztűrő tükörfúrógép €"), std::string("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p \x80"));
    EXPECT_EQ(fromWindows1250("\xC1rv\xEDzt\xFBr\xF5"), "Árvíztűrő");
}

// The file is created in upper case and opened in lower case. An unknown field gives -1 from
// fieldIndex but a TableError from get by name, and a missing file is a TableError on open.
TEST_F(Fields, FieldNamesMatchWithoutRegardToCaseAndFilesToo) {
    Table::create(file("SZ_NEV.DBF"), {{"SZAMLASZAM", 'C', 8, 0}});
    auto t = Table::open(file("sz_nev.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t->fieldIndex("szamlaszam"), 0);
    EXPECT_EQ(t->fieldIndex("SzamlaSzam"), 0);
    EXPECT_EQ(t->fieldIndex("nincs"), -1);
    EXPECT_THROW(t->get(0, "nincs"), TableError);
    EXPECT_THROW(Table::open(file("nincs.dbf"), OpenMode::ReadOnly), TableError);
}

// Deleting only marks a record: the record numbers of the others stay the same, and an update
// rewrites its record in place.
TEST_F(Fields, EditsAndDeletionsKeepPhysicalOrder) {
    Table::create(file("t.dbf"), kFields);
    auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
    for (int i = 1; i <= 3; ++i) {
        Record r = t->blankRecord();
        r.set("osszeg", i);
        t->append(r);
    }
    Record r = t->record(1);
    r.set("nev", "második");
    t->update(1, r);
    t->remove(0);
    EXPECT_TRUE(t->isDeleted(0));
    EXPECT_EQ(t->get(1, "nev").asText(), "második");
    EXPECT_EQ(t->get(1, "osszeg").asInt(), 2);
    Record last = t->blankRecord();
    last.set("osszeg", 4);
    EXPECT_EQ(t->append(last), 3u);  // appends go physically last, after the deleted one too
    // Undeleting clears the mark on the same record number.
    t->undelete(0);
    EXPECT_FALSE(t->isDeleted(0));
}

TEST_F(Fields, ReadOnlyTablesRefuseWrites) {
    Table::create(file("t.dbf"), kFields);
    auto t = Table::open(file("t.dbf"), OpenMode::ReadOnly);
    // The refusal comes from append itself, even with a blank record.
    EXPECT_THROW(t->append(t->blankRecord()), TableError);
}

// Shared mode may append but not empty. After an exclusive empty, the table reopens with no
// records and report() gives an empty string.
TEST_F(Fields, EmptyingNeedsExclusiveUse) {
    Table::create(file("t.dbf"), kFields);
    {
        auto t = Table::open(file("t.dbf"), OpenMode::Shared);
        t->append(t->blankRecord());
        EXPECT_THROW(t->empty(), TableError);
    }
    Table::open(file("t.dbf"), OpenMode::Exclusive)->empty();
    auto t = Table::open(file("t.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t->recordCount(), 0u);
    EXPECT_TRUE(t->report().empty()) << t->report();
}

}  // namespace

// A walk that reads its records from the file a piece at a time sees what a
// walk through the mapping sees, across the pieces' borders, and a file cut
// short behind the table's back is an error, not a crash.
TEST_F(Fields, AWalkReadInPiecesSeesTheMappedRecords) {
    // Every 7th record (0, 7, 14, ...) is deleted, so the mapped walk skips them and the piecewise
    // walk must filter them out with deleted().
    Table::create(file("t.dbf"), kFields);
    auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
    std::vector<Record> records;
    for (int i = 0; i < 10000; ++i) {  // some 650 KiB: three pieces
        Record r = t->blankRecord();
        r.set("osszeg", i);
        r.set("nev", "N" + std::to_string(i));
        records.push_back(r);
    }
    t->appendBatch(records);
    for (uint32_t r = 0; r < 10000; r += 7) t->remove(r);

    // The field handles are looked up once and reused both for the mapped reads and for every
    // piece.
    const RecordWalk walk(*t, RecordWalk::Pages::None);
    const RecordWalk::Field amount = walk.field("osszeg");
    const RecordWalk::Field name = walk.field("nev");
    struct Range {
        uint32_t from, to;
    };
    // The ranges cover the whole table, the middle, one running past the last record, and an empty
    // one.
    for (const Range range : {Range{0, 10000}, Range{3000, 8000}, Range{9999, 20000}, Range{5, 5}}) {
        SCOPED_TRACE(std::to_string(range.from) + "-" + std::to_string(range.to));
        std::vector<std::pair<int64_t, std::string>> mapped, read;
        // forEachLive calls back only for live records in the range, read through the mapping,
        // which gives the reference result.
        walk.forEachLive({amount, name}, range.from, range.to, [&](uint32_t r) {
            mapped.emplace_back(walk.integer(r, amount), std::string(walk.raw(r, name)));
        });
        uint32_t next = range.from;
        // Each call hands over a RecordWalk for one piece together with the half-open range
        // [first, end) it covers.
        walk.readInPieces(range.from, range.to, [&](const RecordWalk& piece, uint32_t first, uint32_t end) {
            EXPECT_EQ(first, next);  // the pieces follow each other
            next = end;
            for (uint32_t r = first; r < end; ++r)
                if (!piece.deleted(r)) read.emplace_back(piece.integer(r, amount), std::string(piece.raw(r, name)));
        });
        // The pieces end at the range's end clamped to the record count. For 9999-20000 that is
        // 10000; for 5-5 it is 5.
        EXPECT_EQ(next, std::max(range.from, std::min(range.to, 10000u)));
        EXPECT_EQ(read, mapped);
    }

    // The file is shortened under the open walk; a piecewise read must then throw a TableError.
    std::filesystem::resize_file(file("t.dbf"), 100000);
    EXPECT_THROW(walk.readInPieces(0, 10000, [](const RecordWalk&, uint32_t, uint32_t) {}), TableError);
}
