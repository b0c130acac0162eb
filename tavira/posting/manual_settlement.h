// Settlement by hand, without a window: two journal lines of one partner
// settled against each other.  Each line gets a link naming the other, and
// its settled sum and fully-settled flag follow.  The two links are written
// under a note that lets an interrupted pair be completed later
// (books/settlement_note.h).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "tables/dbf.h"

namespace settlement {

// The amount proposed when the second line is picked: the first line's
// remainder, but no more than the second line's own remainder.
int64_t proposal(int64_t firstRemainder, int64_t secondRemainder);

enum class Outcome {
    Recorded,
    NothingToRecord,  // the amount is 0
    SameLine,         // a line cannot settle itself
    LineGone,         // a line was deleted meanwhile
    OtherPartner,     // the two lines belong to different partners
    AmountTooLarge,   // above the remainder of either line
    OppositeSigns,    // a credit note and an invoice: no one amount settles both
};

struct Result {
    Outcome outcome = Outcome::NothingToRecord;
    QString message;  // what to tell the user when nothing was written; empty otherwise
};

// Settles amount between the first and the second line (record numbers).
// Under the journal's write lock: takes in other programs' writes, completes
// an interrupted settlement, checks everything (both lines live, not the
// same line, one partner, amount not 0 and not above either line's
// remainder) and only then writes: the note, the second line's link, the
// first line's link, and the note's removal.  Nothing is written when a
// check fails.  Table errors are thrown.
Result settlePair(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount);

}  // namespace settlement
