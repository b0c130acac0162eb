// The ledger card ("Főkönyvi számla") without a window: for every account of
// a range, its opening balance before the chosen months and every journal
// line of the account in those months, with the running balance that the
// card prints.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "reports/trial_balance_logic.h"

namespace tables {
class Table;
}

namespace reports::ledger_card {

// The months and the account bounds of Panel_kivonat.
using Window = trial_balance::Window;

// Whether the card takes an account: not less than the lower bound (compared
// whole, as text: with "38", "3799" is left out and "38" taken), and the
// account followed by "00000", cut to the length of the upper bound, not
// greater than it ("9" takes "91" and "9111", "384" takes "3841").
bool accountInRange(const QString& account, const QString& from, const QString& to);

// A journal line of the account in the chosen months.
struct Line {
    int64_t posting = 0;  // iktatoszam
    QString date;         // sz_datum in the short date format
    QString contra;       // ellszamla
    QString document;     // biz_szam
    QString description;  // megnevezes
    bool debit = false;   // tartozik
    int64_t amount = 0;   // osszeg
    QString partner;      // ugyfel
    bool operator==(const Line&) const = default;
};

struct Card {
    QString account;  // as the chart holds it
    QString name;     // hosszunev, or szamlanev when hosszunev is blank
    // The account's lines before the first month, wherever they stand in the journal.
    int64_t openingDebit = 0;
    int64_t openingCredit = 0;
    std::vector<Line> lines;  // in journal order
};

// The cards of the accounts in range that have a line in the chosen months,
// in account-number order (the chart's szamlaszam tag, built here when the
// table lacks it), whatever order a screen last showed the chart in.  Every
// line of an account counts with its osszeg, as in every balance of the
// books, so that a card ends where the trial balance of January to the last
// month puts the account.  One pass over the journal; sums are 64-bit.
// dateFormat: the short date format of the dates' texts.
std::vector<Card> build(const tables::Table& journal, tables::Table& chart, const Window& window,
                        const QString& dateFormat, const trial_balance::Progress& progress = {});

// ---- the report rows ------------------------------------------------------------

// report_rows of the cards, ten cells a row: row 0 empty; per card an
// opening row ([1] "0", [2] account, [3] name, [7] opening debit, [8] opening
// credit) and its line rows ([1] posting number, [3] date, [4] contra
// account, [5] document number, [6] description, [7] the amount of a debit
// line, [8] of a credit line, [9] partner); then an empty end row.
std::vector<std::vector<QString>> reportRows(const std::vector<Card>& cards);

// What the card prints of one drawn row.
struct PrintedRow {
    bool opening = false;  // an opening row: it starts a new page
    QString title;         // the page title of its account: number " - /" name "/"
    std::vector<QString> cells;
    int64_t debit = 0;    // cell 7 as a number, 0 when empty
    int64_t credit = 0;   // cell 8
    int64_t balance = 0;  // the running balance after the row
    // A document number of 20 or more characters is printed smaller and lower.
    bool longDocument = false;
};

// The drawn rows (1 to n-2) of report_rows with their running balances: an
// opening row (cell 1 "0" with an account in cell 2; a line row leaves cell 2
// empty) sets the balance to its debit minus its credit, a line row adds its
// debit and takes off its credit.
std::vector<PrintedRow> layOut(const std::vector<std::vector<QString>>& rows);

}  // namespace reports::ledger_card
