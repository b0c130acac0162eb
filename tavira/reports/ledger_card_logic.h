// The ledger card ("Főkönyvi számla") without a window: for every account of
// a range, its opening balance before the chosen months and every journal
// line of the account in those months, with the running balance that the
// card prints.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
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
// month puts the account.  One pass over the journal finds the accounts,
// their opening balances and the record numbers of their lines (four bytes a
// listed line); the lines themselves are read again as they are visited, so
// that the cards are printed without ever holding their texts.  Sums are
// 64-bit.
class Cards {
public:
    // progress: the pass over the journal, the first half of the work.
    Cards(const tables::Table& journal, tables::Table& chart, const Window& window,
          const trial_balance::Progress& progress = {});
    ~Cards();
    Cards(const Cards&) = delete;
    Cards& operator=(const Cards&) = delete;

    // No account has a line in the months: there is no card.
    bool empty() const;
    // The lines of all the cards.
    uint64_t lineCount() const;

    // Visits the cards in account-number order: onCard with the account, its
    // name and opening balances (its lines left empty), then onLine with each
    // of its lines in journal order.  dateFormat: the short date format of
    // the dates' texts.  progress: the lines visited, the second half of the
    // work.
    void forEach(const QString& dateFormat, const std::function<void(const Card&)>& onCard,
                 const std::function<void(const Line&)>& onLine, const trial_balance::Progress& progress = {}) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

// The cards gathered whole, their lines with them.
std::vector<Card> build(const tables::Table& journal, tables::Table& chart, const Window& window,
                        const QString& dateFormat, const trial_balance::Progress& progress = {});

// ---- the printed rows -----------------------------------------------------------

// What the card prints of one row: an opening row per card, then a row per line.
struct PrintedRow {
    bool opening = false;  // an opening row: it starts a new page
    QString title;         // the page title of its account: number " - /" name "/"
    Line line;             // a line row's line; empty on the opening row
    int64_t debit = 0;     // the opening debit, or the amount of a debit line
    int64_t credit = 0;    // the opening credit, or the amount of a credit line
    int64_t balance = 0;   // the running balance after the row
    // A document number of 20 or more characters is printed smaller and lower.
    bool longDocument = false;
};

// Visits the printed rows of the cards with their running balances: an
// opening row sets the balance to its debit minus its credit, a line row
// adds its debit and takes off its credit.
void forEachPrintedRow(const Cards& cards, const QString& dateFormat,
                       const std::function<void(const PrintedRow&)>& visit,
                       const trial_balance::Progress& progress = {});

}  // namespace reports::ledger_card
