// A position on a table, as the window's table components keep one: an
// optional index tag, an optional filter, and the current record.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf.h"
#include "tables/filter.h"

namespace tables {

struct LocateOptions {
    bool prefix = false;      // the value matches every text that begins with it
    bool ignoreCase = false;  // letter case is ignored (accented letters too)
};

class Cursor {
public:
    explicit Cursor(Table& table);

    Table& table() { return *table_; }
    const Table& table() const { return *table_; }

    // "" walks in physical order.
    void setTag(std::string_view tagName);
    const std::string& tagName() const { return tagName_; }
    void setFilter(Filter filter);
    void setFilter(std::string_view expression);  // TableError on a bad expression
    void clearFilter();
    bool filtered() const { return filter_.has_value(); }

    // Movement over the visible records (not deleted, passing the filter).
    bool first();
    bool last();
    bool next();
    bool prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool empty();  // no visible record
    // The current record number; only meaningful when !eof().
    uint32_t recno() const { return recno_; }
    bool moveTo(uint32_t recno);  // false when that record is not visible

    Value get(std::string_view field) const;
    std::string getText(std::string_view field) const;
    int64_t getInt(std::string_view field) const;

    // Nearest record at or after key on the current tag (TableError without a tag).
    bool seek(std::string_view key);
    bool seek(double key);

    // Locate the first visible record in the current order whose fields match.
    bool locate(const std::vector<std::pair<std::string, Value>>& match,
                LocateOptions options = {});

    // Every visible record in the current order, from the first.
    std::vector<uint32_t> visible();

private:
    bool isVisible(uint32_t recno) const;
    // Physical order or the tag's order, as record numbers.
    const TagOrder* order();
    bool stepFrom(size_t position, int direction);
    size_t positionOf(uint32_t recno);

    Table* table_;
    std::string tagName_;
    std::optional<Filter> filter_;
    uint32_t recno_ = 0;
    size_t pos_ = 0;  // position of recno_ in the current order
    bool eof_ = true;
    bool bof_ = true;
    std::vector<uint32_t> physical_;
};

}  // namespace tables
