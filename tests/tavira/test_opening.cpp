// What the company opening does to the tables: the repair of the journal's
// end, the undoing of settlements, the layout upgrades and old-data migration.
#include <gtest/gtest.h>

#include "company/startup_rules.h"
#include "company/table_upgrades.h"
#include "journal_lines.h"
#include "books/repairs.h"
#include "books/links.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
using tables::OpenMode;
using tables::Table;

namespace {

using journal_lines::Line;

// TempJournal supplies the temporary folder and the journal file path; add appends lines straight
// to that file.
class Journal : public ::testing::Test, protected journal_lines::TempJournal {
protected:
    void add(std::initializer_list<Line> lines) { journal_lines::append(path, lines); }
};

// The expected value is the number of the last posting when its items don't add up to its head,
// otherwise nullopt. For example, in the second case posting 2's head of 1000 has items of only
// 900, so 2 is expected.
TEST_F(Journal, TheLastPostingsBalance) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        std::optional<int64_t> unbalanced;
    } cases[] = {
        {"balanced: head 1270 against 1000 and its VAT 270",
         {{1, 1, "454", "", 1270}, {1, 2, "5211", "454", 1000, 270}, {1, 3, "466", "454", 270}}, std::nullopt},
        {"items short of the head", {{1, 1, "384", "", 500}, {2, 1, "454", "", 1000}, {2, 2, "5211", "454", 900}}, 2},
        {"a reverse-charge item's VAT completes the head",
         {{3, 1, "454", "", 1270}, {3, 2, "5211", "454", 1000, 270, "", 0, "F"}}, std::nullopt},
        {"an earlier posting's imbalance is not this test's business",
         {{1, 1, "454", "", 999}, {1, 2, "5211", "454", 1}, {2, 1, "384", "", 10}, {2, 2, "311", "384", 10}}, std::nullopt},
        {"an empty journal", {}, std::nullopt},
    };
    for (auto& c : cases) {
        // The file is removed and created again for each case, so no case sees another's lines.
        fs::remove(path);
        Table::create(path, tables::layout::journalFields());
        auto t = Table::open(path, OpenMode::Exclusive);
        journal_lines::append(*t, c.lines);
        EXPECT_EQ(upgrades::unbalancedLastPosting(*t), c.unbalanced) << c.name;
    }
}

TEST_F(Journal, DeletingTheLastPostingUndoesItsSettlements) {
    add({
        {1, 1, "454", "", 10000, 0, "3;2;4000;\r\n2;1;-500;\r\n", 3500},  // two links: the one to 3/2 goes
        {1, 2, "311", "384", 8000, 270, "3;2;1270;\r\n9;9;500;\r\n", 1770},
        {2, 1, "5211", "454", 100},   // another posting between: stays
        {3, 1, "384", "", 5270},      // the last posting
        {3, 2, "454", "384", 5270, 0, "1;1;4000;\r\n1;2;1270;\r\n3;3;5;\r\n", 5275},
        {3, 3, "466", "384", 0, 0, "3;2;5;\r\n", 5},  // settled within the posting
    });
    auto t = Table::open(path, OpenMode::Exclusive);
    EXPECT_EQ(books::deleteTrailingPosting(*t, 3), 3);
    std::vector<int64_t> left;
    for (uint32_t r = 0; r < t->recordCount(); ++r)
        if (!t->isDeleted(r)) left.push_back(t->get(r, "iktatoszam").asInt());
    EXPECT_EQ(left, (std::vector<int64_t>{1, 1, 2}));
    // 3500 less the 4000 of the removed link to 3/2 leaves -500, which does not cover the line's
    // 10000.
    EXPECT_EQ(t->get(0, "rend_tetel").asText(), "2;1;-500;\r\n");
    EXPECT_EQ(t->get(0, "rendezve").asInt(), -500);
    EXPECT_FALSE(t->get(0, "kiegyenlit").asBool());
    // 1770 less the 1270 of the removed link to 3/2 leaves 500.
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "9;9;500;\r\n");
    EXPECT_EQ(t->get(1, "rendezve").asInt(), 500);
    // No link anywhere names a deleted line.
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        if (t->isDeleted(r)) continue;
        for (auto& l : tables::layout::parseLinks(t->get(r, "rend_tetel").asText())) {
            EXPECT_NE(l.posting, 3);
        }
    }
}

TEST_F(Journal, ACounterpartStillCoveredStaysSettled) {
    add({
        {1, 1, "311", "", 770, 0, "5;2;-500;\r\n7;1;1270;\r\n2;2;300;\r\n", 1070},
        {2, 1, "384", "", 300},
        {2, 2, "311", "384", 300, 0, "1;1;300;\r\n", 300},
    });
    auto t = Table::open(path, OpenMode::Exclusive);
    books::deleteTrailingPosting(*t, 2);
    EXPECT_EQ(t->get(0, "rendezve").asInt(), 770);  // -500 + 1270
    EXPECT_TRUE(t->get(0, "kiegyenlit").asBool());   // 770 + 0 is covered
}

TEST_F(Journal, UpgradesOfAnOldJournalKeepEveryValueAndRunOnce) {
    // An old layout: no TIPUS, ELOZMENY, MUNKATIP, FIZ_MOD; BIZ_SZAM 10 wide.
    fs::remove(path);
    std::vector<tables::FieldDef> old;
    for (auto f : tables::layout::journalFields()) {
        if (f.name == "TIPUS" || f.name == "ELOZMENY" || f.name == "MUNKATIP" || f.name == "FIZ_MOD") continue;
        if (f.name == "BIZ_SZAM") f.length = 10;
        // AFASZAZ is narrowed to 2, which still holds "27", so the upgrade's widening to 10 can be
        // seen.
        if (f.name == "AFASZAZ") f.length = 2;
        old.push_back(f);
    }
    Table::create(path, old);
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        // Thirty records fill every third munkaszam and every fifth link. The value checks
        // therefore cover both filled and empty fields after the rewrite.
        for (int i = 1; i <= 30; ++i) {
            tables::Record r = t->blankRecord();
            r.set("iktatoszam", i);
            r.set("biz_szam", "B-" + std::to_string(i));
            r.set("afaszaz", "27");
            r.set("megnevezes", "Tétel ő " + std::to_string(i));
            r.set("osszeg", i * 100);
            if (i % 3 == 0) r.set("munkaszam", "M1");
            if (i % 5 == 0) r.set("rend_tetel", std::to_string(i) + ";1;5;\r\n");
            t->append(r);
        }
    }
    upgrades::upgradeJournalFirstPass(path);
    upgrades::upgradeJournalSecondPass(path);
    EXPECT_TRUE(fs::exists(dir.path().toStdString() + "/_sz_tavir.dbf"));  // the backup before the widening
    // The table and memo bytes after the first upgrade are kept, so running both passes again can
    // be compared byte for byte.
    const std::string upgraded = bytes(path), memo = bytes(fs::path(path).replace_extension(".dbt"));
    {
        auto t = Table::open(path, OpenMode::ReadOnly);
        for (const char* f : {"TIPUS", "ELOZMENY", "MUNKATIP", "FIZ_MOD"}) EXPECT_TRUE(t->hasField(f)) << f;
        EXPECT_EQ(t->fields()[static_cast<size_t>(t->fieldIndex("biz_szam"))].length, 25);
        EXPECT_EQ(t->fields()[static_cast<size_t>(t->fieldIndex("fiz_mod"))].length, 11);
        EXPECT_EQ(t->fields()[static_cast<size_t>(t->fieldIndex("afaszaz"))].length, 10);
        for (uint32_t r = 0; r < 30; ++r) {
            int i = static_cast<int>(r) + 1;
            EXPECT_EQ(t->get(r, "biz_szam").asText(), "B-" + std::to_string(i));
            EXPECT_EQ(t->get(r, "afaszaz").asText(), "27");
            EXPECT_EQ(t->get(r, "megnevezes").asText(), "Tétel ő " + std::to_string(i));
            EXPECT_EQ(t->get(r, "osszeg").asInt(), i * 100);
            // munkatip is 1 exactly on the records whose munkaszam was set (every third), else 0.
            EXPECT_EQ(t->get(r, "munkatip").asInt(), i % 3 == 0 ? 1 : 0);
            EXPECT_EQ(t->get(r, "rend_tetel").asText(), i % 5 == 0 ? std::to_string(i) + ";1;5;\r\n" : "");
        }
    }
    upgrades::upgradeJournalFirstPass(path);
    upgrades::upgradeJournalSecondPass(path);
    EXPECT_EQ(bytes(path), upgraded);  // a second opening changes nothing
    EXPECT_EQ(bytes(fs::path(path).replace_extension(".dbt")), memo);
}

TEST_F(Journal, OldChartsLoseTheirOldColumns) {
    auto chart = fs::path(dir.path().toStdString()) / "sz_nev.dbf";
    // Beyond the four columns kept, the old chart has MERLEG, SZAMLA and AT_SZAMLA. The expected
    // result drops those and ends with a new OSSZEG.
    Table::create(chart, {{"SZAMLASZAM", 'C', 8, 0}, {"SZAMLANEV", 'C', 40, 0}, {"HOSSZUNEV", 'C', 120, 0},
                          {"KONYVELHET", 'L', 1, 0}, {"MERLEG", 'C', 2, 0}, {"SZAMLA", 'C', 8, 0}, {"AT_SZAMLA", 'C', 8, 0}});
    upgrades::upgradeChart(chart);
    auto t = Table::open(chart, OpenMode::ReadOnly);
    std::vector<std::string> names;
    for (auto& f : t->fields()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"SZAMLASZAM", "SZAMLANEV", "HOSSZUNEV", "KONYVELHET", "OSSZEG"}));
}

TEST_F(Journal, TheFirstPostingIsTidied) {
    add({{1, 1, "491", "", 100}, {1, 2, "384", "491", 100}, {2, 1, "384", "", 50}});
    {
        auto t = Table::open(path, OpenMode::Exclusive);
        // All three lines first get partner 7 and a null afa. The checks then show tidying touches
        // only the lines of posting 1.
        for (uint32_t r = 0; r < 3; ++r) {
            tables::Record rec = t->record(r);
            rec.set("partnerkod", 7);
            rec.setNull("afa");
            t->update(r, rec);
        }
        upgrades::tidyFirstPosting(*t);
    }
    auto t = Table::open(path, OpenMode::ReadOnly);
    EXPECT_TRUE(t->get(0, "partnerkod").isNull());   // head line of posting 1
    EXPECT_EQ(t->get(1, "partnerkod").asInt(), 7);    // its item keeps it
    EXPECT_EQ(t->get(2, "partnerkod").asInt(), 7);    // posting 2 is not touched
    EXPECT_EQ(t->get(0, "afa"), tables::Value(0));
    EXPECT_EQ(t->get(1, "afa"), tables::Value(0));
    EXPECT_TRUE(t->get(2, "afa").isNull());
}

TEST_F(Journal, OldVatLinesGetTheirAccounts) {
    struct Case {
        const char* contra;
        bool debit;
        const char* payable;
        const char* reclaimable;
        // The placeholder account moves by contra and side. Against 311 a debit goes to the
        // reclaimable account and a credit to the payable one; against 454 it is the reverse. For
        // example, contra 454 with a debit gives 467.
        const char* account;
    } cases[] = {
        {"311", true, "467", "466", "466"},  {"311", false, "467", "466", "467"}, {"454", true, "467", "466", "467"},
        {"454", false, "467", "466", "466"}, {"5211", true, "467", "466", "ÁFA"},  // other classes stay
        {"311", false, "", "466", "ÁFA"},   // no payable account set: the placeholder is kept, not blanked
    };
    for (auto& c : cases) {
        fs::remove(path);
        Table::create(path, tables::layout::journalFields());
        auto t = Table::open(path, OpenMode::Exclusive);
        tables::Record r = t->blankRecord();
        r.set("szamlaszam", "ÁFA");
        r.set("ellszamla", c.contra);
        r.set("tartozik", c.debit);
        t->append(r);
        upgrades::migrateVatPlaceholder(*t, c.payable, c.reclaimable);
        EXPECT_EQ(t->get(0, "szamlaszam").asText(), c.account) << c.contra << " " << c.debit;
    }
}

TEST(DataVersion, ComparedAsText) {
    // Text order decides: "2.1" is not below, since its third character '1' is greater than the
    // '0' of "2.08". "10.5" is below, since '1' sorts before '2'.
    EXPECT_TRUE(upgrades::versionBelow208("00.0"));
    EXPECT_TRUE(upgrades::versionBelow208("2.07"));
    EXPECT_TRUE(upgrades::versionBelow208("10.5"));  // begins with 1: below, however large
    EXPECT_FALSE(upgrades::versionBelow208("2.08"));
    EXPECT_FALSE(upgrades::versionBelow208("2.1"));
    EXPECT_FALSE(upgrades::versionBelow208("3.00"));
}

TEST(CompanyData, TaxNumber) {
    // Eleven digits are grouped 8-1-2 with dashes. An already dashed number comes back unchanged,
    // spaces are dropped, and empty input still yields the two dashes.
    EXPECT_EQ(startup::formatTaxNumber("12345678241"), "12345678-2-41");
    EXPECT_EQ(startup::formatTaxNumber("12345678-2-41"), "12345678-2-41");
    EXPECT_EQ(startup::formatTaxNumber(" 1234 5678 2 41 "), "12345678-2-41");
    EXPECT_EQ(startup::formatTaxNumber(""), "--");
}

}  // namespace
