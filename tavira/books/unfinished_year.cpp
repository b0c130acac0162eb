/*
 * Reads a folder's unfinished-year-change note: whether it exists (the path is resolved ignoring
 * letter case), and which old-year folder its first line names after the marker text.
 */
#include "books/unfinished_year.h"

#include "books/intent_note.h"
#include "tables/paths.h"

namespace books {

namespace {
// The note's first line: "Évnyitás folyamatban, a régi év könyvtára: FOLDER".
constexpr std::string_view kOldYear = "a régi év könyvtára: ";
}  // namespace

bool unfinishedYearChange(const std::filesystem::path& folder) {
    return !folder.empty() && tables::resolvePath(folder / kUnfinishedYearChange).has_value();
}

std::optional<std::string> oldYearOfUnfinished(const std::filesystem::path& folder) {
    const auto note = tables::resolvePath(folder / kUnfinishedYearChange);
    if (!note) return std::nullopt;
    const intent_note::Contents c = intent_note::read(*note, kUnfinishedYearNoteLimit);
    if (!c.readable || c.lines.empty()) return std::nullopt;
    const std::string& line = c.lines.front();
    const size_t at = line.find(kOldYear);
    // A first line that lacks the marker, or ends right after it, names no folder, so nullopt is
    // returned instead of an empty string.
    if (at == std::string::npos || at + kOldYear.size() == line.size()) return std::nullopt;
    return line.substr(at + kOldYear.size());
}

}  // namespace books
