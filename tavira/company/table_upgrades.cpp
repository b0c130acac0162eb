/*
 * Brings an older journal and chart of accounts up to the current column layout and repairs old
 * journal data. The path-based passes check each column through fieldShape, which reopens the
 * table read-only every time, and then add, widen or drop that column. A column is widened only
 * after backupJournal has copied the journal. The functions taking an open Table scan records by
 * index: one walks back from the last line, one walks forward through posting 1, and one rewrites
 * placeholder VAT accounts.
 */
#include "table_upgrades.h"

#include "books/journal.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace upgrades {

namespace fs = std::filesystem;

namespace {

// A default Shape means the column is absent, so has is false and length is 0.
struct Shape {
    bool has = false;
    int length = 0;
};

// The table is opened read-only just for this lookup, and a negative fieldIndex returns the
// default Shape.
Shape fieldShape(const fs::path& table, const char* name) {
    auto t = tables::Table::open(table, tables::OpenMode::ReadOnly);
    int i = t->fieldIndex(name);
    if (i < 0) return {};
    return {true, t->fields()[static_cast<size_t>(i)].length};
}

// An empty string also counts as blank, because find_first_not_of then finds nothing.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// A character column that must be at least width wide: added when missing,
// widened (after a backup of the journal) when narrower.
void ensureWidth(const fs::path& journal, const char* name, int width) {
    Shape s = fieldShape(journal, name);
    if (!s.has) {
        tables::addColumn(journal, {name, 'C', width, 0});
    } else if (s.length < width) {
        backupJournal(journal);
        tables::widenColumn(journal, name, width);
    }
}

}  // namespace

void backupJournal(const fs::path& journal) {
    fs::path folder = journal.parent_path();
    // Each name is resolved against the folder first, and any file found under it is removed
    // before the new copy is made.
    for (const char* name : {"_sz_tavir.dbf", "_sz_tavir.dbt"})
        if (auto old = tables::resolvePath(folder / name)) fs::remove(*old);
    tables::copyTable(journal, folder / std::string(tables::layout::kJournalBackup));
}

void upgradeJournalFirstPass(const fs::path& journal) {
    if (!fieldShape(journal, "TIPUS").has) tables::addColumn(journal, {"TIPUS", 'C', 1, 0});
    if (!fieldShape(journal, "ELOZMENY").has) tables::addColumn(journal, {"ELOZMENY", 'C', 15, 0});
    ensureWidth(journal, "BIZ_SZAM", 25);
    // The rate code of an exempt line of an imported invoice is its exemption
    // case code ("AAM", "KBAET", ...), not only a two-character rate.
    ensureWidth(journal, "AFASZAZ", 10);
    // MUNKATIP is filled only in the run that adds the column, so later runs never touch values
    // set since then.
    if (!fieldShape(journal, "MUNKATIP").has) {
        tables::addColumn(journal, {"MUNKATIP", 'N', 2, 0});
        // The exclusive open comes after addColumn, so the loop sees the new column.
        auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
        const int job = t->requireField("munkaszam");
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            if (t->isDeleted(r) || blank(t->get(r, job).asText())) continue;
            tables::Record rec = t->record(r);
            rec.set("munkatip", 1);
            t->update(r, rec);
        }
    }
}

void upgradeJournalSecondPass(const fs::path& journal) { ensureWidth(journal, "FIZ_MOD", 11); }

void upgradeChart(const fs::path& chart) {
    if (!fieldShape(chart, "OSSZEG").has) tables::addColumn(chart, {"OSSZEG", 'N', 12, 0});
    for (const char* old : {"MERLEG", "SZAMLA", "AT_SZAMLA"})
        if (fieldShape(chart, old).has) tables::dropColumn(chart, old);
}

std::optional<int64_t> unbalancedLastPosting(const tables::Table& journal) {
    const auto found = books::lastLine(journal);
    if (!found) return std::nullopt;
    const uint32_t last = *found;
    const int number = journal.requireField("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    const int amount = journal.requireField("osszeg");
    const int64_t n = journal.get(last, number).asInt();
    double s = 0;
    if (journal.get(last, "afatipus").asText() == "F") s = journal.get(last, "afa").asDouble();
    // The test runs before the decrement, so the unsigned r takes the values last down to 0
    // without wrapping: for last = 2 it visits 2, 1 and 0.
    for (uint32_t r = last + 1; r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        // A line with another number, or with none, ends the walk, so only the unbroken block
        // ending at the last line counts; deleted lines are skipped without ending it.
        if (journal.get(r, number).isNull() || journal.get(r, number).asInt() != n) break;
        double v = journal.get(r, amount).asDouble();
        if (blank(journal.get(r, contra).asText())) s -= v;
        else s += v;
    }
    // The cast truncates toward zero, so a difference of 0.6 counts as balanced and 1.0 does not.
    if (static_cast<int64_t>(s) == 0) return std::nullopt;
    return n;
}

void tidyFirstPosting(tables::Table& journal) {
    const int number = journal.requireField("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    const int partner = journal.requireField("partnerkod");
    const int vat = journal.requireField("afa");
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        if (journal.isDeleted(r)) continue;
        // Only the leading run of lines numbered 1 is handled, and the first other number stops
        // the loop.
        if (journal.get(r, number).isNull() || journal.get(r, number).asInt() != 1) break;
        bool head = blank(journal.get(r, contra).asText());
        bool clearPartner = head && !journal.get(r, partner).isNull();
        bool zeroVat = journal.get(r, vat).isNull();
        if (!clearPartner && !zeroVat) continue;
        tables::Record rec = journal.record(r);
        if (clearPartner) rec.setNull("partnerkod");
        if (zeroVat) rec.set("afa", 0);
        journal.update(r, rec);
    }
}

int migrateVatPlaceholder(tables::Table& journal, const std::string& payable, const std::string& reclaimable) {
    const int account = journal.requireField("szamlaszam");
    const int contra = journal.requireField("ellszamla");
    const int debit = journal.requireField("tartozik");
    int changed = 0;
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        if (journal.isDeleted(r) || journal.get(r, account).asText() != books::kVatPlaceholder) continue;
        std::string c = journal.get(r, contra).asText();
        if (c.empty() || (c[0] != '3' && c[0] != '4')) continue;
        bool isDebit = journal.get(r, debit).asBool();
        // Contra on class 3 (a customer): debit is reclaimable; class 4 (a supplier): debit is payable.
        const std::string& target = (c[0] == '3') == isDebit ? reclaimable : payable;
        if (blank(target)) continue;  // no account set: the placeholder stays for a later run
        tables::Record rec = journal.record(r);
        rec.set("szamlaszam", target);
        journal.update(r, rec);
        ++changed;
    }
    return changed;
}

// Because the comparison is by text, "10.00" counts as below "2.08" ('1' < '2'), while "2.1" does
// not ('1' > '0').
bool versionBelow208(const std::string& version) { return version < std::string("2.08"); }

}  // namespace upgrades
