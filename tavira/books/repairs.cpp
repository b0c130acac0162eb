#include "books/repairs.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "books/journal.h"
#include "books/links.h"

namespace books {

int removeUnfinishedTail(tables::Table& journal, bool keepTrailingHead) {
    const int number = journal.requireField("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    int deleted = 0;
    std::optional<uint32_t> last;
    while ((last = lastLine(journal)) && journal.get(*last, number).isNull()) {
        journal.remove(*last);
        ++deleted;
    }
    if (!keepTrailingHead && (last = lastLine(journal)) &&
        journal.get(*last, contra).asText().find_first_not_of(' ') == std::string::npos) {
        journal.remove(*last);
        ++deleted;
    }
    return deleted;
}

int completeLastPosting(tables::Table& journal) {
    // Under the write lock: a program still writing its links must not be counted short.
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const std::optional<uint32_t> last = lastLine(journal);
    if (!last) return 0;
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    const int64_t n = journal.get(*last, number).asInt();
    // The links that the last posting's lines hold to lines outside it.
    std::vector<std::pair<int64_t, SettlementLink>> wanted;  // (own line, link)
    for (uint32_t r = *last + 1; r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.get(r, number).asInt() != n) break;
        for (const auto& l : linksOf(journal, r))
            if (l.posting != n) wanted.push_back({journal.get(r, lineNo).asInt(), l});
    }
    int added = 0;
    // Each counterpart must hold as many links back as it is given.
    std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, int> needed;
    for (const auto& [own, l] : wanted) ++needed[{l.posting, l.line, own, l.amount}];
    for (const auto& [key, count] : needed) {
        const auto& [posting, line, own, amount] = key;
        const auto r = findLine(journal, posting, line);
        if (!r) continue;
        for (int64_t have = countLinks(journal, *r, {n, own, amount}); have < count; ++have, ++added)
            addLink(journal, *r, n, own, amount);
    }
    return added;
}

int deleteTrailingPosting(tables::Table& journal, int64_t posting) {
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    // The trailing run of the posting, from the last line backwards.
    std::vector<uint32_t> run;
    std::vector<RemovedLink> links;
    for (uint32_t r = journal.recordCount(); r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.getInt(r, number) != posting) break;
        run.push_back(r);
        for (const auto& l : linksOf(journal, r)) links.push_back({l.posting, l.line, journal.get(r, lineNo).asInt()});
    }
    // Links between two lines of the posting itself need no mending.
    std::vector<RemovedLink> outside;
    for (const auto& l : links) {
        bool inside = false;
        if (l.counterpartPosting == posting)
            for (uint32_t r : run)
                if (journal.getInt(r, lineNo) == l.counterpartLine) inside = true;
        if (!inside) outside.push_back(l);
    }
    removeLinksTo(journal, posting, outside);
    for (uint32_t r : run) journal.remove(r);
    return static_cast<int>(run.size());
}

}  // namespace books
