// The installation's tables and settings (made by make_tables from the
// readable sources of this folder) and the one way they reach a folder: only
// where they are missing, never over a file that is there.  The build, an
// install and the first start in the user's own folder (tavira-start) all put
// them in place through placeMissing, so no rebuild, reinstall or update ever
// writes over a user's books.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace installation {

// The folder inside a program folder that holds the installation's own
// tables, as make_tables made them: a new user folder gets its tables from
// here, never from the program folder itself, where books may have been kept.
// (Its name holds a dot, so the company list never takes it for a company.)
inline constexpr const char* kOwnTables = ".telepites";

// Files that go into a folder together or not at all, relative to the
// folder: a table with its memo file (never a journal paired with a memo
// file that belongs to another), else one file.
using Group = std::vector<std::filesystem::path>;

// Every group of the installation: the settings, the charts, the report
// lines, the empty journal, partners and jobs, the INI file, and the four
// invoice tables of nav/.
const std::vector<Group>& groups();

// The groups whose table (or single file) is not in folder, whatever the
// letter case of its name (a folder copied from Windows may hold
// SZ_TAVIR.DBF): those placeMissing may have to put in.
std::vector<Group> missing(const std::filesystem::path& folder);

// Copies from `from` into `to` (made when missing) every group of which no
// file exists in `to` (in either folder a file may be named in any letter case); a group of which any file is there is left as it is,
// except a table whose memo file alone is there with the installation's own
// bytes (a placement stopped before the table: memo files go in first).
// Each file is written whole under a new name and linked in, so even a file
// made meanwhile by another program is never replaced.  Returns the files
// copied.  Throws std::runtime_error (Hungarian, naming the file) when one
// cannot be read or written; what was copied before stays.
std::vector<std::filesystem::path> placeMissing(const std::filesystem::path& from, const std::filesystem::path& to);

// The user's own folder made ready at a start (tavira-start): made when
// missing (readable by its owner only), the programs copied from the
// installation where missing or older, the installation's own tables
// (kOwnTables) placed where missing; every new folder and name is on the disk
// when the call returns.  Returns whether the folder was made.  Throws
// std::runtime_error (Hungarian, naming the file) on failure.
bool prepareUserFolder(const std::filesystem::path& installationFolder, const std::filesystem::path& folder);

// The bytes of a file of the installation.  Throws std::runtime_error
// (Hungarian, naming the file) when it cannot be read.
std::string readWhole(const std::filesystem::path& path);

}  // namespace installation
