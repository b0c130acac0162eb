// The journal's small rules that every part of the program shares: its last
// line, the current month of the settings rows and the reading of a number
// or VAT-rate text.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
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

// The customers' and suppliers' prefixes in a journal's stored bytes, and the
// rule by which a partner's line is on their accounts: through its own
// account or its contra account.  The current-account list and the year
// change read the lines by it.
class ControlAccounts {
public:
    ControlAccounts(const tables::Table& journal, const AccountPrefixes& prefixes);

    // Whether the line (its stored account and contra account, trailing
    // blanks trimmed) is on the customers' or the suppliers' account.
    bool onCustomers(std::string_view account, std::string_view contra) const {
        return begins(account, customer_) || begins(contra, customer_);
    }
    bool onSuppliers(std::string_view account, std::string_view contra) const {
        return begins(account, supplier_) || begins(contra, supplier_);
    }

    // The control account that a line is on and the side it takes the
    // partner's account to: debited when the control account is the line's
    // own and the line debits, or the contra and the line credits.  Four
    // tests in this order, the last that applies deciding: contra on the
    // customers', own on the customers', contra on the suppliers', own on
    // the suppliers'.  nullopt when the line is on neither.
    struct PartnerSide {
        bool ownAccount = false;  // the control account is the line's own (else its contra)
        bool debited = false;     // the partner's account is debited
    };
    std::optional<PartnerSide> partnerSide(std::string_view account, std::string_view contra, bool debit) const {
        if (begins(account, supplier_)) return PartnerSide{true, debit};
        if (begins(contra, supplier_)) return PartnerSide{false, !debit};
        if (begins(account, customer_)) return PartnerSide{true, debit};
        if (begins(contra, customer_)) return PartnerSide{false, !debit};
        return std::nullopt;
    }

private:
    // Byte by byte: the prefixes are a few bytes, too short for a call to memcmp.
    static bool begins(std::string_view stored, const std::optional<std::string>& prefix) {
        if (!prefix || stored.size() < prefix->size()) return false;
        for (size_t i = 0; i < prefix->size(); ++i)
            if (stored[i] != (*prefix)[i]) return false;
        return true;
    }
    // nullopt when the journal's code page cannot hold the prefix (then no account begins with it).
    std::optional<std::string> customer_, supplier_;
};

}  // namespace books
