// Sums of the journal's amounts in 64-bit integers, checked: the year change
// and every list refuse a sum that a 64-bit number cannot hold, naming the
// line that took it over and its account, before they write anything.
//
// A checked sum also refuses the lowest 64-bit number, which has no opposite
// that fits: a balance is printed or carried on either side, so every sum
// kept here can be turned round.  The checks are one flag test an addition
// (__builtin_add_overflow), so the walks over a million lines keep their
// speed; the refusal itself is out of line.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "tables/dbf.h"

namespace books {

// sum += amount; false, with sum unchanged, when the result would not fit or
// would be the lowest 64-bit number.
[[nodiscard]] inline bool addAmount(int64_t& sum, int64_t amount) {
    int64_t result = 0;
    if (__builtin_add_overflow(sum, amount, &result) || result == std::numeric_limits<int64_t>::min()) return false;
    sum = result;
    return true;
}
// sum -= amount, the same way.
[[nodiscard]] inline bool subtractAmount(int64_t& sum, int64_t amount) {
    int64_t result = 0;
    if (__builtin_sub_overflow(sum, amount, &result) || result == std::numeric_limits<int64_t>::min()) return false;
    sum = result;
    return true;
}
// balance += amount for a debit line, -= amount for the others.
[[nodiscard]] inline bool addToBalance(int64_t& balance, int64_t amount, bool debitLine) {
    return debitLine ? addAmount(balance, amount) : subtractAmount(balance, amount);
}

// The refusal (tables::TableError): "Túl nagy összeg a napló <n>. sorában
// (iktatószám: <posting>) a(z) <account> számlán: …".  line: the journal's
// record whose amount took the sum over; none for a sum of sums (two ways of
// storing one account, a group of accounts, a total), which names only the
// account or group.  storedAccount: the account as the journal stores it.
[[noreturn]] void sumTooLarge(const tables::Table& journal, std::optional<uint32_t> line, std::string_view storedAccount);
// The same with the account (or group, or total) as the program holds it, in
// UTF-8; a line of journal when one is given.
[[noreturn]] void sumTooLargeFor(std::string_view account, const tables::Table* journal = nullptr,
                                 std::optional<uint32_t> line = std::nullopt);

// sum += amount (sum -= amount with subtract), or the refusal naming line and
// its stored account.
inline void addOrRefuse(int64_t& sum, int64_t amount, const tables::Table& journal, uint32_t line,
                        std::string_view storedAccount) {
    if (!addAmount(sum, amount)) [[unlikely]]
        sumTooLarge(journal, line, storedAccount);
}
inline void subtractOrRefuse(int64_t& sum, int64_t amount, const tables::Table& journal, uint32_t line,
                             std::string_view storedAccount) {
    if (!subtractAmount(sum, amount)) [[unlikely]]
        sumTooLarge(journal, line, storedAccount);
}

}  // namespace books
