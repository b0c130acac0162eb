// Settlement by hand, without a window: two journal lines of one partner
// settled against each other.  Each line gets a link naming the other, and
// its settled sum and fully-settled flag follow.
//
// The two links are two writes to two records.  So that an interruption
// between them never leaves one line settled against a line that does not
// know of it, the pair is first noted in a small file beside the journal
// (kPendingFile); both writes follow, and the note goes last.  Whoever finds
// the note later (the settlement and deletion screens, before they read or
// write the journal) completes the missing link, so an interrupted settlement
// ends exactly as an uninterrupted one.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "tables/dbf.h"

namespace settlement {

// The note of a settlement being written, in the journal's folder.
inline constexpr const char* kPendingFile = "settlement.pending";
std::filesystem::path pendingFile(const tables::Table& journal);

// The customers' and suppliers' account prefixes of the settings table
// (m1adatok): the rows "vevőszámla" and "szállítósz" by szoveg, the prefix in
// megnevezes.  A missing row, or one without a prefix, gives "--", which no
// account begins with (an empty prefix would take in every account).
struct AccountPrefixes {
    QString customer = QStringLiteral("--");
    QString supplier = QStringLiteral("--");
};
AccountPrefixes accountPrefixes(const tables::Table& settings);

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

// The first write of settlePair, after its checks: the note of the pair, the
// amount, and how many links equal to the new ones each line holds already.
void notePending(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount);

// Completes a settlement that was interrupted between its writes, when its
// note is found: the line that lacks its link gets it; when one of the two
// lines has been deleted since, the other loses its links to it instead.
// Running it again changes nothing.  Returns whether a note was found.
// Throws when the note cannot be read (it is then left in place).
bool completeInterruptedSettlement(tables::Table& journal);

}  // namespace settlement
