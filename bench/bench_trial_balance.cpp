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
#include "bench_company.h"
#include "reports/report_lines_logic.h"
#include "reports/trial_balance_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
namespace tb = reports::trial_balance;
using Clock = std::chrono::steady_clock;
using bench::Runs;
using bench::timed;
using bench::makeChart;
using bench::OwnedFolder;
using bench::plainRead;
using bench::Random;
using bench::secondsSince;
using bench::writeCompany;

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
    const Runs plain = timed(bench::kRuns, [&] { plainRead(journalFile); });
    auto chart = tables::Table::open(folder.path / std::string(tables::layout::kChart), tables::OpenMode::Exclusive);
    chart->addTags(tables::layout::chartTags());
    std::unique_ptr<tables::Table> journal;
    const Runs reopen = timed(bench::kRuns, [&] {
        journal.reset();
        journal = tables::Table::open(journalFile, tables::OpenMode::Shared);
        journal->addTags(tables::layout::journalTags());
    });
    const Runs refresh = timed(bench::kRuns, [&] { journal->refresh(); });
    tb::Figures year, quarter;
    const Runs yearTime = timed(bench::kRuns, [&] { year = tb::build(*journal, *chart, {1, 12, "0", "9"}); });
    const Runs quarterTime = timed(bench::kRuns, [&] { quarter = tb::build(*journal, *chart, {4, 6, "3", "5"}); });
    uint64_t progressCalls = 0;
    const Runs withProgress =
        timed(bench::kRuns, [&] { tb::build(*journal, *chart, {1, 12, "0", "9"}, [&](uint64_t, uint64_t) { ++progressCalls; }); });
    tb::Layout layout;
    const Runs layOutTime = timed(bench::kRuns, [&] { layout = tb::layOut(year.rows); });
    reports::report_lines::Balances balances;
    const Runs balancesTime = timed(bench::kRuns, [&] { balances = reports::report_lines::accountBalances(*journal, *chart); });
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
    std::printf("progress calls per build: %llu\n", static_cast<unsigned long long>(progressCalls / bench::kRuns));
    return 0;
}
