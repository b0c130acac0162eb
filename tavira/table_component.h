// A table component of the main window: a file name, an open mode, an
// optional index tag and filter, and the open table with its current record.
#pragma once

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "tables/cursor.h"
#include "tables/dbf.h"

class TableComponent {
public:
    void setFile(const std::filesystem::path& path) { path_ = path; }
    const std::filesystem::path& file() const { return path_; }
    void clearFile() { path_.clear(); }
    void setMode(tables::OpenMode mode) { mode_ = mode; }
    tables::OpenMode mode() const { return mode_; }

    // Opens the file with the tags of tagDefs (all of them built), positioned
    // on the first record.  Throws tables::TableError.
    void open(const std::vector<tables::TagDef>& tagDefs = {});
    // Closes and opens the same file again with the tags of the last opening.
    void reopen();
    void close();
    bool isOpen() const { return table_ != nullptr; }

    tables::Table& table();
    tables::Cursor& cursor();

    // The index tag the component walks by; "" = physical order.
    void setTag(const std::string& name);
    const std::string& tag() const { return tag_; }
    void setFilter(const std::string& expression);
    void clearFilter();
    const std::optional<std::string>& filter() const { return filter_; }

    // Whether the component is pointed at exactly this file.
    bool pointsAt(const std::filesystem::path& path) const;

private:
    std::filesystem::path path_;
    tables::OpenMode mode_ = tables::OpenMode::Shared;
    std::unique_ptr<tables::Table> table_;
    std::unique_ptr<tables::Cursor> cursor_;
    std::vector<tables::TagDef> tagDefs_;
    std::string tag_;
    std::optional<std::string> filter_;
};
