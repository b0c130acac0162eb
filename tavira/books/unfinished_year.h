// A new year's folder whose year change has not finished.  The year-change
// program makes the new year under a temporary name (leftovers.h) marked by
// a note (kUnfinishedYearChange) from its first moment, renames it to its
// name when the year is whole and then removes the note.  A folder that
// still holds the note is not whole: empty journals, no opening posting, the
// old year's settings.  Neither program works in it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace books {

// An intent note (intent_note.h): its first line "Évnyitás folyamatban, a
// régi év könyvtára: FOLDER", its last the mark of the run that made it.
inline constexpr const char* kUnfinishedYearChange = "yearopen.pending";
inline constexpr std::size_t kUnfinishedYearNoteLimit = 64 * 1024;

// Whether folder holds the note (in any letter case).
bool unfinishedYearChange(const std::filesystem::path& folder);

// The old year's folder that the note names; nullopt when it names none.
std::optional<std::string> oldYearOfUnfinished(const std::filesystem::path& folder);

}  // namespace books
