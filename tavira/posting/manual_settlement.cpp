#include "posting/manual_settlement.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "books/links.h"
#include "books/settlement_note.h"
#include "tables/layouts.h"

namespace settlement {

namespace {

namespace layout = tables::layout;

int64_t postingOf(const tables::Table& t, uint32_t r) { return t.get(r, "iktatoszam").asInt(); }
int64_t lineOf(const tables::Table& t, uint32_t r) { return t.get(r, "al_iktato").asInt(); }

bool live(const tables::Table& t, uint32_t r) { return r < t.recordCount() && !t.isDeleted(r); }

}  // namespace

int64_t proposal(int64_t firstRemainder, int64_t secondRemainder) { return std::min(firstRemainder, secondRemainder); }

Result settlePair(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount) {
    if (amount == 0) return {Outcome::NothingToRecord, {}};
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    books::completeInterruptedSettlement(journal);

    // Every check before the first write.
    if (!live(journal, first) || !live(journal, second))
        return {Outcome::LineGone, QStringLiteral("A kiválasztott tétel időközben törlődött a naplóból.")};
    if (first == second ||
        (postingOf(journal, first) == postingOf(journal, second) && lineOf(journal, first) == lineOf(journal, second)))
        return {Outcome::SameLine, QStringLiteral("Egy tétel önmagával nem vezethető össze.")};
    if (journal.get(first, "partnerkod").asInt() != journal.get(second, "partnerkod").asInt())
        return {Outcome::OtherPartner, QStringLiteral("A két tétel nem ugyanannak a partnernek a tétele.")};
    if (!books::canSettleTogether(books::grossOf(journal, first), books::grossOf(journal, second)))
        return {Outcome::OppositeSigns, QString::fromUtf8(books::kOppositeSignsRefused)};
    // The amount may take neither line beyond its own gross amount.  (Only
    // the first line's remainder used to be checked, so the second line could
    // end settled above its gross amount.)
    // Nor below nothing: a negative amount may only take back what was settled.
    auto fits = [&](uint32_t r) {
        return books::settlementFits(books::grossOf(journal, r), journal.get(r, "rendezve").asInt(), amount);
    };
    if (!fits(first) || !fits(second)) return {Outcome::AmountTooLarge, QStringLiteral("Hibás összeg")};

    books::writeSettledPair(journal, first, second, amount);
    return {Outcome::Recorded, {}};
}

}  // namespace settlement
