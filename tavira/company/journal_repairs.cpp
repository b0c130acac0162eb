#include "company/journal_repairs.h"

#include "books/link_repair.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "company/table_upgrades.h"
#include "books/deletion.h"

namespace opening {

void repairJournal(tables::Table& t, const std::filesystem::path& settingsFile,
                   const std::function<void(const QString&)>& tell) {
    // A repair of the book check that stopped half-way, before anything
    // else reads or writes the links.
    std::string repaired;
    books::completeInterruptedLinkRepair(t, &repaired);
    if (!repaired.empty()) tell(QString::fromStdString(repaired));
    // A deletion of the last posting that stopped half-way.
    const QString deletion = deletion::completeInterruptedDeletion(t, settingsFile);
    if (!deletion.isEmpty()) tell(deletion);
    books::removeUnfinishedTail(t, false);
    if (auto n = upgrades::unbalancedLastPosting(t)) {
        tell(QStringLiteral("Hibás kilépés miatt az utolsó könyvelés törlése (iktatoszám :") + QString::number(*n) + ")");
        books::deleteTrailingPosting(t, *n);
    }
    // Postings whose open items did not get their links back: only those the
    // note names; any other one-sided link is the book check's to report.
    std::string found;
    books::completePendingLinks(t, &found);
    if (!found.empty()) tell(QString::fromStdString(found));
    // A settlement by hand, or an unlinking, that stopped between its lines.
    found.clear();
    books::completeInterruptedSettlement(t, &found);
    if (!found.empty()) tell(QString::fromStdString(found));
}

}  // namespace opening
