// The corrections of recorded postings without a window: undoing one line's
// settlements, the partner removal, the partner-change stepper's steps, the
// amount search, and the swap of the last posting into an earlier number,
// with failures injected into the swap.
#include <gtest/gtest.h>

#include <QString>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "books/links.h"
#include "correction_fixture.h"
#include "posting/correction_logic.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using correction::SwapResult;
using correction::SwapStep;
using correction_fixture::bytesOf;
using correction_fixture::Line;
using correction_fixture::settlementProblems;
using correction_fixture::writeLines;

namespace {

class Correction : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("tavira_correction_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path journal() const { return folder_ / std::string(layout::kJournal); }
    fs::path memo() const { return folder_ / "sz_tavir.dbt"; }
    std::unique_ptr<tables::Table> open(tables::OpenMode mode = tables::OpenMode::Shared) const {
        return tables::Table::open(journal(), mode);
    }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    }

    // The line (posting, line) of a journal.
    static uint32_t at(const tables::Table& t, int64_t posting, int64_t line) {
        auto r = books::findLine(t, posting, line);
        if (!r) throw std::runtime_error("no line " + std::to_string(posting) + "/" + std::to_string(line));
        return *r;
    }
    static std::string links(const tables::Table& t, int64_t posting, int64_t line) {
        return t.get(at(t, posting, line), "rend_tetel").asText();
    }

    fs::path folder_;
};

layout::SettlementLink link(int64_t posting, int64_t line, int64_t amount) { return {posting, line, amount}; }

// ---------------------------------------------------------------- unlinking

// Line L (100/2) is settled 30 000 against C1 (57/3) and 20 000 against C2
// (61/2); C1 is also settled against 70/4 and 100/5.  L also names a line that
// does not exist.
std::vector<Line> settledAgainstTwo() {
    return {
        {57, 3, 45000, 0, {link(70, 4, 10000), link(100, 5, 5000), link(100, 2, 30000)}},
        {61, 2, 20000, 0, {link(100, 2, 20000)}},
        {70, 4, 10000, 0, {link(57, 3, 10000)}},
        {100, 2, 50000, 0, {link(57, 3, 30000), link(61, 2, 20000), link(99, 9, 100)}},
        {100, 5, 5000, 0, {link(57, 3, 5000)}},
    };
}

TEST_F(Correction, UnlinkingALineUndoesBothSidesOfEachOfItsSettlements) {
    writeLines(journal(), settledAgainstTwo());
    auto t = open();
    ASSERT_TRUE(correction::unlinkLine(*t, 100, 2));

    const uint32_t l = at(*t, 100, 2);
    EXPECT_TRUE(t->get(l, "rend_tetel").isNull());
    EXPECT_EQ(t->get(l, "rendezve").asInt(), 0);
    EXPECT_FALSE(t->get(l, "kiegyenlit").asBool());
    // C1 keeps its other links, in their order, and their sum.
    const uint32_t c1 = at(*t, 57, 3);
    EXPECT_EQ(t->get(c1, "rend_tetel").asText(), "70;4;10000;\r\n100;5;5000;\r\n");
    EXPECT_EQ(t->get(c1, "rendezve").asInt(), 15000);
    EXPECT_FALSE(t->get(c1, "kiegyenlit").asBool());
    const uint32_t c2 = at(*t, 61, 2);
    EXPECT_EQ(t->get(c2, "rend_tetel").asText(), "");
    EXPECT_EQ(t->get(c2, "rendezve").asInt(), 0);
    EXPECT_FALSE(t->get(c2, "kiegyenlit").asBool());
    // The lines that had nothing to do with L are as they were.
    EXPECT_EQ(links(*t, 70, 4), "57;3;10000;\r\n");
    EXPECT_EQ(links(*t, 100, 5), "57;3;5000;\r\n");
    EXPECT_EQ(settlementProblems(*t), std::vector<std::string>{});
}

TEST_F(Correction, UnlinkingTouchesNoCounterpartThatHoldsNoLinks) {
    // A line with a settled sum but no links; and a line naming it.
    writeLines(journal(), {{5, 2, 800, 0, {}, {}, "", "", 300, true},
                           {6, 2, 300, 0, {link(5, 2, 300)}}});
    auto t = open();
    correction::unlinkLine(*t, 6, 2);
    EXPECT_EQ(t->get(at(*t, 5, 2), "rendezve").asInt(), 300);
    EXPECT_TRUE(t->get(at(*t, 5, 2), "kiegyenlit").asBool());
    EXPECT_EQ(t->get(at(*t, 6, 2), "rendezve").asInt(), 0);

    // Unlinking the line without links only clears its sum and flag.
    correction::unlinkLine(*t, 5, 2);
    EXPECT_EQ(t->get(at(*t, 5, 2), "rendezve").asInt(), 0);
    EXPECT_FALSE(t->get(at(*t, 5, 2), "kiegyenlit").asBool());
    EXPECT_FALSE(correction::unlinkLine(*t, 7, 1));
}

TEST_F(Correction, RemovingAPartnerUndoesTheLinesSettlementsOnBothSides) {
    auto lines = settledAgainstTwo();
    lines[3].partner = 7;
    writeLines(journal(), lines);
    auto t = open();
    correction::removePartnerAndSettlements(*t, at(*t, 100, 2));
    const uint32_t l = at(*t, 100, 2);
    EXPECT_TRUE(t->get(l, "partnerkod").isNull());
    EXPECT_TRUE(t->get(l, "rend_tetel").isNull());
    EXPECT_FALSE(t->get(l, "kiegyenlit").asBool());
    // No counterpart keeps a link to the line.
    EXPECT_EQ(links(*t, 61, 2), "");
    EXPECT_EQ(t->get(at(*t, 57, 3), "rendezve").asInt(), 15000);
    EXPECT_EQ(settlementProblems(*t), std::vector<std::string>{});
}

// ---------------------------------------------------------------- stepper

struct Step {
    int64_t code;
    bool noPartner;
    int64_t gross;
    bool waits;
    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << "{" << s.code << (s.noPartner ? " Nincs partner " : " ") << s.gross << (s.waits ? " waits}" : "}");
}

TEST_F(Correction, TheStepperWaitsAtEveryLineButAHeadLineWithoutPartnerAndVatType) {
    writeLines(journal(), {
                              // a supplier invoice: head, two items with partners, the VAT of the first
                              {10, 1, 17700, 0},
                              {10, 2, 10000, 2700, {}, 1, "N"},
                              {10, 3, 2700, 0},
                              {10, 4, 5000, 0, {}, 2, "N"},
                              // a head line with a partner
                              {11, 1, 400, 0, {}, 3},
                              {11, 2, 400, 0},
                              // a head line with a VAT type but no partner; an item whose VAT type is set
                              {12, 1, 900, 0, {}, {}, "F"},
                              {12, 2, 900, 0, {}, {}, "K"},
                          });
    auto t = open();
    struct Case {
        int64_t posting;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {10, {{-1, false, 17700, false}, {1, false, 12700, true}, {0, false, 2700, true}, {2, false, 5000, true}}},
        {11, {{3, false, 400, true}, {0, false, 400, true}}},
        {12, {{0, true, 900, true}, {0, true, 900, true}}},
    };
    for (const Case& c : cases) {
        auto lines = correction::stepperLines(*t, c.posting);
        ASSERT_TRUE(lines) << c.posting;
        std::vector<Step> got;
        for (const auto& s : *lines) got.push_back({s.code, s.noPartner, s.gross, s.waits});
        EXPECT_EQ(got, c.steps) << "posting " << c.posting;
    }
    EXPECT_FALSE(correction::stepperLines(*t, 13));
}

TEST_F(Correction, TheStepperShowsThePartnersName) {
    const fs::path partners = folder_ / "partner.dbf";
    tables::Table::create(partners, layout::partnerFields());
    {
        auto p = tables::Table::open(partners, tables::OpenMode::Exclusive);
        for (auto [code, name] : {std::pair{1LL, "Alfa Kft."}, {2LL, "Béta Bt."}}) {
            tables::Record r = p->blankRecord();
            r.set("partnerkod", code);
            r.set("nev", name);
            p->append(r);
        }
    }
    auto p = tables::Table::open(partners, tables::OpenMode::ReadOnly);
    EXPECT_EQ(correction::partnerName(*p, 2), "Béta Bt.");
    EXPECT_EQ(correction::partnerName(*p, 5), std::nullopt);
}

// ---------------------------------------------------------------- amount search

TEST_F(Correction, TheAmountSearchFindsTheLinesWhoseAmountOrVatIsTheAmountTyped) {
    writeLines(journal(), {{1, 1, 127000, 0},
                           {1, 2, 100000, 27000},  // an item with VAT 27 000
                           {1, 3, 27000, 0},       // its VAT line
                           {2, 1, 27000, 5000},
                           {2, 2, -500, 0},  // a correction
                           {2, 3, 2700, 0}});
    auto t = open();
    struct Case {
        const char* typed;
        std::vector<uint32_t> found;
    };
    const Case cases[] = {
        {"27000", {1, 2, 3}}, {" 5000 ", {3}}, {"-500", {4}}, {"270", {}}, {"27 000", {}}, {"", {}},
    };
    for (const Case& c : cases) {
        tables::Cursor cursor(*t);
        cursor.setFilter(correction::amountSearchFilter(QString::fromUtf8(c.typed)));
        EXPECT_EQ(cursor.visible(), c.found) << "'" << c.typed << "'";
    }
    // Text that is no whole number searches for -1.
    EXPECT_EQ(correction::amountSearchFilter(QStringLiteral("x")), "osszeg=-1 or afa=-1");
}

// ---------------------------------------------------------------- swap

// Postings 1 to 5; 5 is the last one.  Posting 5 pays the invoice 1 and settles
// against 4; posting 2 is settled against 3 and against 5; 3 and 4 settle each
// other; 4 has a link inside itself.
std::vector<Line> fivePostings() {
    return {
        {1, 1, 10000, 0, {}, {}, "", "1/1"},
        {1, 2, 10000, 0, {link(5, 2, 10000)}, {}, "", "1/2"},
        {2, 1, 7000, 0, {}, {}, "", "2/1"},
        {2, 2, 4000, 0, {link(3, 2, 4000)}, {}, "", "2/2"},
        {2, 3, 3000, 0, {link(5, 4, 1000)}, {}, "", "2/3"},
        {3, 1, 6000, 0, {}, {}, "", "3/1"},
        {3, 2, 4000, 0, {link(2, 2, 4000)}, {}, "", "3/2"},
        {3, 3, 2000, 0, {link(4, 3, 2000)}, {}, "", "3/3"},
        {4, 1, 4500, 0, {}, {}, "", "4/1"},
        {4, 2, 2500, 0, {link(5, 3, 2500), link(4, 4, 100)}, {}, "", "4/2"},
        {4, 3, 2000, 0, {link(3, 3, 2000)}, {}, "", "4/3"},
        {4, 4, 100, 0, {link(4, 2, 100)}, {}, "", "4/4"},
        {5, 1, 13500, 0, {}, {}, "", "5/1"},
        {5, 2, 10000, 0, {link(1, 2, 10000)}, {}, "", "5/2"},
        {5, 3, 2500, 0, {link(4, 2, 2500)}, {}, "", "5/3"},
        {5, 4, 1000, 0, {link(2, 3, 1000)}, {}, "", "5/4"},
    };
}

TEST_F(Correction, TheSwapPutsTheLastPostingInPlaceOfTheOriginalAndKeepsEveryLinkPaired) {
    writeLines(journal(), fivePostings());
    const SwapResult result = correction::swapLastPosting(journal(), 2, 5);
    ASSERT_EQ(result.outcome, SwapResult::Outcome::Done);
    EXPECT_EQ(result.linesMoved, 4);
    EXPECT_EQ(result.linesRemoved, 3);

    auto t = open(tables::OpenMode::ReadOnly);
    // The live lines in physical order: posting 5's content under number 2, in
    // posting 2's place; the old posting 2 is gone; the journal ends with 4.
    std::vector<std::string> order;
    for (uint32_t r = 0; r < t->recordCount(); ++r)
        if (!t->isDeleted(r))
            order.push_back(t->get(r, "iktatoszam").asText() + "/" + t->get(r, "al_iktato").asText() + "=" +
                            t->get(r, "megnevezes").asText());
    EXPECT_EQ(order, (std::vector<std::string>{"1/1=1/1", "1/2=1/2", "2/1=5/1", "2/2=5/2", "2/3=5/3", "2/4=5/4",
                                               "3/1=3/1", "3/2=3/2", "3/3=3/3", "4/1=4/1", "4/2=4/2", "4/3=4/3",
                                               "4/4=4/4"}));
    EXPECT_EQ(correction::lastPostingNumber(*t), 4);
    // The links that named posting 5 name it under its new number; those of the
    // removed posting are undone on their other side.
    EXPECT_EQ(links(*t, 1, 2), "2;2;10000;\r\n");
    EXPECT_EQ(links(*t, 2, 2), "1;2;10000;\r\n");
    EXPECT_EQ(links(*t, 4, 2), "2;3;2500;\r\n4;4;100;\r\n");
    EXPECT_EQ(links(*t, 2, 4), "");
    EXPECT_EQ(links(*t, 3, 2), "");
    EXPECT_EQ(t->get(at(*t, 3, 2), "rendezve").asInt(), 0);
    EXPECT_EQ(settlementProblems(*t), std::vector<std::string>{});
    // Nothing of the swap is left beside the journal.
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt"}));
    t.reset();

    // An independent reader sees the same lines and links.
    const std::string script =
        "import dbfread,sys\n"
        "for r in dbfread.DBF(sys.argv[1]):\n"
        "  print(r['IKTATOSZAM'], r['AL_IKTATO'], r['MEGNEVEZES'], (r['REND_TETEL'] or '').replace('\\r\\n','|'))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + journal().string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    ASSERT_EQ(::pclose(pipe), 0) << out;
    EXPECT_EQ(out,
              "1 1 1/1 \n1 2 1/2 2;2;10000;|\n2 1 5/1 \n2 2 5/2 1;2;10000;|\n2 3 5/3 4;2;2500;|\n2 4 5/4 \n"
              "3 1 3/1 \n3 2 3/2 \n3 3 3/3 4;3;2000;|\n4 1 4/1 \n4 2 4/2 2;3;2500;|4;4;100;|\n4 3 4/3 3;3;2000;|\n"
              "4 4 4/4 4;2;100;|\n");
}

TEST_F(Correction, TheSwapOfAdjacentPostingsSettledWithEachOther) {
    // The last posting pays the one before it, which is the one it replaces.
    writeLines(journal(), {{1, 1, 500, 0, {}, {}, "", "1/1"},
                           {1, 2, 500, 0, {link(3, 2, 200)}, {}, "", "1/2"},
                           {2, 1, 800, 0, {}, {}, "", "2/1"},
                           {2, 2, 800, 0, {link(3, 2, 300)}, {}, "", "2/2"},
                           {3, 1, 500, 0, {}, {}, "", "3/1"},
                           {3, 2, 500, 0, {link(2, 2, 300), link(1, 2, 200)}, {}, "", "3/2"}});
    // A journal that the whole group may write stays so.
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(journal(), shared);
    fs::permissions(memo(), shared);
    ASSERT_EQ(correction::swapLastPosting(journal(), 2, 3).outcome, SwapResult::Outcome::Done);
    EXPECT_EQ(fs::status(journal()).permissions(), shared);
    EXPECT_EQ(fs::status(memo()).permissions(), shared);
    auto t = open(tables::OpenMode::ReadOnly);
    EXPECT_EQ(t->get(at(*t, 2, 2), "megnevezes").asText(), "3/2");
    EXPECT_EQ(links(*t, 2, 2), "1;2;200;\r\n");
    EXPECT_EQ(links(*t, 1, 2), "2;2;200;\r\n");
    EXPECT_FALSE(books::findLine(*t, 3, 1));
    EXPECT_EQ(settlementProblems(*t), std::vector<std::string>{});
}

TEST_F(Correction, ASwapThatCannotBeMadeLeavesTheJournalAsItWas) {
    writeLines(journal(), fivePostings());
    const std::string table = bytesOf(journal()), memoFile = bytesOf(memo());
    struct Case {
        int64_t original, last;
        SwapResult::Outcome outcome;
    };
    const Case cases[] = {
        {5, 5, SwapResult::Outcome::SamePosting},
        {9, 5, SwapResult::Outcome::OriginalNotFound},
        {-1, 5, SwapResult::Outcome::OriginalNotFound},  // "Eredeti iktatószám" empty
        {2, 8, SwapResult::Outcome::LastNotFound},
        {2, 4, SwapResult::Outcome::LastNotLast},  // another posting came after the preparation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(correction::swapLastPosting(journal(), c.original, c.last).outcome, c.outcome) << c.original;
        EXPECT_EQ(bytesOf(journal()), table);
        EXPECT_EQ(bytesOf(memo()), memoFile);
    }
    EXPECT_EQ(correction::swapLastPosting(folder_ / "nincs.dbf", 2, 5).outcome, SwapResult::Outcome::NoJournal);
    // Another program has the journal open: the swap needs it to itself.
    auto other = open();
    EXPECT_THROW(correction::swapLastPosting(journal(), 2, 5), tables::TableError);
    other.reset();
    EXPECT_EQ(bytesOf(journal()), table);
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt"}));
}

// A failure at any point before the new journal is in place leaves the
// journal byte for byte as it was, and nothing of the swap beside it.
TEST_F(Correction, AFailureDuringTheSwapLeavesTheJournalByteForByte) {
    for (SwapStep failAt : {SwapStep::NewJournalHalfWritten, SwapStep::NewJournalWritten, SwapStep::MemoRenamed}) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        writeLines(journal(), fivePostings());
        const std::string table = bytesOf(journal()), memoFile = bytesOf(memo());
        EXPECT_THROW(correction::swapLastPosting(journal(), 2, 5,
                                                 [&](SwapStep s) {
                                                     if (s == failAt) throw std::runtime_error("injected");
                                                 }),
                     std::runtime_error);
        EXPECT_EQ(bytesOf(journal()), table) << static_cast<int>(failAt);
        EXPECT_EQ(bytesOf(memo()), memoFile) << static_cast<int>(failAt);
        EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt"})) << static_cast<int>(failAt);
    }
}

TEST_F(Correction, AFolderThatRefusesTheBackupNameLeavesTheJournalAsItWas) {
    writeLines(journal(), fivePostings());
    const std::string table = bytesOf(journal()), memoFile = bytesOf(memo());
    // Something that is not ours holds the backup name of the memo file.
    fs::create_directories(folder_ / "temp_old.dbt" / "inside");
    EXPECT_ANY_THROW(correction::swapLastPosting(journal(), 2, 5));
    EXPECT_EQ(bytesOf(journal()), table);
    EXPECT_EQ(bytesOf(memo()), memoFile);
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt", "temp_old.dbt"}));
    EXPECT_TRUE(fs::exists(folder_ / "temp_old.dbt" / "inside"));
}

// A crash between the two renames leaves the old table with the new memo
// file: they still belong together and read as the old journal.
TEST_F(Correction, BetweenTheRenamesTheJournalsTableAndMemoBelongTogether) {
    writeLines(journal(), fivePostings());
    auto readAll = [](const fs::path& file) {
        auto t = tables::Table::open(file, tables::OpenMode::ReadOnly);
        std::vector<std::string> rows;
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            std::string row = t->isDeleted(r) ? "*" : " ";
            for (const auto& f : t->fields()) row += t->get(r, f.name).asText() + "|";
            rows.push_back(row);
        }
        return rows;
    };
    const auto before = readAll(journal());
    const fs::path crashed = folder_ / "crashed";
    EXPECT_THROW(correction::swapLastPosting(journal(), 2, 5,
                                             [&](SwapStep s) {
                                                 if (s != SwapStep::MemoRenamed) return;
                                                 fs::create_directories(crashed);
                                                 fs::copy_file(journal(), crashed / "sz_tavir.dbf");
                                                 fs::copy_file(memo(), crashed / "sz_tavir.dbt");
                                                 EXPECT_NE(bytesOf(memo()), bytesOf(folder_ / "temp_old.dbt"));
                                                 throw std::runtime_error("power cut");
                                             }),
                 std::runtime_error);
    EXPECT_EQ(readAll(crashed / "sz_tavir.dbf"), before);
}

// A rename that fails (here the new memo file gone before it is renamed)
// is told in Hungarian, and the journal stays byte for byte as it was.
TEST_F(Correction, AFailedRenameIsToldInHungarianAndUndone) {
    writeLines(journal(), fivePostings());
    const std::string table = bytesOf(journal()), memoFile = bytesOf(memo());
    try {
        correction::swapLastPosting(journal(), 2, 5, [&](SwapStep s) {
            if (s == SwapStep::NewJournalWritten) fs::remove(folder_ / "temp_new.dbt");
        });
        ADD_FAILURE() << "the swap was reported done";
    } catch (const tables::TableError& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("A csere nem sikerült, a napló a csere előtti állapotában maradt: Nem nevezhető át"))
            << what;
        EXPECT_EQ(what.find("filesystem error"), std::string::npos) << what;
    }
    EXPECT_EQ(bytesOf(journal()), table);
    EXPECT_EQ(bytesOf(memo()), memoFile);
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt"}));
}

TEST_F(Correction, TheSwapRemovesWhatAnInterruptedSwapLeft) {
    writeLines(journal(), fivePostings());
    for (const char* name : {"temp_new.dbf", "temp_new.dbt", "TEMP_OLD.DBF", "temp_old.dbt"})
        std::ofstream(folder_ / name) << "left over";
    ASSERT_EQ(correction::swapLastPosting(journal(), 2, 5).outcome, SwapResult::Outcome::Done);
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt"}));
}

TEST_F(Correction, TheWorkCopyIsTheJournalAsItWasBeforeTheSwap) {
    writeLines(journal(), fivePostings());
    for (const char* name : {"TEMP.DBF", "temp.mdx"}) std::ofstream(folder_ / name) << "stale";
    correction::makeSwapWorkCopy(journal());
    EXPECT_EQ(files(), (std::set<std::string>{"sz_tavir.dbf", "sz_tavir.dbt", "temp.dbf", "temp.dbt"}));
    EXPECT_EQ(bytesOf(folder_ / "temp.dbf"), bytesOf(journal()));
    EXPECT_EQ(bytesOf(folder_ / "temp.dbt"), bytesOf(memo()));
}

TEST(CorrectionLinks, ExchangingPostingNumbersKeepsWhatIsNoLink) {
    EXPECT_EQ(correction::exchangeLinkPostings("2;1;5;\r\nmegjegyzés\r\n5;3;7;\r\n9;1;1;\r\n", 2, 5),
              "5;1;5;\r\nmegjegyzés\r\n2;3;7;\r\n9;1;1;\r\n");
    // A memo without those numbers stays as it is, to the byte.
    EXPECT_EQ(correction::exchangeLinkPostings("9;1;1;", 2, 5), "9;1;1;");
}

}  // namespace
