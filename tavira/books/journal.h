// The journal's small rules that every part of the program shares: its last
// line, the current month of the settings rows and the reading of a number
// or VAT-rate text.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tables/dbf.h"

namespace books {

// The placeholder account of a VAT line whose account was not yet known.
inline constexpr std::string_view kVatPlaceholder = "ÁFA";

// A whole number typed or stored as text: an optional sign and decimal
// digits, blanks around them allowed, within 64 bits; empty text is 0.
// nullopt when the text is anything else.
std::optional<int64_t> wholeNumber(const QString& text);

// The rate of a VAT code or of a stored rate (afaszaz): " 5" and "05" give 5;
// the letter codes, empty text and anything else give 0.
int vatRate(const QString& code);

// The physically last line that is not deleted; nullopt when there is none.
std::optional<uint32_t> lastLine(const tables::Table& journal);

// The current accounting month, the row "aktuális hónap" of the settings
// table m1adatok (its ertek1); a missing row is appended with month 1.  The
// table must be open for writing.
int64_t currentMonth(tables::Table& settings);
// Sets the current accounting month; a missing row is appended.
void setCurrentMonth(tables::Table& settings, int64_t month);

// The customers' and suppliers' account prefixes of the settings table
// (m1adatok): the rows "vevőszámla" and "szállítósz" by szoveg, the prefix in
// megnevezes.  A missing row, or one without a prefix, gives "--", which no
// account begins with (an empty prefix would take in every account).
struct AccountPrefixes {
    QString customer = QStringLiteral("--");
    QString supplier = QStringLiteral("--");
};
AccountPrefixes accountPrefixes(const tables::Table& settings);

}  // namespace books
