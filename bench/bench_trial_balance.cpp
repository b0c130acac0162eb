// Benchmark of the trial balance on a large journal.
//
//   bench_trial_balance [--lines N] [--folder DIR]
//
// Makes a company of N journal lines (1,000,000 by default) over a chart of
// some four hundred accounts, then times what Button19 does before it draws:
// the journal opened again with its three tags, the figures of a whole year
// and of one quarter (one pass over the journal, then the chart in account
// order) and the printed lines with their group totals; and the account
// balances of the report lines' "Számítás" (one pass over the whole
// journal, each line counted in every account its number begins with).
// Every time is
// printed with its ratio to a plain read of the journal file in the same
// run.  With --folder DIR the company is written there and kept (DIR must
// hold no journal); else a temporary folder is used and removed.

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "reports/report_lines_logic.h"
#include "reports/trial_balance_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
namespace tb = reports::trial_balance;
using Clock = std::chrono::steady_clock;
using bench::best;
using bench::OwnedFolder;
using bench::plainRead;
using bench::Random;
using bench::secondsSince;

namespace {

// A chart of the usual classes: for every two-digit group a few three- and
// four-digit accounts.
std::vector<std::string> makeChart() {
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

void writeCompany(const fs::path& folder, uint64_t lines, const std::vector<std::string>& chart) {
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
    Random r(20250101);
    std::vector<tables::Record> batch;
    int64_t posting = 0;
    uint64_t made = 0;
    while (made < lines) {
        ++posting;
        const int month = static_cast<int>(std::min<uint64_t>(11, made * 12 / lines)) + 1;
        const std::string& head = chart[static_cast<size_t>(r.below(static_cast<int64_t>(chart.size())))];
        const bool headDebit = r.below(2) == 0;
        const int items = 1 + static_cast<int>(r.below(4));
        int64_t total = 0;
        std::vector<tables::Record> posted;
        for (int i = 0; i < items && made + 1 + posted.size() < lines; ++i) {
            tables::Record rec = t->blankRecord();
            const int64_t amount = 100 + r.below(5000000);
            total += amount;
            rec.set("iktatoszam", posting);
            rec.set("al_iktato", i + 2);
            rec.set("szamlaszam", chart[static_cast<size_t>(r.below(static_cast<int64_t>(chart.size())))]);
            rec.set("ellszamla", head);
            rec.set("tartozik", !headDebit);
            rec.set("osszeg", static_cast<long long>(amount));
            rec.set("honap", month);
            rec.set("megnevezes", "Tétel");
            posted.push_back(rec);
        }
        tables::Record h = t->blankRecord();
        h.set("iktatoszam", posting);
        h.set("al_iktato", 1);
        h.set("szamlaszam", head);
        h.set("tartozik", headDebit);
        h.set("osszeg", static_cast<long long>(total));
        h.set("honap", month);
        h.set("megnevezes", "Fej");
        batch.push_back(h);
        for (auto& p : posted) batch.push_back(p);
        made += 1 + posted.size();
        if (batch.size() >= 10000) {
            t->appendBatch(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) t->appendBatch(batch);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t lines = 1000000;
    std::optional<fs::path> folderArg;
    if (!bench::linesAndFolder(argc, argv, lines, folderArg)) return 2;
    OwnedFolder folder;
    if (!bench::companyFolder(folder, folderArg, "tavira-bench-tb")) return 2;
    const std::vector<std::string> chartAccounts = makeChart();
    auto start = Clock::now();
    writeCompany(folder.path, lines, chartAccounts);
    const fs::path journalFile = folder.path / std::string(tables::layout::kJournal);
    std::printf("bench_trial_balance: %llu journal lines, %zu accounts, written in %.1f s (%s)\n",
                static_cast<unsigned long long>(lines), chartAccounts.size(), secondsSince(start), folder.path.c_str());

    plainRead(journalFile);
    const double plain = best(3, [&] { plainRead(journalFile); });
    auto chart = tables::Table::open(folder.path / std::string(tables::layout::kChart), tables::OpenMode::Exclusive);
    chart->addTags(tables::layout::chartTags());
    std::unique_ptr<tables::Table> journal;
    const double reopen = best(3, [&] {
        journal.reset();
        journal = tables::Table::open(journalFile, tables::OpenMode::Shared);
        journal->addTags(tables::layout::journalTags());
    });
    const double refresh = best(3, [&] { journal->refresh(); });
    tb::Figures year, quarter;
    const double yearTime = best(3, [&] { year = tb::build(*journal, *chart, {1, 12, "0", "9"}); });
    const double quarterTime = best(3, [&] { quarter = tb::build(*journal, *chart, {4, 6, "3", "5"}); });
    uint64_t progressCalls = 0;
    const double withProgress =
        best(3, [&] { tb::build(*journal, *chart, {1, 12, "0", "9"}, [&](uint64_t, uint64_t) { ++progressCalls; }); });
    tb::Layout layout;
    const double layOutTime = best(3, [&] { layout = tb::layOut(year.rows); });
    reports::report_lines::Balances balances;
    const double balancesTime = best(3, [&] { balances = reports::report_lines::accountBalances(*journal, *chart); });
    int64_t threeDigits = 0;  // every line counts in one three-digit account: 0 for balanced books
    for (const auto& [account, balance] : balances)
        if (account.size() == 3) threeDigits += balance;

    int64_t debit = 0, credit = 0;
    for (const auto& r : year.rows) {
        debit += r.debit;
        credit += r.credit;
    }
    std::printf("year: %zu accounts, debit %lld, credit %lld; quarter 3-5: %zu accounts\n", year.rows.size(),
                static_cast<long long>(debit), static_cast<long long>(credit), quarter.rows.size());
    std::printf("report-line balances: %zu accounts, the three-digit ones together %lld\n", balances.size(),
                static_cast<long long>(threeDigits));
    bench::printSteps({
        {"plain read of sz_tavir.dbf", plain},
        {"journal opened again with its 3 tags", reopen},
        {"journal refresh (no new lines)", refresh},
        {"figures, January to December, 0-9", yearTime},
        {"figures, April to June, 3-5", quarterTime},
        {"figures, year, with the progress calls", withProgress},
        {"printed lines and group totals", layOutTime},
        {"report-line balances, whole journal", balancesTime},
    }, plain);
    std::printf("progress calls per build: %llu\n", static_cast<unsigned long long>(progressCalls / 3));
    return 0;
}
