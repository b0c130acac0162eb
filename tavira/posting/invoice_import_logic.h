// The import screen's rules, without a window: the default accounts and
// texts of each direction as the settings table keeps them, and the default
// accounts every invoice header gets by its payment mode.
#pragma once

#include <QString>
#include <optional>

#include "tables/dbf.h"

namespace invoice_import {

// The values of the import screen's defaults (Edit56 to Edit61, CheckBox12).
struct Defaults {
    QString cashDebit;    // Edit56 "Tartozik" of cash invoices
    QString cashCredit;   // Edit57 "Követel"
    bool dailySummary = false;  // CheckBox12 "Napi összesítés"
    QString cashText;     // Edit58
    QString otherDebit;   // Edit59
    QString otherCredit;  // Edit60
    QString otherText;    // Edit61
};

// Loads the keys of a direction that have a row; a value without a row
// keeps what defaults holds.  The keys ending "köv" hold the debit accounts
// and those ending "tart" the credit accounts, as stored rows always had it.
void loadDefaults(const tables::Table& settings, bool outgoing, Defaults& defaults);
// Stores the seven keys of a direction, appending a missing row; texts
// without blanks around them, the summary as "I" or "N".
void storeDefaults(tables::Table& settings, bool outgoing, const Defaults& defaults);

// Whether the settings table has a row whose szoveg is key.
bool hasSettingsKey(const tables::Table& settings, const QString& key);
// Whether the chart has an account numbered exactly text (not trimmed).
bool accountExists(const tables::Table& chart, const QString& text);

// A cash invoice: fiz_mod exactly "készpénz".
bool isCash(const QString& payMode);
// Every header whose tartozik and kovetel both do not begin with "-" gets
// the default accounts of its payment mode.  Returns how many changed.
int applyDefaultAccounts(tables::Table& headers, const Defaults& defaults);

// The review grid's colour of a header: tartozik exactly "-" red, empty
// light cyan, posted green (the last that holds wins); nullopt otherwise.
enum class RowColour { Red, Cyan, Green };
std::optional<RowColour> reviewColour(const QString& debit, bool posted);

}  // namespace invoice_import
