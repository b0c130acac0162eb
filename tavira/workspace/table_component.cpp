/*
 * Owns the opened table and a cursor over it, reapplies the remembered tag, filter and tag
 * definitions at every opening, and turns each move or write into the scrolled and changed
 * signals. Writes go through table(), then changed is emitted, then the cursor is put back on a
 * record, then scrolled follows, so listeners rebuild their rows before they look at the current
 * record. Also installs the text comparison that tables uses to order texts.
 */
#include "workspace/table_component.h"

#include <QCollator>
#include <QLocale>
#include <unicode/ucol.h>

// The Hungarian order of the desktop's collation (ICU's, as Qt's QCollator
// for QLocale::Hungarian sets it up: normalisation on, the default strength,
// no numeric order, punctuation not ignored), comparing the UTF-8 texts of
// the tables as they are: turned into Qt texts at every comparison, the
// partner names' tag took a tenth of the opening.  Where ICU cannot give the
// Hungarian collator, QCollator's own order serves.
void useHungarianNameOrder() {
    UErrorCode status = U_ZERO_ERROR;
    // Static, so the collator is opened once; the captureless lambda below reaches it as a static.
    static UCollator* icu = ucol_open("hu", &status);
    if (icu && U_SUCCESS(status)) {
        ucol_setAttribute(icu, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(icu, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
        ucol_setAttribute(icu, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
        ucol_setAttribute(icu, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    }
    // status also carries failures from setAttribute, so a failed attribute sends the code to the
    // QCollator fallback just as a failed open does.
    if (icu && U_SUCCESS(status)) {
        tables::setTextCollator([](std::string_view a, std::string_view b) {
            // Example: ("", "x") gives -1, ("x", "") gives 1 and two empty texts give 0, without
            // calling ICU.
            if (a.empty() || b.empty()) return a.empty() ? (b.empty() ? 0 : -1) : 1;  // as QCollator::compare
            UErrorCode error = U_ZERO_ERROR;
            // Lengths are passed explicitly, so the string_views need no terminating null.
            const UCollationResult r = ucol_strcollUTF8(icu, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                                        static_cast<int32_t>(b.size()), &error);
            return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
        });
        return;
    }
    // The fallback converts both UTF-8 texts to QString at every comparison.
    static QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    tables::setTextCollator([](std::string_view a, std::string_view b) {
        return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    });
}

void TableComponent::open(const std::vector<tables::TagDef>& tagDefs) {
    close();
    tagDefs_ = tagDefs;
    table_ = tables::Table::open(path_, mode_);
    // The tags of the last opening of the same file serve again: an
    // unchanged file builds nothing.
    std::unique_ptr<tables::KeptTags> kept = std::move(kept_);
    table_->addTags(tagDefs, kept && kept->path() == table_->path() ? std::move(kept) : nullptr);
    cursor_ = std::make_unique<tables::Cursor>(*table_);
    // A remembered tag that the new file lacks leaves the cursor in its default order, while tag_
    // still holds the name.
    if (!tag_.empty() && table_->hasTag(tag_)) cursor_->setTag(tag_);
    if (filter_) cursor_->setFilter(*filter_);
    cursor_->first();
    emit changed();
    emit scrolled();
}

void TableComponent::openFile(const std::filesystem::path& path, tables::OpenMode mode, const std::string& tag,
                              const std::vector<tables::TagDef>& tagDefs) {
    close();
    setFile(path);
    setMode(mode);
    setTag(tag);
    clearFilter();
    open(tagDefs);
}

void TableComponent::reopen() {
    // A copy, so open does not receive a reference to the member it reassigns.
    auto defs = tagDefs_;
    open(defs);
}

void TableComponent::close() {
    const bool wasOpen = table_ != nullptr;
    cursor_.reset();
    // Tags are kept only when the table was opened with tag definitions; open hands them back only
    // for the same path.
    if (table_ && !tagDefs_.empty()) kept_ = table_->keepTags();
    table_.reset();
    // Only a close that shut something emits changed, so a second close in a row is silent.
    if (wasOpen) emit changed();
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
    if (!cursor_) return;
    // Before opening, only the name is stored; open applies it.
    cursor_->setTag(name);
    emit changed();
    emit scrolled();
}

void TableComponent::setFilter(const std::string& expression) {
    filter_ = expression;
    if (!cursor_) return;
    cursor_->setFilter(expression);
    emit changed();
    emit scrolled();
}

void TableComponent::clearFilter() {
    const bool had = filter_.has_value();
    filter_.reset();
    // No signals when there was no filter to clear.
    if (!cursor_ || !had) return;
    cursor_->clearFilter();
    emit changed();
    emit scrolled();
}

bool TableComponent::pointsAt(const std::filesystem::path& path) const {
    // Paths are normalised, not looked up on disk, so "a/./b.dbf" equals "a/b.dbf"; an empty
    // component path matches nothing.
    return !path_.empty() && path_.lexically_normal() == path.lexically_normal();
}

// A failed move emits nothing, while first and last emit scrolled whether or not they succeed.
void TableComponent::afterMove(bool moved) {
    if (moved) emit scrolled();
}

bool TableComponent::first() {
    bool ok = cursor().first();
    emit scrolled();
    return ok;
}

bool TableComponent::last() {
    bool ok = cursor().last();
    emit scrolled();
    return ok;
}

bool TableComponent::next() {
    bool ok = cursor().next();
    afterMove(ok);
    return ok;
}

bool TableComponent::moveTo(uint32_t recno) {
    // Already on that record: returns true without moving and without emitting scrolled.
    if (cursor_ && !cursor_->eof() && cursor_->recno() == recno) return true;
    bool ok = cursor().moveTo(recno);
    afterMove(ok);
    return ok;
}

bool TableComponent::locate(const std::vector<std::pair<std::string, tables::Value>>& match,
                            tables::LocateOptions options) {
    bool ok = cursor().locate(match, options);
    afterMove(ok);
    return ok;
}

bool TableComponent::seek(const std::string& key) {
    bool ok = cursor().seek(key);
    afterMove(ok);
    return ok;
}

bool TableComponent::hasRecord() const { return cursor_ && !cursor_->eof(); }

uint32_t TableComponent::recno() const {
    // Throws where get() returns an empty Value.
    if (!hasRecord()) throw tables::TableError("Nincs aktuális rekord: " + path_.string());
    return cursor_->recno();
}

tables::Value TableComponent::get(std::string_view field) const {
    // With no current record (closed, or at end of file), an empty Value rather than an exception.
    if (!hasRecord()) return {};
    return table_->get(cursor_->recno(), field);
}

QString TableComponent::text(std::string_view field) const { return QString::fromStdString(get(field).asText()); }

uint32_t TableComponent::append(const tables::Record& record) {
    uint32_t r = table().append(record);
    emit changed();
    // A new record that the filter hides cannot be reached, so the cursor falls back to the first
    // record; the empty body discards the result.
    if (cursor_->moveTo(r) || cursor_->first()) {
    }
    emit scrolled();
    return r;
}

void TableComponent::update(const tables::Record& record) {
    uint32_t r = recno();
    table().update(r, record);
    emit changed();
    // The written record may now be hidden by the filter; moveTo finds it again by number,
    // otherwise the cursor goes to the first record.
    if (!cursor_->moveTo(r)) cursor_->first();
    emit scrolled();
}

void TableComponent::removeCurrent() {
    uint32_t r = recno();
    // The record after it in the current order becomes current.
    cursor_->next();
    std::optional<uint32_t> after = cursor_->eof() ? std::nullopt : std::optional<uint32_t>(cursor_->recno());
    table().remove(r);
    emit changed();
    if (!(after && cursor_->moveTo(*after)) && !cursor_->last()) cursor_->first();
    emit scrolled();
}

void TableComponent::refresh() {
    if (!table_) return;
    table_->refresh();
    // The position is read before changed, so listeners that reload cannot lose it; if that record
    // is gone or hidden after the refresh, the cursor goes to the first record.
    std::optional<uint32_t> here = hasRecord() ? std::optional<uint32_t>(cursor_->recno()) : std::nullopt;
    emit changed();
    if (!(here && cursor_->moveTo(*here))) cursor_->first();
    emit scrolled();
}
