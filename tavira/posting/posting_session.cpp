#include "posting/posting_session.h"

#include <map>

#include "books/journal.h"
#include "books/links.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "tables/layouts.h"

namespace posting {

void PostingSession::settle(uint32_t openItem, int64_t itemLine, int64_t amount, int64_t openPosting, int64_t openLine) {
    settlements_.push_back({openItem, itemLine, amount, openPosting, openLine});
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

int64_t PostingSession::commit(tables::Table& journal) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();  // lines another program wrote meanwhile
    // Links an earlier posting, settlement or unlinking could not write are written first.
    for (auto complete : {+[](tables::Table& j) { books::completePendingLinks(j); },
                          +[](tables::Table& j) { books::completeInterruptedSettlement(j); }}) {
        try {
            complete(journal);
        } catch (const std::exception&) {
            // they stay noted for the next posting or the next opening
        }
    }
    int64_t number = 1;
    if (const auto last = books::lastLine(journal); last && !journal.get(*last, "iktatoszam").isNull())
        number = journal.get(*last, "iktatoszam").asInt() + 1;
    // The open items as another program may have left them meanwhile: each
    // must still be the line that was chosen and able to take what is settled.
    std::map<uint32_t, int64_t> pending;
    for (const auto& s : settlements_) pending[s.openItem] += s.amount;
    for (const auto& s : settlements_) {
        const uint32_t r = s.openItem;
        const bool same = r < journal.recordCount() && !journal.isDeleted(r) &&
                          (s.posting == 0 || (journal.get(r, "iktatoszam").asInt() == s.posting &&
                                              journal.get(r, "al_iktato").asInt() == s.line));
        if (!same || !books::settlementFits(books::grossOf(journal, r), journal.get(r, "rendezve").asInt(), pending[r]))
            throw SettlementChanged(
                "Egy kiegyenlítendő tételt közben egy másik munkahely módosított; a könyvelés nem került rögzítésre.");
        // Its links are read back before anything is written: a memo that
        // cannot be read would be written over with this posting's link alone.
        if (const auto fault = journal.memoFault(r, journal.requireField("rend_tetel")))
            throw tables::TableError(books::unreadableLinksText(journal.get(r, "iktatoszam").asInt(),
                                                                journal.get(r, "al_iktato").asInt(), *fault) +
                                     "\nA könyvelés nem került rögzítésre.");
    }
    for (auto& l : lines_) l.set("iktatoszam", static_cast<long long>(number));
    // The note of the open items' links goes on the disk before the first
    // line: whatever stops the posting after it, the next posting or opening
    // completes the links of the posting it names (a posting whose lines never
    // got written has nothing to complete).  Without the note nothing is written.
    if (!settlements_.empty()) {
        try {
            books::notePendingLinks(journal, number);
        } catch (const tables::TableError& e) {
            throw tables::TableError(
                std::string("A könyvelés nem került rögzítésre, mert a kiegyenlített tételek jegyzete nem írható. ") +
                e.what());
        }
    }
    journal.appendBatch(lines_);
    try {
        for (const auto& s : settlements_) books::addLink(journal, s.openItem, number, s.itemLine, s.amount);
    } catch (const std::exception& e) {
        clear();
        throw CommitIncomplete("A könyvelés " + std::to_string(number) +
                               " iktatószámon rögzítésre került, de nem minden kiegyenlített tétel kapta meg a "
                               "hivatkozását; a cég következő megnyitása pótolja. (" + e.what() + ")");
    }
    if (!settlements_.empty()) {
        try {
            books::pendingLinksWritten(journal, number);
        } catch (const std::exception&) {
            // the note stays; completing its links again adds nothing
        }
    }
    clear();
    return number;
}

}  // namespace posting
