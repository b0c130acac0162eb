/*
 * Converts stored field values between kinds and formats dates and numbers as text. Date parsing
 * trims blanks and accepts an eight-digit or a dotted form, then rejects any impossible day
 * through Date::valid. Each of Value's as* methods switches on the stored kind, so a Null value
 * falls to the default branch and reads as empty text, 0, false or no date. Real-to-integer
 * conversion goes through fitsWholeNumber and roundHalfEven, which throws NumberOutOfRange, and
 * the number-to-text helpers return empty text when to_chars fails.
 */
#include "tables/value.h"

#include "tables/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tables {

namespace {
// Years divisible by 100 are leap years only when they are also divisible by 400: 2000 is one,
// 1900 is not.
bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, because the table is indexed by m - 1.
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}
bool allDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // An empty view passes the loop with no digits, so it is rejected here.
    return !s.empty();
}
int toInt(std::string_view s) {
    int v = 0;
    // The error result is ignored because callers pass only allDigits text of at most four digits,
    // which always fits an int.
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}
// Only spaces and tabs are stripped from either end; other whitespace such as '\n' stays.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

bool Date::valid() const {
    // The month range is checked before daysInMonth, and && stops at the first failure, so
    // daysInMonth never indexes outside its table.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

std::string Date::display() const {
    // A valid date needs 11 characters plus the terminator, so 16 bytes hold every valid date.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d.", year, month, day);
    return buf;
}

std::optional<Date> Date::parse(std::string_view text) {
    text = trim(text);
    Date d;
    // Exactly eight digits are read as yyyyMMdd; anything else must be the dotted form.
    if (text.size() == 8 && allDigits(text)) {
        d = {toInt(text.substr(0, 4)), toInt(text.substr(4, 2)), toInt(text.substr(6, 2))};
    } else {
        // The final dot is optional, so it is dropped, and exactly ten characters must remain with
        // dots at positions 4 and 7.
        if (!text.empty() && text.back() == '.') text.remove_suffix(1);
        if (text.size() != 10 || text[4] != '.' || text[7] != '.') return std::nullopt;
        auto y = text.substr(0, 4), m = text.substr(5, 2), dd = text.substr(8, 2);
        if (!allDigits(y) || !allDigits(m) || !allDigits(dd)) return std::nullopt;
        d = {toInt(y), toInt(m), toInt(dd)};
    }
    // Both forms share this check, so a well-formed but impossible value such as month 13, or day
    // 30 of month 2, gives nullopt.
    if (!d.valid()) return std::nullopt;
    return d;
}

bool fitsWholeNumber(double value) {
    // 2^63 is exactly representable; every double below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    // The range is checked on the rounded value, which is the same value roundHalfEven converts.
    const double r = std::nearbyint(value);
    // 2^63 itself fails because the test is r < kLimit, while -2^63 passes; infinity fails both
    // comparisons.
    return r >= -kLimit && r < kLimit;  // false for nan
}

int64_t roundHalfEven(double value) {
    if (!fitsWholeNumber(value)) {
        throw NumberOutOfRange("A szám nem fér el egész számként: " + shortestText(value));
    }
    // Under the default rounding mode nearbyint sends ties to even: 2.5 gives 2, 3.5 gives 4 and
    // -2.5 gives -2.
    return static_cast<int64_t>(std::nearbyint(value));
}

std::string fixedText(double value, int decimals) {
    char buf[1024];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // A failed conversion yields empty text rather than an exception.
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string shortestText(double value) {
    char buf[1024];
    // Produces the shortest text that reads back as the same double, so 0.1 gives "0.1".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string Value::asText() const {
    switch (kind_) {
    case Kind::Null: return {};
    case Kind::Text: return text_;
    case Kind::Integer: return std::to_string(integer_);
    case Kind::Real: return shortestText(real_);
    case Kind::Date: return date_.display();
    case Kind::Logical: return logical_ ? "True" : "False";
    }
    // Reached only if kind_ holds a value outside the enum.
    return {};
}

int64_t Value::asInt() const {
    switch (kind_) {
    case Kind::Integer: return integer_;
    // Throws NumberOutOfRange for nan, infinity or a magnitude at or beyond 2^63.
    case Kind::Real: return roundHalfEven(real_);
    case Kind::Logical: return logical_ ? 1 : 0;
    case Kind::Text: {
        auto t = trim(text_);
        int64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole trimmed text must be the number: " 42 " gives 42, while "42x", "4.5", "" or a
        // number too large for int64 give 0.
        return ec == std::errc() && p == t.data() + t.size() ? v : 0;
    }
    default: return 0;
    }
}

double Value::asDouble() const {
    switch (kind_) {
    case Kind::Integer: return static_cast<double>(integer_);
    case Kind::Real: return real_;
    case Kind::Logical: return logical_ ? 1 : 0;
    case Kind::Text: {
        auto t = trim(text_);
        double v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The same rule applies for doubles: " 1.5 " gives 1.5, while "1.5kg" gives 0.
        return ec == std::errc() && p == t.data() + t.size() ? v : 0;
    }
    default: return 0;
    }
}

bool Value::asBool() const {
    switch (kind_) {
    case Kind::Logical: return logical_;
    case Kind::Integer: return integer_ != 0;
    case Kind::Real: return real_ != 0;
    case Kind::Text: {
        auto t = trim(text_);
        // Only these six spellings count as true after trimming; "TRUE", "1" or "yes" read as
        // false.
        return t == "T" || t == "t" || t == "Y" || t == "y" || t == "True" || t == "true";
    }
    default: return false;
    }
}

std::optional<tables::Date> Value::asDate() const {
    if (kind_ == Kind::Date) return date_;
    // Text that Date::parse cannot read gives nullopt, as a non-date kind does.
    if (kind_ == Kind::Text) return Date::parse(text_);
    return std::nullopt;
}

bool Value::operator==(const Value& o) const {
    if (kind_ != o.kind_) {
        bool numeric = (kind_ == Kind::Integer || kind_ == Kind::Real) &&
                       (o.kind_ == Kind::Integer || o.kind_ == Kind::Real);
        // Values of different kinds are equal only when both are numeric and their doubles match:
        // Integer 2 equals Real 2.0, but Integer 2 does not equal Text "2".
        return numeric && asDouble() == o.asDouble();
    }
    switch (kind_) {
    // Two blank values are equal.
    case Kind::Null: return true;
    case Kind::Text: return text_ == o.text_;
    case Kind::Integer: return integer_ == o.integer_;
    case Kind::Real: return real_ == o.real_;
    case Kind::Date: return date_ == o.date_;
    case Kind::Logical: return logical_ == o.logical_;
    }
    return false;
}

}  // namespace tables
