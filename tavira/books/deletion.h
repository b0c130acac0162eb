// Deletion of the journal's last posting, without a window: the trailing run
// of its lines goes, the lines they were settled with lose their links to
// them, and the current month steps back to the month of the new last line.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "tables/dbf.h"

namespace deletion {

// The journal's physically last line and its posting number; nullopt when
// the journal has no line or its last line has no posting number.
struct LastLine {
    uint32_t recno = 0;
    int64_t posting = 0;
};
std::optional<LastLine> lastLine(const tables::Table& journal);

// The current month after a deletion: a month above 1 becomes the month of
// the new last line; month 1 stays.  Without a new last line (the journal is
// then empty), or when that line has no month from 1 to 12, it stays too.
int64_t monthAfterDeletion(int64_t currentMonth, std::optional<int64_t> lastLineMonth);

struct Result {
    int linesDeleted = 0;
    QString refusal;  // why nothing was deleted; empty when the posting went
};

// Deletes the posting whose last line the screen showed, when it is still the
// journal's last.  Under the journal's write lock: takes in what other
// programs wrote, completes an interrupted settlement, and refuses (changing
// nothing) when the last line is no longer the one shown.  Then the current
// month of the settings table (settingsFile, the row "aktuális hónap") steps
// back, and books::deleteTrailingPosting deletes the lines, mending their
// counterparts first.  An interruption anywhere leaves a journal on which the
// same deletion, run again, gives the same result.  Table errors are thrown.
// A note of the deletion (kDeletionNote beside the journal: the posting and
// the month before) is written before anything changes and removed last.
Result deleteLastPosting(tables::Table& journal, const std::filesystem::path& settingsFile, const LastLine& shown);

inline constexpr const char* kDeletionNote = "deletion.pending";

// Finishes a deletion that stopped half-way, when its note is found: while
// the posting noted is still the journal's last it is deleted as the
// deletion would have; when it is no longer last but still there, the month
// goes back to what it was.  Returns what the user is told (empty when there
// was no note).  A note that cannot be read is removed with a warning.
QString completeInterruptedDeletion(tables::Table& journal, const std::filesystem::path& settingsFile);

}  // namespace deletion
