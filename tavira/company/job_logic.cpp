/*
 * Maps the type list's items to the one-digit codes stored in tipus_kod and back, clears the job
 * costing's figures when the screen opens, and writes a screen entry into a row. A stored code is
 * only ever an item's leading digit, so the item texts and the codes must stay in step.
 */
#include "job_logic.h"

namespace jobs {

const QStringList& typeItems() {
    // Stored texts: the trailing blank and the spelling are part of them.
    static const QStringList items = {
        QStringLiteral("1 - Munka "),
        QStringLiteral("3 - Bevétel arányos (Bev/kiad)"),
        QStringLiteral("4 -Költség arnyos (Bev/Kiad)"),
    };
    return items;
}

int typeCode(const QString& item) {
    if (item.isEmpty() || !item.at(0).isDigit()) return 0;
    // Only the first character counts, so "4 -Költség…" gives 4 even without a blank after the
    // digit.
    return item.at(0).digitValue();
}

int itemOfType(const tables::Value& code) {
    // A code of 2 or 5 matches no item either, so such rows also give -1.
    if (code.isNull()) return -1;
    const int64_t c = code.asInt();
    const QStringList& items = typeItems();
    for (int i = 0; i < items.size(); ++i)
        if (typeCode(items[i]) == c) return i;
    return -1;
}

void clearWorkingFigures(tables::Table& table) {
    const int kind = table.requireField("tipus_kod");
    for (uint32_t r = 0; r < table.recordCount(); ++r) {
        if (table.isDeleted(r)) continue;
        tables::Record rec = table.record(r);
        rec.set("osszeg", 0);
        rec.set("osszesen", 0);
        table.update(r, rec);
        const tables::Value code = table.get(r, kind);
        if (code.isNull()) continue;
        const int64_t c = code.asInt();
        if (c == 2 || c == 5) table.remove(r);
    }
}

tables::Record withEntry(tables::Record row, const JobEntry& entry) {
    const int code = typeCode(entry.typeItem);
    // A code of 0 (no item chosen) writes neither m_szam nor szamlaszam, only the name and the 0.
    if (code == 1) row.set("m_szam", entry.jobCode.toStdString());
    if (code == 3 || code == 4) row.set("szamlaszam", entry.account.toStdString());
    row.set("megnevezes", entry.name.toStdString());
    row.set("tipus_kod", code);
    return row;
}

}  // namespace jobs
