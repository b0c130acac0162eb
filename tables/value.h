// Field values of the dBase tables: a blank field is told apart from 0, false
// and the empty date.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tables {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;
    bool valid() const;
    // "yyyy.MM.dd." as the program shows dates.
    std::string display() const;
    // Accepts "yyyy.MM.dd." (the final dot optional) and "yyyyMMdd".
    static std::optional<Date> parse(std::string_view text);
};

class Value {
public:
    enum class Kind { Null, Text, Integer, Real, Date, Logical };

    Value() = default;
    Value(const char* text) : kind_(Kind::Text), text_(text) {}
    Value(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    Value(std::string_view text) : kind_(Kind::Text), text_(text) {}
    Value(int number) : kind_(Kind::Integer), integer_(number) {}
    Value(long number) : kind_(Kind::Integer), integer_(number) {}
    Value(long long number) : kind_(Kind::Integer), integer_(number) {}
    Value(double number) : kind_(Kind::Real), real_(number) {}
    Value(tables::Date date) : kind_(Kind::Date), date_(date) {}
    Value(bool flag) : kind_(Kind::Logical), logical_(flag) {}

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }

    // Conversions used by the program: a blank reads as empty text, 0 or false.
    std::string asText() const;   // numbers in plain decimal with '.', dates "yyyy.MM.dd."
    int64_t asInt() const;        // a real is rounded half to even; text is parsed, 0 when not a number
    double asDouble() const;
    bool asBool() const;
    std::optional<tables::Date> asDate() const;

    bool operator==(const Value& other) const;

private:
    Kind kind_ = Kind::Null;
    std::string text_;
    int64_t integer_ = 0;
    double real_ = 0;
    tables::Date date_{};
    bool logical_ = false;
};

// A number that is not finite or does not fit the program's 64-bit whole
// numbers.  The table layer turns it into a TableError naming the table,
// record and field.
class NumberOutOfRange : public std::range_error {
public:
    using std::range_error::range_error;
};

// Whether value, rounded, fits a 64-bit whole number (false for nan and inf).
bool fitsWholeNumber(double value);

// Round half to even, the program's rounding of amounts; NumberOutOfRange
// when the value does not fit.
int64_t roundHalfEven(double value);

}  // namespace tables
