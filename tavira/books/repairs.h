// The repairs of a journal that a program left half-written: the lines of a
// posting that was never finished, the links of the postings noted as waiting
// for their open items' links back, and a trailing posting that has to go.
// The opening of a company runs them; they hold no screen.
#pragma once

#include <cstdint>
#include <string>

#include "tables/dbf.h"

namespace books {

// From the physically last line backwards, lines without a posting number are
// deleted; then a last line that is a head line (empty contra account) with no
// items after it is deleted too, unless keepTrailingHead.  Returns how many
// lines were deleted.
int removeUnfinishedTail(tables::Table& journal, bool keepTrailingHead);

// The note of postings whose open items still wait for their links back,
// beside the journal: one posting number a line.  A posting is noted (the
// note synced) before its first line is written and struck off after its open
// items have their links, so that its links are completed whatever stops it
// and whatever is posted after it.  A noted posting that has no lines has
// nothing to complete.
inline constexpr const char* kPendingLinksFile = "links.pending";
void notePendingLinks(tables::Table& journal, int64_t posting);  // TableError when it cannot be written
void pendingLinksWritten(tables::Table& journal, int64_t posting);
// Completes the links of every posting the note names and removes the note;
// a note that cannot be read mends the journal's one-sided links instead and
// says so in *report.  Returns how many links were written.
int completePendingLinks(tables::Table& journal, std::string* report = nullptr);

// Deletes the trailing run of lines of posting N (the physically last lines
// that carry N) and undoes their settlements.  The counterparts are mended
// before the lines go, so an interruption leaves a posting that the next
// run deletes again with the same result.  Returns the number of lines deleted.
int deleteTrailingPosting(tables::Table& journal, int64_t posting);

}  // namespace books
