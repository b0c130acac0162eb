// The repairs the opening of a company makes on its journal before anything
// else reads it: what a posting, a settlement or a deletion left when the
// program stopped half-way.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

#include "tables/dbf.h"

namespace opening {

// In order: a repair of the book check that stopped half-way is completed
// (books::completeInterruptedLinkRepair), a deletion of the last posting that
// stopped half-way is finished or undone (settingsFile holds the current
// month), lines of a posting that was never finished go, an unbalanced last posting is deleted, the links of
// the postings that the note of pending links names are completed, and a
// settlement by hand or an unlinking that stopped between its lines is
// finished.  No other link is added or taken away here.  What the user is
// told goes to tell as each step finds it.  Table errors are thrown.
void repairJournal(tables::Table& journal, const std::filesystem::path& settingsFile,
                   const std::function<void(const QString&)>& tell);

}  // namespace opening
