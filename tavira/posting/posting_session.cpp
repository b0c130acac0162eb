#include "posting/posting_session.h"

#include <map>

#include "company/journal_repair.h"
#include "tables/layouts.h"

namespace posting {

void PostingSession::settle(uint32_t openItem, int64_t itemLine, int64_t amount) {
    settlements_.push_back({openItem, itemLine, amount});
}

int64_t PostingSession::pendingOn(uint32_t openItem) const {
    int64_t sum = 0;
    for (const auto& s : settlements_)
        if (s.openItem == openItem) sum += s.amount;
    return sum;
}

void PostingSession::clear() {
    lines_.clear();
    settlements_.clear();
}

void addLink(tables::Table& journal, uint32_t recno, int64_t posting, int64_t line, int64_t amount) {
    tables::Record rec = journal.record(recno);
    const int64_t settled = rec.get("rendezve").asInt() + amount;
    rec.set("rend_tetel", rec.get("rend_tetel").asText() + tables::layout::formatLink({posting, line, amount}));
    rec.set("rendezve", static_cast<long long>(settled));
    rec.set("kiegyenlit", rec.get("osszeg").asInt() + rec.get("afa").asInt() == settled);
    journal.update(recno, rec);
}

int64_t PostingSession::commit(tables::Table& journal) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();  // lines another program wrote meanwhile
    int64_t number = 1;
    uint32_t last;
    if (repair::lastLine(journal, last) && !journal.get(last, "iktatoszam").isNull())
        number = journal.get(last, "iktatoszam").asInt() + 1;
    for (auto& l : lines_) l.set("iktatoszam", static_cast<long long>(number));
    journal.appendBatch(lines_);
    for (const auto& s : settlements_) addLink(journal, s.openItem, number, s.itemLine, s.amount);
    clear();
    return number;
}

int completeLastPosting(tables::Table& journal) {
    uint32_t last;
    if (!repair::lastLine(journal, last)) return 0;
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    const int memo = journal.requireField("rend_tetel");
    const int64_t n = journal.get(last, number).asInt();
    // The links that the last posting's lines hold to lines outside it.
    std::vector<std::pair<int64_t, tables::layout::SettlementLink>> wanted;  // (own line, link)
    for (uint32_t r = last + 1; r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.get(r, number).asInt() != n) break;
        for (const auto& l : tables::layout::parseLinks(journal.get(r, memo).asText()))
            if (l.posting != n) wanted.push_back({journal.get(r, lineNo).asInt(), l});
    }
    int added = 0;
    // Each counterpart must hold as many links back as it is given.
    std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, int> needed;
    for (const auto& [own, l] : wanted) ++needed[{l.posting, l.line, own, l.amount}];
    for (const auto& [key, count] : needed) {
        const auto& [posting, line, own, amount] = key;
        for (uint32_t r = 0; r < journal.recordCount(); ++r) {
            if (journal.isDeleted(r) || journal.get(r, number).isNull() || journal.get(r, number).asInt() != posting ||
                journal.get(r, lineNo).asInt() != line)
                continue;
            int have = 0;
            for (const auto& back : tables::layout::parseLinks(journal.get(r, memo).asText()))
                if (back.posting == n && back.line == own && back.amount == amount) ++have;
            for (; have < count; ++have, ++added) addLink(journal, r, n, own, amount);
            break;
        }
    }
    return added;
}

}  // namespace posting
