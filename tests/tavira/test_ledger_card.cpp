// The ledger card's cards without a window: which accounts it takes, the
// opening balance, the lines of the chosen months, the running balance (which
// ends where the trial balance puts the account), and the rows it prints.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <random>

#include "report_books.h"
#include "reports/ledger_card_logic.h"
#include "reports/trial_balance_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace lc = reports::ledger_card;
namespace tb = reports::trial_balance;
namespace layout = tables::layout;
using report_books::Account;
using report_books::Line;

// Builds a chart table and a journal table in a temporary folder and runs the card and trial
// balance code over them. dir_ is declared before the two tables, so it is destroyed after them:
// both tables are closed before the folder is removed with its files.
class Books {
public:
    // Both tables are first created empty with the layouts' fields, then opened exclusively, and
    // only then filled. Opening needs the files that create has just made.
    Books(const std::vector<Account>& chart, const std::vector<Line>& journal) {
        const std::filesystem::path folder = dir_.path().toStdString();
        tables::Table::create(folder / std::string(layout::kChart), layout::chartFields());
        tables::Table::create(folder / std::string(layout::kJournal), layout::journalFields());
        chart_ = tables::Table::open(folder / std::string(layout::kChart), tables::OpenMode::Exclusive);
        journal_ = tables::Table::open(folder / std::string(layout::kJournal), tables::OpenMode::Exclusive);
        report_books::write(*chart_, chart);
        report_books::write(*journal_, journal);
    }
    // The date format is the one the expected lines spell out, e.g. "2026.03.10.". printed passes
    // the same format, so a printed row's line compares equal to the matching card's line.
    std::vector<lc::Card> cards(const lc::Window& w = {}) { return lc::build(*journal_, *chart_, w, "yyyy.MM.dd."); }
    // The rows the card prints, in order.
    std::vector<lc::PrintedRow> printed(const lc::Window& w = {}) {
        std::vector<lc::PrintedRow> rows;
        lc::forEachPrintedRow(lc::Cards(*journal_, *chart_, w), "yyyy.MM.dd.",
                              [&](const lc::PrintedRow& r) { rows.push_back(r); });
        return rows;
    }
    tb::Figures trialBalance(const tb::Window& w) { return tb::build(*journal_, *chart_, w); }
    // Direct access to the tables, for tests that build lc::Cards themselves with a progress
    // callback, or that add a tag to the chart.
    tables::Table& journal() { return *journal_; }
    tables::Table& chart() { return *chart_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> chart_;
    std::unique_ptr<tables::Table> journal_;
};

// The cards' account numbers in the order the cards come, so a test checks both which accounts get
// a card and their order.
std::vector<std::string> accountsOf(const std::vector<lc::Card>& cards) {
    std::vector<std::string> out;
    for (const lc::Card& c : cards) out.push_back(c.account.toStdString());
    return out;
}

// Where the card's rows leave each account: the running balance of its last row.
std::map<std::string, int64_t> closingBalances(const std::vector<lc::PrintedRow>& rows) {
    std::map<std::string, int64_t> out;
    // The title's first space-separated word is the account number: "454 - /Szállítók/" gives
    // "454". Each later row of the account overwrites the earlier value, so the map keeps the
    // balance of the account's last row.
    for (const lc::PrintedRow& r : rows)
        out[r.title.section(' ', 0, 0).toStdString()] = r.balance;
    return out;
}

// The cases trace the rule. "3799" is below "38" as a whole string, so it is out. "3841" is at or
// below "384" when cut to the bound's three characters, so it is in. "385" cut to three characters
// is above "384", so it is out. "9111" cut to one character is "9", so it is in.
TEST(LedgerCardRange, LowerBoundWholeUpperBoundByItsLength) {
    struct Case {
        const char* account;
        const char* from;
        const char* to;
        bool in;
    } cases[] = {
        {"3799", "38", "9", false}, {"38", "38", "9", true},    {"3841", "384", "9", true},
        {"91", "0", "9", true},     {"9111", "0", "9", true},   {"3841", "0", "384", true},
        {"385", "0", "384", false}, {"384", "0", "384", true},  {"1", "0", "9", true},
    };
    // Each failing case prints its account and bounds.
    for (const Case& c : cases)
        EXPECT_EQ(lc::accountInRange(c.account, c.from, c.to), c.in) << c.account << " " << c.from << "-" << c.to;
}

// The chart out of number order, as a grid sorted by name leaves it.
const std::vector<Account> kChart = {
    {"911", "Árbevétel"}, {"311", "Belföldi vevők", "Belföldi követelések vevőkkel szemben"},
    {"384", "Bank"},      {"454", "Szállítók"}, {"466", "Előzetes ÁFA"}, {"467", "Fizetendő ÁFA"},
    {"511", "Anyagköltség"}, {"3799", "Nincs rajta tétel a hónapokban"},
};

// Window months 2 to 6 over accounts "0" to "9". January's postings go into the openings, and
// posting 5 of July is left out entirely. That is why 454 closes at 0 and not at -500.
TEST(LedgerCard, OpeningBalanceThenTheLinesOfTheMonthsInNumberOrder) {
    Books books(kChart, {
        {1, "454", "", false, 12700, 1, 2700, "SZ-1", "Anyag", 0, "", 5},
        {1, "511", "454", true, 10000, 1, 2700, "SZ-1", "Anyag", 3, "Alfa Kft", 5},
        {1, "466", "454", true, 2700, 1, 0, "SZ-1", "Anyag", 0, "", 5},
        {2, "384", "", false, 12700, 3, 0, "B-7", "Átutalás"},
        {2, "454", "384", true, 12700, 3, 0, "B-7", "Átutalás", 3, "Alfa Kft"},
        {3, "311", "", true, 5080, 3, 1080, "V-1", "Eladás", 0, "", 20},
        {3, "911", "311", false, 4000, 3, 1080, "V-1", "Eladás", 4, "Béta Bt"},
        {3, "467", "311", false, 1080, 3, 0, "V-1", "Eladás"},
        {4, "3799", "", true, 1, 1, 0, "X", "Csak januárban"},
        {5, "454", "", false, 500, 7, 0, "SZ-9", "Júliusi"},  // after the months
    });
    // 466 and 511 have only January lines too, like 3799, so neither gets a card. The rest come in
    // number order, not in the chart's order.
    const std::vector<lc::Card> cards = books.cards({2, 6, "0", "9"});
    // 3799 has lines only before the months: no card, not even its opening.
    EXPECT_EQ(accountsOf(cards), (std::vector<std::string>{"311", "384", "454", "467", "911"}));
    // Index 2 is 454 in the order 311, 384, 454, 467, 911.
    const lc::Card& supplier = cards[2];
    EXPECT_EQ(supplier.name, "Szállítók");
    EXPECT_EQ(supplier.openingDebit, 0);
    // The January credit of 12700 on 454 in posting 1 becomes its opening. Its debit opening stays
    // 0.
    EXPECT_EQ(supplier.openingCredit, 12700);
    ASSERT_EQ(supplier.lines.size(), 1u);
    // 454's only line in the months is posting 2's debit in March, with 384 as its contra account.
    EXPECT_EQ(supplier.lines[0], (lc::Line{2, "2026.03.10.", "384", "B-7", "Átutalás", true, 12700, "Alfa Kft"}));
    // 311's chart entry has a third, longer name, and the card shows that name rather than the
    // short one.
    EXPECT_EQ(cards[0].name, "Belföldi követelések vevőkkel szemben") << "the long name first";

    const auto printed = books.printed({2, 6, "0", "9"});
    // Rows go opening then lines, account by account: 0 and 1 are 311, 2 and 3 are 384, 4 and 5
    // are 454.
    ASSERT_EQ(printed.size(), 10u);  // five openings and five lines
    EXPECT_EQ(printed[4].debit, 0);
    EXPECT_EQ(printed[4].credit, 12700);
    EXPECT_EQ(printed[5].line, supplier.lines[0]);
    EXPECT_EQ(printed[5].debit, 12700);
    EXPECT_EQ(printed[5].credit, 0);
    // 311's line is posting 3's head line, which has no contra account in the journal. Its card
    // line therefore carries an empty contra account and an empty partner.
    EXPECT_EQ(printed[1].line, (lc::Line{3, "2026.03.20.", "", "V-1", "Eladás", true, 5080, ""}));
    EXPECT_TRUE(printed[4].opening);
    EXPECT_EQ(printed[4].title, "454 - /Szállítók/");
    // The balance is debit minus credit: the opening's 0 - 12700 gives -12700. The 12700 debit
    // line then brings it to 0.
    EXPECT_EQ(printed[4].balance, -12700);
    EXPECT_EQ(printed[5].balance, 0);
    EXPECT_EQ(printed[5].title, "454 - /Szállítók/");
}

// The opening takes every line of an earlier month, wherever it stands in the journal, not only
// the lines written before the first line of the months.
TEST(LedgerCard, AnEarlierMonthsLineLaterInTheJournalStillOpensTheBalance) {
    // Posting 2 is of January but was written after posting 1 of March.
    Books books({{"384", "Bank"}, {"911", "Árbevétel"}}, {
        {1, "384", "", true, 1000, 3}, {1, "911", "384", false, 1000, 3},
        {2, "384", "", true, 400, 1},  {2, "911", "384", false, 400, 1},
    });
    // Window March to December: posting 2 of January opens, and posting 1 of March is listed.
    const std::vector<lc::Card> cards = books.cards({3, 12, "0", "9"});
    ASSERT_EQ(cards.size(), 2u);
    // 384 opens on January's 400 debit and then lists March's 1000. It closes at 400 + 1000 =
    // 1400, and 911 mirrors this at -1400.
    EXPECT_EQ(cards[0].openingDebit, 400);
    ASSERT_EQ(cards[0].lines.size(), 1u);
    EXPECT_EQ(closingBalances(books.printed({3, 12, "0", "9"})), (std::map<std::string, int64_t>{{"384", 1400}, {"911", -1400}}));
}

// The card must not merge or drop lines of 511 that share an amount with another line, or whose
// amount is 0.
TEST(LedgerCard, EveryLineOfTheAccountIsListedWhateverItsAmount) {
    // Posting 1: two items on 511, the second's net equal to the first's VAT;
    // posting 2: a line of 0 and a transfer line equal to the item's VAT.
    Books books({{"454", "Szállítók"}, {"466", "Előzetes ÁFA"}, {"511", "Anyag"}, {"581", "Átvezetés"}}, {
        {1, "454", "", false, 15700, 4, 3240},
        {1, "511", "454", true, 10000, 4, 2700},
        {1, "466", "454", true, 2700, 4},
        {1, "511", "454", true, 2700, 4, 540},
        {1, "466", "454", true, 540, 4},
        {2, "454", "", false, 0, 4},
        {2, "511", "454", true, 0, 4},
        {2, "511", "581", false, 540, 4},
        {2, "581", "", true, 540, 4},
    });
    // Only April, and only account 511, so the single card is 511's.
    const std::vector<lc::Card> cards = books.cards({4, 4, "511", "511"});
    ASSERT_EQ(cards.size(), 1u);
    std::vector<int64_t> amounts;
    for (const lc::Line& l : cards[0].lines) amounts.push_back(l.amount);
    // In journal order: 10000 and 2700 debits from posting 1, then the 0 debit and the 540 credit
    // from posting 2.
    EXPECT_EQ(amounts, (std::vector<int64_t>{10000, 2700, 0, 540}));
    // 10000 + 2700 + 0 - 540 = 12160.
    EXPECT_EQ(closingBalances(books.printed({4, 4, "511", "511"})).at("511"), 12160);
    // A trial balance from January to April gives the same figure, because 511 has no lines before
    // April. Its debit minus credit must equal the card's closing balance.
    const tb::AccountRow inTrialBalance = books.trialBalance({1, 4, "511", "511"}).rows.at(0);
    EXPECT_EQ(inTrialBalance.debit - inTrialBalance.credit, 12160);
}

// January's two debits on 384, 3000000000 + 2500000000 = 5500000000, already exceed 32 bits.
// February's 2200000000 takes the closing balance to 7700000000.
TEST(LedgerCard, SumsBeyondThirtyTwoBits) {
    Books books({{"384", "Bank"}, {"911", "Árbevétel"}}, {
        {1, "384", "", true, 3000000000, 1}, {1, "911", "384", false, 3000000000, 1},
        {2, "384", "", true, 2500000000, 1}, {2, "911", "384", false, 2500000000, 1},
        {3, "384", "", true, 2200000000, 2}, {3, "911", "384", false, 2200000000, 2},
    });
    // Window February only, so both January postings go into the opening.
    const std::vector<lc::Card> cards = books.cards({2, 2, "0", "9"});
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].openingDebit, 5500000000);
    EXPECT_EQ(books.printed({2, 2, "0", "9"}).at(0).debit, 5500000000);
    EXPECT_EQ(closingBalances(books.printed({2, 2, "0", "9"})),
              (std::map<std::string, int64_t>{{"384", 7700000000}, {"911", -7700000000}}));
}

// For each window the card's closing balance per account must equal the trial balance from January
// to the window's last month. The card's lines per account must add up to the trial balance of the
// window's months alone.
TEST(LedgerCard, RunningBalanceEndsAtTheTrialBalanceOfEveryAccount) {
    // Postings in random months and on random accounts, written in posting
    // order: months come back, items repeat amounts and VATs, some are 0.
    const std::vector<Account> chart = {
        {"911", "Árbevétel"}, {"311", "Vevők"}, {"384", "Bank"}, {"381", "Pénztár"}, {"454", "Szállítók"},
        {"466", "Előzetes ÁFA"}, {"467", "Fizetendő ÁFA"}, {"511", "Anyag"}, {"5291", "Bankköltség"}, {"91", "Értékesítés"},
    };
    const char* heads[] = {"311", "384", "381", "454"};
    const char* items[] = {"911", "511", "5291", "91", "311", "454"};
    // A fixed seed, so every run builds the same journal.
    std::mt19937 random(20260101);
    std::vector<Line> journal;
    for (int64_t p = 1; p <= 400; ++p) {
        const int month = static_cast<int>(random() % 12) + 1;
        const char* head = heads[random() % 4];
        const bool headDebit = random() % 2;
        // With 0 items the head line stands alone with a total of 0.
        const int count = static_cast<int>(random() % 4);  // 0: a head line alone
        std::vector<Line> lines;
        int64_t total = 0, previousVat = 0;
        for (int i = 0; i < count; ++i) {
            const char* account = items[random() % 6];
            // Every fifth item repeats the VAT of the one before it as its net.
            const int64_t net = (i > 0 && random() % 5 == 0) ? previousVat : static_cast<int64_t>(random() % 5) * 1000;
            // Integer VAT at 27 percent: a net of 3000 gives 810. A net of 810 repeated from the
            // item before gives 218, because 21870 / 100 truncates.
            const int64_t vat = net * 27 / 100;
            // Each item sits on the side opposite the head, with the head as its contra account.
            // Its VAT line goes on 467 when the head is a debit and on 466 when it is a credit.
            lines.push_back({p, account, head, !headDebit, net, month, vat});
            if (vat != 0) lines.push_back({p, headDebit ? "467" : "466", head, !headDebit, vat, month});
            total += net + vat;
            previousVat = vat;
        }
        // The head line is appended before its items even though its total is only known after the
        // loop. Every posting balances: the head's total equals the sum of the nets and VATs on
        // the other side.
        journal.push_back({p, head, "", headDebit, total, month});
        journal.insert(journal.end(), lines.begin(), lines.end());
    }
    Books books(chart, journal);
    const std::pair<int, int> windows[] = {{1, 12}, {3, 5}, {6, 6}, {12, 12}, {1, 1}, {7, 11}};
    for (const auto& [first, last] : windows) {
        SCOPED_TRACE(std::to_string(first) + "-" + std::to_string(last));
        const std::vector<lc::Card> cards = books.cards({first, last, "0", "9"});
        // inWindow checks the card lines, which cover only the months. toLast checks the closing
        // balances, which include the opening from all earlier months.
        const tb::Figures inWindow = books.trialBalance({first, last, "0", "9"});
        const tb::Figures toLast = books.trialBalance({1, last, "0", "9"});
        std::map<std::string, int64_t> expected;
        for (const tb::AccountRow& r : toLast.rows) expected[r.account.toStdString()] = r.debit - r.credit;
        const std::map<std::string, int64_t> closing = closingBalances(books.printed({first, last, "0", "9"}));
        // operator[] gives 0 for an account missing from the trial balance. Such an account's card
        // must then close at 0.
        for (const auto& [account, balance] : closing) EXPECT_EQ(balance, expected[account]) << account;
        // Every account with a figure in the months has its card.
        for (const tb::AccountRow& r : inWindow.rows) EXPECT_TRUE(closing.count(r.account.toStdString())) << r.account.toStdString();
        // Each card's lines are all the account's lines of the months.
        for (const lc::Card& c : cards) {
            int64_t debit = 0, credit = 0;
            for (const lc::Line& l : c.lines) (l.debit ? debit : credit) += l.amount;
            const auto it = std::find_if(inWindow.rows.begin(), inWindow.rows.end(),
                                         [&](const tb::AccountRow& r) { return r.account == c.account; });
            // When the window's trial balance has no row for the account, its card lines must add
            // to 0 on both sides.
            if (it == inWindow.rows.end()) {
                EXPECT_EQ(debit, 0) << c.account.toStdString();
                EXPECT_EQ(credit, 0) << c.account.toStdString();
            } else {
                EXPECT_EQ(debit, it->debit) << c.account.toStdString();
                EXPECT_EQ(credit, it->credit) << c.account.toStdString();
            }
        }
    }
}

TEST(LedgerCard, AccountsByBoundsInNumberOrderWhateverTheChartsOrder) {
    // The chart is entered in no number order. All seven accounts carry a line in May, so each of
    // them can get a card for January to December.
    Books books({{"91", "a"}, {"911", "b"}, {"385", "c"}, {"3841", "d"}, {"384", "e"}, {"3799", "f"}, {"38", "g"}},
                {{1, "91", "", true, 1, 5}, {1, "911", "91", false, 1, 5}, {1, "385", "91", false, 1, 5},
                 {1, "3841", "91", false, 1, 5}, {1, "384", "91", false, 1, 5}, {1, "3799", "91", false, 1, 5},
                 {1, "38", "91", false, 1, 5}});
    // A tag named szamlanev is added to the chart, and the order of the cards must not follow it.
    books.chart().addTag({"szamlanev", {"szamlanev"}, true});
    struct Case {
        const char* from;
        const char* to;
        std::vector<std::string> accounts;
    } cases[] = {
        {"0", "9", {"3799", "38", "384", "3841", "385", "91", "911"}},
        {"38", "384", {"38", "384", "3841"}},
        {"9", "9", {"91", "911"}},
        {"3800", "9", {"384", "3841", "385", "91", "911"}},
    };
    // "3800" to "9": "3799" and "38" sort below "3800" and are left out, while "384" sorts above
    // it. "38" to "384" takes "3841" through the upper bound cut to three characters, but not
    // "385".
    for (const Case& c : cases) EXPECT_EQ(accountsOf(books.cards({1, 12, c.from, c.to})), c.accounts) << c.from << "-" << c.to;
}

TEST(LedgerCardRows, RunningBalanceAndMarksOfThePrintedRows) {
    // January opens the balances; February is listed.  Posting 8's document
    // number is twenty characters long.
    Books books({{"384", "Bank"}, {"454", "Szállítók"}, {"911", "Árbevétel"}}, {
        {1, "384", "", true, 1000, 1},   {1, "911", "384", false, 1000, 1},
        {2, "384", "", false, 250, 1},   {2, "454", "384", true, 250, 1},
        {7, "384", "", true, 100, 2, 0, "ABCDEFGHIJKLMNOPQRS"},
        {7, "911", "384", false, 100, 2, 0, "ABCDEFGHIJKLMNOPQRS"},
        {8, "384", "", false, 900, 2, 0, "ABCDEFGHIJKLMNOPQRST"},
        {8, "454", "384", true, 900, 2, 0, "ABCDEFGHIJKLMNOPQRST"},
    });
    // Window February to December, with January giving the openings. The three accounts give three
    // openings and four lines.
    const auto printed = books.printed({2, 12, "0", "9"});
    ASSERT_EQ(printed.size(), 7u);
    // 384 opens at 1000 - 250 = 750, then +100 gives 850 and -900 gives -50. 454 opens at 250, and
    // +900 gives 1150. 911 opens at -1000, and -100 gives -1100.
    const int64_t balances[] = {750, 850, -50, 250, 1150, -1000, -1100};
    const bool openings[] = {true, false, false, true, false, true, false};
    // Posting 8's twenty-character document number is marked long on both of its rows. Posting 7's
    // nineteen characters are not.
    const bool long_[] = {false, false, true, false, true, false, false};
    const int64_t debits[] = {1000, 100, 0, 250, 900, 0, 0};
    const int64_t credits[] = {250, 0, 900, 0, 0, 1000, 100};
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(printed[i].balance, balances[i]);
        EXPECT_EQ(printed[i].opening, openings[i]);
        EXPECT_EQ(printed[i].longDocument, long_[i]);
        EXPECT_EQ(printed[i].debit, debits[i]);
        EXPECT_EQ(printed[i].credit, credits[i]);
    }
    // Every row of an account carries the account's title, not only its opening.
    EXPECT_EQ(printed[2].title, "384 - /Bank/");
    EXPECT_EQ(printed[3].title, "454 - /Szállítók/");
    // No account has a line from March onward, so not even opening rows are printed.
    EXPECT_TRUE(books.printed({3, 12, "0", "9"}).empty());
}

// 5000 postings of two lines each, spread over the months by p % 12. June takes every p with p %
// 12 == 5, from 5 to 4997: 417 postings, so 834 lines.
TEST(LedgerCardRows, TheJournalPassAndThePrintingShareTheProgress) {
    std::vector<Line> journal;
    for (int64_t p = 1; p <= 5000; ++p) {
        journal.push_back({p, "384", "", true, p, 1 + static_cast<int>(p % 12)});
        journal.push_back({p, "911", "384", false, p, 1 + static_cast<int>(p % 12)});
    }
    Books books({{"384", "Bank"}, {"911", "Árbevétel"}}, journal);
    std::vector<std::pair<uint64_t, uint64_t>> steps;
    auto progress = [&](uint64_t done, uint64_t total) { steps.emplace_back(done, total); };
    // The constructor does the journal pass and reports progress as it reads. The printing later
    // continues from where the pass stopped.
    const lc::Cards cards(books.journal(), books.chart(), {6, 6, "0", "9"}, progress);
    ASSERT_FALSE(steps.empty());
    // The total of 20000 is twice the journal's 10000 lines. The pass alone ends at 10000.
    EXPECT_EQ(steps.back(), std::make_pair(uint64_t{10000}, uint64_t{20000})) << "the pass is the first half";
    EXPECT_EQ(cards.lineCount(), 2u * 417);
    size_t rows = 0;
    lc::forEachPrintedRow(cards, "yyyy.MM.dd.", [&](const lc::PrintedRow&) { ++rows; }, progress);
    // Two opening rows plus the 834 lines of June.
    EXPECT_EQ(rows, 2u + 2 * 417);
    EXPECT_EQ(steps.back(), std::make_pair(uint64_t{20000}, uint64_t{20000}));
    // Progress never goes back, across both the pass and the printing.
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].first, steps[i].first) << i;
}

}  // namespace
