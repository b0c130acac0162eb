// The book check without a window: its findings in the order they come, the
// repair of the settlement links, the fully-settled flags, the chart
// completed from the reference chart and the VAT rates filled.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <fstream>
#include <tuple>

#include "books/links.h"
#include "books/settlement_note.h"
#include "journal_lines.h"
#include "posting/book_check_logic.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using journal_lines::Line;
using tables::OpenMode;
using tables::Table;

namespace {

class BookCheck : public ::testing::Test, protected journal_lines::TempJournal {
protected:
    // Appends lines; a line may carry a date (year) and a stored rate.
    void add(const std::vector<Line>& lines, int year = 2025, const char* rate = nullptr) {
        auto t = Table::open(path, OpenMode::Shared);
        for (const Line& l : lines) {
            tables::Record r = journal_lines::record(*t, l);
            if (year) r.set("sz_datum", tables::Date{year, 1, 5});
            if (rate) r.set("afaszaz", rate);
            t->append(r);
        }
    }
    // Runs one phase and returns its findings in order.
    QStringList run(void (bookcheck::BookCheck::*phase)()) {
        QStringList found;
        auto t = Table::open(path, OpenMode::Shared);
        bookcheck::BookCheck check(*t, {[&](const QString& s) { found << s; }, {}});
        (check.*phase)();
        return found;
    }
    void links(bool repair) {
        auto t = Table::open(path, OpenMode::Shared);
        bookcheck::BookCheck(*t, {}).checkLinks(repair);
    }
    struct State {
        std::string links;
        int64_t settled;
        bool full;
    };
    State state(uint32_t recno) {
        auto t = Table::open(path, OpenMode::Shared);
        return {t->get(recno, "rend_tetel").asText(), t->get(recno, "rendezve").asInt(),
                t->get(recno, "kiegyenlit").asBool()};
    }
};

TEST_F(BookCheck, TwoSidesThatDifferAreReportedAtTheNextHeadLine) {
    add({{7, 1, "384", "", 10000}, {7, 2, "311", "384", 6000}, {7, 3, "311", "384", 3000},
         {8, 1, "384", "", 500}, {8, 2, "311", "384", 500}, {9, 1, "384", "", 100}});
    EXPECT_EQ(run(&bookcheck::BookCheck::checkAmounts),
              QStringList{QStringLiteral("hibás tétel : 7 (két oldal összege nem egyenlő (1000.00))")});
}

TEST_F(BookCheck, ThePlaceholderAccountOnAHeadLineGivesBothMessagesOnAnItemLineOne) {
    add({{3, 1, "ÁFA", "", 100}, {3, 2, "311", "ÁFA", 100}, {4, 1, "384", "", 50}, {4, 2, "ÁFA", "384", 50},
         {5, 1, "384", "", 0}});
    EXPECT_EQ(run(&bookcheck::BookCheck::checkAmounts),
              (QStringList{QStringLiteral("hibás tétel : 3 (ÁFA számlaszám)"),
                           QStringLiteral("hibás tétel : 3 (ÁFA számlaszám hiba)"),
                           QStringLiteral("hibás tétel : 4 (ÁFA számlaszám hiba)")}));
}

TEST_F(BookCheck, APostingDatedInAnotherYearThanTheFirstLineIsReportedOnce) {
    add({{1, 1, "384", "", 10}, {1, 2, "311", "384", 10}}, 2025);
    add({{2, 1, "384", "", 20}, {2, 2, "311", "384", 20}}, 2026);
    add({{3, 1, "384", "", 30}, {3, 2, "311", "384", 30}}, 2025);
    EXPECT_EQ(run(&bookcheck::BookCheck::checkAmounts),
              QStringList{QStringLiteral("hibás tétel : 2 (Dátum hiba)")});
}

TEST_F(BookCheck, LinksThatBothLinesHoldAreKept) {
    add({{10, 1, "384", "", 12700},
         {10, 2, "311", "384", 10000, 2700, "20;3;5000;\r\n", 5000},
         {20, 1, "384", "", 5000},
         {20, 3, "311", "384", 5000, 0, "10;2;5000;\r\n", 5000}});
    links(true);
    EXPECT_EQ(state(1).links, "20;3;5000;\r\n");
    EXPECT_EQ(state(1).settled, 5000);
    EXPECT_FALSE(state(1).full);
    EXPECT_TRUE(state(3).full);  // its flag follows its settled sum
}

// A memo that cannot be read is not "no links": with the repair asked, the
// check names the posting and line and stops before it changes anything,
// and a writer of links (the unlinking of its counterpart) stops as well.
TEST_F(BookCheck, ADamagedMemoStopsTheLinkPassBeforeAnyRepair) {
    add({{10, 1, "384", "", 12700},
         {10, 2, "311", "384", 10000, 2700, "20;3;5000;\r\n", 5000},
         {20, 1, "384", "", 5000},
         {20, 3, "311", "384", 5000, 0, "10;2;5000;\r\n", 5000},
         {30, 1, "384", "", 100},
         {30, 2, "311", "384", 100, 0, "", 100}});  // a settled sum without links: repaired when nothing is damaged
    const fs::path memoFile = fs::path(path).replace_extension(".dbt");
    const std::string dbf = bytes(path), dbt = bytes(memoFile);
    // Line 20/3 is record 3; its memo is the second block written (block 2).
    const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const size_t length = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
    size_t pointer = 0;
    {
        auto t = Table::open(path, OpenMode::ReadOnly);
        const tables::RecordWalk walk(*t);
        pointer = header + 3 * length + static_cast<size_t>(walk.field("rend_tetel").offset);
        ASSERT_EQ(std::string(walk.raw(3, walk.field("rend_tetel"))), "         2");
    }
    const struct {
        const char* what;
        std::string pointer;
        std::string block;  // over the start of block 2
    } cases[] = {
        {"beyond the end of the memo file", "        99", ""},
        {"0", "         0", ""},
        {"not a number", "        x2", ""},
        {"no block signature", "         2", "XXXX"},
        {"a length of 3", "         2", std::string("\xFF\xFF\x08\x00\x03\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = dbf, m = dbt;
        d.replace(pointer, 10, c.pointer);
        m.replace(2 * 512, c.block.size(), c.block);
        {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << d;
            std::ofstream(memoFile, std::ios::binary | std::ios::trunc) << m;
        }
        try {
            links(true);
            ADD_FAILURE() << "the check went on";
        } catch (const tables::TableError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("20. könyvelés 3. sorának összevezetései"), std::string::npos) << text;
            EXPECT_NE(text.find("semmit nem javított"), std::string::npos) << text;
        }
        EXPECT_EQ(bytes(path), d);
        EXPECT_EQ(bytes(memoFile), m);
        {
            auto t = Table::open(path, OpenMode::Shared);
            EXPECT_THROW(books::unlinkLine(*t, 1), tables::TableError);
        }
        EXPECT_EQ(bytes(path), d);
        EXPECT_EQ(bytes(memoFile), m);
        EXPECT_FALSE(fs::exists(path.parent_path() / books::kPendingFile));
    }
    // Mended, the same journal is checked and repaired as usual.
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << dbf;
        std::ofstream(memoFile, std::ios::binary | std::ios::trunc) << dbt;
    }
    links(true);
    EXPECT_EQ(state(1).links, "20;3;5000;\r\n");
    EXPECT_EQ(state(3).links, "10;2;5000;\r\n");
    EXPECT_EQ(state(5).settled, 0);
}

// A journal whose record length is damaged beyond the file holds no whole
// record and is read only: the check says so and writes nothing, not even
// the count of its records.
TEST_F(BookCheck, AJournalReadOnlyBecauseItIsCutShortIsNeverWritten) {
    add({{10, 1, "384", "", 12700},
         {10, 2, "311", "384", 10000, 2700, "", 5000},
         {20, 1, "384", "", 5000, 0, "", 0},
         {20, 2, "311", "384", 5000, 0, "10;2;4000;\r\n", 4000}});
    std::string damaged = bytes(path);
    damaged[10] = '\xFF';
    damaged[11] = '\xFF';
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    for (const auto phase : {+[](bookcheck::BookCheck& c) { c.checkLinks(true); },
                             +[](bookcheck::BookCheck& c) { c.checkLinks(false); },
                             +[](bookcheck::BookCheck& c) { c.fillVatRates(); }}) {
        auto t = Table::open(path, OpenMode::Shared);
        ASSERT_TRUE(t->cutShort());
        bookcheck::BookCheck check(*t, {});
        try {
            phase(check);
            ADD_FAILURE() << "the check wrote to a table cut short";
        } catch (const tables::TableError& e) {
            EXPECT_NE(std::string(e.what()).find("csak olvasható"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(bytes(path), damaged);
}

TEST_F(BookCheck, MismatchedLinksAreRepairedOnlyWhenAsked) {
    add({
        {10, 1, "384", "", 12700},
        {10, 2, "311", "384", 10000, 2700, "20;3;5000;\r\n30;2;1000;\r\n", 6000},
        {20, 1, "384", "", 5000},
        {20, 3, "311", "384", 5000, 0, "10;2;4000;\r\n", 4000},
        {30, 1, "384", "", 1000},
        {30, 2, "311", "384", 1000, 0, "10;2;1000;\r\n", 1000, "", true},
    });
    links(false);
    EXPECT_EQ(state(1).links, "20;3;5000;\r\n30;2;1000;\r\n");
    EXPECT_EQ(state(1).settled, 6000);
    EXPECT_EQ(state(3).links, "10;2;4000;\r\n");
    EXPECT_EQ(state(3).settled, 4000);

    links(true);
    // Each line keeps the links returned, and its settled sum is theirs.
    EXPECT_EQ(state(1).links, "30;2;1000;\r\n");
    EXPECT_EQ(state(1).settled, 1000);
    EXPECT_EQ(state(3).links, "");
    EXPECT_EQ(state(3).settled, 0);
    EXPECT_FALSE(state(3).full);
    EXPECT_EQ(state(5).links, "10;2;1000;\r\n");
    EXPECT_TRUE(state(5).full);
}

TEST_F(BookCheck, ADuplicatedLinkIsKeptOnceWhenReturned) {
    add({{10, 1, "384", "", 5000},
         {10, 2, "311", "384", 5000, 0, "20;3;2000;\r\n20;3;2000;\r\n", 4000},
         {20, 1, "384", "", 2000},
         {20, 3, "311", "384", 2000, 0, "10;2;2000;\r\n", 2000, "", true}});
    links(false);
    EXPECT_EQ(state(1).settled, 4000);
    links(true);
    EXPECT_EQ(state(1).links, "20;3;2000;\r\n");
    EXPECT_EQ(state(1).settled, 2000);
    EXPECT_EQ(state(3).links, "10;2;2000;\r\n");
}

TEST_F(BookCheck, ASettledSumWithoutLinksGoesOnlyWithTheRepair) {
    add({{1, 1, "384", "", 7000}, {1, 2, "311", "384", 7000, 0, "", 7000, "", true}});
    links(false);
    EXPECT_EQ(state(1).settled, 7000);
    EXPECT_TRUE(state(1).full);
    links(true);
    EXPECT_EQ(state(1).settled, 0);
    EXPECT_FALSE(state(1).full);
}

TEST_F(BookCheck, TheFullySettledFlagFollowsTheSettledSum) {
    struct Case {
        int64_t settled;
        const char* kind;
        bool full;
    } cases[] = {{12700, "", true}, {10000, "", false}, {10000, "F", true}, {9999, "F", false}, {13000, "", true}};
    for (const Case& c : cases) {
        const std::string own = "2;2;" + std::to_string(c.settled) + ";\r\n";
        const std::string back = "1;2;" + std::to_string(c.settled) + ";\r\n";
        {
            auto t = Table::open(path, OpenMode::Exclusive);
            t->empty();
        }
        add({{1, 1, "454", "", 12700},
             {1, 2, "5211", "454", 10000, 2700, own.c_str(), c.settled, c.kind, !c.full},
             {2, 1, "384", "", c.settled},
             {2, 2, "454", "384", c.settled, 0, back.c_str(), c.settled}});
        links(false);
        EXPECT_EQ(state(1).full, c.full) << c.settled << c.kind;
    }
    // A credit note is fully settled when its settled sum reaches its negative gross.
    EXPECT_TRUE(bookcheck::fullySettled(-10000, -2700, false, -12700));
    EXPECT_FALSE(bookcheck::fullySettled(-10000, -2700, false, 0));
}

TEST_F(BookCheck, ACounterpartFoundOutOfOrderOrMalformedLinksDoNotStopTheCheck) {
    // Posting 20 lies physically before 10; a link that is no link at all.
    add({{20, 1, "384", "", 5000},
         {20, 3, "311", "384", 5000, 0, "10;2;5000;\r\n", 5000, "", true},
         {10, 1, "384", "", 5000},
         {10, 2, "311", "384", 5000, 0, "20;3;5000;\r\nszemét\r\n", 5000}});
    links(true);
    EXPECT_EQ(state(3).links, "20;3;5000;\r\n");
    EXPECT_EQ(state(1).links, "10;2;5000;\r\n");
    EXPECT_TRUE(state(3).full);
}

// The memo of line 10/2 in many shapes against a counterpart that returns
// its link: whatever reads as the link stays untouched, the rest is repaired.
TEST_F(BookCheck, LinksAreReadFromMemosOfEveryShape) {
    struct Case {
        const char* memo;
        const char* repaired;  // nullptr: left as it is
    } cases[] = {
        {"20;3;5000;", nullptr},                // no CR LF after the last link
        {" 20; 3;5000;\r\n", nullptr},           // blanks around the numbers
        {"20;3;5000;20;3;5000;\r\n", nullptr},   // one line: its first link counts
        {"20;3;5000; é\r\n", nullptr},           // text after the link
        {"20;3;5000;\r", nullptr},               // a lone CR
        {"\r\n20;3;5000;\r\n", "20;3;5000;\r\n"},  // an empty line is no link
        {"20;3;5000;\r\n20;3;5000;\r\n", "20;3;5000;\r\n"},
        {"20;3;4000;\r\n", ""},
        {"20;3;5000;\r\n20;3;5000\r\n", "20;3;5000;\r\n"},
        {"20;3;0000000000000000005000;\r\n", nullptr},  // more digits than 18, the number fits
        {"20;3;5000;\r\n20;3;123456789012345678901234567890;\r\n", "20;3;5000;\r\n"},  // too large a number
    };
    for (const Case& c : cases) {
        {
            auto t = Table::open(path, OpenMode::Exclusive);
            t->empty();
        }
        add({{10, 1, "384", "", 5000},
             {10, 2, "311", "384", 5000, 0, c.memo, 5000, "", true},
             {20, 1, "384", "", 5000},
             {20, 3, "311", "384", 5000, 0, "10;2;5000;\r\n", 5000, "", true}});
        links(true);
        const State own = state(1);
        EXPECT_EQ(own.links, c.repaired ? c.repaired : c.memo) << c.memo;
        EXPECT_EQ(own.settled, c.repaired && !*c.repaired ? 0 : 5000) << c.memo;
        EXPECT_EQ(state(3).links, *c.memo == '2' && c.memo[5] == '4' ? "" : "10;2;5000;\r\n") << c.memo;
    }
}

// A link is returned only by a live line that carries the posting and line
// number it names; of two lines with the same numbers the first one answers.
TEST_F(BookCheck, OnlyTheFirstLiveLineWithTheNumbersAnswersALink) {
    add({{10, 1, "384", "", 3000},
         {10, 2, "311", "384", 1000, 0, "20;2;1000;\r\n", 1000},
         {10, 3, "311", "384", 1000, 0, "20;3;1000;\r\n", 1000},
         {10, 4, "311", "384", 1000, 0, "0;5;1000;\r\n", 1000},
         {20, 1, "384", "", 3000},
         {20, 2, "311", "384", 1000, 0, "10;2;1000;\r\n", 1000},  // deleted below
         {20, 3, "311", "384", 1000, 0, "", 0},                   // the first 20/3 holds no link
         {20, 3, "311", "384", 1000, 0, "10;3;1000;\r\n", 1000},
         {0, 5, "311", "384", 1000, 0, "10;4;1000;\r\n", 1000}});  // no posting number
    {
        auto t = Table::open(path, OpenMode::Shared);
        t->remove(5);
    }
    links(true);
    for (uint32_t r : {1u, 2u, 3u, 7u, 8u}) {
        EXPECT_EQ(state(r).links, "") << r;
        EXPECT_EQ(state(r).settled, 0) << r;
    }
}

TEST_F(BookCheck, MissingVatRatesAreFilledWhenTheyAreTwentySevenOrEighteen) {
    add({{1, 1, "384", "", 12700},
         {1, 2, "311", "384", 10000, 2700, "", 0, "N"},
         {2, 1, "384", "", 10500},
         {2, 2, "311", "384", 10000, 500, "", 0, "N"},
         {3, 1, "384", "", 100},
         {3, 2, "311", "384", 0, 100, "", 0, "N"},
         {4, 1, "384", "", 11800},
         {4, 2, "311", "384", 10000, 1800, "", 0, "F"}});
    add({{5, 2, "311", "384", 10000, 1800, "", 0, "N"}}, 2025, "18");
    EXPECT_EQ(run(&bookcheck::BookCheck::fillVatRates),
              (QStringList{QStringLiteral("hibás tétel(2) : 1- ÁFA kulcs hiba - javítva"),
                           QStringLiteral("hibás tétel(2) : 2- ÁFA kulcs hiba -  nincs javítva"),
                           QStringLiteral("hibás tétel(2) : 3- ÁFA kulcs hiba -  nincs javítva")}));
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(t->get(1, "afaszaz").asText(), "27");
    EXPECT_EQ(t->raw(3, t->requireField("afaszaz")).find_first_not_of(' '), std::string_view::npos);  // blanks
    EXPECT_EQ(t->get(7, "afaszaz").asText(), "");  // reverse charge: not a "N" line
}

TEST(BookCheckChart, TheChartGetsTheReferenceAccountsItLacksOnce) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    Table::create(folder / "sz_nev.dbf", layout::chartFields());
    Table::create(folder / "sz_tukor.dbf", layout::referenceChartFields());
    auto chart = Table::open(folder / "sz_nev.dbf", OpenMode::Exclusive);
    auto ref = Table::open(folder / "sz_tukor.dbf", OpenMode::Exclusive);
    auto row = [](Table& t, const char* number, const char* name, bool postable) {
        tables::Record r = t.blankRecord();
        r.set("szamlaszam", number);
        r.set("szamlanev", name);
        r.set("hosszunev", std::string(name) + " hosszú");
        r.set("konyvelhet", postable);
        t.append(r);
    };
    row(*chart, "311", "Vevők", true);
    row(*ref, "311", "Belföldi vevők", true);
    row(*ref, "384", "Bank", true);
    row(*ref, "38", "Pénzeszközök", false);
    row(*ref, "384", "Bank", true);
    EXPECT_EQ(bookcheck::completeChart(*chart, *ref), 2);
    ASSERT_EQ(chart->recordCount(), 3u);
    EXPECT_EQ(chart->get(0, "szamlanev").asText(), "Vevők");  // kept as it was
    EXPECT_EQ(chart->get(1, "szamlaszam").asText(), "384");
    EXPECT_EQ(chart->get(2, "hosszunev").asText(), "Pénzeszközök hosszú");
    EXPECT_FALSE(chart->get(2, "konyvelhet").asBool());
}

TEST(LineIndex, FindsTheFirstLineOfAKeyInPhysicalOrder) {
    books::LineIndex index;
    index.add(5, 1, 0);
    index.add(5, 2, 1);
    index.add(3, 1, 2);
    index.add(5, 2, 3);
    index.finish();
    EXPECT_EQ(index.find(5, 2), 1u);
    EXPECT_EQ(index.find(3, 1), 2u);
    EXPECT_FALSE(index.find(3, 2));
    EXPECT_FALSE(index.find(6, 1));
}

// Postings numbered closely and far apart, one with many lines, a gap and
// negative numbers: every key is found and no other.
TEST(LineIndex, FindsEveryKeyWhateverThePostingNumbers) {
    const std::vector<std::vector<int64_t>> numberings = {
        {1, 2, 3, 5, 6}, {-3, -1, 0, 2}, {7, 1000000, 5000000000LL, INT64_MAX}, {INT64_MIN, 0, INT64_MAX}};
    for (const auto& postings : numberings) {
        books::LineIndex index;
        uint32_t recno = 0;
        std::vector<std::tuple<int64_t, int64_t, uint32_t>> keys;
        for (int64_t p : postings)
            for (int64_t line = 1; line <= (p == postings[1] ? 12 : 2); ++line) {
                keys.emplace_back(p, line, recno);
                index.add(p, line, recno++);
            }
        index.finish();
        EXPECT_EQ(index.size(), keys.size());
        for (const auto& [p, line, r] : keys) {
            EXPECT_EQ(index.find(p, line), r) << p << "/" << line;
            EXPECT_FALSE(index.find(p, line + 20)) << p;
            EXPECT_FALSE(index.find(p, 0)) << p;
            if (p != INT64_MIN) {
                EXPECT_FALSE(index.find(p - 1, 13)) << p;
            }
            if (p != INT64_MAX) {
                EXPECT_FALSE(index.find(p + 1, 13)) << p;
            }
        }
        EXPECT_FALSE(index.find(4, 1));
    }
}

}  // namespace
