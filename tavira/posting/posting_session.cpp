#include "posting/posting_session.h"

#include <map>

#include "company/journal_repair.h"
#include "tables/layouts.h"

namespace posting {

void PostingSession::settle(uint32_t openItem, int64_t itemLine, int64_t amount, int64_t openPosting, int64_t openLine) {
    settlements_.push_back({openItem, itemLine, amount, openPosting, openLine});
}

bool settlementFits(int64_t gross, int64_t settled, int64_t amount) {
    if (amount == 0) return false;
    const int64_t after = settled + amount;
    return gross >= 0 ? after >= 0 && after <= gross : after <= 0 && after >= gross;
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
    // The open items as another program may have left them meanwhile: each
    // must still be the line that was chosen and able to take what is settled.
    std::map<uint32_t, int64_t> pending;
    for (const auto& s : settlements_) pending[s.openItem] += s.amount;
    for (const auto& s : settlements_) {
        const uint32_t r = s.openItem;
        const bool same = r < journal.recordCount() && !journal.isDeleted(r) &&
                          (s.posting == 0 || (journal.get(r, "iktatoszam").asInt() == s.posting &&
                                              journal.get(r, "al_iktato").asInt() == s.line));
        if (!same || !settlementFits(journal.get(r, "osszeg").asInt() + journal.get(r, "afa").asInt(),
                                     journal.get(r, "rendezve").asInt(), pending[r]))
            throw SettlementChanged(
                "Egy kiegyenlítendő tételt közben egy másik munkahely módosított; a könyvelés nem került rögzítésre.");
    }
    for (auto& l : lines_) l.set("iktatoszam", static_cast<long long>(number));
    journal.appendBatch(lines_);
    try {
        for (const auto& s : settlements_) addLink(journal, s.openItem, number, s.itemLine, s.amount);
    } catch (const std::exception& e) {
        clear();
        throw CommitIncomplete("A könyvelés " + std::to_string(number) +
                               " iktatószámon rögzítésre került, de nem minden kiegyenlített tétel kapta meg a "
                               "hivatkozását; a cég következő megnyitása pótolja. (" + e.what() + ")");
    }
    clear();
    return number;
}

int completeLastPosting(tables::Table& journal) {
    // Under the write lock: a program still writing its links must not be counted short.
    tables::Table::WriteLock lock(journal);
    journal.refresh();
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
