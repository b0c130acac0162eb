/*
 * Walks a Table's records in the order of one of its tags, or in record-number order when no tag
 * is set. Only records in range, not deleted and passing the optional filter are shown. recno_ is
 * the current record and pos_ its position in that order, both set together by stepFrom, moveTo
 * and locate. eof_ and bof_ mark running off either end, and both together mean there is no
 * current record. Every move fetches the order afresh through order().
 */
#include "tables/cursor.h"

#include <algorithm>

#include "tables/dbf_internal.h"

namespace tables {

namespace {
// Lower case of ASCII and of the Hungarian accented capitals, for locate.
std::string foldCase(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {  // Á É Í Ó Ö Ú Ü (U+00C0..U+00DE)
            auto d = static_cast<unsigned char>(s[i + 1]);
            out += static_cast<char>(c);
            // Adds 0x20 to the second byte, so U+00C1 (0xC3 0x81) becomes U+00E1 (0xC3 0xA1); 0x97
            // is left alone because U+00D7 has no lower-case letter.
            out += static_cast<char>(d >= 0x80 && d <= 0x9E && d != 0x97 ? d + 0x20 : d);
            ++i;
        } else if (c == 0xC5 && i + 1 < s.size()) {  // Ő U+0150, Ű U+0170
            auto d = static_cast<unsigned char>(s[i + 1]);
            out += static_cast<char>(c);
            out += static_cast<char>(d == 0x90 || d == 0xB0 ? d + 1 : d);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

Cursor::Cursor(Table& table) : table_(&table) {}

void Cursor::setTag(std::string_view tagName) {
    if (!tagName.empty() && !table_->hasTag(tagName))
        throw TableError("Nincs ilyen index: " + std::string(tagName) + " (" + table_->path().string() + ")");
    tagName_ = std::string(tagName);
    // Stays on the current record if it is still visible, now at its position in the new order;
    // otherwise goes to the first record.
    if (!eof_) moveTo(recno_) || first();
}

void Cursor::setFilter(Filter filter) {
    filter_ = std::move(filter);
    first();
}

void Cursor::setFilter(std::string_view expression) { setFilter(Filter::parse(expression)); }

void Cursor::clearFilter() {
    filter_.reset();
    // A record visible under the filter stays visible without it, so the cursor moves only when it
    // had run off the end.
    if (eof_) first();
}

bool Cursor::isVisible(uint32_t recno) const {
    if (recno >= table_->recordCount() || table_->isDeleted(recno)) return false;
    return !filter_ || filter_->matches(*table_, recno);
}

const TagOrder* Cursor::order() {
    if (!tagName_.empty()) return &table_->tag(tagName_)->order();
    return nullptr;
}

size_t Cursor::positionOf(uint32_t recno) {
    auto o = order();
    if (!o) return recno;
    // pos_ is used only while it still holds recno, because empty() can leave it elsewhere;
    // otherwise the tag is asked.
    if (pos_ < o->size() && (*o)[pos_] == recno) return pos_;
    return table_->tag(tagName_)->positionOf(recno);
}

// Moves to the first visible record from position on, in direction (+1 / -1).
bool Cursor::stepFrom(size_t position, int direction) {
    auto o = order();
    size_t n = o ? o->size() : table_->recordCount();
    for (size_t p = position; p < n; p += static_cast<size_t>(direction)) {  // wraps below 0 and stops
        uint32_t r = o ? (*o)[p] : static_cast<uint32_t>(p);
        if (isVisible(r)) {
            recno_ = r;
            pos_ = p;
            eof_ = bof_ = false;
            return true;
        }
    }
    if (direction > 0) eof_ = true;
    else bof_ = true;
    return false;
}

bool Cursor::first() {
    bool ok = stepFrom(0, +1);
    // bof_ stays set after a successful first() until next() clears it. With nothing visible, eof_
    // is set too, and get() then throws.
    bof_ = true;
    if (!ok) eof_ = true;
    return ok;
}

bool Cursor::last() {
    auto o = order();
    size_t n = o ? o->size() : table_->recordCount();
    bool ok = n > 0 && stepFrom(n - 1, -1);
    eof_ = !ok;
    if (ok) bof_ = false;
    return ok;
}

bool Cursor::next() {
    if (eof_) return false;
    bof_ = false;
    uint32_t here = recno_;
    if (!stepFrom(positionOf(here) + 1, +1)) {
        recno_ = here;
        // The cursor keeps its last record, so get() still reads it while only eof_ is set.
        eof_ = true;
        return false;
    }
    return true;
}

bool Cursor::prior() {
    if (eof_ && table_->recordCount() == 0) return false;
    size_t p = positionOf(recno_);
    uint32_t here = recno_;
    // With nothing before, the cursor stays on its record and only bof_ is set.
    if (p == 0 || !stepFrom(p - 1, -1)) {
        recno_ = here;
        bof_ = true;
        return false;
    }
    eof_ = false;
    return true;
}

bool Cursor::empty() {
    uint32_t here = recno_;
    bool e = eof_, b = bof_;
    bool any = stepFrom(0, +1);
    // pos_ is not restored; positionOf checks it against recno_ before using it.
    recno_ = here;
    eof_ = e;
    bof_ = b;
    return !any;
}

bool Cursor::moveTo(uint32_t recno) {
    if (!isVisible(recno)) return false;
    recno_ = recno;
    pos_ = positionOf(recno);
    eof_ = bof_ = false;
    return true;
}

Value Cursor::get(std::string_view field) const {
    if (eof_ && bof_) throw TableError("Nincs aktuális rekord: " + table_->path().string());
    return table_->get(recno_, field);
}

std::string Cursor::getText(std::string_view field) const { return get(field).asText(); }
int64_t Cursor::getInt(std::string_view field) const { return get(field).asInt(); }

bool Cursor::seek(std::string_view key) {
    // Takes the first visible record at or after the position lowerBound returns. true means only
    // that such a record exists; its key is not compared here.
    if (tagName_.empty()) throw TableError("Kereséshez index kell: " + table_->path().string());
    size_t p = table_->tag(tagName_)->lowerBound(key);
    return stepFrom(p, +1);
}

bool Cursor::seek(double key) {
    if (tagName_.empty()) throw TableError("Kereséshez index kell: " + table_->path().string());
    size_t p = table_->tag(tagName_)->lowerBound(key);
    return stepFrom(p, +1);
}

bool Cursor::locate(const std::vector<std::pair<std::string, Value>>& match, LocateOptions options) {
    struct Want {
        int field;
        char type;
        Value value;
        std::string text;
    };
    std::vector<Want> wants;
    for (auto& [name, value] : match) {
        int f = table_->requireField(name);
        char type = table_->fields()[static_cast<size_t>(f)].type;
        std::string text(trimRight(value.asText()));
        if (options.ignoreCase) text = foldCase(text);
        wants.push_back({f, type, value, text});
    }
    auto matches = [&](uint32_t r) {
        for (auto& w : wants) {
            Value v = table_->get(r, w.field);
            if (w.type == 'N' || w.type == 'F') {
                if (v.asDouble() != w.value.asDouble()) return false;
            } else if (w.type == 'L') {
                if (v.asBool() != w.value.asBool()) return false;
            } else if (w.type == 'D') {
                if (v.asDate() != w.value.asDate()) return false;
            } else {
                std::string have(trimRight(v.asText()));
                if (options.ignoreCase) have = foldCase(have);
                // With prefix and ignoreCase, a wanted "bud" matches "Budapest" by comparing the
                // first three bytes of "budapest". A value shorter than the wanted text never
                // matches.
                bool ok = options.prefix ? have.compare(0, w.text.size(), w.text) == 0 : have == w.text;
                if (!ok) return false;
            }
        }
        return true;
    };
    auto o = order();
    size_t n = o ? o->size() : table_->recordCount();
    // The scan starts at the first record of the order, not at the current one, so repeated calls
    // find the same record. When nothing matches, the cursor and its flags stay as they were.
    for (size_t p = 0; p < n; ++p) {
        uint32_t r = o ? (*o)[p] : static_cast<uint32_t>(p);
        if (isVisible(r) && matches(r)) {
            recno_ = r;
            pos_ = p;
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

// Lists every visible record number in the current order without moving the cursor.
std::vector<uint32_t> Cursor::visible() {
    std::vector<uint32_t> out;
    auto o = order();
    size_t n = o ? o->size() : table_->recordCount();
    for (size_t p = 0; p < n; ++p) {
        uint32_t r = o ? (*o)[p] : static_cast<uint32_t>(p);
        if (isVisible(r)) out.push_back(r);
    }
    return out;
}

}  // namespace tables
