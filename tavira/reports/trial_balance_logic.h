// The figures of the trial balance, without a window: the accounts' debit and
// credit totals for a range of months and account numbers, the result totals
// of the postings that cross between classes 0-4 and 5-9, and the lines that
// the list prints (accounts, group totals, class totals).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tables {
class Table;
}

namespace reports::trial_balance {

// month_names: the items of the month boxes, January first.
const QStringList& monthNames();

// The window of the list: months firstMonth..lastMonth (1-12), accounts from..to.
struct Window {
    int firstMonth = 1;
    int lastMonth = 12;
    QString from = QStringLiteral("0");  // an empty lower bound box
    QString to = QStringLiteral("9");    // an empty upper bound box
};

// Whether an account lies between the bounds: the account followed by
// "00000", cut to the length of each bound, compared with it as text.  So
// "384" takes in "3841" and "38499" but not "3839"; "38" as upper bound
// takes in "3899", and "9" every account that begins with 0 to 9.
bool accountInRange(const QString& account, const QString& from, const QString& to);

struct AccountRow {
    QString account;  // as the chart holds it
    QString name;     // szamlanev
    int64_t debit = 0;
    int64_t credit = 0;
    bool operator==(const AccountRow&) const = default;
};

struct Figures {
    std::vector<AccountRow> rows;  // accounts with a posting in the window, in account-number order
    // [0] the debit and [1] the credit side of the postings that cross
    // between classes 0-4 and 5-9.
    std::array<int64_t, 2> resultTotals{};
};

// Called now and then during the build with the work done and the work in
// all (journal lines, then chart accounts).
using Progress = std::function<void(uint64_t done, uint64_t total)>;

// The trial balance of the journal over the chart.  One pass over the
// journal's live lines sums them by account; the chart is then walked in
// account-number order (its szamlaszam tag, built here when the table lacks
// it), whatever order a screen last showed it in.  A line counts for an
// account when its szamlaszam is the account's number, its honap lies in the
// window and the account lies between the bounds.  Sums are 64-bit.
Figures build(const tables::Table& journal, tables::Table& chart, const Window& window, const Progress& progress = {});

// ---- the printed lines -------------------------------------------------------

struct PrintedLine {
    enum class Kind { Account, Group };
    Kind kind = Kind::Account;
    QString label;  // the account, or the group's prefix followed by "..."
    QString name;   // the account's name; "ŐSSZESEN" on a group line
    int64_t debit = 0;
    int64_t credit = 0;
    int64_t balance = 0;
    int linesAfter = 1;  // the step down after the line: 2 after a one-character group
    bool operator==(const PrintedLine&) const = default;
};

struct ClassTotals {
    int64_t debit04 = 0, credit04 = 0;  // classes 0-4
    int64_t debit59 = 0, credit59 = 0;  // classes 5-9
    int64_t balance04() const { return debit04 - credit04; }
    int64_t balance59() const { return debit59 - credit59; }
};

struct Layout {
    // What each account row prints: the group lines that its account closes
    // (three, two, then one character), then its own line.  The page-break
    // test comes before each row.
    std::vector<std::vector<PrintedLine>> rows;
    std::vector<PrintedLine> closing;  // the group lines after the last row
    ClassTotals classes;
};

// The lines of the list: subtotals at every change of the first three, two
// and one characters of the account number.  The class of a group is its
// first character: before "5" is class 0-4.  A last account of fewer than
// three characters closes only the levels it has, and its sums are carried
// up into them as at any other change of group.
Layout layOut(const std::vector<AccountRow>& rows);

}  // namespace reports::trial_balance
