/*
 * Reads, counts, adds and removes the settlement links in a journal line's rend_tetel memo, and
 * finds lines by posting and line number. Every reader and writer of a memo checks memoFault
 * first, so a damaged memo stops the change instead of being taken as empty. findLine scans the
 * table on each call. LineIndex takes add calls in physical order and needs finish before find; it
 * then answers the same lookups by binary search or by a per-posting table.
 */
#include "books/links.h"

#include <algorithm>

namespace books {

namespace layout = tables::layout;

// A CR splits only when LF follows. Empty lines between two CR LF pairs stay as empty strings, and
// a last piece without CR LF is kept only when not empty: "1;2;5;\r\n\r\nx" gives "1;2;5;", "" and
// "x".
std::vector<std::string> memoLines(const std::string& memo) {
    std::vector<std::string> lines;
    std::string current;
    for (size_t i = 0; i < memo.size(); ++i) {
        char c = memo[i];
        if (c == '\r' && i + 1 < memo.size() && memo[i + 1] == '\n') {
            lines.push_back(current);
            current.clear();
            ++i;
        } else if (c != '\r' && c != '\n') {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::string unreadableLinksText(int64_t posting, int64_t line, const std::string& reason) {
    return "A(z) " + std::to_string(posting) + ". könyvelés " + std::to_string(line) +
           ". sorának összevezetései (rend_tetel) nem olvashatók: " + reason +
           ". A naplót (sz_tavir.dbf és sz_tavir.dbt) helyre kell állítani, például mentésből; addig a program "
           "ennek a sornak és a párjainak az összevezetéseit nem módosítja.";
}

// The fault check comes before the read, so a damaged memo never reaches parseLinks to be taken as
// holding no links.
std::vector<SettlementLink> linksOf(const tables::Table& journal, uint32_t recno) {
    const int memo = journal.requireField("rend_tetel");
    if (const auto fault = journal.memoFault(recno, memo))
        throw tables::TableError(unreadableLinksText(journal.get(recno, "iktatoszam").asInt(),
                                                     journal.get(recno, "al_iktato").asInt(), *fault));
    return layout::parseLinks(journal.get(recno, memo).asText());
}

// Duplicates count one each, so callers can compare how many copies of one link each side of a
// pair holds.
int64_t countLinks(const tables::Table& journal, uint32_t recno, const SettlementLink& wanted) {
    int64_t n = 0;
    for (const auto& l : linksOf(journal, recno))
        if (l == wanted) ++n;
    return n;
}

// Blank numbers are tested before getInt reads them.
std::optional<uint32_t> findLine(const tables::Table& journal, int64_t posting, int64_t line) {
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        if (journal.isDeleted(r) || journal.get(r, number).isNull() || journal.get(r, lineNo).isNull()) continue;
        if (journal.getInt(r, number) == posting && journal.getInt(r, lineNo) == line) return r;
    }
    return std::nullopt;
}

// A key not strictly above the previous one, a duplicate included, sends finish to sort. Dropping
// postingStart_ keeps find from using positions from an earlier finish.
void LineIndex::add(int64_t posting, int64_t line, uint32_t recno) {
    postingStart_.clear();  // made again by finish()
    if (!entries_.empty()) {
        const Entry& b = entries_.back();
        if (b.posting > posting || (b.posting == posting && b.line >= line)) sorted_ = false;
    }
    entries_.push_back({posting, line, recno});
}

void LineIndex::finish() {
    if (!sorted_) {
        // Ties keep their physical order, so the first line with a key stays first.
        std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.posting != b.posting ? a.posting < b.posting : a.line < b.line;
        });
        sorted_ = true;
    }
    postingStart_.clear();
    // Positions are stored as uint32_t, so an index this large is left to binary search alone,
    // like an empty one.
    if (entries_.empty() || entries_.size() >= UINT32_MAX) return;
    const int64_t first = entries_.front().posting;
    const int64_t last = entries_.back().posting;
    // Sparse numbers keep to the binary search: the table would be too large.
    if (last < first || static_cast<uint64_t>(last) - static_cast<uint64_t>(first) > 4 * entries_.size() + 1024)
        return;
    // Example: 1000 lines on postings 1 to 500 span 499, under 4*1000+1024, and get a table of 501
    // slots. Two lines on postings 1 and 1000000 get none.
    firstPosting_ = first;
    const size_t postings = static_cast<size_t>(last - first) + 1;
    postingStart_.resize(postings + 1);
    size_t e = 0;
    // Each slot holds the first entry whose posting is at least first+p, so a posting with no
    // lines gets an empty range. Postings 5, 5, 7 give 0, 2, 2 and the end 3, and posting 6 finds
    // [2,2).
    for (size_t p = 0; p < postings; ++p) {
        const int64_t posting = first + static_cast<int64_t>(p);
        while (e < entries_.size() && entries_[e].posting < posting) ++e;
        postingStart_[p] = static_cast<uint32_t>(e);
    }
    postingStart_[postings] = static_cast<uint32_t>(entries_.size());
}

std::optional<uint32_t> LineIndex::find(int64_t posting, int64_t line) const {
    auto from = entries_.begin();
    auto to = entries_.end();
    if (!postingStart_.empty()) {
        // A posting below firstPosting_ is turned away first, so the unsigned subtraction never
        // wraps.
        if (posting < firstPosting_ ||
            static_cast<uint64_t>(posting) - static_cast<uint64_t>(firstPosting_) >= postingStart_.size() - 1)
            return std::nullopt;
        const size_t p = static_cast<size_t>(posting - firstPosting_);
        from = entries_.begin() + postingStart_[p];
        to = entries_.begin() + postingStart_[p + 1];
        // A posting's few lines are looked through in turn.
        if (to - from <= 8) {
            // Entries of a posting are sorted by line, so the walk stops at the first line not
            // below the one wanted.
            for (auto it = from; it != to; ++it)
                if (it->line >= line) return it->line == line ? std::optional<uint32_t>(it->recno) : std::nullopt;
            return std::nullopt;
        }
    }
    // lower_bound returns the first of equal keys. The stable sort left that one physically first,
    // so this is the line findLine would return.
    const auto it = std::lower_bound(from, to, std::pair{posting, line},
                                     [](const Entry& e, const std::pair<int64_t, int64_t>& k) {
                                         return e.posting != k.first ? e.posting < k.first : e.line < k.second;
                                     });
    if (it == to || it->posting != posting || it->line != line) return std::nullopt;
    return it->recno;
}

LineIndex LineIndex::of(const tables::Table& journal) {
    LineIndex index;
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        // The same lines findLine skips are skipped here. Records arrive in physical order, so
        // finish sorts only when keys fall or repeat.
        if (journal.isDeleted(r) || journal.get(r, number).isNull() || journal.get(r, lineNo).isNull()) continue;
        index.add(journal.getInt(r, number), journal.getInt(r, lineNo), r);
    }
    index.finish();
    return index;
}

int64_t grossOf(const tables::Table& journal, uint32_t recno) {
    return journal.get(recno, "osszeg").asInt() + journal.get(recno, "afa").asInt();
}

int64_t remainderOf(const tables::Table& journal, uint32_t recno) {
    return grossOf(journal, recno) - journal.get(recno, "rendezve").asInt();
}

// Example: with gross 100 and settled 60, amount 40 fits and amount 50 does not (110). With gross
// -100 and settled -30, amount -80 gives -110 and is refused. With gross 0, only an amount
// bringing the sum back to 0 fits.
bool settlementFits(int64_t gross, int64_t settled, int64_t amount) {
    if (amount == 0) return false;
    const int64_t after = settled + amount;
    return gross >= 0 ? after >= 0 && after <= gross : after <= 0 && after >= gross;
}

// A zero gross pairs with either sign.
bool canSettleTogether(int64_t grossA, int64_t grossB) { return !((grossA < 0 && grossB > 0) || (grossA > 0 && grossB < 0)); }

void addLink(tables::Table& journal, uint32_t recno, int64_t posting, int64_t line, int64_t amount) {
    // A memo that cannot be read would be written over with the new link alone.
    if (const auto fault = journal.memoFault(recno, journal.requireField("rend_tetel")))
        throw tables::TableError(unreadableLinksText(journal.get(recno, "iktatoszam").asInt(),
                                                     journal.get(recno, "al_iktato").asInt(), *fault));
    // The link is appended to the memo text as it stands, and all three fields go out in one
    // update.
    tables::Record rec = journal.record(recno);
    const int64_t settled = rec.get("rendezve").asInt() + amount;
    rec.set("rend_tetel", rec.get("rend_tetel").asText() + layout::formatLink({posting, line, amount}));
    rec.set("rendezve", static_cast<long long>(settled));
    rec.set("kiegyenlit", rec.get("osszeg").asInt() + rec.get("afa").asInt() == settled);
    journal.update(recno, rec);
}

void removeLinksTo(tables::Table& journal, int64_t posting, const std::vector<RemovedLink>& links) {
    for (const RemovedLink& link : links) {
        // A counterpart that findLine cannot find is passed over.
        const auto r = findLine(journal, link.counterpartPosting, link.counterpartLine);
        if (!r) continue;
        if (const auto fault = journal.memoFault(*r, journal.requireField("rend_tetel")))
            throw tables::TableError(unreadableLinksText(link.counterpartPosting, link.counterpartLine, *fault));
        tables::Record rec = journal.record(*r);
        std::string kept;
        int64_t settled = 0;
        // rendezve is summed again from the kept links rather than reduced. Example: a memo of
        // "7;2;100;" and "9;1;50;", with posting 7 and deletedLine 2, keeps only the second line,
        // and rendezve becomes 50.
        for (const std::string& line : memoLines(rec.get("rend_tetel").asText())) {
            auto parsed = layout::parseLinks(line);
            // Each text line holds one link, so only parsed[0] is checked. Every copy of the link
            // goes, and a line that does not parse is kept but adds nothing.
            if (!parsed.empty() && parsed[0].posting == posting && parsed[0].line == link.deletedLine) continue;
            kept += line + "\r\n";
            if (!parsed.empty()) settled += parsed[0].amount;
        }
        // Kept lines are written back each ending in CR LF; with none kept, the memo is empty and
        // rendezve 0.
        rec.set("rend_tetel", kept);
        rec.set("rendezve", static_cast<long long>(settled));
        rec.set("kiegyenlit", rec.get("osszeg").asInt() + rec.get("afa").asInt() == settled);
        journal.update(*r, rec);
    }
}

}  // namespace books
