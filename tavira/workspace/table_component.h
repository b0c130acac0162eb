// A table component of the main window: a file name, an open mode, an
// optional index tag and filter, and the open table with its current record.
// It tells its grids when the current record moves (scrolled) and when the
// records they show may have changed (changed).
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tables/cursor.h"
#include "tables/dbf.h"

// Name tags sort in Hungarian order from here on (QCollator "hu"): the
// program sets it once before it opens a table.
void useHungarianNameOrder();

class TableComponent : public QObject {
    Q_OBJECT

public:
    explicit TableComponent(QObject* parent = nullptr) : QObject(parent) {}

    void setFile(const std::filesystem::path& path) { path_ = path; }
    const std::filesystem::path& file() const { return path_; }
    void clearFile() { path_.clear(); }
    void setMode(tables::OpenMode mode) { mode_ = mode; }
    tables::OpenMode mode() const { return mode_; }

    // Opens the file with the tags of tagDefs (all of them built), positioned
    // on the first record.  Throws tables::TableError.
    void open(const std::vector<tables::TagDef>& tagDefs = {});
    // Closes whatever was open, points the component at path in the given
    // mode and order (tag "" = physical order), unfiltered, and opens it
    // with the tags of tagDefs.  Throws tables::TableError.
    void openFile(const std::filesystem::path& path, tables::OpenMode mode, const std::string& tag = {},
                  const std::vector<tables::TagDef>& tagDefs = {});
    // Closes and opens the same file again with the tags of the last opening.
    // The tags are kept for the next opening of the same file: when no other
    // program changed it they are used as they are, and the records others
    // appended are added to them (tables::Table::keepTags).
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

    // Movement that the grids and the scroll handlers follow.
    bool first();
    bool last();
    bool next();
    bool moveTo(uint32_t recno);
    bool locate(const std::vector<std::pair<std::string, tables::Value>>& match, tables::LocateOptions options = {});
    bool seek(const std::string& key);
    // Whether there is a current record, and which.
    bool hasRecord() const;
    uint32_t recno() const;
    tables::Value get(std::string_view field) const;
    QString text(std::string_view field) const;  // trimmed on the right

    // Writes through the component: the grids and scroll handlers follow.
    uint32_t append(const tables::Record& record);  // the new record becomes current
    void update(const tables::Record& record);      // the current record
    void removeCurrent();                            // then the next visible one is current
    // After writes made to table() directly.
    void refresh();

    // Calculated fields: the value of a field that is not stored, or nullopt.
    std::function<std::optional<QString>(const tables::Table&, uint32_t, const QString&)> calcFields;

signals:
    void scrolled();  // the current record changed
    void changed();   // the records or their order may have changed

private:
    void afterMove(bool moved);

    std::filesystem::path path_;
    tables::OpenMode mode_ = tables::OpenMode::Shared;
    std::unique_ptr<tables::Table> table_;
    std::unique_ptr<tables::Cursor> cursor_;
    std::vector<tables::TagDef> tagDefs_;
    std::unique_ptr<tables::KeptTags> kept_;  // the tags of the file last closed
    std::string tag_;
    std::optional<std::string> filter_;
};
