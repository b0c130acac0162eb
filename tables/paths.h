// File and folder names of program and company folders copied from Windows,
// where TAVIRA.INI and tavira.ini are one file: every name the program reads,
// writes, fetches or deletes there is resolved here, without regard to the
// letter case of its folders and of the file itself.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tables {

// The existing file or folder whose path matches path without regard to the
// letter case of each part below the first folder that exists as written
// (the exact name first); nullopt when there is none.
std::optional<std::filesystem::path> resolvePath(const std::filesystem::path& path);
// Where path is to be written: the existing file that matches it without
// regard to case, else the requested name in its folder resolved the same
// way.  So the program never makes a second file whose name differs from an
// existing one only by case.
std::filesystem::path resolveForWriting(const std::filesystem::path& path);
// A file name as the comparisons without regard to case see it: ASCII
// letters in lower case, every other byte as it is.
std::string lowerAscii(std::string_view name);
// The sibling of a table with another extension ("dbt", "mdx"), resolved the same way.
std::optional<std::filesystem::path> siblingFile(const std::filesystem::path& table, std::string_view ext);

}  // namespace tables
