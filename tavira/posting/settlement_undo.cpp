/*
 * Undoes the settlement links of a posting that ends the journal. deleteTrailingPosting collects
 * the trailing run of lines with one posting number and the links their rend_tetel memos hold. It
 * passes the links that point outside the run to removeLinksTo, and only then removes the run's
 * records. removeLinksTo strikes those links from each counterpart line's memo, split into entries
 * by memoLines, and recomputes that line's settled sum and settled flag from the entries that
 * remain.
 */
#include "settlement_undo.h"

#include "company/journal_repair.h"
#include "tables/layouts.h"

namespace settlement {

// Only a CR LF pair ends an entry; a lone CR or LF is dropped, so "a\nb" yields the single entry
// "ab". An empty entry between two pairs is kept, but a last entry with no CR LF after it is kept
// only if it is not empty.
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

namespace {

// The first line (in physical order) with this posting and line number.
bool findLine(const tables::Table& journal, int64_t posting, int64_t line, uint32_t& recno) {
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        // Deleted records, and lines whose posting or line number is null, never match.
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.getInt(r, number) != posting) continue;
        if (!journal.get(r, lineNo).isNull() && journal.getInt(r, lineNo) == line) {
            recno = r;
            return true;
        }
    }
    return false;
}

}  // namespace

// A counterpart line that cannot be found is skipped. For a found line, the memo is rebuilt from
// the entries that do not name this posting and deletedLine, and rendezve becomes the sum of the
// amounts in the kept entries. Example: osszeg 800 and afa 200 with entries of 600 and 400;
// removing the 400 leaves rendezve 600 and kiegyenlit false.
void removeLinksTo(tables::Table& journal, int64_t posting, const std::vector<RemovedLink>& links) {
    for (const RemovedLink& link : links) {
        uint32_t r;
        if (!findLine(journal, link.counterpartPosting, link.counterpartLine, r)) continue;
        tables::Record rec = journal.record(r);
        std::string kept;
        int64_t settled = 0;
        for (const std::string& line : memoLines(rec.get("rend_tetel").asText())) {
            auto parsed = tables::layout::parseLinks(line);
            // Only the first link parsed from an entry is compared and summed. An entry that
            // parses to nothing is kept but adds nothing to the sum.
            if (!parsed.empty() && parsed[0].posting == posting && parsed[0].line == link.deletedLine) continue;
            kept += line + "\r\n";
            if (!parsed.empty()) settled += parsed[0].amount;
        }
        rec.set("rend_tetel", kept);
        rec.set("rendezve", static_cast<long long>(settled));
        rec.set("kiegyenlit", rec.get("osszeg").asInt() + rec.get("afa").asInt() == settled);
        journal.update(r, rec);
    }
}

int deleteTrailingPosting(tables::Table& journal, int64_t posting) {
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    const int memo = journal.requireField("rend_tetel");
    // The trailing run of the posting, from the last line backwards.
    std::vector<uint32_t> run;
    std::vector<RemovedLink> links;
    // Walks backwards from the last record, skipping deleted ones, and stops at the first live
    // line that has a null or different posting number. An empty journal, or one whose last live
    // line belongs to another posting, gives an empty run and a return of 0.
    for (uint32_t r = journal.recordCount(); r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.getInt(r, number) != posting) break;
        run.push_back(r);
        for (const auto& l : tables::layout::parseLinks(journal.get(r, memo).asText()))
            links.push_back({l.posting, l.line, journal.get(r, lineNo).asInt()});
    }
    // Links between two lines of the posting itself need no mending.
    std::vector<RemovedLink> outside;
    for (const auto& l : links) {
        bool inside = false;
        // A link counts as inside only when it names this posting and a line number found among
        // the run's lines.
        if (l.counterpartPosting == posting)
            for (uint32_t r : run)
                if (journal.getInt(r, lineNo) == l.counterpartLine) inside = true;
        if (!inside) outside.push_back(l);
    }
    // The counterparts are mended before the run's records are removed. The count returned is the
    // number of lines removed.
    removeLinksTo(journal, posting, outside);
    for (uint32_t r : run) journal.remove(r);
    return static_cast<int>(run.size());
}

}  // namespace settlement
