// Index tags and the cursor: order, ties, seek, locate, and tags kept current.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

class Tags : public ScratchFolder {
protected:
    // Each record number equals its row's place in lines, 0 to 5. The tags are added only after
    // all rows are appended, so addTag must index rows the table already holds.
    void SetUp() override {
        ScratchFolder::SetUp();
        Table::create(file("sz_tavir.dbf"), layout::journalFields());
        table = Table::open(file("sz_tavir.dbf"), OpenMode::Shared);
        struct Line {
            const char* account;
            const char* job;
            // A zero partner leaves partnerkod unset, and PARTNERKOD order puts those blank rows
            // first.
            int partner;  // 0 = blank
        } lines[] = {
            {"5211", "M2", 7}, {"384", "", 0}, {"5211", "M1", 3}, {"311", "", 7}, {"52", "M1", 0}, {"9111", "M1", 3},
        };
        for (auto& l : lines) {
            Record r = table->blankRecord();
            r.set("szamlaszam", l.account);
            r.set("munkaszam", l.job);
            if (l.partner) r.set("partnerkod", l.partner);
            table->append(r);
        }
        for (auto& def : layout::journalTags()) table->addTag(def);
    }

    // Gives the record numbers in the cursor's current order, from first() until next() fails; it
    // is empty when first() fails.
    std::vector<uint32_t> walk(Cursor& c) {
        std::vector<uint32_t> out;
        for (bool ok = c.first(); ok; ok = c.next()) out.push_back(c.recno());
        return out;
    }

    std::unique_ptr<Table> table;
};

TEST_F(Tags, OrderByFieldExpressionAndNumberWithTiesInPhysicalOrder) {
    Cursor c(*table);
    // With no tag set, the walk follows physical order.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    c.setTag("szamlaszam");
    // Keys compare as text, so "52" sorts before "5211". The tie between records 0 and 2 keeps
    // physical order.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{3, 1, 4, 0, 2, 5}));  // "311" "384" "52" "5211" "5211" "9111"
    c.setTag("munkaszam");                                           // munkaszam+szamlaszam
    // Blank jobs come first, then the account breaks the tie, so record 3 ("311") precedes record
    // 1 ("384").
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{3, 1, 4, 2, 5, 0}));  // blank jobs first, then M1+52 M1+5211 M1+9111 M2
    c.setTag("PARTNERKOD");
    // The tag name matches regardless of case, and this key is numeric.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 4, 2, 5, 0, 3}));  // blanks, 3, 3, 7, 7
}

TEST_F(Tags, SeekFindsTheNearestKeyAtOrAfter) {
    Cursor c(*table);
    c.setTag("szamlaszam");
    struct Case {
        const char* key;
        bool found;
        const char* account;
    } cases[] = {{"384", true, "384"}, {"5", true, "52"}, {"521", true, "5211"}, {"39", true, "52"},
                 {"", true, "311"},    {"99", false, ""}};
    for (auto& k : cases) {
        EXPECT_EQ(c.seek(k.key), k.found) << k.key;
        if (k.found) {
            EXPECT_EQ(c.getText("szamlaszam"), k.account) << k.key;
        }
    }
    c.setTag("partnerkod");
    // No partner has code 4, so the seek lands on the first 7. That is record 0, not 3, because
    // ties keep physical order.
    ASSERT_TRUE(c.seek(4.0));
    EXPECT_EQ(c.getInt("partnerkod"), 7);
    EXPECT_EQ(c.recno(), 0u);
}

TEST_F(Tags, WritesKeepEveryTagCurrent) {
    Record r = table->blankRecord();
    r.set("szamlaszam", "1");
    r.set("partnerkod", 5);
    // append returns the new record's number, 6 here.
    uint32_t added = table->append(r);
    Record moved = table->record(5);  // 9111 -> 111
    moved.set("szamlaszam", "111");
    table->update(5, moved);
    table->remove(3);  // 311 leaves every walk
    Cursor c(*table);
    c.setTag("szamlaszam");
    // Record 5, now "111", sorts after the new "1" and before "384". Removed record 3 is absent.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{added, 5, 1, 4, 0, 2}));
    c.setTag("partnerkod");
    // Order: blanks 1 and 4, code 3 on records 2 and 5, code 5 on the new record, then 7 on record
    // 0 only.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{1, 4, 2, 5, added, 0}));
    std::vector<Record> batch(3, table->blankRecord());
    for (int i = 0; i < 3; ++i) batch[i].set("szamlaszam", std::to_string(400 + i));
    // appendBatch returns the number of the first record it wrote. Seeking "4" must reach "400",
    // since "384" sorts below "4".
    uint32_t first = table->appendBatch(batch);
    c.setTag("szamlaszam");
    ASSERT_TRUE(c.seek("4"));
    EXPECT_EQ(c.recno(), first);
}

TEST_F(Tags, NameTagsFollowHungarianOrder) {
    Table::create(file("partner.dbf"), layout::partnerFields());
    auto p = Table::open(file("partner.dbf"), OpenMode::Shared);
    for (const char* name : {"Zsolt Bt.", "Ödön Kft.", "Orbán és Tsa", "Ábel Zrt.", "abroncs Kft.", "Ügyes Kft.", "Uborka"}) {
        Record r = p->blankRecord();
        r.set("nev", name);
        p->append(r);
    }
    p->addTag({"nev", {"nev"}, true});
    Cursor c(*p);
    c.setTag("nev");
    std::vector<std::string> names;
    for (bool ok = c.first(); ok; ok = c.next()) names.push_back(c.getText("nev"));
    // Accented letters sort with their base letters and case is ignored, so "Ábel" precedes
    // "abroncs". O comes before Ö and U before Ü.
    EXPECT_EQ(names, (std::vector<std::string>{"Ábel Zrt.", "abroncs Kft.", "Orbán és Tsa", "Ödön Kft.", "Uborka",
                                               "Ügyes Kft.", "Zsolt Bt."}));
    setTextCollator([](std::string_view a, std::string_view b) { return -a.compare(b); });  // the program's own
    // Adding the tag again rebuilds it under the collator just set. The reversed comparison makes
    // "Ügyes Kft." come first.
    p->addTag({"nev", {"nev"}, true});
    c.setTag("nev");
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.getText("nev"), "Ügyes Kft.");
    // The collator is process-wide, so it is reset to keep later tests on the default order.
    setTextCollator(nullptr);
}

TEST_F(Tags, FilteredWalkSkipsHiddenAndDeletedRecords) {
    table->remove(0);
    Cursor c(*table);
    c.setTag("szamlaszam");
    c.setFilter("szamlaszam='52*'");
    // Record 0 is deleted, so only records 4 ("52") and 2 ("5211") pass the prefix filter.
    EXPECT_EQ(walk(c), (std::vector<uint32_t>{4, 2}));
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.recno(), 2u);
    ASSERT_TRUE(c.prior());
    EXPECT_EQ(c.recno(), 4u);
    // Moving before the first visible record fails and leaves the cursor at bof.
    EXPECT_FALSE(c.prior());
    EXPECT_TRUE(c.bof());
    c.setFilter("szamlaszam='6*'");
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(c.first());
    EXPECT_TRUE(c.eof());
    c.clearFilter();
    EXPECT_FALSE(c.empty());
}

TEST_F(Tags, LocateExactPrefixAndIgnoringCase) {
    Table::create(file("partner.dbf"), layout::partnerFields());
    auto p = Table::open(file("partner.dbf"), OpenMode::Shared);
    const char* rows[][2] = {{"Kovács és Társa Bt.", "12345678-2-41"}, {"KOVÁCS ÉS FIAI", "87654321-1-42"},
                             {"Kovács", "11111111-1-11"}};
    for (auto& row : rows) {
        Record r = p->blankRecord();
        r.set("nev", row[0]);
        r.set("adoszam", row[1]);
        p->append(r);
    }
    Cursor c(*p);
    ASSERT_TRUE(c.locate({{"nev", "Kovács"}}));
    // No tag is set, so locate scans physical order.
    EXPECT_EQ(c.recno(), 2u);  // exact by default: the longer names do not match
    ASSERT_TRUE(c.locate({{"nev", "Kovács"}}, {.prefix = true}));
    EXPECT_EQ(c.recno(), 0u);
    // ignoreCase also folds accented capitals, so "kovács és f" matches "KOVÁCS ÉS FIAI".
    ASSERT_TRUE(c.locate({{"nev", "kovács és f"}}, {.prefix = true, .ignoreCase = true}));
    EXPECT_EQ(c.recno(), 1u);
    ASSERT_TRUE(c.locate({{"nev", "Kovács"}, {"adoszam", "11111111-1-11"}}));
    EXPECT_EQ(c.recno(), 2u);
    // Every field pair must match the same record.
    EXPECT_FALSE(c.locate({{"nev", "Kovács"}, {"adoszam", "12345678-2-41"}}));
    EXPECT_THROW(c.locate({{"nincs", "x"}}), TableError);
}

}  // namespace
