/*
 * Reads, writes and removes the small note files that record an operation under way, and splits
 * their lines into checked fields and numbers. read reports found and readable separately, so a
 * caller can tell a missing note from a damaged one. fields and number then reject any line that
 * is not exactly in the expected form. removeFinishedNote wraps remove for a finished operation
 * and turns a failure into a TableError.
 */
#include "books/intent_note.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/file_writer.h"
#include "platform/input_file.h"
#include "tables/dbf.h"

namespace books::intent_note {

void write(const std::filesystem::path& note, std::string_view text, std::optional<mode_t> mode) {
    platform::writeFileWhole(note, text, mode);
}

Contents read(const std::filesystem::path& note, std::size_t limit) {
    Contents c;
    std::string text;
    const platform::InputOpen opened = platform::readInput(note, limit, text);
    // A missing file leaves found false.
    if (opened.status == platform::InputOpen::Status::Missing) return c;
    c.found = true;
    // Any other open failure, or text whose last line lacks '\n', is found but not readable, and
    // has no lines.
    if (!opened.ok() || (!text.empty() && text.back() != '\n')) return c;
    for (size_t at = 0; at < text.size();) {
        // The text ends with '\n' here, so find always succeeds: "12;3\n" gives the single line
        // "12;3", and empty text gives no lines but is readable.
        const size_t end = text.find('\n', at);
        c.lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    c.readable = true;
    return c;
}

int remove(const std::filesystem::path& note, Removal removal) {
    // A note that is already gone counts as removed, so a repeated removal returns 0.
    if (::unlink(note.c_str()) != 0) return errno == ENOENT ? 0 : errno;
    return removal == Removal::Synced ? platform::syncFolder(note.parent_path()).error : 0;
}

std::optional<std::vector<std::string_view>> fields(std::string_view line, char sep, std::size_t count) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t end = line.find(sep);
        parts.push_back(line.substr(0, end));
        // Stops as soon as there are more fields than count: "1;2;3" with count 2 gives nullopt at
        // the third piece.
        if (parts.size() > count) return std::nullopt;
        if (end == std::string_view::npos) break;
        line.remove_prefix(end + 1);
    }
    // "12;3" with count 2 gives {"12","3"}; "12" gives a single field and so nullopt; an empty
    // line counts as one empty field.
    if (parts.size() != count) return std::nullopt;
    return parts;
}

std::optional<int64_t> number(std::string_view text) {
    int64_t v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Empty text, trailing characters, a leading '+' or a value outside int64 give nullopt.
    if (ec != std::errc() || p != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace books::intent_note

namespace books {

void removeFinishedNote(const std::filesystem::path& note, const std::string& done) {
    const int error = intent_note::remove(note, intent_note::Removal::Unsynced);
    if (error == 0) return;
    // A final dot is dropped so that done and the appended text read as one sentence.
    const std::string what = done.ends_with('.') ? done.substr(0, done.size() - 1) : done;
    throw tables::TableError(what + ", de a jegyzete (" + note.string() + ") nem törölhető (" + std::strerror(error) +
                             "). A jegyzet megmarad: a program minden további írás előtt újra elvégzi a benne "
                             "foglaltakat, ami már semmit sem változtat, és újra megpróbálja törölni. Ellenőrizze a "
                             "lemezt.");
}

}  // namespace books
