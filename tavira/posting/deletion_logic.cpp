#include "posting/deletion_logic.h"

#include "books/journal.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "tables/cursor.h"
#include "tables/layouts.h"

namespace deletion {

std::optional<LastLine> lastLine(const tables::Table& journal) {
    const auto r = books::lastLine(journal);
    if (!r || journal.get(*r, "iktatoszam").isNull()) return std::nullopt;
    return LastLine{*r, journal.get(*r, "iktatoszam").asInt()};
}

int64_t monthAfterDeletion(int64_t currentMonth, std::optional<int64_t> lastLineMonth) {
    if (currentMonth <= 1 || !lastLineMonth || *lastLineMonth < 1 || *lastLineMonth > 12) return currentMonth;
    return *lastLineMonth;
}

namespace {

// The month of the live line just before the posting's trailing run.
std::optional<int64_t> monthBefore(const tables::Table& journal, const LastLine& last) {
    const int number = journal.requireField("iktatoszam");
    for (uint32_t r = last.recno + 1; r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (!journal.get(r, number).isNull() && journal.get(r, number).asInt() == last.posting) continue;
        return journal.get(r, "honap").asInt();
    }
    return std::nullopt;
}

void stepMonthBack(const std::filesystem::path& settingsFile, std::optional<int64_t> lastLineMonth) {
    auto settings = tables::Table::open(settingsFile, tables::OpenMode::Exclusive);
    tables::Cursor c(*settings);
    if (!c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentMonth)}})) return;
    const int64_t current = c.getInt("ertek1");
    const int64_t month = monthAfterDeletion(current, lastLineMonth);
    if (month == current) return;
    tables::Record r = settings->record(c.recno());
    r.set("ertek1", static_cast<long long>(month));
    settings->update(c.recno(), r);
}

}  // namespace

Result deleteLastPosting(tables::Table& journal, const std::filesystem::path& settingsFile, const LastLine& shown) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    books::completeInterruptedSettlement(journal);
    // Another program may have written or deleted a posting since the screen
    // showed this one: only the posting that is still last is deleted.
    const std::optional<LastLine> now = lastLine(journal);
    if (!now) return {0, QStringLiteral("A naplóban nincs törölhető könyvelés.")};
    if (now->recno != shown.recno || now->posting != shown.posting)
        return {0, QStringLiteral("A(z) %1 iktatószámú könyvelés már nem a napló utolsó könyvelése: időközben más "
                                  "könyvelés is történt. Semmi sem törlődött; nyissa meg újra a Könyvelés törlése "
                                  "menüpontot.")
                       .arg(shown.posting)};
    // The month first: should the deletion stop half-way, running it again
    // finds the same line before the posting and leaves the same month.
    stepMonthBack(settingsFile, monthBefore(journal, *now));
    return {books::deleteTrailingPosting(journal, now->posting), {}};
}

}  // namespace deletion
