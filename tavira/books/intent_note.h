// The notes of intent: the small files that make a change of several writes
// (two links, a run of repaired lines, a deletion, the swap of a company's
// tables, a new year) whole after a crash.  Every note keeps to one protocol,
// so that each user's own comment need only say what its note holds and how
// it is completed:
//
//   1. write(): the note is written whole and made durable (a new file,
//      synced, renamed over the name, the folder synced) before the first
//      write it covers: a note that is found is whole, and no write it covers
//      is on the disk without it;
//   2. the writes it covers;
//   3. remove(): the note goes last.  Whoever finds it later completes the
//      writes it names, each only where it is missing, so that a completion
//      stopped half-way is completed again by the next finder.  A note whose
//      completion, run again after later changes, would undo them has its
//      removal synced too (Removal::Synced), so that no power cut after the
//      change is done brings it back.
//
// A note is small and plain text, one record a line, each line ended by
// '\n'.  read() takes at most the bound its user states and refuses what no
// writer of notes made (a FIFO, a device, a file larger than the bound, a
// last line without its end), so that a damaged note costs neither time nor
// memory: each user answers an unreadable note in its own way.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace books::intent_note {

// Writes the note whole and durably (platform::writeFileWhole): mode as
// there.  platform::WriteError on failure, with the old note, if any, as it
// was.
void write(const std::filesystem::path& note, std::string_view text, std::optional<mode_t> mode = std::nullopt);

// What read() found.
struct Contents {
    bool found = false;     // there is a note (of any kind) at the name
    bool readable = false;  // it is a note: a plain file within the bound whose every line ends
    std::vector<std::string> lines;  // readable: its lines, without their '\n'
};
Contents read(const std::filesystem::path& note, std::size_t limit);

enum class Removal { Unsynced, Synced };
// Removes the note; one that is not there is no error.  Returns 0, or the
// errno of the step that failed: the removal, or (Synced) the sync of its
// folder after it.
int remove(const std::filesystem::path& note, Removal removal);

// The fields of a line: exactly count of them, separated by sep; nullopt
// when the line holds another number of them.
std::optional<std::vector<std::string_view>> fields(std::string_view line, char sep, std::size_t count);

// The whole of text as a decimal whole number ('-' before a negative one);
// nullopt when it is anything else or does not fit.
std::optional<int64_t> number(std::string_view text);

}  // namespace books::intent_note

namespace books {

// Removes the note of an operation that is done (settlement.pending,
// deletion.pending, links.pending), unsynced.  A note that is not there is no error.  One that cannot be
// removed (a failing disk) is a tables::TableError in Hungarian: done (what
// was done, "Az összevezetés megtörtént") and that the note stays, which the
// next writer of the journal completes again, to no change, before it
// writes; nothing is undone.
void removeFinishedNote(const std::filesystem::path& note, const std::string& done);

}  // namespace books
