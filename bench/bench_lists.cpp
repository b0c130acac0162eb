// Benchmark of the current-account list and the job costing on a large
// journal.
//
//   bench_lists [--lines N] [--folder DIR]
//
// Makes a company of N journal lines (1,000,000 by default): postings whose
// items go to the customers' and suppliers' accounts with partner codes and
// settlement links, and to cost and revenue accounts, some with job codes
// and some posted to allocation keys.  Then times the figures of the
// current-account list (all customers, one partner, only open items; and the
// texts of the rows of all customers, made as the list is drawn) and of the
// job costing (the cost summary and the costing sheet of one job),
// each with its ratio to a plain read of the journal file in the same run.
// With --folder DIR the company is written there and kept (DIR must hold no
// journal); else a temporary folder is used and removed.

#include <QDate>
#include <QString>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "reports/current_account_logic.h"
#include "reports/job_costing_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/journal_writer.h"

namespace fs = std::filesystem;
namespace ca = reports::current_account;
namespace jc = reports::job_costing;
using Clock = std::chrono::steady_clock;
using bench::Runs;
using bench::timed;
using bench::OwnedFolder;
using bench::plainRead;
using bench::Random;
using bench::secondsSince;

namespace {

constexpr int64_t kPartners = 2000;
constexpr int kJobs = 200;

void writeCompany(const fs::path& folder, uint64_t lines) {
    tables::setSyncWrites(false);
    tables::Table::create(folder / std::string(tables::layout::kPartners), tables::layout::partnerFields());
    {
        auto t = tables::Table::open(folder / std::string(tables::layout::kPartners), tables::OpenMode::Exclusive);
        std::vector<tables::Record> records;
        for (int64_t p = 1; p <= kPartners; ++p) {
            tables::Record rec = t->blankRecord();
            rec.set("partnerkod", static_cast<long long>(p));
            rec.set("nev", "Partner " + std::to_string(p));
            records.push_back(rec);
        }
        t->appendBatch(records);
    }
    tables::Table::create(folder / std::string(tables::layout::kJobs), tables::layout::jobFields());
    {
        auto t = tables::Table::open(folder / std::string(tables::layout::kJobs), tables::OpenMode::Exclusive);
        std::vector<tables::Record> records;
        for (int j = 1; j <= kJobs; ++j) {
            tables::Record rec = t->blankRecord();
            rec.set("m_szam", "M" + std::to_string(j));
            rec.set("megnevezes", "Munka " + std::to_string(j));
            rec.set("tipus_kod", 1);
            records.push_back(rec);
        }
        for (auto [account, type] : {std::pair{"918", 3}, std::pair{"581", 4}, std::pair{"582", 4}}) {
            tables::Record rec = t->blankRecord();
            rec.set("szamlaszam", account);
            rec.set("tipus_kod", type);
            records.push_back(rec);
        }
        t->appendBatch(records);
    }
    tables::Table::create(folder / std::string(tables::layout::kJournal), tables::layout::journalFields(),
                          tables::layout::kHungarian852);
    auto t = tables::Table::open(folder / std::string(tables::layout::kJournal), tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*t);
    Random r(20260101);
    std::vector<tables::Record> batch;
    int64_t posting = 0;
    uint64_t made = 0;
    const char* costs[] = {"511", "521", "529", "581", "582"};
    const char* revenues[] = {"911", "918", "919"};
    std::vector<journal_lines::Line> posted;
    while (made < lines) {
        ++posting;
        const QDate day = QDate(2026, 1, 1).addDays(static_cast<qint64>(made * 364 / lines));
        const tables::Date date{day.year(), day.month(), day.day()};
        const int kind = static_cast<int>(r.below(3));  // a sale, a purchase or a cost
        const int64_t amount = 100 + r.below(500000);
        const int64_t vat = amount * 27 / 100;
        const int64_t partner = 1 + r.below(kPartners);
        auto line = [&](int no, const char* account, const char* contra, bool debit, int64_t value, int64_t tax) {
            journal_lines::Line l = journal_lines::blank();
            l.posting = posting;
            l.line = no;
            l.account = account;
            l.contra = contra;
            l.debit = debit;
            l.amount = value;
            l.vat = tax;
            l.date = date;
            l.text = "Tétel";
            return l;
        };
        posted.clear();
        if (kind == 0) {  // a sale to a customer, every other one settled by an earlier payment
            posted.push_back(line(1, "311", "", true, amount + vat, vat));
            journal_lines::Line item = line(2, revenues[r.below(3)], "311", false, amount, vat);
            item.partner = partner;
            if (r.below(10) == 0) {
                item.job = "M" + std::to_string(1 + r.below(kJobs));
                item.jobType = 1;
            }
            if (posting > 10 && r.below(2) == 0) {
                item.links = tables::layout::formatLink({posting - 7, 2, amount + vat});
                item.settled = amount + vat;
            }
            posted.push_back(std::move(item));
        } else if (kind == 1) {  // a purchase from a supplier
            posted.push_back(line(1, "454", "", false, amount + vat, vat));
            journal_lines::Line item = line(2, costs[r.below(3)], "454", true, amount, vat);
            item.partner = partner;
            posted.push_back(std::move(item));
        } else {  // a cost paid from the bank, on a job or a key
            posted.push_back(line(1, "384", "", false, amount, 0));
            journal_lines::Line item = line(2, costs[r.below(5)], "384", true, amount, 0);
            const int64_t to = r.below(4);
            if (to == 0) {
                item.job = "M" + std::to_string(1 + r.below(kJobs));
                item.jobType = 1;
            } else if (to == 1) {
                item.jobType = 4;
            }
            posted.push_back(std::move(item));
        }
        made += posted.size();
        for (const journal_lines::Line& l : posted) batch.push_back(writer.record(l));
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
    if (!bench::companyFolder(folder, folderArg, "tavira-bench-lists")) return 2;
    auto start = Clock::now();
    writeCompany(folder.path, lines);
    const fs::path journalFile = folder.path / std::string(tables::layout::kJournal);
    std::printf("bench_lists: %llu journal lines, %lld partners, %d jobs, written in %.1f s (%s)\n",
                static_cast<unsigned long long>(lines), static_cast<long long>(kPartners), kJobs, secondsSince(start),
                folder.path.c_str());

    plainRead(journalFile);
    const Runs plain = timed(bench::kRuns, [&] { plainRead(journalFile); });
    auto journal = tables::Table::open(journalFile, tables::OpenMode::Shared);
    journal->addTags(tables::layout::journalTags());
    auto partners = tables::Table::open(folder.path / std::string(tables::layout::kPartners), tables::OpenMode::Shared);
    auto jobs = tables::Table::open(folder.path / std::string(tables::layout::kJobs), tables::OpenMode::Shared);

    ca::Selection all;
    all.side = ca::Side::Customers;
    all.customerAccount = "311";
    all.supplierAccount = "454";
    all.from = QDate(2026, 1, 1);
    all.to = QDate(2026, 12, 31);
    ca::Selection one = all;
    one.partner = 17;
    ca::Selection open = all;
    open.openOnly = true;
    ca::List list;
    const Runs allTime = timed(bench::kRuns, [&] { list = ca::build(*journal, all); });
    const size_t allRows = list.entries.size();
    size_t cellCount = 0;
    const Runs cellsTime = timed(bench::kRuns, [&] {
        ca::Cells cells(*journal, *partners, "yyyy.MM.dd.");
        for (const ca::Entry& e : list.entries) cellCount += cells.of(e).size();
    });
    const Runs oneTime = timed(bench::kRuns, [&] { list = ca::build(*journal, one); });
    const Runs openTime = timed(bench::kRuns, [&] { list = ca::build(*journal, open); });

    std::vector<jc::SummaryRow> summary;
    const Runs summaryTime = timed(bench::kRuns, [&] { summary = jc::costSummary(*journal); });
    jc::Sheet sheet;
    const Runs sheetTime = timed(bench::kRuns, [&] { sheet = jc::costingSheet(*journal, jc::readJobRows(*jobs), "M1", {}, jc::storedDecimals(*jobs)); });

    std::printf("current accounts: %zu rows for all customers; cost summary: %zu rows; sheet of M1: %zu rows\n",
                allRows, summary.size(), sheet.reportRows.size());
    if (cellCount == 1) std::printf(" ");
    bench::printSteps({
        {"plain read of sz_tavir.dbf", plain},
        {"current accounts, all customers, a year", allTime},
        {"current accounts, texts of the rows drawn", cellsTime},
        {"current accounts, one partner", oneTime},
        {"current accounts, only open items", openTime},
        {"job costing, cost summary", summaryTime},
        {"job costing, costing sheet of one job", sheetTime},
    }, plain);
    return 0;
}
