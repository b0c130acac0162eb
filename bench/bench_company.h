// The generated company of the benchmarks over the books: a chart of the
// usual classes and a journal of balanced postings on its accounts, the same
// on every machine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench_common.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/journal_writer.h"

namespace bench {

// A chart of the usual classes: for every two-digit group a few three- and
// four-digit accounts.
inline std::vector<std::string> makeChart() {
    std::vector<std::string> accounts;
    for (int cls = 1; cls <= 9; ++cls)
        for (int group = 1; group <= 9; ++group) {
            const std::string two = std::to_string(cls * 10 + group);
            for (int k = 1; k <= 4; ++k) {
                accounts.push_back(two + std::to_string(k));
                if (k <= 1) accounts.push_back(two + std::to_string(k) + "1");
            }
        }
    return accounts;  // 9 x 9 x 5 = 405
}

// The chart (in a shuffled, name-like order) and a journal of lines lines:
// postings of a head line and one to four items on random accounts of the
// chart, each balanced.  line, when given, sees every line before it is
// written (the benchmarks that need partner items add them there).
inline void writeCompany(const std::filesystem::path& folder, uint64_t lines, const std::vector<std::string>& chart,
                         const std::function<void(journal_lines::Line&)>& line = {}) {
    tables::setSyncWrites(false);
    tables::Table::create(folder / std::string(tables::layout::kChart), tables::layout::chartFields());
    {
        auto t = tables::Table::open(folder / std::string(tables::layout::kChart), tables::OpenMode::Exclusive);
        std::vector<tables::Record> records;
        // Written in name-like order, not account order.
        std::vector<std::string> shuffled = chart;
        Random r(7);
        for (size_t i = shuffled.size(); i > 1; --i) std::swap(shuffled[i - 1], shuffled[static_cast<size_t>(r.below(i))]);
        for (const std::string& a : shuffled) {
            tables::Record rec = t->blankRecord();
            rec.set("szamlaszam", a);
            rec.set("szamlanev", "Számla " + a);
            records.push_back(rec);
        }
        t->appendBatch(records);
    }
    tables::Table::create(folder / std::string(tables::layout::kJournal), tables::layout::journalFields(),
                          tables::layout::kHungarian852);
    auto t = tables::Table::open(folder / std::string(tables::layout::kJournal), tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*t);
    Random r(20250101);
    std::vector<tables::Record> batch;
    std::vector<journal_lines::Line> posted;
    int64_t posting = 0;
    uint64_t made = 0;
    while (made < lines) {
        ++posting;
        const int month = static_cast<int>(std::min<uint64_t>(11, made * 12 / lines)) + 1;
        const std::string& head = chart[static_cast<size_t>(r.below(static_cast<int64_t>(chart.size())))];
        const bool headDebit = r.below(2) == 0;
        const int items = 1 + static_cast<int>(r.below(4));
        int64_t total = 0;
        // The head line first, its amount the items' total.
        posted.assign(1, journal_lines::blank());
        for (int i = 0; i < items && made + posted.size() < lines; ++i) {
            journal_lines::Line l = journal_lines::blank();
            const int64_t amount = 100 + r.below(5000000);
            total += amount;
            l.posting = posting;
            l.line = i + 2;
            l.account = chart[static_cast<size_t>(r.below(static_cast<int64_t>(chart.size())))];
            l.contra = head;
            l.debit = !headDebit;
            l.amount = amount;
            l.month = month;
            l.text = "Tétel";
            posted.push_back(std::move(l));
        }
        journal_lines::Line& h = posted.front();
        h.posting = posting;
        h.line = 1;
        h.account = head;
        h.debit = headDebit;
        h.amount = total;
        h.month = month;
        h.text = "Fej";
        for (journal_lines::Line& l : posted) {
            if (line) line(l);
            batch.push_back(writer.record(l));
        }
        made += posted.size();
        if (batch.size() >= 10000) {
            t->appendBatch(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) t->appendBatch(batch);
}

}  // namespace bench
