// A posting is written whole: its number under the journal's lock, its lines
// at once, then its settlements; an interruption is completed at the opening.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>

#include "books/links.h"
#include "books/repairs.h"
#include "journal_lines.h"
#include "platform/file_writer.h"
#include "posting/posting_session.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
using tables::OpenMode;
using tables::Table;

namespace {

class Session : public ::testing::Test, protected journal_lines::TempJournal {
protected:
    void SetUp() override {
        // Posting 1: a supplier invoice of 1270 on 454, still open.
        auto t = Table::open(path, OpenMode::Shared);
        journal_lines::append(*t, {{1, 1, "454", "", 1270}, {1, 2, "5211", "454", 1000, 270}});
    }
    // A payment of the invoice from the bank: head 384, an item on 454 that settles line 1/2.
    void addPayment(posting::PostingSession& s, const Table& t, int64_t amount) {
        s.addLine(journal_lines::record(t, {0, 1, "384", "", amount}));
        tables::Record item = journal_lines::record(t, {0, 2, "454", "384", amount});
        item.set("rend_tetel", tables::layout::formatLink({1, 2, amount}));
        item.set("rendezve", static_cast<long long>(amount));
        item.set("kiegyenlit", true);
        s.addLine(item);
        s.settle(1, 2, amount);  // record 1 is line 1/2
    }
    // What a commit of posting 2 leaves when it stops after the lines: the
    // open item has no link back.
    void linesOfAPaymentOnly(int64_t amount) {
        auto t = Table::open(path, OpenMode::Shared);
        posting::PostingSession s;
        addPayment(s, *t, amount);
        std::vector<tables::Record> lines = {s.line(0), s.line(1)};
        for (auto& l : lines) l.set("iktatoszam", 2);
        t->appendBatch(lines);
    }
};

TEST_F(Session, AFinishedPostingIsWrittenWithItsSettlements) {
    auto t = Table::open(path, OpenMode::Shared);
    posting::PostingSession s;
    addPayment(s, *t, 1270);
    EXPECT_EQ(s.pendingOn(1), 1270);
    EXPECT_EQ(s.commit(*t), 2);
    ASSERT_EQ(t->recordCount(), 4u);
    EXPECT_EQ(t->get(2, "iktatoszam").asInt(), 2);
    EXPECT_EQ(t->get(3, "iktatoszam").asInt(), 2);
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1270;\r\n");
    EXPECT_EQ(t->get(1, "rendezve").asInt(), 1270);
    EXPECT_TRUE(t->get(1, "kiegyenlit").asBool());  // 1000 + 270 settled
    EXPECT_TRUE(s.empty());
}

TEST_F(Session, APostingThatNeverFinishesLeavesTheJournalAsItWas) {
    const std::string before = bytes(path), memo = bytes(fs::path(path).replace_extension(".dbt"));
    {
        auto t = Table::open(path, OpenMode::Shared);
        posting::PostingSession s;
        addPayment(s, *t, 500);
    }  // dropped: the program was closed while the record waited
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(bytes(fs::path(path).replace_extension(".dbt")), memo);
}

// Lines written, the open item's link not: only a note naming the posting
// gets the link written back; without one the one-sided link stays for the
// book check to report.
TEST_F(Session, AnInterruptedCommitIsCompletedOnlyWhereTheNoteNamesIt) {
    linesOfAPaymentOnly(1000);
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(books::completePendingLinks(*t), 0);
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "");
    EXPECT_EQ(t->get(1, "rendezve").asInt(), 0);
    books::notePendingLinks(*t, 2);
    EXPECT_EQ(books::completePendingLinks(*t), 1);
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1000;\r\n");
    EXPECT_EQ(t->get(1, "rendezve").asInt(), 1000);
    EXPECT_FALSE(t->get(1, "kiegyenlit").asBool());
    books::notePendingLinks(*t, 2);
    EXPECT_EQ(books::completePendingLinks(*t), 0);  // a second completion adds nothing
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1000;\r\n");
}

// An open item whose memo pointer is damaged (beyond the memo file) is
// refused by the commit, naming the line, before anything is written: its
// links would be written over with the posting's link alone.
TEST_F(Session, AnOpenItemWhoseLinksCannotBeReadIsRefusedWithNothingWritten) {
    {
        auto t = Table::open(path, OpenMode::Shared);
        tables::Record r = t->record(1);
        r.set("rend_tetel", tables::layout::formatLink({7, 2, 400}));
        r.set("rendezve", 400LL);
        t->update(1, r);
    }
    std::string damaged = bytes(path);
    {
        auto t = Table::open(path, OpenMode::ReadOnly);
        const tables::RecordWalk walk(*t);
        const auto f = walk.field("rend_tetel");
        const size_t at = static_cast<size_t>(walk.record(1) - walk.record(0)) +
                          (static_cast<unsigned char>(damaged[8]) | static_cast<unsigned char>(damaged[9]) << 8) +
                          static_cast<size_t>(f.offset);
        damaged.replace(at, 10, "       999");
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    const std::string memo = bytes(fs::path(path).replace_extension(".dbt"));
    auto t = Table::open(path, OpenMode::Shared);
    posting::PostingSession s;
    addPayment(s, *t, 500);
    try {
        s.commit(*t);
        ADD_FAILURE() << "the posting was written";
    } catch (const tables::TableError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("1. könyvelés 2. sorának összevezetései"), std::string::npos) << text;
        EXPECT_NE(text.find("nem került rögzítésre"), std::string::npos) << text;
    }
    t.reset();
    EXPECT_EQ(bytes(path), damaged);
    EXPECT_EQ(bytes(fs::path(path).replace_extension(".dbt")), memo);
    EXPECT_FALSE(fs::exists(path.parent_path() / books::kPendingLinksFile));
}

// The note goes on the disk before the first line: when it cannot be
// written, nothing of the posting is, and the user is told so.
TEST_F(Session, APostingWhoseNoteCannotBeWrittenWritesNothing) {
    const std::string before = bytes(path), memo = bytes(fs::path(path).replace_extension(".dbt"));
    auto t = Table::open(path, OpenMode::Shared);
    posting::PostingSession s;
    addPayment(s, *t, 1270);
    platform::write_faults::inject(platform::write_faults::Step::Write, ENOSPC);
    try {
        s.commit(*t);
        ADD_FAILURE() << "the commit reported success";
    } catch (const tables::TableError& e) {
        EXPECT_NE(std::string(e.what()).find("nem került rögzítésre"), std::string::npos) << e.what();
    }
    platform::write_faults::clear();
    EXPECT_EQ(bytes(path), before);
    EXPECT_EQ(bytes(fs::path(path).replace_extension(".dbt")), memo);
    EXPECT_FALSE(fs::exists(path.parent_path() / books::kPendingLinksFile));
    EXPECT_EQ(s.commit(*t), 2);  // the same posting once the disk takes it
    EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1270;\r\n");
}

// A posting whose open items did not get their links, followed by another
// posting: the links are written by that posting's commit in the same run, or
// by the next opening, never lost because the posting is no longer last.
TEST_F(Session, PendingLinksAreKeptWhateverIsPostedAfter) {
    for (bool sameRun : {true, false}) {
        SCOPED_TRACE(sameRun);
        if (!sameRun) {
            for (const char* ext : {".dbf", ".dbt"}) fs::remove(fs::path(path).replace_extension(ext));
            Table::create(path, tables::layout::journalFields());
            SetUp();
        }
        linesOfAPaymentOnly(1000);
        books::notePendingLinks(*Table::open(path, OpenMode::Shared), 2);  // the open item's link failed here
        auto t = Table::open(path, OpenMode::Shared);
        if (sameRun) {
            posting::PostingSession next;
            next.addLine(journal_lines::record(*t, {0, 1, "381", "", 50}));
            next.addLine(journal_lines::record(*t, {0, 2, "5211", "381", 50}));
            EXPECT_EQ(next.commit(*t), 3);
        } else {
            journal_lines::append(*t, {{3, 1, "381", "", 50}, {3, 2, "5211", "381", 50}});
            EXPECT_EQ(books::completePendingLinks(*t), 1);
        }
        EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1000;\r\n");
        EXPECT_EQ(t->get(1, "rendezve").asInt(), 1000);
        EXPECT_FALSE(fs::exists(path.parent_path() / books::kPendingLinksFile));
        EXPECT_EQ(books::completePendingLinks(*t), 0);
        EXPECT_EQ(t->get(1, "rend_tetel").asText(), "2;2;1000;\r\n");
    }
}

TEST(SettlementFits, ALineIsNeverSettledBeyondItsGrossNorBelowNothing) {
    struct Case {
        int64_t gross, settled, amount;
        bool fits;
    } cases[] = {
        {1270, 0, 1270, true},   {1270, 0, 1271, false}, {1270, 1000, 270, true}, {1270, 1000, 271, false},
        {1270, 1000, -1000, true}, {1270, 1000, -1001, false}, {1270, 0, -5000, false}, {1270, 0, 0, false},
        {-500, 0, -500, true},   {-500, 0, -501, false}, {-500, 0, 100, false},    {-500, -200, 200, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(books::settlementFits(c.gross, c.settled, c.amount), c.fits)
            << c.gross << " " << c.settled << " " << c.amount;
}

// A payment chosen to settle line 1/2 (record 1) while it was open; then
// another program changes that line before the payment is written.
class ChangedMeanwhile : public Session, public ::testing::WithParamInterface<int> {};

TEST_P(ChangedMeanwhile, StopsTheCommitBeforeAnythingIsWritten) {
    posting::PostingSession s;
    {
        auto t = Table::open(path, OpenMode::Shared);
        s.addLine(journal_lines::record(*t, {0, 1, "384", "", 1270}));
        s.addLine(journal_lines::record(*t, {0, 2, "454", "384", 1270}));
        s.settle(1, 2, 1270, 1, 2);
    }
    {
        auto other = Table::open(path, OpenMode::Shared);
        if (GetParam() == 0) {
            other->remove(1);  // deleted by another program
        } else {
            tables::Record r = other->record(1);  // settled in full by another program
            r.set("rendezve", 1270);
            r.set("kiegyenlit", true);
            other->update(1, r);
        }
    }
    const std::string before = bytes(path);
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_THROW(s.commit(*t), posting::SettlementChanged);
    EXPECT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(bytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(DeletedOrSettled, ChangedMeanwhile, ::testing::Values(0, 1));

TEST_F(Session, TwoProgramsNeverWriteTheSameNumber) {
    constexpr int kEach = 25;
    auto writer = [&] {
        auto t = Table::open(path, OpenMode::Shared);
        for (int i = 0; i < kEach; ++i) {
            posting::PostingSession s;
            s.addLine(journal_lines::record(*t, {0, 1, "384", "", 10}));
            s.addLine(journal_lines::record(*t, {0, 2, "311", "384", 10}));
            s.commit(*t);
        }
    };
    pid_t children[2];
    for (pid_t& c : children)
        if ((c = fork()) == 0) {
            writer();
            _exit(0);
        }
    for (pid_t c : children) {
        int status = 0;
        waitpid(c, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto t = Table::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 2u + 2u * 2 * kEach);
    // Postings stay contiguous, numbered 2, 3, ... without a gap or a repeat.
    std::set<int64_t> numbers;
    for (uint32_t r = 2; r < t->recordCount(); r += 2) {
        EXPECT_EQ(t->get(r, "iktatoszam").asInt(), t->get(r + 1, "iktatoszam").asInt());
        EXPECT_TRUE(numbers.insert(t->get(r, "iktatoszam").asInt()).second);
    }
    EXPECT_EQ(*numbers.begin(), 2);
    EXPECT_EQ(*numbers.rbegin(), 1 + 2 * kEach);
}

}  // namespace
