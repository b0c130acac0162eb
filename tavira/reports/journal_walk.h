// The one pass over the journal that the account reports (trial balance,
// ledger cards) make: a line's month, side, amount and account read in place
// through a tables::RecordWalk, the whole-number fields inline and the others
// through the table.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/dbf.h"

namespace reports {

// The progress is reported every so many records.
constexpr uint64_t kProgressStep = 4096;

// A stored text without its trailing blanks and NULs.
inline std::string_view trimmedRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// A hash for maps keyed by stored bytes that are looked up by string_view.
struct StoredBytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The chart's records in account-number order (the tag is built when missing).
inline const tables::TagOrder& chartInNumberOrder(tables::Table& chart) {
    if (!chart.hasTag("szamlaszam")) chart.addTag({"szamlaszam", {"szamlaszam"}, false});
    return chart.tag("szamlaszam")->order();
}

// The texts of a date field in a short date format, each stored date
// formatted once: a year holds a few hundred days, a journal a million
// lines.  An empty or invalid date is an empty text.
class DateTexts {
public:
    DateTexts(const tables::Table& table, std::string_view field, QString format)
        : table_(table), walk_(table), field_(walk_.field(field)), index_(table.requireField(field)),
          format_(std::move(format)) {}

    const QString& of(uint32_t r) {
        const std::string_view stored = walk_.raw(r, field_);
        auto it = texts_.find(stored);
        if (it == texts_.end()) {
            QString text;
            if (const auto d = table_.get(r, index_).asDate(); d && d->valid())
                text = QDate(d->year, d->month, d->day).toString(format_);
            it = texts_.emplace(std::string(stored), std::move(text)).first;
        }
        return it->second;
    }

private:
    const tables::Table& table_;
    const tables::RecordWalk walk_;
    const tables::RecordWalk::Field field_;
    const int index_;
    const QString format_;
    std::unordered_map<std::string, QString, StoredBytesHash, std::equal_to<>> texts_;
};

class JournalWalk {
public:
    explicit JournalWalk(const tables::Table& journal)
        : journal_(journal),
          walk_(journal),
          account_(walk_.field("szamlaszam")),
          debitSide_(walk_.field("tartozik")),
          amount_(walk_.field("osszeg")),
          month_(walk_.field("honap")),
          amountIndex_(journal.requireField("osszeg")),
          wholeAmounts_(journal.fields()[static_cast<size_t>(amountIndex_)].decimals == 0),
          monthIndex_(journal.requireField("honap")),
          wholeMonths_(journal.fields()[static_cast<size_t>(monthIndex_)].decimals == 0) {}

    const tables::RecordWalk& records() const { return walk_; }
    uint32_t count() const { return walk_.count(); }
    template <typename Visit>
    void forEachLive(Visit&& visit) const {
        walk_.forEachLive(std::forward<Visit>(visit));
    }

    int64_t month(uint32_t r) const { return wholeMonths_ ? walk_.integer(r, month_) : journal_.get(r, monthIndex_).asInt(); }
    int64_t amount(uint32_t r) const {
        return wholeAmounts_ ? walk_.integer(r, amount_) : journal_.get(r, amountIndex_).asInt();
    }
    bool debit(uint32_t r) const { return walk_.logical(r, debitSide_); }
    // The line's account as stored, without its trailing blanks.
    std::string_view account(uint32_t r) const { return trimmedRight(walk_.raw(r, account_)); }

private:
    const tables::Table& journal_;
    const tables::RecordWalk walk_;
    const tables::RecordWalk::Field account_;
    const tables::RecordWalk::Field debitSide_;
    const tables::RecordWalk::Field amount_;
    const tables::RecordWalk::Field month_;
    const int amountIndex_;
    const bool wholeAmounts_;
    const int monthIndex_;
    const bool wholeMonths_;
};

}  // namespace reports
