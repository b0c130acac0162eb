// The book check's repair of settlement links rewrites many lines in place.
// A run of appends is made whole by its one count (tables::SyncGroup), but
// rewrites in place are not: a pass stopped half-way would leave a line
// naming a counterpart that has already lost its link back.  So the repair is
// written first as an intent note beside the journal (kLinkRepairFile,
// intent_note.h): every line it changes, with what the line gets.  Then the
// lines are written and made durable; the note goes last, its removal synced
// (a note that came back would write lines changed since).  Whoever finds the
// note (the opening, and every writer of links before it reads them, through
// completeInterruptedSettlement) writes the lines again as the note says, so
// an interrupted repair ends exactly as an uninterrupted one; stopped before
// the note is on the disk, it has changed no line.
//
// The note, plain ASCII, one line each:
//   "linkrepair 1 N"                                 N lines follow, then "end"
//   "recno;posting;line;F"                           only the fully-settled flag (T or F)
//   "recno;posting;line;F;settled;P:L:A,P:L:A,..."   also the settled sum and the links kept
//                                                    (none after the last ';' when none is kept)
// A line is written again only where the record still holds that posting and
// line number and is not deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace books {

inline constexpr const char* kLinkRepairFile = "linkrepair.pending";
std::filesystem::path linkRepairFile(const tables::Table& journal);

// What one line gets from the repair.
struct RepairedLine {
    uint32_t recno = 0;
    int64_t posting = 0;  // iktatoszam and al_iktato as the line holds them (blank as 0)
    int64_t line = 0;
    bool full = false;      // kiegyenlit
    bool relinked = false;  // rend_tetel and rendezve change too
    int64_t settled = 0;    // rendezve, when relinked
    std::vector<tables::layout::SettlementLink> links;  // rend_tetel, when relinked; none: blank
};

// Writes the repair under the journal's write lock: the note, the lines (in
// one SyncGroup, their memos written ahead), and the note's removal.  Nothing
// is written when lines is empty, nor when the note would pass the bound its
// reader keeps (1 GB; a TableError says so).  TableError when a step fails: before the
// note is on the disk no line has changed; after it, the note stays and the
// next writer of links or opening completes the repair.
void writeLinkRepair(tables::Table& journal, const std::vector<RepairedLine>& lines);

// Completes a repair that was interrupted, when its note is found: each line
// the note names gets what it says (a line that already holds it is left
// alone), then the note goes.  Running it again changes nothing.  A note that
// cannot be read mends the journal's one-sided links instead
// (repairOneSidedLinks).  Returns whether a note was found; *report, when
// given, says what was done.
bool completeInterruptedLinkRepair(tables::Table& journal, std::string* report = nullptr);

}  // namespace books
