// Benchmark of the turn of the year on a large journal.
//
//   bench_year_change [--lines N] [--folder DIR]
//
// Makes a company of N journal lines (1,000,000 by default) over a chart of
// some four hundred accounts, with the four invoice tables of its nav folder;
// the lines on accounts of classes 3 and 4 carry partner codes, four in five
// of them settled, and the settings table names classes 3 and 4 as the
// customers' and suppliers' accounts, so that the opening carries every
// fifth one as an open item.  Then times the walk of the opening alone, the opening entries
// computed from the journal (the walk and the lines it makes), the copy of
// the journal's files that the closing (its backup) and the opening (its work
// copy) each make, the whole opening of the new year as the year-change
// program runs it in a company of the new tree (work copy, invoice tables and
// journal emptied, opening posting written), the whole closing of the old
// year (backup, balances, closing pairs) and the opening-balance transfer
// into an empty journal.  The runs that change the company work on a fresh
// copy of it, made before each run and not timed.  Last the whole run of the
// year-change program over a program folder holding the company (the copy of
// the tree made durable, the closing, the opening, the settings and the
// clean-up; the downloads find no server) with the program's own syncs,
// beside a plain copy of the same tree with one sync of its file system,
// each run on a quiet page cache.  Every time is printed
// with its ratio to a plain read of the journal's files in the same run.
// With --folder DIR the company is written there and kept (DIR must hold no
// journal); else a temporary folder is used and removed.

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_company.h"
#include "books/year_change.h"
#include "platform/dialogs.h"
#include "yearopen1.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int64_t kPartners = 2000;
// The runs that write, each on a fresh copy of the company or of its tree.
constexpr int kWritingRuns = 5;

// Partner codes on the lines of classes 3 and 4, four in five settled.
void withPartners(bench::Random& r, journal_lines::Line& line) {
    if (line.account.empty() || (line.account[0] != '3' && line.account[0] != '4')) return;
    line.partner = 1 + r.below(kPartners);
    line.document = "SZ-" + std::to_string(line.posting);
    if (r.below(5) != 0) line.settled = line.amount;
}

// The customers' and suppliers' accounts of the settings table: classes 3 and 4.
const books::AccountPrefixes kPartnerAccounts{QStringLiteral("3"), QStringLiteral("4")};

void writeSettings(const fs::path& folder) {
    const fs::path file = folder / std::string(layout::kSettings);
    tables::Table::create(file, layout::settingsFields());
    auto t = tables::Table::open(file, tables::OpenMode::Exclusive);
    for (const auto& [key, prefix] : {std::pair{layout::settings::kCustomerAccount, kPartnerAccounts.customer},
                                      std::pair{layout::settings::kSupplierAccount, kPartnerAccounts.supplier}}) {
        tables::Record r = t->blankRecord();
        r.set("szoveg", std::string(key));
        r.set("megnevezes", prefix.toStdString());
        t->append(r);
    }
}

void writeInvoiceTables(const fs::path& folder) {
    const fs::path nav = folder / std::string(layout::kNavFolder);
    fs::create_directories(nav);
    for (std::string_view t : {layout::kIncomingHeaders, layout::kOutgoingHeaders})
        tables::Table::create(nav / std::string(t), layout::invoiceHeaderFields());
    for (std::string_view t : {layout::kIncomingLines, layout::kOutgoingLines})
        tables::Table::create(nav / std::string(t), layout::invoiceLineFields());
}

// A fresh copy of the company in from, in to (its files replaced).
void copyCompany(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    uint64_t lines = 1000000;
    std::optional<fs::path> folderArg;
    if (!bench::linesAndFolder(argc, argv, lines, folderArg)) return 2;
    bench::OwnedFolder folder;
    if (!bench::companyFolder(folder, folderArg, "tavira-bench-yc")) return 2;
    const fs::path company = folder.path / "ceg";
    fs::create_directories(company);
    const std::vector<std::string> chartAccounts = bench::makeChart();
    auto start = Clock::now();
    bench::Random partners(2026);
    bench::writeCompany(company, lines, chartAccounts, [&](journal_lines::Line& line) { withPartners(partners, line); });
    writeInvoiceTables(company);
    writeSettings(company);
    std::printf("bench_year_change: %llu journal lines, %zu accounts, written in %.1f s (%s)\n",
                static_cast<unsigned long long>(lines), chartAccounts.size(), bench::secondsSince(start),
                company.c_str());

    const fs::path journalFile = company / std::string(layout::kJournal);
    const fs::path memoFile = fs::path(journalFile).replace_extension(".dbt");
    auto plainReads = [&] { return bench::plainRead(journalFile) + bench::plainRead(memoFile); };
    plainReads();
    const bench::Runs plain = bench::timed(bench::kRuns, plainReads);

    const QDate closingDate(2025, 12, 31);
    auto journal = tables::Table::open(journalFile, tables::OpenMode::ReadOnly);
    auto chart = tables::Table::open(company / std::string(layout::kChart), tables::OpenMode::ReadOnly);
    std::vector<tables::Record> entries;
    const bench::Runs compute = bench::timed(bench::kRuns, [&] {
        entries = books::openingEntries(*journal, *chart, *journal, {QStringLiteral("491"), 1, 1, closingDate.addDays(1)},
                                        kPartnerAccounts);
    });
    // The walk alone: a chart of one account of class 9, which carries nothing.
    const fs::path resultChart = folder.path / "eredmeny.dbf";
    tables::Table::create(resultChart, layout::chartFields());
    {
        auto t = tables::Table::open(resultChart, tables::OpenMode::Exclusive);
        tables::Record r = t->blankRecord();
        r.set("szamlaszam", "911");
        t->append(r);
    }
    auto oneAccount = tables::Table::open(resultChart, tables::OpenMode::ReadOnly);
    const bench::Runs walkAlone = bench::timed(bench::kRuns, [&] {
        books::openingEntries(*journal, *oneAccount, *journal, {QStringLiteral("491"), 1, 1, closingDate.addDays(1)},
                                        kPartnerAccounts);
    });
    journal.reset();

    // The copy of the journal that the closing (its backup) and the opening
    // (its work copy) each make: the floor of both.
    const fs::path copyFile = folder.path / "masolat.dbf";
    ::sync();
    const bench::Runs copy = bench::timed(bench::kRuns, [&] { tables::copyTable(journalFile, copyFile); });
    fs::remove(copyFile);
    fs::remove(fs::path(copyFile).replace_extension(".dbt"));

    // The runs that write: each on a fresh copy of the company.
    const fs::path work = folder.path / "munka";
    auto onCopy = [&](auto&& run) {
        bench::Runs r;
        for (int i = 0; i < kWritingRuns; ++i) {
            copyCompany(company, work);
            ::sync();  // the copy's writing is not charged to the run
            auto t = Clock::now();
            run();
            r.seconds.push_back(bench::secondsSince(t));
        }
        return r;
    };
    books::OpeningInput opening;
    opening.posting.date = closingDate;
    opening.writeEntries = true;
    QStringList openingErrors;
    const bench::Runs open = onCopy([&] { openingErrors = books::openYear(work, opening, {}); });
    const uint32_t opened = tables::Table::open(work / std::string(layout::kJournal), tables::OpenMode::ReadOnly)->recordCount();

    const bench::Runs close = onCopy([&] { books::closeYear(work, {QStringLiteral("493"), QStringLiteral("492"), closingDate, QStringLiteral("25")}); });

    const fs::path target = folder.path / "uj";
    books::TransferResult transferred;
    const bench::Runs transfer = onCopy([&] {
        fs::remove_all(target);
        fs::create_directories(target);
        tables::Table::create(target / std::string(layout::kJournal), layout::journalFields(), layout::kHungarian852);
        auto workChart = tables::Table::open(work / std::string(layout::kChart), tables::OpenMode::ReadOnly);
        transferred = books::transferOpening(work, *workChart, target, QStringLiteral("491"), closingDate.addDays(1));
    });

    // The whole year change over a program folder holding the company, and
    // a plain copy of that tree with one sync.
    const fs::path programFolder = folder.path / "tavira2025";
    const fs::path newYear = folder.path / "tavira2026";
    const fs::path home = folder.path / "home";
    fs::create_directories(home);
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    platform::dialogs::setAnswerer([](const platform::dialogs::Request&) { return platform::dialogs::kOk; });
    auto freshProgramFolder = [&] {
        fs::remove_all(newYear);
        fs::create_directories(programFolder);
        copyCompany(company, programFolder / "ceg");
        ::sync();
    };
    // The plain copy and the run as the program makes it (every write of
    // the table layer synced) take turns, so that a change of the load
    // falls on both.
    auto plainCopyRun = [&] {
        freshProgramFolder();
        auto t = Clock::now();
        fs::copy(programFolder, newYear, fs::copy_options::recursive);
        const int fd = ::open(newYear.c_str(), O_RDONLY | O_DIRECTORY);
        ::syncfs(fd);
        ::close(fd);
        return bench::secondsSince(t);
    };
    bool yearChanged = true;
    auto wholeRun = [&] {
        tables::setSyncWrites(true);
        freshProgramFolder();
        yearopen::TForm2 window(QString::fromStdString(programFolder.string()));
        window.taskName = QStringLiteral("tavira-bench-no-such-program");
        window.Edit1->setText(QString::fromStdString(newYear.string()));
        window.DateTimePicker1->setDate(closingDate);
        window.CheckBox1->setChecked(true);
        window.CheckBox2->setChecked(true);
        auto t = Clock::now();
        window.Button1Click();
        const double seconds = bench::secondsSince(t);
        yearChanged = yearChanged && window.Label2->text() == QStringLiteral("Átalakítás befejezve");
        return seconds;
    };
    bench::Runs plainCopy, whole, ratios;
    for (int i = 0; i < kWritingRuns; ++i) {
        plainCopy.seconds.push_back(plainCopyRun());
        whole.seconds.push_back(wholeRun());
        ratios.seconds.push_back(whole.seconds.back() / plainCopy.seconds.back());
    }
    fs::remove_all(newYear);
    fs::remove_all(programFolder);
    if (!yearChanged) std::printf("the year change did not finish\n");

    std::printf("opening entries: %zu lines (the opened journal holds %u); errors of the opening: %lld; "
                "transferred: %zu lines\n",
                entries.size(), opened, static_cast<long long>(openingErrors.size()), transferred.lines);
    bench::printSteps({
        {"plain read of sz_tavir.dbf and .dbt", plain},
        {"the opening's walk alone (nothing carried)", walkAlone},
        {"opening entries computed (one walk)", compute},
        {"a copy of the journal's files", copy},
        {"opening of the new year, whole", open},
        {"closing of the old year, whole", close},
        {"opening-balance transfer, whole", transfer},
    }, plain);
    std::printf("\nthe whole run, its ratio to the plain copy (not to the plain read):");
    bench::printSteps({
        {"plain copy of the program folder, one sync", plainCopy},
        {"the year change, whole (yearopen's run)", whole},
    }, plainCopy);
    std::printf("the rounds' own ratios of the whole run to the plain copy: %s\n", ratios.text("%.2f").c_str());
    return 0;
}
