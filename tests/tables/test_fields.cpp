// Field values through the file: every type, blanks, widths and code pages.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tables/codepage.h"
#include "tables/dbf.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

const std::vector<FieldDef> kFields = {
    {"NEV", 'C', 20, 0},  {"OSSZEG", 'N', 15, 0}, {"ARFOLYAM", 'N', 10, 2}, {"SULY", 'F', 12, 3},
    {"DATUM", 'D', 8, 0}, {"JEL", 'L', 1, 0},
};

class Fields : public ScratchFolder {};

TEST_F(Fields, EveryTypeRoundTripsAndBlanksStayBlank) {
    Table::create(file("t.dbf"), kFields);
    {
        auto t = Table::open(file("t.dbf"), OpenMode::Exclusive);
        Record full = t->blankRecord();
        full.set("nev", "Kovács Ödön");
        full.set("osszeg", Value(static_cast<long long>(-12345678901234LL)));  // 15 characters with the sign
        full.set("arfolyam", 382.5);
        full.set("suly", 1.125);
        full.set("datum", Date{2026, 2, 28});
        full.set("jel", false);
        t->append(full);
        t->append(t->blankRecord());  // every field blank
        Record zero = t->blankRecord();
        zero.set("osszeg", 0);
        zero.set("jel", true);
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
    for (const char* f : {"osszeg", "arfolyam", "suly", "datum", "jel"}) EXPECT_TRUE(t->get(1, f).isNull()) << f;
    EXPECT_EQ(t->get(1, "nev").asText(), "");  // character fields are blank-padded: blank is empty text
    EXPECT_EQ(t->get(1, "osszeg").asInt(), 0);  // a blank number reads as 0 where a number is needed
    EXPECT_FALSE(t->get(1, "jel").asBool());
    EXPECT_FALSE(t->get(2, "osszeg").isNull());
    EXPECT_EQ(t->get(2, "osszeg").asInt(), 0);
    EXPECT_EQ(t->get(2, "jel"), Value(true));
    EXPECT_EQ(t->get(2, "datum").asDate(), (Date{2024, 2, 29}));
    EXPECT_EQ(t->getInt(0, t->fieldIndex("osszeg")), -12345678901234LL);
    Record big = t->blankRecord();
    big.set("osszeg", Value(static_cast<long long>(999999999999999LL)));  // 15 digits
    EXPECT_EQ(big.get("osszeg").asInt(), 999999999999999LL);
}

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
    for (auto& c : cases) EXPECT_THROW(r.set(c.field, c.value), TableError) << c.field << " " << c.value.asText();
    r.set("nev", "Pontosan húsz betűs!");  // exactly 20 characters fits
    EXPECT_EQ(r.get("nev").asText(), "Pontosan húsz betűs!");
}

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
            auto t = Table::open(path, OpenMode::Shared);
            Record r = t->blankRecord();
            r.set("nev", text);
            t->append(r);
        }
        auto t = Table::open(path, OpenMode::ReadOnly);
        EXPECT_EQ(t->get(0, "nev").asText(), text);
        EXPECT_EQ(t->raw(0, 0)[0], c.o2) << "language byte " << int(c.languageByte);
    }
}

TEST_F(Fields, LanguageByteChoosesTheCodePage) {
    EXPECT_EQ(codePageOfLanguageByte(0x22), CodePage::CP852);
    EXPECT_EQ(codePageOfLanguageByte(0xC8), CodePage::CP1250);
    EXPECT_EQ(codePageOfLanguageByte(0x00), CodePage::CP1250);
    EXPECT_EQ(codePageOfLanguageByte(0x57), CodePage::CP1250);
}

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
    EXPECT_EQ(toWindows1250("Árvíztűrő tükörfúrógép €"), std::string("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p \x80"));
    EXPECT_EQ(fromWindows1250("\xC1rv\xEDzt\xFBr\xF5"), "Árvíztűrő");
}

TEST_F(Fields, FieldNamesMatchWithoutRegardToCaseAndFilesToo) {
    Table::create(file("SZ_NEV.DBF"), {{"SZAMLASZAM", 'C', 8, 0}});
    auto t = Table::open(file("sz_nev.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t->fieldIndex("szamlaszam"), 0);
    EXPECT_EQ(t->fieldIndex("SzamlaSzam"), 0);
    EXPECT_EQ(t->fieldIndex("nincs"), -1);
    EXPECT_THROW(t->get(0, "nincs"), TableError);
    EXPECT_THROW(Table::open(file("nincs.dbf"), OpenMode::ReadOnly), TableError);
}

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
    t->undelete(0);
    EXPECT_FALSE(t->isDeleted(0));
}

TEST_F(Fields, ReadOnlyTablesRefuseWrites) {
    Table::create(file("t.dbf"), kFields);
    auto t = Table::open(file("t.dbf"), OpenMode::ReadOnly);
    EXPECT_THROW(t->append(t->blankRecord()), TableError);
}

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
