// The two links of a settlement are two writes to two records.  So that an
// interruption between them never leaves one line settled against a line
// that does not know of it, the pair is first noted beside the journal
// (kPendingFile, an intent note: intent_note.h); both writes follow, and the
// note goes last.
// Whoever finds the note later (the opening, the posting, the settlement,
// deletion and correction screens and the book check, before they read or
// write the journal's links) completes the missing link, so an interrupted
// settlement ends exactly as an uninterrupted one.  The unlinking of a line
// (unlinkLine) writes its counterparts and then the line, and is noted in the
// same file the same way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "books/intent_note.h"
#include "tables/dbf.h"

namespace books {

// The note of a settlement being written, in the journal's folder.
inline constexpr const char* kPendingFile = "settlement.pending";
std::filesystem::path pendingFile(const tables::Table& journal);

// Settles amount between two live lines (record numbers) after the caller's
// checks, under its write lock: the note, the second line's link, the first
// line's link, and the note's removal.
void writeSettledPair(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount);

// The first write of writeSettledPair: the note of the pair, the amount, and
// how many links equal to the new ones each line holds already.
void notePending(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount);

// Undoes every settlement of the line at recno, both sides, under the
// journal's write lock: every counterpart that the line's links name loses
// its links back to the line and gets its settled sum and fully-settled flag
// worked out again from the links it keeps (removeLinksTo; a counterpart that
// does not exist or holds no links is left as it is); then the line gets no
// links, rendezve 0 and kiegyenlit false, and with removePartner no partner
// code either, in one write.  The unlinking is noted first (a note left by an
// earlier change is completed before), and the note goes last.
void unlinkLine(tables::Table& journal, uint32_t recno, bool removePartner = false);

// Completes a settlement that was interrupted between its writes, when its
// note is found: the line that lacks its link gets it; when one of the two
// lines has been deleted since, the other loses its links to it instead.  An
// interrupted unlinking is run again on the line it names (which leaves what
// it finished as it is); a line that no longer exists is passed over.
// Running it again changes nothing.  Returns whether a note was found.
// An interrupted repair of the book check (link_repair.h) is completed first.
// A note that cannot be read (a full disk may leave it empty) locks nothing
// out: the journal's one-sided links are mended instead (repairOneSidedLinks),
// the note goes, and *report, when given, says what was found and done.
bool completeInterruptedSettlement(tables::Table& journal, std::string* report = nullptr);

// Mends the links that only one line of a pair holds, from the journal alone:
// a line that names a live counterpart which does not name it back with the
// same amount gives the counterpart its link when the counterpart's settled
// sum takes it, and otherwise loses its own links to it.  Links to lines that
// no longer exist are left alone.  Returns how many links were added or removed.
int repairOneSidedLinks(tables::Table& journal);

}  // namespace books
