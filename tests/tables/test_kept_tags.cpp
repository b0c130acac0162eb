// Tags built at their first use, kept across a closing and an opening of the
// same file, and kept in order by many writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "scratch.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

struct Line {
    std::string account;
    std::string job;
    int partner;  // 0 = blank
};

class KeptTagsTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        path = file("sz_tavir.dbf");
        Table::create(path, layout::journalFields());
        auto t = Table::open(path, OpenMode::Shared);
        for (auto& l : std::vector<Line>{{"5211", "M2", 7}, {"384", "", 0}, {"311", "M1", 3}, {"52", "M1", 0}})
            append(*t, l);
    }

    static void append(Table& t, const Line& l) {
        Record r = t.blankRecord();
        r.set("szamlaszam", l.account);
        r.set("munkaszam", l.job);
        if (l.partner) r.set("partnerkod", l.partner);
        t.append(r);
    }

    // Opens the journal with its tags, taking over the kept ones.
    std::unique_ptr<Table> open(std::unique_ptr<KeptTags> kept = nullptr) {
        auto t = Table::open(path, OpenMode::Shared);
        t->addTags(layout::journalTags(), std::move(kept));
        return t;
    }

    // Every tag's order as the cursor walks it (deleted records skipped).
    static std::vector<std::vector<uint32_t>> walks(Table& t) {
        std::vector<std::vector<uint32_t>> out;
        Cursor c(t);
        for (auto& def : layout::journalTags()) {
            c.setTag(def.name);
            std::vector<uint32_t> w;
            for (bool ok = c.first(); ok; ok = c.next()) w.push_back(c.recno());
            out.push_back(w);
        }
        return out;
    }

    // The same walks on a fresh opening that builds every tag anew.
    std::vector<std::vector<uint32_t>> freshWalks() {
        auto t = open();
        return walks(*t);
    }

    std::filesystem::path path;
};

TEST_F(KeptTagsTest, ATagIsBuiltAtItsFirstUseOnly) {
    const TagWork before = tagWork();
    auto t = open();
    Cursor c(*t);
    int physical = 0;
    for (bool ok = c.first(); ok; ok = c.next()) ++physical;  // physical order needs no tag
    EXPECT_EQ(physical, 4);
    append(*t, {"1", "", 0});
    EXPECT_EQ(tagWork().builds, before.builds);
    c.setTag("szamlaszam");
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.recno(), 4u);  // "1" first: the append before the build is in it
    EXPECT_EQ(tagWork().builds, before.builds + 1);
    c.setTag("partnerkod");
    c.first();
    EXPECT_EQ(tagWork().builds, before.builds + 2);
}

TEST_F(KeptTagsTest, AReopenOfAnUnchangedFileBuildsNothing) {
    auto t = open();
    auto expected = walks(*t);
    append(*t, {"4", "M3", 9});  // our own write, not taken in yet
    expected = walks(*t);
    auto kept = t->keepTags();
    t.reset();
    const TagWork before = tagWork();
    t = open(std::move(kept));
    EXPECT_EQ(walks(*t), expected);
    EXPECT_EQ(tagWork().builds, before.builds);
    EXPECT_EQ(tagWork().checks, before.checks);
}

TEST_F(KeptTagsTest, AReopenAfterAnotherProgramAppendedHasTheNewLinesInEveryTag) {
    auto t = open();
    walks(*t);
    auto kept = t->keepTags();
    t.reset();
    {
        auto other = Table::open(path, OpenMode::Shared);  // another program
        append(*other, {"1", "M0", 1});
        append(*other, {"9", "", 0});
    }
    const TagWork before = tagWork();
    t = open(std::move(kept));
    auto seen = walks(*t);
    EXPECT_EQ(seen, freshWalks());
    for (auto& w : seen) {
        EXPECT_NE(std::find(w.begin(), w.end(), 4u), w.end());
        EXPECT_NE(std::find(w.begin(), w.end(), 5u), w.end());
    }
    EXPECT_EQ(seen[0].front(), 4u);  // szamlaszam "1"
    EXPECT_EQ(seen[2], (std::vector<uint32_t>{1, 3, 5, 4, 2, 0}));  // partnerkod: blanks, 1, 3, 7
    // The kept keys are checked against the file, then extended: no tag is built.
    EXPECT_EQ(tagWork().builds, before.builds + 3);  // the fresh opening's three
    EXPECT_EQ(tagWork().checks, before.checks + 3);
}

TEST_F(KeptTagsTest, AnotherProgramsWhileOpenAppendsAreTakenInByRefresh) {
    auto t = open();
    walks(*t);
    auto other = Table::open(path, OpenMode::Shared);
    append(*other, {"1", "", 0});
    t->refresh();
    Cursor c(*t);
    c.setTag("szamlaszam");
    ASSERT_TRUE(c.first());
    EXPECT_EQ(c.recno(), 4u);
}

// A file changed otherwise than by appends: the keys held no longer match and
// the tags are built anew, whichever way the change came.
TEST_F(KeptTagsTest, AKeyChangedUnderTheTagsBuildsThemAgain) {
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"record edited by another program",
         [&] {
             auto other = Table::open(path, OpenMode::Shared);
             Record r = other->record(0);
             r.set("szamlaszam", "0");
             other->update(0, r);
         }},
        {"bytes written in place",
         [&] {
             const size_t pos = readBytes(path).find("384 ");
             ASSERT_NE(pos, std::string::npos);
             const int f = ::open(path.c_str(), O_WRONLY);
             ASSERT_EQ(::pwrite(f, "0  ", 3, static_cast<off_t>(pos)), 3);
             ::close(f);
         }},
        {"file replaced by a copy",
         [&] {
             std::string bytes = readBytes(path);
             const size_t pos = bytes.find("5211");
             bytes.replace(pos, 4, "0   ");
             std::filesystem::remove(path);
             writeBytes(path, bytes);
         }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        TearDown();
        SetUp();
        auto t = open();
        walks(*t);
        auto kept = t->keepTags();
        t.reset();
        k.change();
        t = open(std::move(kept));
        Cursor c(*t);
        c.setTag("szamlaszam");
        ASSERT_TRUE(c.first());
        EXPECT_EQ(t->getText(c.recno(), t->requireField("szamlaszam")), "0");
        EXPECT_EQ(walks(*t), freshWalks());
    }
}

TEST_F(KeptTagsTest, AnotherProgramsEditWhileOpenIsFoundBeforeOurNextWrite) {
    auto t = open();
    walks(*t);
    {
        auto other = Table::open(path, OpenMode::Shared);
        Record r = other->record(2);  // 311 -> 999
        r.set("szamlaszam", "999");
        other->update(2, r);
    }
    append(*t, {"50", "", 0});
    EXPECT_EQ(walks(*t), freshWalks());
    Cursor c(*t);
    c.setTag("szamlaszam");
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.recno(), 2u);
}

TEST_F(KeptTagsTest, KeptTagsOfAnotherFileAreNotTaken) {
    auto t = open();
    walks(*t);
    auto kept = t->keepTags();
    t.reset();
    std::filesystem::copy_file(path, file("other.dbf"));
    std::filesystem::copy_file(file("sz_tavir.dbt"), file("other.dbt"));
    auto other = Table::open(file("other.dbf"), OpenMode::Shared);
    const TagWork before = tagWork();
    other->addTags(layout::journalTags(), std::move(kept));
    walks(*other);
    EXPECT_EQ(tagWork().builds, before.builds + 3);
}

// Many single inserts, moves and removals across the chunks of a large order
// leave it as a fresh build would make it.
TEST_F(KeptTagsTest, ManyWritesKeepALargeOrderAsAFreshBuild) {
    auto t = open();
    std::vector<Record> batch;
    for (int i = 0; i < 9000; ++i) {
        Record r = t->blankRecord();
        r.set("szamlaszam", std::to_string(100 + (i * 7919) % 300));
        r.set("munkaszam", i % 5 ? "" : "M" + std::to_string(i % 13));
        if (i % 3) r.set("partnerkod", (i * 31) % 97);
        batch.push_back(r);
    }
    t->appendBatch(batch);
    walks(*t);  // built: 9,004 records in chunks
    auto touchTags = [&] {
        for (auto& def : layout::journalTags()) t->tag(def.name)->order();
    };
    // One key taken by more lines than a chunk holds, one at a time: the chunk splits.
    for (int i = 0; i < 2600; ++i) {
        append(*t, {i % 10 ? "150" : std::to_string(100 + (i * 13) % 300), i % 2 ? "M1" : "", i % 4 ? 5 : 0});
        touchTags();
    }
    for (int i = 0; i < 400; ++i) {
        const uint32_t r = static_cast<uint32_t>((i * 104729) % t->recordCount());
        Record rec = t->record(r);
        rec.set("szamlaszam", std::to_string(50 + i % 400));
        rec.set("partnerkod", i % 7);
        t->update(r, rec);
        if (i % 10 == 0) touchTags();
    }
    t->remove(17);
    EXPECT_EQ(walks(*t), freshWalks());
    Cursor c(*t);
    c.setTag("szamlaszam");
    ASSERT_TRUE(c.seek("300"));
    EXPECT_GE(t->getText(c.recno(), t->requireField("szamlaszam")), std::string("300"));
    ASSERT_TRUE(c.prior());
    EXPECT_LT(t->getText(c.recno(), t->requireField("szamlaszam")), std::string("300"));
}

}  // namespace
