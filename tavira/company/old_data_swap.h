// The old-data conversion puts its new tables in place of the company's as
// one change.  A note (kSwapNote) is written and synced before the first
// rename: it names the working folder and every file.  Each company file is
// then moved into the working folder ("old" inside it) and the new file
// renamed into its place.  Whoever finds the note (the next opening) finishes
// the renames, or, when one cannot be made, puts the old files back; so the
// company always has either its whole old set of tables or the whole new
// one, never a journal beside another table's memo file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "company/old_data_logic.h"

namespace olddata {

// The note of a swap in progress, in the company folder.
inline constexpr const char* kSwapNote = "conversion.pending";
// The name of a working folder of the conversion: this + six characters.
inline constexpr const char* kWorkFolderPrefix = ".adatatvetel-";

// A file of the swap: its name in the working folder and the name of the
// company file it replaces (which may be missing).
struct SwapFile {
    std::string staged;
    std::string company;
};

// The swap failed and could not be undone either: the note stays, and the
// next opening completes the swap or undoes it.  The working folder must stay.
class SwapUnfinished : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// Puts the working folder's files (synced here) in place of the company's.
// workFolder lies in companyFolder and its caller holds it (an exclusive
// flock of the folder), so that no opening meanwhile takes the note for an
// interrupted one.  On success the note and the working folder are gone.
// ConversionError when it failed and the company has its old tables again;
// SwapUnfinished when even that failed.
void swapIn(const std::filesystem::path& companyFolder, const std::filesystem::path& workFolder,
            const std::vector<SwapFile>& files);

// Run by the opening before it reads any table: a swap that was interrupted
// is completed, or undone when it cannot be completed.  Returns what the user
// is told; empty when there was no note.  tables::tableBusy when the
// conversion is still running in another program; ConversionError when the
// note cannot be read or the company's tables can be made neither the old nor
// the new set (nothing is touched then).
std::string completeInterruptedSwap(const std::filesystem::path& companyFolder);

}  // namespace olddata
