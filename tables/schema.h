// File-level operations on tables: the header patch, column changes, copies.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tables/dbf.h"
#include "tables/paths.h"

namespace tables {

// Byte 28 := 0 and byte 29 := languageByte, each written on its own where it
// differs (synced when one was written: a table that has both is neither
// written nor synced), and the table's .mdx deleted.  A table whose text is
// in another code page keeps its text: it is first rewritten in the new code
// page (its memos as new blocks of its memo file, the table beside the old
// one and renamed over it), or, when a character of it has no place in that
// code page or the file is cut short, it keeps its language byte and its
// bytes.  Returns whether the table now has languageByte.
bool patchHeader(const std::filesystem::path& table, uint8_t languageByte = 0x22);

// Column changes.  Each writes the new table beside the old one and renames
// it over it, so a failure at any point leaves the old table whole.
void addColumn(const std::filesystem::path& table, const FieldDef& field);
// Widens a character column keeping every value; the column moves to the end.
void widenColumn(const std::filesystem::path& table, std::string_view name, int newLength);
void dropColumn(const std::filesystem::path& table, std::string_view name);

// Copies a table with its memo file, replacing the target pair.
void copyTable(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes to an empty table of from's layout (the same header, no records; an
// empty memo file beside it where from has one), each file synced and renamed
// into place.  TableError when from cannot be read as a table.
void copyTableEmpty(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tables
