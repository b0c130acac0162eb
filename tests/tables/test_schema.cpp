// Column changes, the header patch and table copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "scratch.h"
#include "tables/dbf.h"
#include "tables/schema.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

// A journal of an older layout: no TIPUS, ELOZMENY, MUNKATIP, FIZ_MOD; a narrow BIZ_SZAM.
const std::vector<FieldDef> kOldJournal = {
    {"IKTATOSZAM", 'N', 8, 0}, {"SZAMLASZAM", 'C', 8, 0}, {"BIZ_SZAM", 'C', 10, 0},
    {"OSSZEG", 'N', 15, 0},    {"REND_TETEL", 'M', 10, 0}, {"MUNKASZAM", 'C', 10, 0},
};

// Each test starts from sz_tavir.dbf in the kOldJournal layout with 40 records: a memo in every
// third, a work number in every fourth, and record index 4 removed. Tests that change the layout
// then check the same values through expectValuesIntact.
class Schema : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        path = file("sz_tavir.dbf");
        Table::create(path, kOldJournal);
        auto t = Table::open(path, OpenMode::Exclusive);
        // i runs from 1 to 40, so record r holds i = r + 1, the mapping expectValuesIntact reads
        // back. For example, record 2 has i = 3 and gets the memo "3;2;30;" followed by a line
        // break and 600 x's.
        for (int i = 1; i <= 40; ++i) {
            Record r = t->blankRecord();
            r.set("iktatoszam", i);
            r.set("szamlaszam", i % 2 ? "454" : "5211");
            r.set("biz_szam", "SZ-" + std::to_string(1000 + i) + "/Ő");
            r.set("osszeg", i * 1000);
            // The memo carries a CR LF and 600 further bytes, so a change that cut memos short or
            // altered their line breaks would show when they are read back.
            if (i % 3 == 0) r.set("rend_tetel", std::to_string(i) + ";2;" + std::to_string(i * 10) + ";\r\n" + std::string(600, 'x'));
            if (i % 4 == 0) r.set("munkaszam", "M" + std::to_string(i));
            t->append(r);
        }
        // Removal only marks the record: the count stays 40 and isDeleted is true for index 4
        // alone. A layout change must therefore carry the deletion mark over.
        t->remove(4);
    }

    // Every value of the fixture, read through the current layout.
    void expectValuesIntact() {
        // A fresh read-only open reads what the change left on disk, through whatever header it
        // wrote; fields are looked up by lower-case name, wherever they now sit.
        auto t = Table::open(path, OpenMode::ReadOnly);
        ASSERT_EQ(t->recordCount(), 40u);
        for (uint32_t r = 0; r < 40; ++r) {
            int i = static_cast<int>(r) + 1;
            EXPECT_EQ(t->isDeleted(r), r == 4);
            EXPECT_EQ(t->get(r, "iktatoszam").asInt(), i);
            EXPECT_EQ(t->get(r, "szamlaszam").asText(), i % 2 ? "454" : "5211");
            EXPECT_EQ(t->get(r, "biz_szam").asText(), "SZ-" + std::to_string(1000 + i) + "/Ő");
            EXPECT_EQ(t->get(r, "osszeg").asInt(), i * 1000);
            EXPECT_EQ(t->get(r, "rend_tetel").asText(),
                      i % 3 == 0 ? std::to_string(i) + ";2;" + std::to_string(i * 10) + ";\r\n" + std::string(600, 'x') : "");
            EXPECT_EQ(t->get(r, "munkaszam").asText(), i % 4 == 0 ? "M" + std::to_string(i) : "");
        }
    }

    std::vector<std::string> fieldNames() {
        std::vector<std::string> names;
        auto t = Table::open(path, OpenMode::ReadOnly);
        // Each field becomes NAME:TYPELENGTH, for example "BIZ_SZAM:C25", in header order, so
        // tests can compare the order after a change.
        for (auto& f : t->fields()) names.push_back(f.name + ":" + f.type + std::to_string(f.length));
        return names;
    }

    std::filesystem::path path;
};

TEST_F(Schema, TheOpeningsUpgradesKeepEveryValueAndMemo) {
    std::string memoBefore = readBytes(file("sz_tavir.dbt"));
    addColumn(path, {"TIPUS", 'C', 1, 0});
    addColumn(path, {"ELOZMENY", 'C', 15, 0});
    // The expected list shows that a widened column moves to the end of the fields present at that
    // moment: BIZ_SZAM lands after ELOZMENY but before MUNKATIP, which is added later.
    widenColumn(path, "biz_szam", 25);
    addColumn(path, {"MUNKATIP", 'N', 2, 0});
    addColumn(path, {"FIZ_MOD", 'C', 5, 0});
    // The name is given in upper case while most calls use lower case, so column names are matched
    // without regard to case; FIZ_MOD was already last and stays last.
    widenColumn(path, "FIZ_MOD", 11);
    expectValuesIntact();
    EXPECT_EQ(fieldNames(), (std::vector<std::string>{"IKTATOSZAM:N8", "SZAMLASZAM:C8", "OSSZEG:N15", "REND_TETEL:M10",
                                                      "MUNKASZAM:C10", "TIPUS:C1", "ELOZMENY:C15", "BIZ_SZAM:C25",
                                                      "MUNKATIP:N2", "FIZ_MOD:C11"}));
    // The memo file is unchanged byte for byte across all six changes, so REND_TETEL's block
    // numbers are carried over as they were.
    EXPECT_EQ(readBytes(file("sz_tavir.dbt")), memoBefore);  // the memo file is not touched
    auto t = Table::open(path, OpenMode::Exclusive);
    // A newly added character column reads as empty text, and a newly added numeric column reads
    // as null rather than 0.
    EXPECT_EQ(t->get(0, "tipus").asText(), "");
    EXPECT_TRUE(t->get(0, "munkatip").isNull());
    // The widened column accepts a full 25-character value and reads it back unchanged, so the new
    // length holds for writes too.
    Record r = t->record(1);
    r.set("biz_szam", std::string(25, 'B'));
    t->update(1, r);
    EXPECT_EQ(t->get(1, "biz_szam").asText(), std::string(25, 'B'));
}

TEST_F(Schema, DroppingColumnsOfAnOldChart) {
    auto chart = file("sz_nev.dbf");
    Table::create(chart, {{"SZAMLASZAM", 'C', 8, 0}, {"MERLEG", 'C', 3, 0}, {"SZAMLANEV", 'C', 40, 0},
                          {"SZAMLA", 'N', 4, 0}, {"AT_SZAMLA", 'C', 8, 0}});
    {
        auto t = Table::open(chart, OpenMode::Exclusive);
        Record r = t->blankRecord();
        r.set("szamlaszam", "466");
        r.set("merleg", "B");
        r.set("szamlanev", "Előzetesen felszámított ÁFA");
        t->append(r);
    }
    // Names are dropped in mixed case ("at_szamla"); afterwards only SZAMLASZAM, SZAMLANEV and the
    // added OSSZEG remain.
    for (const char* name : {"MERLEG", "SZAMLA", "at_szamla"}) dropColumn(chart, name);
    addColumn(chart, {"OSSZEG", 'N', 12, 0});
    auto t = Table::open(chart, OpenMode::ReadOnly);
    ASSERT_EQ(t->fields().size(), 3u);
    EXPECT_EQ(t->get(0, "szamlanev").asText(), "Előzetesen felszámított ÁFA");
    EXPECT_EQ(t->get(0, "szamlaszam").asText(), "466");
    EXPECT_FALSE(t->hasField("merleg"));
}

TEST_F(Schema, RefusedChangesLeaveTheTableAsItWas) {
    // Every refusal below must throw before writing anything: the bytes are compared at the end,
    // and the folder must hold no extra file.
    std::string before = readBytes(path);
    EXPECT_THROW(widenColumn(path, "biz_szam", 5), TableError);       // narrower
    EXPECT_THROW(widenColumn(path, "osszeg", 20), TableError);        // not a character column
    EXPECT_THROW(widenColumn(path, "nincs", 20), TableError);
    EXPECT_THROW(addColumn(path, {"SZAMLASZAM", 'C', 8, 0}), TableError);  // already there
    EXPECT_THROW(dropColumn(path, "nincs"), TableError);
    {
        // An open by this same process counts as the table being in use, and the change fails with
        // the "Table is busy." text.
        auto busy = Table::open(path, OpenMode::Shared);  // in use elsewhere
        try {
            addColumn(path, {"TIPUS", 'C', 1, 0});
            FAIL() << "no error";
        } catch (const TableError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, 14), "Table is busy.");
        }
    }
    EXPECT_EQ(readBytes(path), before);
    // Only the table and its memo file may remain; a temporary file left by a refused change would
    // fail here.
    for (auto& entry : std::filesystem::directory_iterator(dir))  // no half-made file left behind
        EXPECT_TRUE(entry.path().filename() == "sz_tavir.dbf" || entry.path().filename() == "sz_tavir.dbt")
            << entry.path();
    expectValuesIntact();
}

TEST_F(Schema, ALeftoverFromAnInterruptedChangeIsReplaced) {
    // A file already sitting under this name is treated as a leftover: the change succeeds over
    // it, and afterwards the name is gone.
    writeBytes(file(".sz_tavir.dbf.new"), "half written");
    addColumn(path, {"TIPUS", 'C', 1, 0});
    expectValuesIntact();
    EXPECT_FALSE(std::filesystem::exists(file(".sz_tavir.dbf.new")));
}

// A column change writes its header through the writer that makes a new
// table: the changed table's header is, byte for byte, the header of a new
// table of its fields (but for the date of the last change, which it keeps).
TEST_F(Schema, AChangedTableHasTheHeaderOfANewTableOfItsFields) {
    using Change = std::function<void(const std::filesystem::path&)>;
    const std::vector<FieldDef> chart = {{"SZAMLASZAM", 'C', 8, 0}, {"MERLEG", 'C', 3, 0}, {"SZAMLANEV", 'C', 40, 0},
                                         {"SZAMLA", 'N', 4, 0}, {"AT_SZAMLA", 'C', 8, 0}};
    struct Case {
        const char* what;
        std::vector<FieldDef> before;
        uint8_t language;
        Change change;
        std::vector<FieldDef> after;
    } cases[] = {
        {"columns dropped and one added, no memo, code page 1250", chart, 0xC8,
         [](const auto& p) {
             for (const char* name : {"MERLEG", "SZAMLA", "AT_SZAMLA"}) dropColumn(p, name);
             // The name is given in lower case, but the expected header has "OSSZEG", so names are
             // stored in upper case; the 2 decimals must survive as well.
             addColumn(p, {"osszeg", 'N', 12, 2});
         },
         {{"SZAMLASZAM", 'C', 8, 0}, {"SZAMLANEV", 'C', 40, 0}, {"OSSZEG", 'N', 12, 2}}},
        {"the journal's upgrades, with memos", kOldJournal, 0x22,
         [](const auto& p) {
             addColumn(p, {"TIPUS", 'C', 1, 0});
             widenColumn(p, "biz_szam", 25);
             addColumn(p, {"DATUM", 'D', 8, 0});
             addColumn(p, {"KIEGYENLIT", 'L', 1, 0});
             addColumn(p, {"ARFOLYAM", 'F', 12, 4});
         },
         {{"IKTATOSZAM", 'N', 8, 0}, {"SZAMLASZAM", 'C', 8, 0}, {"OSSZEG", 'N', 15, 0}, {"REND_TETEL", 'M', 10, 0},
          {"MUNKASZAM", 'C', 10, 0}, {"TIPUS", 'C', 1, 0}, {"BIZ_SZAM", 'C', 25, 0}, {"DATUM", 'D', 8, 0},
          {"KIEGYENLIT", 'L', 1, 0}, {"ARFOLYAM", 'F', 12, 4}}},
        {"the memo column dropped", kOldJournal, 0x22, [](const auto& p) { dropColumn(p, "rend_tetel"); },
         {{"IKTATOSZAM", 'N', 8, 0}, {"SZAMLASZAM", 'C', 8, 0}, {"BIZ_SZAM", 'C', 10, 0}, {"OSSZEG", 'N', 15, 0},
          {"MUNKASZAM", 'C', 10, 0}}},
        {"a memo column added", chart, 0x22, [](const auto& p) { addColumn(p, {"MEGJEGYZES", 'M', 10, 0}); },
         [&] {
             auto f = chart;
             f.push_back({"MEGJEGYZES", 'M', 10, 0});
             return f;
         }()},
    };
    // The header length is read from bytes 8 and 9, low byte first: 0x01 at byte 8 and 0x02 at
    // byte 9 give 0x0201 = 513 bytes. The min guards a file shorter than its header claims.
    const auto headerOf = [](const std::filesystem::path& p) {
        std::string bytes = readBytes(p);
        const size_t length = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
        bytes.resize(std::min(length, bytes.size()));
        bytes.replace(1, 3, 3, '\0');  // the date of the last change
        return bytes;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto changed = file("valtozott.dbf"), made = file("uj.dbf");
        // File names are reused across cases, and a case without memos follows ones with memos, so
        // all four files of the previous round are removed first.
        for (const char* name : {"valtozott.dbf", "valtozott.dbt", "uj.dbf", "uj.dbt"}) std::filesystem::remove(file(name));
        // Both tables are made with the case's language byte, so byte 29 agrees and any difference
        // lies in the field descriptors or flags.
        Table::create(changed, c.before, c.language);
        c.change(changed);
        Table::create(made, c.after, c.language);
        EXPECT_EQ(headerOf(changed), headerOf(made));
    }
}

// Fields no header can hold are refused before anything is written.
TEST_F(Schema, FieldsNoHeaderHoldsAreRefusedByBothWriters) {
    // The fixture's bytes; each refused call below must leave them untouched.
    const std::string before = readBytes(path);
    EXPECT_THROW(widenColumn(path, "biz_szam", 300), TableError);  // a length byte holds 254 at most
    // The 14-character name is refused just as the 300 length is, before anything is written.
    EXPECT_THROW(addColumn(path, {"TUL_HOSSZU_NEV", 'C', 1, 0}), TableError);
    EXPECT_THROW(addColumn(path, {"URES", 'C', 0, 0}), TableError);
    EXPECT_EQ(readBytes(path), before);
    // Five of the six fields are dropped, leaving MUNKASZAM alone; dropping that one too is
    // refused.
    for (const char* name : {"IKTATOSZAM", "SZAMLASZAM", "BIZ_SZAM", "OSSZEG", "REND_TETEL"}) dropColumn(path, name);
    const std::string fewer = readBytes(path);
    EXPECT_THROW(dropColumn(path, "MUNKASZAM"), TableError);  // a table keeps one field at least
    EXPECT_EQ(readBytes(path), fewer);
    // Table::create applies the same checks, refusing both a 255 length and an empty field list,
    // and leaves no file behind.
    EXPECT_THROW(Table::create(file("uj.dbf"), {{"NEV", 'C', 255, 0}}), TableError);
    EXPECT_THROW(Table::create(file("uj.dbf"), {}), TableError);
    EXPECT_FALSE(std::filesystem::exists(file("uj.dbf")));
}

TEST_F(Schema, HeaderPatchClearsTheIndexFlagStampsTheLanguageAndRemovesTheMdx) {
    std::string bytes = readBytes(path);
    // Byte 28 is the index flag the patch must clear; the MDX is written in upper case while the
    // table's file name is lower case.
    bytes[28] = 1;
    writeBytes(path, bytes);
    writeBytes(file("SZ_TAVIR.MDX"), "stale index");
    // The upper-case name still finds sz_tavir.dbf, and the upper-case MDX beside it is removed.
    // Without a language argument, the patch stamps 0x22.
    patchHeader(file("SZ_TAVIR.DBF"));
    std::string after = readBytes(path);
    EXPECT_EQ(after[28], 0);
    EXPECT_EQ(static_cast<uint8_t>(after[29]), 0x22);
    EXPECT_FALSE(std::filesystem::exists(file("SZ_TAVIR.MDX")));
    // Bytes 28 and 29 are restored before the full comparison, so the date bytes 1–3 are covered
    // too: the patch stamps no date.
    after[28] = bytes[28];
    after[29] = bytes[29];
    EXPECT_EQ(after, bytes);  // nothing else changed
    auto busy = Table::open(path, OpenMode::Shared);
    // Like a column change, the patch refuses a table held open, even by this process.
    EXPECT_THROW(patchHeader(path), TableError);
}

// Text written in Windows-1250 (language byte 0x00 or 0xC8) reads the same
// after the patch has stamped 0x22: it is rewritten in code page 852 first,
// memos included; a character that 852 lacks keeps the table as it was.
TEST_F(Schema, HeaderPatchCarriesTextOfAnotherCodePageOver) {
    struct Case {
        uint8_t language;
        std::string name;
        // stamped is what patchHeader must return. The third case is the one refused, so its
        // language byte stays 0xC8; a pure-ASCII table under 0x00 is stamped.
        bool stamped;
    } cases[] = {
        {0x00, "Őrségi Kft. ő ű Ő Ű", true},
        {0xC8, "Űrhajó Bt. árvíztűrő", true},
        {0xC8, "Ára 5 € „idézve”", false},
        {0x00, "Csak ASCII", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto partners = file("partner.dbf");
        std::filesystem::remove(partners);
        std::filesystem::remove(file("partner.dbt"));
        Table::create(partners, {{"NEV", 'C', 40, 0}, {"PARTNERKOD", 'N', 6, 0}, {"MEGJ", 'M', 10, 0}}, c.language);
        {
            auto t = Table::open(partners, OpenMode::Exclusive);
            for (int i = 1; i <= 3; ++i) {
                Record r = t->blankRecord();
                r.set("nev", c.name);
                r.set("partnerkod", i);
                if (i != 2) r.set("megj", "Megjegyzés " + std::to_string(i) + ": " + c.name);
                t->append(r);
            }
            // The second record is both deleted and without a memo, so the patch must keep the
            // deletion mark and pass over a blank memo pointer.
            t->remove(1);
        }
        writeBytes(file("partner.mdx"), "stale index");
        const std::string before = readBytes(partners);
        const std::string memoBefore = readBytes(file("partner.dbt"));

        EXPECT_EQ(patchHeader(file("PARTNER.DBF")), c.stamped);
        auto t = Table::open(partners, OpenMode::ReadOnly);
        EXPECT_EQ(t->languageByte(), c.stamped ? 0x22 : c.language);
        ASSERT_EQ(t->recordCount(), 3u);
        EXPECT_TRUE(t->isDeleted(1));
        for (uint32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(t->get(r, "nev").asText(), c.name);
            EXPECT_EQ(t->get(r, "partnerkod").asInt(), r + 1);
            EXPECT_EQ(t->get(r, "megj").asText(), r == 1 ? "" : "Megjegyzés " + std::to_string(r + 1) + ": " + c.name);
        }
        EXPECT_FALSE(std::filesystem::exists(file("partner.mdx")));
        if (!c.stamped) {
            // Only a refused patch leaves the whole table file unchanged; a stamped one rewrites
            // its text bytes.
            EXPECT_EQ(readBytes(partners), before);
        }
        // Memo blocks the old table pointed at are never rewritten.
        EXPECT_EQ(readBytes(file("partner.dbt")).substr(4, memoBefore.size() - 4), memoBefore.substr(4));
    }
}

TEST_F(Schema, AFirstWriteToATableWithTheIndexFlagClearsItAndTheStaleMdx) {
    std::string bytes = readBytes(path);
    bytes[28] = 1;
    writeBytes(path, bytes);
    writeBytes(file("sz_tavir.mdx"), "stale index");
    {
        auto t = Table::open(path, OpenMode::ReadOnly);
        // Opening read-only leaves both the flag and the MDX in place; only the first write below
        // clears them.
        EXPECT_EQ(t->recordCount(), 40u);  // reading leaves both alone
    }
    EXPECT_TRUE(std::filesystem::exists(file("sz_tavir.mdx")));
    auto t = Table::open(path, OpenMode::Shared);
    t->append(t->blankRecord());
    EXPECT_EQ(readBytes(path)[28], 0);
    EXPECT_FALSE(std::filesystem::exists(file("sz_tavir.mdx")));
}

TEST_F(Schema, CopyTakesTheMemoFileAlong) {
    copyTable(path, file("_sz_tavir.dbf"));
    // path is pointed at the copy, so expectValuesIntact reads it, memos included, which shows the
    // memo file was copied along.
    path = file("_sz_tavir.dbf");
    expectValuesIntact();
    // a second copy replaces the first
    copyTable(file("sz_tavir.dbf"), file("_SZ_TAVIR.DBF"));
    EXPECT_FALSE(std::filesystem::exists(file("_SZ_TAVIR.DBF.new")));
    expectValuesIntact();
}

// The new year's journal: the old one's header with no records, and a memo
// file with nothing stored, where memos go in from the first block again.
TEST_F(Schema, AnEmptyCopyKeepsTheLayoutAndStoresNothing) {
    const std::string old = readBytes(path);
    // The header length comes from bytes 8 and 9, as in headerOf; the copy must be exactly this
    // header plus the 0x1A end mark.
    const std::string header = old.substr(0, static_cast<unsigned char>(old[8]) | static_cast<unsigned char>(old[9]) << 8);
    copyTableEmpty(path, file("uj.dbf"));
    const std::string copy = readBytes(file("uj.dbf"));
    ASSERT_EQ(copy.size(), header.size() + 1);
    EXPECT_EQ(copy.substr(8), header.substr(8) + "\x1A");  // every field as it was
    EXPECT_EQ(copy.substr(0, 4), header.substr(0, 4));
    // Bytes 4–7 hold the record count, which is zero in the copy; bytes 0–3 match the old header.
    EXPECT_EQ(copy.substr(4, 4), std::string(4, '\0'));
    EXPECT_EQ(readBytes(file("uj.dbt")).size(), 512u);
    auto t = Table::open(file("uj.dbf"), OpenMode::Exclusive);
    EXPECT_EQ(t->recordCount(), 0u);
    Record r = t->blankRecord();
    r.set("rend_tetel", "1;2;3;");
    t->append(r);
    EXPECT_EQ(t->get(0, "rend_tetel").asText(), "1;2;3;");
    // The empty memo file is 512 bytes, and one stored memo makes it 1024, so the first memo goes
    // into the block right after the first.
    EXPECT_EQ(readBytes(file("uj.dbt")).size(), 1024u);
    // a file that is no table is refused, and nothing is made
    std::ofstream(file("rossz.dbf")) << "not a table";
    // A file that is not a table is refused, and no uj2.dbf is created.
    EXPECT_THROW(copyTableEmpty(file("rossz.dbf"), file("uj2.dbf")), TableError);
    EXPECT_FALSE(std::filesystem::exists(file("uj2.dbf")));
}

}  // namespace
