// The balance sheet's and the income statement's report lines, without a
// window: reading a line's formula, adding or taking away a term, the
// accounts' balances over the whole journal and the computation of every
// line in three passes.
//
// A formula is a string of terms without separators; a term is a sign ("+",
// "-", "(+)" or "(-)") and a token that runs to the next "+", "-" or "(" or to
// the end.  A token that reads as a whole number above 0 names the account of
// exactly that number; any other token names the report line of that number.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tables {
class Table;
}

namespace reports::report_lines {

enum class Sign {
    None,             // a formula that begins with a token: the token adds nothing
    Plus,             // "+"
    Minus,            // "-"
    PlusIfPositive,   // "(+)"
    MinusIfNegative,  // "(-)"
};

QString signText(Sign sign);
// "+" and "-" swap, "(+)" and "(-)" swap.
Sign opposite(Sign sign);

struct Term {
    Sign sign = Sign::None;
    QString token;
    bool operator==(const Term&) const = default;
};

// The terms of a formula, left to right; blanks at either end of the whole
// formula are dropped, blanks inside belong to the tokens.
std::vector<Term> parseFormula(const QString& formula);

// Whether a token names an account: it reads as a whole number above 0.
bool namesAccount(const QString& token);

// The editor's display of a formula: a new line at every "+", "-" and "(",
// "(+)" and "(-)" kept whole.
QStringList editorLines(const QString& formula);

// The formula after the user adds term (a sign and a token): when the formula
// holds the opposite term (the same token, the sign turned round), every such
// term is taken away and nothing is added; otherwise term is appended.  A
// term ends at the next sign, so taking away +12 never touches -123.
QString withTerm(const QString& formula, const Term& term);

// The balance of every account of the chart: the sum of osszeg over every
// journal line whose account begins with the account's number, debit lines
// positive and credit lines negative, whatever the month.  One pass over the
// journal.  Keyed by the chart's numbers without trailing blanks.  A balance
// that 64 bits cannot hold is refused (books::sumTooLarge).
using Balances = std::unordered_map<QString, int64_t>;
Balances accountBalances(const tables::Table& journal, const tables::Table& chart);

// A report line of the computation.
struct Line {
    QString number;   // sorszam
    QString formula;  // szamitas
    QString state;    // allapot: "0" waiting, "2" computed, "3" reference error, "4" excluded
    int64_t value = 0;  // osszeg, in forints while computed
};

// The three passes over lines (those with a number, in stored order) against
// the balances: every line that is neither "2" nor "4" is computed; a line
// naming a line still at "0" waits for the next pass.  Values stay in
// forints; the states are those the passes leave.  A value that 64 bits
// cannot hold throws tables::TableError naming the line and the term.
void computeLines(std::vector<Line>& lines, const Balances& balances);

// "Számítás" over the tables: the balances written into the chart's osszeg,
// then every report line with a number worked out and stored in thousands
// with its state.  Lines excluded with "4" stay excluded and count 0; every
// other line is worked out afresh, so a second run gives what the first gave.
// Throws tables::TableError, before anything is written when a sum is too
// large or a value does not fit its column.
void compute(tables::Table& reportLines, const tables::Table& journal, tables::Table& chart);

// The editor's record of a term: the formula of the first line whose number
// (blanks at its ends aside) is number gets withTerm(formula, term); false,
// and nothing written, when no line has that number.
bool addTermToLine(tables::Table& reportLines, const QString& number, const Term& term);

// The start of the computation screen: every line uncomputed again, its
// osszeg 0 and its allapot "0".
void clearComputation(tables::Table& reportLines);

// A double click on a line's amount: an excluded line ("4") is counted again
// ("2"), any other line is excluded ("4").
void toggleExclusion(tables::Table& reportLines, uint32_t record);

}  // namespace reports::report_lines
