// A new year's folder whose year change has not finished.  The year-change
// program makes the new year under a temporary name (leftovers.h) marked by
// a note (kUnfinishedYearChange) from its first moment, renames it to its
// name when the year is whole and then removes the note.  A folder that
// still holds the note is not whole: empty journals, no opening posting, the
// old year's settings.  Neither program works in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace books {

inline constexpr const char* kUnfinishedYearChange = "yearopen.pending";

// Whether folder holds the note (in any letter case).
bool unfinishedYearChange(const std::filesystem::path& folder);

// The old year's folder that the note names; nullopt when it names none.
std::optional<std::string> oldYearOfUnfinished(const std::filesystem::path& folder);

}  // namespace books
