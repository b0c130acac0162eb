/*
 * Holds the journal's shared rules. wholeNumber parses signed decimal text with overflow checks,
 * and vatRate narrows its result to int. currentMonth and setCurrentMonth find the settings row by
 * megnevezes and read or write its ertek1, appending the row when it is missing. accountPrefixes
 * reads the partner prefixes from the settings rows, and ControlAccounts encodes them in the
 * journal's code page so that stored bytes can be compared.
 */
#include "books/journal.h"

#include <limits>

#include "tables/cursor.h"
#include "tables/layouts.h"

namespace books {

std::optional<int64_t> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // Blank or empty text counts as 0, not as a failure.
    if (t.isEmpty()) return 0;
    int i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        negative = t.at(0) == QLatin1Char('-');
        i = 1;
    }
    if (i == t.size()) return std::nullopt;
    // Accumulate on the negative side: its range holds the smallest value too.
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // This stops before value * 10 - digit would pass the minimum, and truncating division
        // makes the bound exact. For "-9223372036854775808", the last step has value
        // -922337203685477580 and digit 8, which just fits.
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // "+9223372036854775808" reaches the minimum, which has no positive counterpart.
        if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

int vatRate(const QString& code) {
    const int64_t rate = wholeNumber(code).value_or(0);
    // A value outside int gives 0, as unreadable text does.
    if (rate < std::numeric_limits<int>::min() || rate > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(rate);
}

std::optional<uint32_t> lastLine(const tables::Table& journal) {
    // The post-decrement test stops at 0 without wrapping, and an empty table runs no step.
    for (uint32_t r = journal.recordCount(); r-- > 0;)
        if (!journal.isDeleted(r)) return r;
    return std::nullopt;
}

int64_t currentMonth(tables::Table& settings) {
    const std::string key(tables::layout::settings::kCurrentMonth);
    tables::Cursor c(settings);
    if (!c.locate({{"megnevezes", key}})) {
        tables::Record r = settings.blankRecord();
        r.set("megnevezes", key);
        r.set("ertek1", 1);
        settings.append(r);
        return 1;
    }
    return c.getInt("ertek1");
}

void setCurrentMonth(tables::Table& settings, int64_t month) {
    const std::string key(tables::layout::settings::kCurrentMonth);
    tables::Cursor c(settings);
    const bool found = c.locate({{"megnevezes", key}});
    // A found row is copied, so its other fields are kept.
    tables::Record r = found ? settings.record(c.recno()) : settings.blankRecord();
    r.set("megnevezes", key);
    r.set("ertek1", static_cast<long long>(month));
    if (found)
        settings.update(c.recno(), r);
    else
        settings.append(r);
}

AccountPrefixes accountPrefixes(const tables::Table& settings) {
    AccountPrefixes out;
    const int key = settings.requireField("szoveg");
    const int value = settings.requireField("megnevezes");
    auto prefix = [&](std::string_view wanted, QString& into) {
        for (uint32_t r = 0; r < settings.recordCount(); ++r) {
            // Only the first undeleted row with the wanted szoveg decides; when its megnevezes is
            // blank, the "--" default stays.
            if (settings.isDeleted(r) || settings.getText(r, key) != wanted) continue;
            const QString p = QString::fromStdString(settings.getText(r, value)).trimmed();
            if (!p.isEmpty()) into = p;
            return;
        }
    };
    prefix(tables::layout::settings::kCustomerAccount, out.customer);
    prefix(tables::layout::settings::kSupplierAccount, out.supplier);
    return out;
}

ControlAccounts::ControlAccounts(const tables::Table& journal, const AccountPrefixes& prefixes) {
    auto stored = [&](const QString& prefix) -> std::optional<std::string> {
        std::string out;
        // A prefix that the codec cannot encode becomes nullopt, so begins never matches it.
        if (!journal.codec().tryEncode(prefix.toStdString(), out)) return std::nullopt;
        return out;
    };
    customer_ = stored(prefixes.customer);
    supplier_ = stored(prefixes.supplier);
}

}  // namespace books
