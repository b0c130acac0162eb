// The VAT table's figures without a window: the title and period of the
// panel's choices, which journal lines each choice lists, the row of a line
// with its amount split by rate, the totals of the lines booked on the VAT
// accounts, and the column sums.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "reports/vat_table_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "vat_table_fixture.h"

namespace {

namespace vt = reports::vat_table;
using vat_table_fixture::Line;
using Rows = std::vector<std::vector<QString>>;

// Short names for the panel's choice texts, so each case reads like the panel's own fields.
const QString kGeneral = vt::kGeneral, kReverse = vt::kReverseCharge, kCommunity = vt::kCommunity;
const QString kPay = vt::kPayable, kReclaim = vt::kReclaimable;

// Writes the given lines into a temporary sz_tavir.dbf and opens it shared. table_ is declared
// last, so it is destroyed first and the table is closed before the temporary directory is
// removed.
class Journal {
public:
    explicit Journal(const std::vector<Line>& lines) {
        path_ = std::filesystem::path(dir_.path().toStdString()) / "sz_tavir.dbf";
        vat_table_fixture::write(path_, lines);
        table_ = tables::Table::open(path_, tables::OpenMode::Shared);
    }
    // Selects lines for the choice, then builds the listing. Unless a case gives others, 467 is
    // the payable VAT account, 466 the reclaimable one, and dates use "yyyy.MM.dd.".
    vt::Listing list(const vt::Choice& c, const vt::VatAccounts& accounts = {"467", "466"},
                     const QString& dateFormat = QStringLiteral("yyyy.MM.dd.")) {
        return vt::build(*table_, vt::selection(c), accounts, dateFormat);
    }
    // The descriptions of the listed lines, the totals row left out.
    std::vector<std::string> names(const vt::Choice& c) {
        const vt::Listing l = list(c);
        std::vector<std::string> out;
        // i + 1 < size leaves out the last row, which is the totals row. With no rows at all, the
        // condition 1 < 0 is false and the loop does nothing.
        for (size_t i = 0; i + 1 < l.rows.size(); ++i) out.push_back(l.rows[i][vt::cell::kText].toStdString());
        return out;
    }

private:
    QTemporaryDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<tables::Table> table_;
};

// ---- title and period --------------------------------------------------------------------

TEST(VatTableHeader, TitleAndPeriodByChoice) {
    // Period is start through start + count - 1, capped at 12: "10" and "6" give 10 + 5 = 15, so
    // "10 - 12". Any side other than the payable one gets the reclaimable title, and the
    // reverse-charge kind keeps its own title either way.
    struct Case {
        vt::Choice choice;
        const char* title;
        const char* period;
    } cases[] = {
        {{kGeneral, "1", "1", kPay, ""}, "B E F I Z E T E N D Ő   Á F A", "1 - 1 hónap "},
        {{kGeneral, "4", "3", kReclaim, ""}, "VISSZAIGÉNYELHETŐ ÁFA", "4 - 6 hónap "},
        {{kCommunity, "7", "6", kPay, ""}, "B E F I Z E T E N D Ő   Á F A", "7 - 12 hónap "},
        // The period never runs past December.
        {{kGeneral, "10", "6", kPay, ""}, "B E F I Z E T E N D Ő   Á F A", "10 - 12 hónap "},
        // "Gyakorított" names the start month alone.
        {{kGeneral, "4", "Gyakorított", kPay, ""}, "B E F I Z E T E N D Ő   Á F A", "4 - 4 hónap "},
        // The reverse-charge title whatever the side says.
        {{kReverse, "1", "12", kReclaim, ""}, "FORDÍTOTTAN ADÓZÓK BEFIZETENDŐ", "1 - 12 hónap "},
        {{kReverse, "1", "12", kPay, ""}, "FORDÍTOTTAN ADÓZÓK BEFIZETENDŐ", "1 - 12 hónap "},
        // A start month typed as no number counts as 1; a leading blank is read.
        {{kGeneral, "márc", "3", "valami", ""}, "VISSZAIGÉNYELHETŐ ÁFA", "1 - 3 hónap "},
        {{kGeneral, " 2", "3", kPay, ""}, "B E F I Z E T E N D Ő   Á F A", "2 - 4 hónap "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.kind.toStdString() + " " + c.choice.startMonth.toStdString() + "/" +
                     c.choice.monthCount.toStdString());
        const Rows h = vt::header(c.choice);
        // The header is always twelve rows of two cells. Column 0 is always empty, and only rows
        // 1, 2, 3, 5, 7 and 9 carry text.
        ASSERT_EQ(h.size(), 12u);
        EXPECT_EQ(h[1][1], QString::fromUtf8(c.title));
        EXPECT_EQ(h[2][1], QString::fromUtf8(c.period));
        EXPECT_EQ(h[3][1], "27 %-os ÁFA");
        EXPECT_EQ(h[5][1], "18 %-os ÁFA");
        EXPECT_EQ(h[7][1], "5 %-os ÁFA");
        EXPECT_EQ(h[9][1], "12 %-os ÁFA");
        for (size_t r = 0; r < h.size(); ++r) {
            ASSERT_EQ(h[r].size(), 2u);
            EXPECT_TRUE(h[r][0].isEmpty());
            if (r != 1 && r != 2 && r != 3 && r != 5 && r != 7 && r != 9) {
                EXPECT_TRUE(h[r][1].isEmpty()) << r;
            }
        }
    }
}

// Leading blanks and a sign are accepted, a trailing blank or any other character is not.
// "9223372036854775808" is one past INT64_MAX and gives no value, which is why "Gyakorított" needs
// its own handling in the period.
TEST(VatTableHeader, WholeNumbers) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"12", 12},   {"  7", 7},    {"-3", -3},          {"+4", 4},  {"", std::nullopt},
        {" ", std::nullopt}, {"7 ", std::nullopt}, {"1a", std::nullopt}, {"--", std::nullopt},
        {"Gyakorított", std::nullopt}, {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(vt::wholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// ---- which lines are listed -----------------------------------------------------------------

// One small journal with a line of each sort.  Credit lines are sales (the
// payable side), debit lines purchases.
const std::vector<Line> kJournal = {
    {.name = "head", .account = "311", .contra = "", .debit = true, .amount = 12700, .vat = 2700, .rate = ""},
    {.name = "sale27"},
    {.name = "vat line", .account = "467", .amount = 270, .vat = std::nullopt, .rate = ""},
    {.name = "vat line --", .account = "467", .amount = 270, .vat = std::nullopt, .rate = "--"},
    {.name = "sale18", .account = "912", .rate = "18", .month = 4},
    {.name = "sale5", .account = "913", .rate = " 5", .month = 5},
    {.name = "saleKM", .account = "914", .rate = "KM", .month = 6},
    {.name = "sale12", .account = "915", .rate = "12", .month = 12},
    {.name = "january", .month = 1},
    {.name = "purchase27", .account = "512", .contra = "454", .debit = true},
    {.name = "blank side", .account = "919", .debit = std::nullopt},
    {.name = "reverse", .account = "512", .contra = "454", .debit = true, .kind = "F"},
    {.name = "reverse credit", .account = "512", .contra = "454", .kind = "F"},
    {.name = "community", .account = "911", .kind = "K"},
    {.name = "no kind", .kind = ""},
    {.name = "deleted", .deleted = true},
    {.name = "on 467 by hand", .account = "467", .contra = "X1", .amount = 300, .vat = 0},
    {.name = "on 467 numbered", .account = "467", .contra = "311", .amount = 50, .vat = 0},
    {.name = "on 466 by hand", .account = "466", .contra = "Y", .debit = true, .amount = 40, .vat = 0},
    {.name = "no month", .month = std::nullopt},
};

// Names come back in journal order. A prefix filters on the start of the account; a prefix of
// blanks only counts as none, while a blank before or after digits matches nothing. A kind text
// other than the three choices lists nothing.
TEST(VatTableSelection, ListedLinesByChoice) {
    Journal journal(kJournal);
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        vt::Choice choice;
        Names names;
    } cases[] = {
        {"a year of sales",
         {kGeneral, "1", "12", kPay, ""},
         {"sale27", "sale18", "sale5", "saleKM", "sale12", "january", "blank side", "on 467 by hand", "on 467 numbered"}},
        {"one month", {kGeneral, "3", "1", kPay, ""}, {"sale27", "blank side", "on 467 by hand", "on 467 numbered"}},
        {"a quarter", {kGeneral, "4", "3", kPay, ""}, {"sale18", "sale5", "saleKM"}},
        {"purchases", {kGeneral, "3", "1", kReclaim, ""}, {"purchase27", "blank side", "on 466 by hand"}},
        {"frequent from October: to the year's end", {kGeneral, "10", "Gyakorított", kPay, ""}, {"sale12"}},
        {"frequent from April", {kGeneral, "4", "Gyakorított", kPay, ""}, {"sale18", "sale5", "saleKM", "sale12"}},
        // Start month typed as no number: from month 0, so a blank month counts.
        {"no start month", {kGeneral, "x", "1", kPay, ""}, {"no month"}},
        {"reverse charge", {kReverse, "1", "12", kReclaim, ""}, {"reverse"}},
        {"community", {kCommunity, "1", "12", kPay, ""}, {"community"}},
        {"a kind typed by hand", {"Általános", "1", "12", kPay, ""}, {}},
        {"prefix", {kGeneral, "1", "12", kPay, "91"},
         {"sale27", "sale18", "sale5", "saleKM", "sale12", "january", "blank side"}},
        {"prefix of a whole account", {kGeneral, "1", "12", kPay, "911"}, {"sale27", "january"}},
        {"prefix 4", {kGeneral, "1", "12", kPay, "4"}, {"on 467 by hand", "on 467 numbered"}},
        {"a blank prefix is none", {kGeneral, "3", "1", kPay, "  "}, {"sale27", "blank side", "on 467 by hand", "on 467 numbered"}},
        {"a leading blank matches nothing", {kGeneral, "1", "12", kPay, " 91"}, {}},
        {"a trailing blank matches nothing", {kGeneral, "1", "12", kPay, "91 "}, {}},
        {"a prefix longer than the accounts", {kGeneral, "1", "12", kPay, "91100"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared as whole ordered vectors, so a missing, extra or reordered line each fails.
        EXPECT_EQ(journal.names(c.choice), c.names);
    }
}

// Only listed lines booked on a VAT account whose contra account is no number count: "on 467
// numbered" has contra 311, so sales total 300 and not 350. Accounts set to "--" total nothing.
TEST(VatTableSelection, TotalsOfTheVatAccounts) {
    Journal journal(kJournal);
    struct Case {
        const char* what;
        vt::Choice choice;
        vt::VatAccounts accounts;
        int64_t payable, reclaimable;
    } cases[] = {
        // Only a line whose contra account is no number counts.
        {"sales", {kGeneral, "1", "12", kPay, ""}, {"467", "466"}, 300, 0},
        {"purchases", {kGeneral, "1", "12", kReclaim, ""}, {"467", "466"}, 0, 40},
        {"accounts not set", {kGeneral, "1", "12", kPay, ""}, {"--", "--"}, 0, 0},
        // Both totals take a line when the two accounts are the same.
        {"one account for both", {kGeneral, "1", "12", kPay, ""}, {"467", "467"}, 300, 300},
        // A line that is not listed counts for nothing.
        {"outside the window", {kGeneral, "4", "3", kPay, ""}, {"467", "466"}, 0, 0},
        {"outside the prefix", {kGeneral, "1", "12", kPay, "9"}, {"467", "466"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const vt::Listing l = journal.list(c.choice, c.accounts);
        EXPECT_EQ(l.payableTotal, c.payable);
        EXPECT_EQ(l.reclaimableTotal, c.reclaimable);
        ASSERT_FALSE(l.rows.empty());
        // The totals row has twenty cells: "afa" in cell 1, the payable total in 2, the
        // reclaimable total in 3, and all others empty.
        std::vector<QString> totals(20);
        totals[1] = "afa";
        totals[2] = QString::number(c.payable);
        totals[3] = QString::number(c.reclaimable);
        EXPECT_EQ(l.rows.back(), totals);
    }
}

// ---- the row of a line --------------------------------------------------------------------

TEST(VatTableRows, CellsOfALine) {
    // One debit line with texts longer than their cells, and one line with no posting number and
    // no dates.
    Journal journal({{.name = "Irodaszer és nyomtatványok beszerzése 2026 márciusban", .account = "5121",
                      .contra = "454", .debit = true, .amount = 10000, .vat = 2700, .posting = 17,
                      .document = "SZLA-2026/000123", .partner = "Nagyon Hosszú Nevű Beszállító Korlátolt Felelősségű Társaság",
                      .docDate = tables::Date{2026, 3, 1}, .perfDate = tables::Date{2026, 2, 27}},
                     {.name = "no dates", .posting = std::nullopt, .docDate = std::nullopt, .perfDate = std::nullopt}});
    const vt::Listing l = journal.list({kGeneral, "1", "12", kReclaim, ""});
    // The reclaimable side lists the debit line only. The line without dates shows up on the
    // payable side below.
    ASSERT_EQ(l.rows.size(), 2u);  // the debit line and the totals row
    // The description is kept to 28 characters, the partner to 20.
    const std::vector<QString> expected = {
        "", "17", "SZLA-2026/000123", "2026.03.01.", "", "2026.03.01.", "5121", "Nagyon Hosszú Nevű B",
        "2026.02.27.", "Irodaszer és nyomtatványok b",
        "12700", "10000", "2700", "", "", "", "", "", "", ""};
    // Gross 12700 = 10000 + 2700 goes to cell 10, net to 11 and VAT to 12, the 27% columns. The
    // document date fills cells 3 and 5, the performance date cell 8, the account cell 6, and cell
    // 4 stays empty.
    EXPECT_EQ(l.rows[0], expected);

    const vt::Listing credit = journal.list({kGeneral, "1", "12", kPay, ""});
    ASSERT_EQ(credit.rows.size(), 2u);
    const std::vector<QString>& r = credit.rows[0];
    // A missing posting number or date leaves its cell empty, not zero or a default date.
    EXPECT_EQ(r[1], "");  // no posting number
    EXPECT_EQ(r[3], "");
    EXPECT_EQ(r[5], "");
    EXPECT_EQ(r[8], "");
}

TEST(VatTableRows, DatesInTheUsersFormat) {
    Journal journal({{.name = "x", .docDate = tables::Date{2026, 1, 5}, .perfDate = tables::Date{2025, 12, 31}}});
    // The date format is a Qt pattern passed straight through; the empty accounts mean no VAT
    // account is set.
    const vt::Listing l = journal.list({kGeneral, "1", "12", kPay, ""}, {}, "dd/MM/yyyy");
    EXPECT_EQ(l.rows[0][3], "05/01/2026");
    EXPECT_EQ(l.rows[0][5], "05/01/2026");
    EXPECT_EQ(l.rows[0][8], "31/12/2025");
}

// Cell 10 always holds net + VAT. The rate picks the pair of cells: 27 gives 11/12, 18 gives
// 13/14, 5 gives 15/16, 12 gives 18/19, and 0 or a letter code gives cell 17 with the net only. "
// 5" and "05" both read as 5.
TEST(VatTableRows, AmountsSplitByRate) {
    struct Case {
        const char* rate;
        int64_t net, vat;
        std::vector<std::pair<int, QString>> cells;  // the filled amount cells after the gross one
    } cases[] = {
        {"27", 1000, 270, {{11, "1000"}, {12, "270"}}},
        {"18", 1000, 180, {{13, "1000"}, {14, "180"}}},
        {"5", 1000, 50, {{15, "1000"}, {16, "50"}}},
        {" 5", 1000, 50, {{15, "1000"}, {16, "50"}}},
        {"05", 1000, 50, {{15, "1000"}, {16, "50"}}},
        {"12", 1000, 120, {{18, "1000"}, {19, "120"}}},
        {"0", 1000, 0, {{17, "1000"}}},
        // Letter codes are exempt: only the net amount, the gross keeps the VAT.
        {"KM", 1000, 3, {{17, "1000"}}},
        {"AM", 500, 0, {{17, "500"}}},
        {"TM", 500, 0, {{17, "500"}}},
        // A rate without a column: the gross amount alone.
        {"25", 1000, 250, {}},
        {"20", 1000, 200, {}},
        // Negative amounts (a credit note) keep their signs.
        {"27", -1000, -270, {{11, "-1000"}, {12, "-270"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rate '") + c.rate + "' " + std::to_string(c.net));
        Journal journal({{.name = "line", .amount = c.net, .vat = c.vat, .rate = c.rate}});
        const vt::Listing l = journal.list({kGeneral, "1", "12", kPay, ""});
        ASSERT_EQ(l.rows.size(), 2u);
        std::vector<QString> amounts(20);
        // For "KM", 1000 net with 3 VAT gives a gross of 1003, while cell 17 shows 1000.
        amounts[10] = QString::number(c.net + c.vat);
        for (const auto& [i, v] : c.cells) amounts[static_cast<size_t>(i)] = v;
        // All ten amount cells are checked, so a stray filled cell fails too.
        for (int i = 10; i < 20; ++i) EXPECT_EQ(l.rows[0][static_cast<size_t>(i)], amounts[static_cast<size_t>(i)]) << i;
    }
}

// ---- sums ------------------------------------------------------------------------------------

TEST(VatTableSums, ColumnSumsBeyondThirtyTwoBits) {
    Journal journal({
        {.name = "a", .amount = 3000000000, .vat = 810000000},
        {.name = "b", .amount = 2500000000, .vat = 675000000},
        {.name = "c", .amount = 7, .vat = 0, .rate = "KM"},
        {.name = "d", .account = "467", .contra = "kézi", .amount = 4000000000, .vat = 0},
        {.name = "e", .account = "467", .contra = "kézi", .amount = 1500000000, .vat = 0},
    });
    // payableTotal is d + e = 4000000000 + 1500000000 = 5500000000, lines on 467 with a contra
    // that is no number. This is past the 32-bit range.
    const vt::Listing l = journal.list({kGeneral, "1", "12", kPay, ""});
    EXPECT_EQ(l.payableTotal, 5500000000);
    EXPECT_EQ(l.rows.back()[2], "5500000000");
    // columns[i] sums cell 10 + i over the listed lines. The gross is 3810000000 + 3175000000 + 7
    // + 4000000000 + 1500000000 = 12485000007, the 27% net is 11000000000 (d and e included), its
    // VAT 1485000000, and the exempt net is 7.
    const std::array<int64_t, 10> expected = {12485000007, 11000000000, 1485000000, 0, 0, 0, 0, 7, 0, 0};
    EXPECT_EQ(l.columns, expected);
}

// ---- the VAT accounts from the settings table -------------------------------------------------

TEST(VatTableAccounts, ReadFromTheSettingsRows) {
    // "ált_be" gives the payable account and "ált_vissza" the reclaimable one. The value is
    // trimmed, and a value that is no whole number reads as "--". The first row of a key wins, and
    // keys must match exactly in case and accents.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> rows;
        const char* payable;
        const char* reclaimable;
    } cases[] = {
        {"both set", {{"ált_be", "467"}, {"ált_vissza", "466"}}, "467", "466"},
        {"blanks around", {{"ált_be", "  4671 "}, {"ált_vissza", " 4661"}}, "4671", "4661"},
        {"missing rows", {}, "--", "--"},
        {"no number", {{"ált_be", "467A"}, {"ált_vissza", ""}}, "--", "--"},
        {"the first row of a key counts", {{"ált_be", "467"}, {"ált_be", "468"}, {"ált_vissza", "466"}}, "467", "466"},
        {"a key differently spelt is another key", {{"alt_be", "467"}, {"Ált_vissza", "466"}}, "--", "--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own directory and settings file, so no rows carry over between cases.
        QTemporaryDir dir;
        const auto path = std::filesystem::path(dir.path().toStdString()) / "m1adatok.dbf";
        vat_table_fixture::writeSettings(path, c.rows);
        auto t = tables::Table::open(path, tables::OpenMode::Shared);
        const vt::VatAccounts a = vt::readVatAccounts(*t);
        EXPECT_EQ(a.payable, QString::fromUtf8(c.payable));
        EXPECT_EQ(a.reclaimable, QString::fromUtf8(c.reclaimable));
    }
}

TEST(VatTableAccounts, ADeletedRowIsNotRead) {
    QTemporaryDir dir;
    const auto path = std::filesystem::path(dir.path().toStdString()) / "m1adatok.dbf";
    vat_table_fixture::writeSettings(path, {{"ált_be", "111"}, {"ált_be", "467"}});
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    // Record 1 is the first row written. Once it is deleted, the second "ált_be" row, 467, is the
    // one read.
    t->remove(1);  // the first "ált_be" row
    EXPECT_EQ(vt::readVatAccounts(*t).payable, "467");
}

}  // namespace
