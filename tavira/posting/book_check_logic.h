// The book check, without a window: four passes over a company's books, each
// reading every journal line once in physical order.
//
//  1. amounts: postings dated in another year than the first line, lines on
//     the VAT placeholder account "ÁFA", postings whose two sides differ;
//  2. settlement links: every link must be returned by the line it names
//     (found through an index on posting and line number, never by walking
//     the journal again; each line and memo is read once); with the repair a line keeps only the links that
//     are returned, once each, and its settled sum becomes theirs; a line
//     without links keeps no settled sum; the fully-settled flag of every
//     linked line follows its settled sum; a memo that cannot be read
//     (tables::Table::memoFault) stops the pass with a TableError naming
//     the posting and line of every such memo, before anything is written;
//  3. the chart gets the accounts of the reference chart that it lacks;
//  4. VAT lines without a rate get it when it is 27 or 18, else two blanks.
//
// Each finding is handed to the caller at once, one at a time, and the check
// goes on after it.  Errors of the table layer are thrown.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "tables/dbf.h"

namespace bookcheck {

struct Events {
    // A finding, to be shown at once ("hibás tétel : …").
    std::function<void(const QString&)> finding;
    // The posting number of the line being read, every so many lines.
    std::function<void(int64_t)> reading;
};

class BookCheck {
public:
    BookCheck(tables::Table& journal, Events events);

    // Phase 1.
    void checkAmounts();
    // Phase 2, under the journal's write lock; repair: "Hibás összevezetés szétbontása".
    void checkLinks(bool repair);
    // Phase 4, under the journal's write lock.
    void fillVatRates();

private:
    void report(const QString& text) const;
    void reading(uint32_t recno, int64_t posting) const;

    tables::Table& journal_;
    Events events_;
};

// Phase 3: appends to the chart, in the reference chart's order, every
// account of the reference chart that no chart line has (account numbers
// compared without the blanks around them), with its szamlanev, hosszunev
// and konyvelhet.  Returns how many were appended.
int completeChart(tables::Table& chart, const tables::Table& reference);

// Whether a linked line is fully settled: its settled sum reaches its gross
// amount (osszeg + afa; osszeg alone for a reverse-charge line, afatipus
// "F"), on the side of that amount.
bool fullySettled(int64_t net, int64_t vat, bool reverseCharge, int64_t settled);

}  // namespace bookcheck
