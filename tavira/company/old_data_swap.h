// The old-data conversion puts its new tables in place of the company's as
// one change.  Before anything of the company changes, every new file is
// synced in the working folder and every company file it replaces gets a
// second name (a hard link) in "old" there, and both folders are synced; then
// an intent note (kSwapNote, books/intent_note.h) naming the working folder
// and every file is written.  Only then is each new file renamed over the company's, which so
// never lacks a table.  Whoever finds the note (the next opening) renames
// what is still in the working folder, or, when a rename cannot be made,
// marks the note as an undoing and puts the company's files back from "old";
// so the company always has either its whole old set of tables or the whole
// new one, never a journal beside another table's memo file.  Every state a
// kill or a power cut can leave (the company folder's names before or after
// the renames, the working folder's still listing the new files) is one of
// these.  The opening goes only into a working folder that is a folder of the
// company's own (never a symbolic link), moves only plain files and only the
// names a conversion makes (its four tables and their memo files).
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

// Whether the company folder holds the note of an interrupted swap: a
// company then, even when its journal is not at its name.
bool swapPending(const std::filesystem::path& companyFolder);

// Run by the opening before it reads any table: a swap that was interrupted
// is completed, or undone when it cannot be completed.  Returns what the user
// is told; empty when there was no note.  tables::tableBusy when the
// conversion is still running in another program; ConversionError when the
// note cannot be read or the company's tables can be made neither the old nor
// the new set (nothing is touched then).
std::string completeInterruptedSwap(const std::filesystem::path& companyFolder);

}  // namespace olddata
