/*
 * Keeps the import screen's seven defaults as rows of the settings table, with the key in szoveg
 * and the value in megnevezes, using a separate key set for each direction. It also fills invoice
 * headers' tartozik and kovetel from those defaults. kKeys and textsOf are index-aligned: entry i
 * of kKeys names the key and entry i of textsOf the Defaults member it fills, and the null slot at
 * index 2 stands for the dailySummary flag. loadDefaults and storeDefaults walk both arrays
 * together through the settingsRow lookup, and reviewColour picks the review grid's row colour.
 */
#include "posting/invoice_import_logic.h"

#include <array>

namespace invoice_import {

namespace {

// One settings key per direction for the same screen value.
struct Key {
    const char* outgoing;
    const char* incoming;
};
// In the order of the screen: Edit56, Edit57, CheckBox12, Edit58, Edit59, Edit60, Edit61.
constexpr std::array<Key, 7> kKeys = {{{"kp_köv", "be_kp_köv"},
                                       {"kp_tart", "be_kp_tart"},
                                       {"kp_össz", "be_kp_össz"},
                                       {"kp_szöveg", "be_kp_szöv"},
                                       {"sz_köv", "be_sz_köv"},
                                       {"sz_tart", "be_sz_tart"},
                                       {"sz_szöveg", "be_sz_szöv"}}};

// The pointers point into d, so d must outlive the array. The null third slot marks the boolean,
// which has no QString member.
std::array<QString*, 7> textsOf(Defaults& d) {
    return {&d.cashDebit, &d.cashCredit, nullptr, &d.cashText, &d.otherDebit, &d.otherCredit, &d.otherText};
}

// A linear scan that returns the first live row whose szoveg equals key exactly. When a key is
// duplicated, only that first row is ever read or updated.
std::optional<uint32_t> settingsRow(const tables::Table& settings, const std::string& key) {
    const int szoveg = settings.requireField("szoveg");
    for (uint32_t r = 0; r < settings.recordCount(); ++r)
        if (!settings.isDeleted(r) && settings.getText(r, szoveg) == key) return r;
    return std::nullopt;
}

}  // namespace

// A key without a row is skipped, so the matching member keeps the value the caller passed in.
void loadDefaults(const tables::Table& settings, bool outgoing, Defaults& d) {
    const auto texts = textsOf(d);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const auto row = settingsRow(settings, outgoing ? kKeys[i].outgoing : kKeys[i].incoming);
        if (!row) continue;
        const QString value = QString::fromStdString(settings.getText(*row, settings.requireField("megnevezes")));
        if (texts[i])
            *texts[i] = value;
        else
            d.dailySummary = value == QStringLiteral("I");
    }
}

// Works on a copy because textsOf needs non-const members. One write lock covers all seven rows.
void storeDefaults(tables::Table& settings, bool outgoing, const Defaults& defaults) {
    Defaults d = defaults;
    const auto texts = textsOf(d);
    tables::Table::WriteLock lock(settings);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const std::string key = outgoing ? kKeys[i].outgoing : kKeys[i].incoming;
        // Texts are trimmed before storing, so " 311 " is stored as "311". The flag is stored as
        // "I" or "N".
        const QString value = texts[i] ? texts[i]->trimmed() : QString::fromLatin1(d.dailySummary ? "I" : "N");
        auto row = settingsRow(settings, key);
        // An existing row keeps its other fields. A missing key gets a blank record that is
        // appended.
        tables::Record rec = row ? settings.record(*row) : settings.blankRecord();
        rec.set("szoveg", key);
        rec.set("megnevezes", value.toStdString());
        if (row)
            settings.update(*row, rec);
        else
            settings.append(rec);
    }
}

bool hasSettingsKey(const tables::Table& settings, const QString& key) {
    return settingsRow(settings, key.toStdString()).has_value();
}

// The comparison is exact and untrimmed, so " 311" does not match an account numbered "311".
bool accountExists(const tables::Table& chart, const QString& text) {
    const std::string wanted = text.toStdString();
    const int number = chart.requireField("szamlaszam");
    for (uint32_t r = 0; r < chart.recordCount(); ++r)
        if (!chart.isDeleted(r) && chart.getText(r, number) == wanted) return true;
    return false;
}

bool isCash(const QString& payMode) { return payMode == QStringLiteral("készpénz"); }

// Overwrites whatever accounts a header already holds, unless either field starts with "-".
// Without a fiz_mod field (index -1), every header gets the non-cash accounts.
int applyDefaultAccounts(tables::Table& headers, const Defaults& d) {
    const int debit = headers.requireField("tartozik");
    const int credit = headers.requireField("kovetel");
    const int payMode = headers.fieldIndex("fiz_mod");
    int changed = 0;
    // Each header whole; the headers made durable together at the end.
    tables::SyncGroup group{&headers};
    for (uint32_t r = 0; r < headers.recordCount(); ++r) {
        if (headers.isDeleted(r)) continue;
        if (headers.getText(r, debit).starts_with('-') || headers.getText(r, credit).starts_with('-')) continue;
        const bool cash = payMode >= 0 && isCash(QString::fromStdString(headers.getText(r, payMode)));
        tables::Record rec = headers.record(r);
        rec.set(debit, (cash ? d.cashDebit : d.otherDebit).trimmed().toStdString());
        rec.set(credit, (cash ? d.cashCredit : d.otherCredit).trimmed().toStdString());
        headers.update(r, rec);
        ++changed;
    }
    // All updates become durable together only at commit, after the loop.
    group.commit();
    return changed;
}

// Later tests override earlier ones. Debit "-" gives red; empty or blank gives cyan; posted gives
// green over both, so "-" with posted gives green. " - " is neither "-" nor blank, so it gives
// nullopt.
std::optional<RowColour> reviewColour(const QString& debit, bool posted) {
    std::optional<RowColour> colour;
    if (debit == QStringLiteral("-")) colour = RowColour::Red;
    if (debit.trimmed().isEmpty()) colour = RowColour::Cyan;
    if (posted) colour = RowColour::Green;
    return colour;
}

}  // namespace invoice_import
