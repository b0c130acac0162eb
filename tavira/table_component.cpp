/*
 * Holds one table file's settings (path, open mode, tag definitions, index tag, filter) and owns
 * the open table and its cursor. open() rebuilds both from those settings, and setTag and
 * setFilter act on the open cursor at once and are kept for later openings, so reopen() restores
 * the same view.
 */
#include "table_component.h"

void TableComponent::open(const std::vector<tables::TagDef>& tagDefs) {
    // Closing first means that opening an open component starts from a fresh table and cursor.
    close();
    tagDefs_ = tagDefs;
    table_ = tables::Table::open(path_, mode_);
    table_->addTags(tagDefs);
    cursor_ = std::make_unique<tables::Cursor>(*table_);
    // A remembered tag that the reopened table lacks is skipped, and the cursor stays in physical
    // order.
    if (!tag_.empty() && table_->hasTag(tag_)) cursor_->setTag(tag_);
    if (filter_) cursor_->setFilter(*filter_);
    cursor_->first();
}

void TableComponent::reopen() {
    // The definitions are copied so that open() does not receive the very member it assigns after
    // closing.
    auto defs = tagDefs_;
    open(defs);
}

void TableComponent::close() {
    // The cursor was built on *table_, so it is released before the table.
    cursor_.reset();
    table_.reset();
}

tables::Table& TableComponent::table() {
    if (!table_) throw tables::TableError("A tábla nincs megnyitva: " + path_.string());
    return *table_;
}

tables::Cursor& TableComponent::cursor() {
    if (!cursor_) throw tables::TableError("A tábla nincs megnyitva: " + path_.string());
    return *cursor_;
}

void TableComponent::setTag(const std::string& name) {
    tag_ = name;
    if (cursor_) cursor_->setTag(name);
}

void TableComponent::setFilter(const std::string& expression) {
    filter_ = expression;
    if (cursor_) cursor_->setFilter(expression);
}

void TableComponent::clearFilter() {
    filter_.reset();
    if (cursor_) cursor_->clearFilter();
}

bool TableComponent::pointsAt(const std::filesystem::path& path) const {
    // The comparison is purely lexical and does not resolve links or the current directory. A
    // component with no file matches nothing.
    return !path_.empty() && path_.lexically_normal() == path.lexically_normal();
}
