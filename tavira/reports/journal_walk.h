// The one pass over the journal that the account reports (trial balance,
// ledger cards) make: a line's month, side, amount and account read in place
// through a tables::RecordWalk, the whole-number fields inline and the others
// through the table.
#pragma once

#include <QDate>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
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

// A walk over many records in parts that run at once, each on a thread of
// its own, for sums that can be added part by part: the memory delivers a
// large table to several cores faster than to one.  walkPart(part, from,
// to, walked) walks the records [from, to) (read from the file,
// JournalWalk::forEachLiveRead) and adds to walked as it goes; meanwhile the calling
// thread reports the records walked to progress every 20 ms or so, and once
// all are done.  An exception of a part is thrown here after every part
// ended.  One part, on the calling thread, for a small table or a single core.
class WalkInParts {
public:
    static constexpr uint32_t kMinimumPart = 65536;  // fewer records are walked by the calling thread

    // together: whether the parts may run at once (else one part).
    WalkInParts(uint32_t count, bool together) : count_(count) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        if (together) parts_ = std::clamp<unsigned>(count / kMinimumPart, 1, std::min(cores, 4u));
    }
    unsigned parts() const { return parts_; }
    uint32_t from(unsigned part) const { return static_cast<uint32_t>(uint64_t{count_} * part / parts_); }
    uint32_t to(unsigned part) const { return from(part + 1); }

    template <typename WalkPart>
    void run(WalkPart&& walkPart, const std::function<void(uint64_t walked)>& progress) const {
        std::atomic<uint64_t> walked{0};
        if (parts_ == 1) {
            walkPart(0u, 0u, count_, walked);
            if (progress) progress(walked.load());
            return;
        }
        std::mutex m;
        std::condition_variable ended;
        unsigned running = parts_;
        std::vector<std::exception_ptr> failures(parts_);
        std::vector<std::thread> threads;
        threads.reserve(parts_);
        // The parts are waited for on every way out, a progress that throws too.
        struct Joined {
            std::vector<std::thread>& threads;
            ~Joined() {
                for (std::thread& t : threads)
                    if (t.joinable()) t.join();
            }
        } joined{threads};
        for (unsigned p = 0; p < parts_; ++p)
            threads.emplace_back([&, p] {
                try {
                    walkPart(p, from(p), to(p), walked);
                } catch (...) {
                    failures[p] = std::current_exception();
                }
                const std::lock_guard lock(m);
                --running;
                ended.notify_one();
            });
        {
            std::unique_lock lock(m);
            while (running > 0) {
                ended.wait_for(lock, std::chrono::milliseconds(20));
                if (running == 0 || !progress) continue;
                lock.unlock();
                progress(walked.load(std::memory_order_relaxed));
                lock.lock();
            }
        }
        for (std::thread& t : threads) t.join();
        for (const std::exception_ptr& f : failures)
            if (f) std::rethrow_exception(f);
        if (progress) progress(walked.load());
    }

private:
    uint32_t count_;
    unsigned parts_ = 1;
};

class JournalWalk {
public:
    explicit JournalWalk(const tables::Table& journal, tables::RecordWalk::Pages pages = tables::RecordWalk::Pages::All)
        : journal_(journal),
          walk_(journal, pages),
          account_(walk_.field("szamlaszam")),
          debitSide_(walk_.field("tartozik")),
          amount_(walk_.field("osszeg")),
          month_(walk_.field("honap")),
          amountIndex_(journal.requireField("osszeg")),
          wholeAmounts_(journal.fields()[static_cast<size_t>(amountIndex_)].decimals == 0),
          monthIndex_(journal.requireField("honap")),
          wholeMonths_(journal.fields()[static_cast<size_t>(monthIndex_)].decimals == 0) {}

    const tables::RecordWalk& records() const { return walk_; }
    // Whether month() and amount() read the record alone (whole numbers),
    // so that parts of the walk may run on threads of their own.
    bool readsInPlace() const { return wholeAmounts_ && wholeMonths_; }
    uint32_t count() const { return walk_.count(); }
    template <typename Visit>
    void forEachLive(Visit&& visit) const {
        walk_.forEachLive(std::forward<Visit>(visit));
    }
    // Calls visit(piece, r) for every live record of [from, to), read from
    // the file a piece at a time (RecordWalk::readInPieces): piece is this
    // walk over the piece that holds r.  Parts that do not overlap may be
    // walked at once, each on a thread of its own.
    template <typename Visit>
    void forEachLiveRead(uint32_t from, uint32_t to, Visit&& visit) const {
        walk_.readInPieces(from, to, [&](const tables::RecordWalk& records, uint32_t first, uint32_t end) {
            const JournalWalk piece(*this, records);
            for (uint32_t r = first; r < end; ++r)
                if (!records.deleted(r)) visit(piece, r);
        });
    }

    int64_t month(uint32_t r) const { return wholeMonths_ ? walk_.integer(r, month_) : journal_.get(r, monthIndex_).asInt(); }
    int64_t amount(uint32_t r) const {
        return wholeAmounts_ ? walk_.integer(r, amount_) : journal_.get(r, amountIndex_).asInt();
    }
    bool debit(uint32_t r) const { return walk_.logical(r, debitSide_); }
    // The line's account as stored, without its trailing blanks.
    std::string_view account(uint32_t r) const { return trimmedRight(walk_.raw(r, account_)); }

private:
    // The same walk over a piece: every field as whole's, the records the piece's.
    JournalWalk(const JournalWalk& whole, const tables::RecordWalk& piece) : JournalWalk(whole) { walk_ = piece; }

    const tables::Table& journal_;
    tables::RecordWalk walk_;  // a piece's walk in place of the whole's (forEachLiveRead)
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
