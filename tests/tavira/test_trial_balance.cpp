// The trial balance's figures without a window: which lines count for which
// account, the account and month bounds, the result totals, the order of the
// accounts, and the group and class totals that the list prints.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "reports/trial_balance_logic.h"
#include "report_books.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace tb = reports::trial_balance;
namespace layout = tables::layout;
using tb::AccountRow;
using tb::PrintedLine;

using Line = report_books::Movement;

// A company's chart and journal in a temporary folder.
class Books {
public:
    // Creates empty chart and journal tables in the temporary folder, opens both exclusively for
    // the object's lifetime, appends the chart rows in the order given and then writes the journal
    // lines.
    Books(const std::vector<std::pair<const char*, const char*>>& chart, const std::vector<Line>& journal) {
        const std::filesystem::path folder = dir_.path().toStdString();
        tables::Table::create(folder / std::string(layout::kChart), layout::chartFields());
        tables::Table::create(folder / std::string(layout::kJournal), layout::journalFields());
        chart_ = tables::Table::open(folder / std::string(layout::kChart), tables::OpenMode::Exclusive);
        journal_ = tables::Table::open(folder / std::string(layout::kJournal), tables::OpenMode::Exclusive);
        for (const auto& [number, name] : chart) {
            tables::Record r = chart_->blankRecord();
            r.set("szamlaszam", number);
            r.set("szamlanev", name);
            chart_->append(r);
        }
        report_books::write(*journal_, journal);
    }
    // Passes the books' own two tables to tb::build, with the default Window and an empty Progress
    // when the caller gives none.
    tb::Figures build(const tb::Window& w = {}, const tb::Progress& progress = {}) {
        return tb::build(*journal_, *chart_, w, progress);
    }
    // Appends more lines to the same journal; the large-journal test grows it this way in batches.
    void add(const std::vector<Line>& lines) { report_books::write(*journal_, lines); }

private:
    // Declared before the two tables, so it is built first and, since members are destroyed in
    // reverse order, removed only after both tables have been closed.
    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> chart_;
    std::unique_ptr<tables::Table> journal_;
};

// The chart in an order that is not the account numbers' (as a book check
// leaves it), with accounts that nothing is posted to.
const std::vector<std::pair<const char*, const char*>> kChart = {
    {"911", "Árbevétel"}, {"311", "Belföldi vevők"}, {"5291", "Bankköltség"}, {"384", "Elszámolási betétszámla"},
    {"3841", "Devizaszámla"}, {"454", "Szállítók"}, {"466", "Előzetesen felszámított ÁFA"},
    {"467", "Fizetendő ÁFA"}, {"511", "Anyagköltség"}, {"3839", "Nincs rajta tétel"}, {"91", "Értékesítés"},
};

// A supplier invoice (January), a customer paying (February), a sale
// (March), a bank charge (April) and a sale in July.
const std::vector<Line> kJournal = {
    {"454", "", false, 12700, 1}, {"511", "454", true, 10000, 1}, {"466", "454", true, 2700, 1},
    {"384", "", true, 50000, 2},  {"311", "384", false, 50000, 2},
    {"311", "", true, 12700, 3},  {"911", "311", false, 10000, 3}, {"467", "311", false, 2700, 3},
    {"384", "", false, 3000, 4},  {"5291", "384", true, 3000, 4},
    {"311", "", true, 2540, 7},   {"91", "311", false, 2000, 7},   {"467", "311", false, 540, 7},
    {"311", "", true, 999999, 5, true},  // deleted
    {"4999", "", true, 1234, 1},         // an account that the chart lacks
};

// The cases expect a to bound to take in every account that starts with it (3899 is within 0–38,
// 39 is not, 9111 is within 0–9). They expect a from bound to shut out a shorter account that is
// its prefix (38 is below 384) and an account that sorts before it as text (3839 is below 384).
TEST(TrialBalanceRange, AccountBoundsCompareAsPaddedText) {
    struct Case {
        const char* account;
        const char* from;
        const char* to;
        bool in;
    } cases[] = {
        {"384", "384", "9", true},   {"3841", "384", "9", true}, {"38499", "384", "9", true},
        {"3839", "384", "9", false}, {"3899", "0", "38", true},  {"39", "0", "38", false},
        {"91", "0", "9", true},      {"9111", "0", "9", true},   {"38", "384", "9", false},
        {"3", "3", "3", true},       {"2999", "3", "9", false},  {"4", "38", "4", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tb::accountInRange(c.account, c.from, c.to), c.in) << c.account << " " << c.from << "-" << c.to;
}

// From kChart and kJournal, 311 gets debits of 12700 (March) and 2540 (July), 15240 in all, and
// the 50000 credit of February. The deleted 999999 line, the 4999 account missing from the chart,
// and 3839 and 3841 with no lines give no row, and 91 sorts before 911 as text.
TEST(TrialBalance, AccountsInNumberOrderWithTheirTotals) {
    Books books(kChart, kJournal);
    const tb::Figures f = books.build();
    const std::vector<AccountRow> expected = {
        {"311", "Belföldi vevők", 15240, 50000}, {"384", "Elszámolási betétszámla", 50000, 3000},
        {"454", "Szállítók", 0, 12700},          {"466", "Előzetesen felszámított ÁFA", 2700, 0},
        {"467", "Fizetendő ÁFA", 0, 3240},       {"511", "Anyagköltség", 10000, 0},
        {"5291", "Bankköltség", 3000, 0},        {"91", "Értékesítés", 0, 2000},
        {"911", "Árbevétel", 0, 10000},
    };
    EXPECT_EQ(f.rows, expected);
    // Crossing postings: 511 and 5291 debited against 0-4 (credit side [1]),
    // 911 and 91 credited against 311 (debit side [0]).
    EXPECT_EQ(f.resultTotals[0], 12000);
    // This is 10000 from 511 plus 3000 from 5291; the debit side's 12000 is 10000 from 911 plus
    // 2000 from 91.
    EXPECT_EQ(f.resultTotals[1], 13000);
}

// The result totals follow the account inside the window, not its counter account. With 0–38 only
// 311 and 384 remain and both totals are 0, while with 384–9 the excluded counter account 311 does
// not stop 911 and 91 from counting 12000.
TEST(TrialBalance, MonthAndAccountWindows) {
    Books books(kChart, kJournal);
    struct Case {
        tb::Window window;
        std::vector<const char*> accounts;
        std::array<int64_t, 2> results;
    } cases[] = {
        {{2, 3, "0", "9"}, {"311", "384", "467", "911"}, {10000, 0}},
        {{1, 12, "384", "9"}, {"384", "454", "466", "467", "511", "5291", "91", "911"}, {12000, 13000}},
        {{1, 12, "0", "38"}, {"311", "384"}, {0, 0}},
        {{1, 12, "5", "5"}, {"511", "5291"}, {0, 13000}},
        {{7, 7, "9", "9"}, {"91"}, {2000, 0}},
        {{4, 3, "0", "9"}, {}, {0, 0}},  // the first month after the last
        {{8, 12, "0", "9"}, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.firstMonth) + "-" + std::to_string(c.window.lastMonth) + " " +
                     c.window.from.toStdString() + "-" + c.window.to.toStdString());
        const tb::Figures f = books.build(c.window);
        std::vector<std::string> got;
        for (const AccountRow& r : f.rows) got.push_back(r.account.toStdString());
        EXPECT_EQ(got, std::vector<std::string>(c.accounts.begin(), c.accounts.end()));
        EXPECT_EQ(f.resultTotals, c.results);
    }
}

// A journal large enough to be walked in parts at once gives the same
// figures as the parts' lines added up, and its progress only grows.
TEST(TrialBalance, ALargeJournalWalkedInPartsSumsAsOne) {
    Books books(kChart, {});
    constexpr int kTimes = 18000;  // 14 live lines each: 252,000 lines, three parts on three cores or more
    std::vector<Line> batch;
    // One batch is 2000 copies of kJournal's 14 live lines; the deleted line is left out, but the
    // 4999 line stays.
    for (int i = 0; i < 2000; ++i)
        for (const Line& l : kJournal)
            if (!l.deleted) batch.push_back(l);
    // 18000 / 2000 = 9 batches of 28000 lines each, 252000 lines in all.
    for (int i = 0; i < kTimes / 2000; ++i) books.add(batch);
    // The reference is kJournal once, deleted line included, built over February to July; every
    // figure of the large journal must be exactly 18000 times it.
    const tb::Figures one = Books(kChart, kJournal).build({2, 7, "0", "9"});
    std::vector<std::pair<uint64_t, uint64_t>> progress;
    const tb::Figures f = books.build({2, 7, "0", "9"}, [&](uint64_t done, uint64_t total) { progress.push_back({done, total}); });
    ASSERT_EQ(f.rows.size(), one.rows.size());
    for (size_t i = 0; i < f.rows.size(); ++i) {
        EXPECT_EQ(f.rows[i].account, one.rows[i].account);
        EXPECT_EQ(f.rows[i].debit, one.rows[i].debit * kTimes) << i;
        EXPECT_EQ(f.rows[i].credit, one.rows[i].credit * kTimes) << i;
    }
    EXPECT_EQ(f.resultTotals[0], one.resultTotals[0] * kTimes);
    EXPECT_EQ(f.resultTotals[1], one.resultTotals[1] * kTimes);
    ASSERT_FALSE(progress.empty());
    // done never falls between calls, and the last call must report done equal to total.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(progress.back().first, progress.back().second);
}

// Each amount alone is above 2^31, and the sum 3000000000 + 2500000000 = 5500000000 is above 2^32
// (4294967296), so the account sums, the result total and the class totals must all be carried in
// 64 bits.
TEST(TrialBalance, SumsBeyondThirtyTwoBits) {
    Books books({{"384", "Bank"}, {"911", "Árbevétel"}},
                {{"384", "", true, 3000000000, 1}, {"911", "384", false, 3000000000, 1},
                 {"384", "", true, 2500000000, 2}, {"911", "384", false, 2500000000, 2}});
    const tb::Figures f = books.build();
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].debit, 5500000000);
    EXPECT_EQ(f.rows[1].credit, 5500000000);
    // 911 credited against 384 counts on the debit side [0], as the crossing postings do above.
    EXPECT_EQ(f.resultTotals[0], 5500000000);
    // debit04 takes 384's debit and credit59 takes 911's credit, both 5500000000.
    const tb::Layout l = tb::layOut(f.rows);
    EXPECT_EQ(l.classes.debit04, 5500000000);
    EXPECT_EQ(l.classes.credit59, 5500000000);
}

TEST(TrialBalance, AnAccountWhoseLinesSumToNothingHasNoRow) {
    // 311 has lines, but of 0; 454 nets to 0 and keeps its row.
    Books books({{"311", "Vevők"}, {"454", "Szállítók"}},
                {{"311", "", true, 0, 1}, {"454", "", true, 500, 1}, {"454", "", false, 500, 2}});
    const tb::Figures f = books.build();
    EXPECT_EQ(f.rows, (std::vector<AccountRow>{{"454", "Szállítók", 500, 500}}));
}

// ---- the printed lines ------------------------------------------------------------------

PrintedLine account(const char* a, int64_t d, int64_t c) {
    // This is an expected account line: the name is n plus the number, as row() makes it, the
    // balance is debit minus credit, and the last field is 1, as in group's default.
    return {PrintedLine::Kind::Account, a, QStringLiteral("n") + a, d, c, d - c, 1};
}
// This is an expected group line: the prefix followed by three dots, the label ŐSSZESEN and the
// given balance. after is 2 for the one-character groups that an empty line follows.
PrintedLine group(const char* prefix, int64_t d, int64_t c, int64_t b, int after = 1) {
    return {PrintedLine::Kind::Group, QString(prefix) + "...", "ŐSSZESEN", d, c, b, after};
}
AccountRow row(const char* a, int64_t d, int64_t c) { return {a, QStringLiteral("n") + a, d, c}; }

// Each rows entry holds the group lines that close the previous account's levels, then the
// account's own line. 312 after 311 closes only 311; 384 after 312 closes 312 and 31; 454 closes
// 384, 38 and 3, with 3 summing 100+5+50=155 debit, 30 credit and a balance of 125.
TEST(TrialBalanceLines, GroupLinesAtEveryChangeOfThreeTwoAndOneCharacters) {
    const tb::Layout l = tb::layOut({row("311", 100, 30), row("312", 5, 0), row("384", 50, 0), row("454", 0, 70),
                                     row("511", 20, 0), row("911", 0, 75)});
    using Lines = std::vector<PrintedLine>;
    ASSERT_EQ(l.rows.size(), 6u);
    EXPECT_EQ(l.rows[0], (Lines{account("311", 100, 30)}));
    EXPECT_EQ(l.rows[1], (Lines{group("311", 100, 30, 70), account("312", 5, 0)}));
    EXPECT_EQ(l.rows[2], (Lines{group("312", 5, 0, 5), group("31", 105, 30, 75), account("384", 50, 0)}));
    // A change of the first character: three group lines, then an empty line.
    EXPECT_EQ(l.rows[3], (Lines{group("384", 50, 0, 50), group("38", 50, 0, 50), group("3", 155, 30, 125, 2),
                                account("454", 0, 70)}));
    EXPECT_EQ(l.rows[4], (Lines{group("454", 0, 70, -70), group("45", 0, 70, -70), group("4", 0, 70, -70, 2),
                                account("511", 20, 0)}));
    EXPECT_EQ(l.closing, (Lines{group("911", 0, 75, -75), group("91", 0, 75, -75), group("9", 0, 75, -75)}));
    // Classes split by first character: 0–4 has debit 100+5+50=155 and credit 30+70=100, and 5–9
    // has debit 20 from 511 and credit 75 from 911.
    EXPECT_EQ(l.classes.debit04, 155);
    EXPECT_EQ(l.classes.credit04, 100);
    EXPECT_EQ(l.classes.debit59, 20);
    EXPECT_EQ(l.classes.credit59, 75);
}

// A last account shorter than three characters closes only the levels it has. 92 gets a 92 group
// and the 9 group, which adds 911's 10 to 92's 5 for 15, and a one-character 9 gets only its 9
// group.
TEST(TrialBalanceLines, AShortLastAccountClosesOnlyItsLevelsWithItsSums) {
    using Lines = std::vector<PrintedLine>;
    struct Case {
        std::vector<AccountRow> rows;
        Lines closing;
    } cases[] = {
        {{row("911", 0, 10), row("92", 0, 5)}, {group("92", 0, 5, -5), group("9", 0, 15, -15)}},
        {{row("811", 7, 0), row("9", 0, 5)}, {group("9", 0, 5, -5)}},
        {{row("9", 0, 5)}, {group("9", 0, 5, -5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.back().account.toStdString());
        const tb::Layout l = tb::layOut(c.rows);
        EXPECT_EQ(l.closing, c.closing);
        int64_t credit = 0;
        // credit59 must equal every row's credit added up, since each case's credits fall on
        // accounts starting with 9.
        for (const AccountRow& r : c.rows) credit += r.credit;
        EXPECT_EQ(l.classes.credit59, credit);
    }
}

}  // namespace
