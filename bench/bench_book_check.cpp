// Benchmark of the book check on a large journal.
//
//   bench_book_check [--lines N] [--folder DIR]
//
// Makes a journal of N lines (1,000,000 by default) in postings of a head
// line and one to four items, every item with 27 % VAT and about one in five
// settled against another item by a pair of links, then times the three
// passes over the journal (amounts and dates, settlement links through the
// index on posting and line, VAT rates) and the whole check.  Then it breaks
// one side of enough pairs of links for 20,000 and for 100,000 lines to be
// repaired (fewer when the journal holds fewer linked lines) and times the
// repair of the links ("Hibás összevezetés szétbontása") with the program's
// own settings (every write made durable) and, beside it, with syncs off.
// Every time is printed with its ratio to a plain read of the journal's files
// in the same run.  With --folder DIR the journal is written there and kept (DIR must
// hold no journal); else a temporary folder is used and removed.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench_common.h"
#include "posting/book_check_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tests/tables/journal_writer.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using Clock = std::chrono::steady_clock;
using bench::OwnedFolder;
using bench::Random;
using bench::secondsSince;

namespace {

struct Made {
    uint64_t lines = 0;
    uint64_t linked = 0;  // lines that hold a link
};

Made writeJournal(const fs::path& file, uint64_t lines) {
    tables::setSyncWrites(false);
    tables::Table::create(file, layout::journalFields(), layout::kHungarian852);
    auto t = tables::Table::open(file, tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*t);
    Random r(20250101);
    Made made;
    int64_t posting = 0;
    std::vector<journal_lines::Line> batch;
    std::vector<tables::Record> records;
    // Items of the batch not settled yet: (index in batch, posting, line, gross).
    struct Open {
        size_t index;
        int64_t posting, line, gross;
    };
    std::vector<Open> open;
    auto link = [](journal_lines::Line& l, int64_t posting, int64_t line, int64_t amount) {
        journal_lines::settle(l, {layout::SettlementLink{posting, line, amount}});
    };
    auto flush = [&] {
        records.clear();
        for (const journal_lines::Line& l : batch) records.push_back(writer.record(l));
        t->appendBatch(records);
        batch.clear();
        open.clear();
    };
    std::vector<journal_lines::Line> posted;
    while (made.lines < lines) {
        ++posting;
        const int month = static_cast<int>(std::min<uint64_t>(11, made.lines * 12 / lines)) + 1;
        const int items = 1 + static_cast<int>(r.below(4));
        posted.clear();
        int64_t total = 0;
        for (int i = 0; i < items && made.lines + 1 + posted.size() < lines; ++i) {
            journal_lines::Line l = journal_lines::blank();
            const int64_t net = 100 * (1 + r.below(50000));
            total += net;
            l.posting = posting;
            l.line = i + 2;
            l.account = r.chance(50) ? "311" : "9111";
            l.contra = "384";
            l.amount = net;
            l.vat = net * 27 / 100;
            l.kind = "N";
            l.rate = "27";
            l.date = tables::Date{2025, month, 10};
            l.month = month;
            l.text = "Tétel";
            posted.push_back(std::move(l));
        }
        journal_lines::Line h = journal_lines::blank();
        h.posting = posting;
        h.line = 1;
        h.account = "384";
        h.amount = total;
        h.date = tables::Date{2025, month, 10};
        h.month = month;
        h.text = "Fej";
        batch.push_back(std::move(h));
        for (journal_lines::Line& l : posted) {
            const int64_t line = *l.line;
            const int64_t gross = *l.amount + *l.vat;
            if (!open.empty() && r.chance(20)) {
                // Settled against an item written earlier in the batch.
                const size_t k = static_cast<size_t>(r.below(static_cast<int64_t>(open.size())));
                const Open other = open[k];
                open[k] = open.back();
                open.pop_back();
                const int64_t amount = std::min(gross, other.gross);
                link(l, other.posting, other.line, amount);
                link(batch[other.index], posting, line, amount);
                made.linked += 2;
            } else {
                open.push_back({batch.size(), posting, line, gross});
            }
            batch.push_back(std::move(l));
        }
        made.lines += 1 + posted.size();
        if (batch.size() >= 20000) flush();
    }
    if (!batch.empty()) flush();
    return made;
}

// Breaks the link of one side of pairs in physical order until `lines`
// lines (both sides) need the repair; returns how many do.
uint64_t breakLinks(const fs::path& file, uint64_t lines) {
    auto t = tables::Table::open(file, tables::OpenMode::Exclusive);
    const int memo = t->requireField("rend_tetel");
    std::set<std::pair<int64_t, int64_t>> counterparts;
    uint64_t broken = 0;
    for (uint32_t r = 0; r < t->recordCount() && broken < lines; ++r) {
        const std::string text = t->getText(r, memo);
        const auto links = layout::parseLinks(text);
        if (links.size() != 1) continue;
        if (counterparts.count({t->get(r, "iktatoszam").asInt(), t->get(r, "al_iktato").asInt()})) continue;
        counterparts.insert({links[0].posting, links[0].line});
        tables::Record rec = t->record(r);
        rec.set(memo, layout::formatLink({0, 0, links[0].amount}));  // names no line
        t->update(r, rec);
        broken += 2;
    }
    return broken;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t lines = 1000000;
    std::optional<fs::path> folderArg;
    if (!bench::linesAndFolder(argc, argv, lines, folderArg)) return 2;
    OwnedFolder folder;
    if (!bench::companyFolder(folder, folderArg, "tavira-bench-bc")) return 2;
    const fs::path journalFile = folder.path / std::string(layout::kJournal);
    auto start = Clock::now();
    const Made made = writeJournal(journalFile, lines);
    std::printf("bench_book_check: %llu journal lines, %llu of them linked, written in %.1f s (%s)\n",
                static_cast<unsigned long long>(made.lines), static_cast<unsigned long long>(made.linked),
                secondsSince(start), folder.path.c_str());

    const fs::path memoFile = fs::path(journalFile).replace_extension(".dbt");
    auto plainReads = [&] { return bench::plainRead(journalFile) + bench::plainRead(memoFile); };
    plainReads();
    const bench::Runs plain = bench::timed(bench::kRuns, plainReads);
    auto journal = tables::Table::open(journalFile, tables::OpenMode::Shared);
    uint64_t findings = 0;
    bookcheck::Events events;
    events.finding = [&](const QString&) { ++findings; };
    bookcheck::BookCheck check(*journal, events);

    const bench::Runs amounts = bench::timed(bench::kRuns, [&] { check.checkAmounts(); });
    const bench::Runs links = bench::timed(bench::kRuns, [&] { check.checkLinks(false); });
    const bench::Runs rates = bench::timed(bench::kRuns, [&] { check.fillVatRates(); });
    const bench::Runs whole = bench::timed(bench::kRuns, [&] {
        check.checkAmounts();
        check.checkLinks(false);
        check.fillVatRates();
    });
    // A step's median, its ratio to the plain read's, and its runs' spread.
    auto line = [&](const char* what, const bench::Runs& r) {
        std::printf("  %-52s %8.3f s  %7.2f  %s\n", what, r.median(), r.median() / plain.median(), r.text("%.3f").c_str());
    };
    line("plain read of the journal and its memos", plain);
    line("amounts, dates and the VAT account", amounts);
    line("settlement links (index included)", links);
    line("VAT rates", rates);
    line("the whole check (without the chart)", whole);
    std::printf("  findings: %llu (a generated journal has none)\n", static_cast<unsigned long long>(findings / (2 * bench::kRuns)));
    journal.reset();

    // The repair, on a copy of the journal with links broken, made anew for each run.
    const fs::path saved = folder.path / "saved";
    fs::create_directories(saved);
    fs::copy_file(journalFile, saved / "journal.dbf");
    fs::copy_file(memoFile, saved / "journal.dbt");
    for (const uint64_t wanted : {uint64_t{20000}, uint64_t{100000}}) {
        uint64_t broken = 0;
        for (const bool syncs : {true, false}) {
            fs::copy_file(saved / "journal.dbf", journalFile, fs::copy_options::overwrite_existing);
            fs::copy_file(saved / "journal.dbt", memoFile, fs::copy_options::overwrite_existing);
            tables::setSyncWrites(false);
            broken = breakLinks(journalFile, wanted);
            ::sync();
            tables::setSyncWrites(syncs);
            auto damaged = tables::Table::open(journalFile, tables::OpenMode::Shared);
            bookcheck::BookCheck repair(*damaged, events);
            start = Clock::now();
            repair.checkLinks(true);
            const double seconds = secondsSince(start);
            char what[96];
            std::snprintf(what, sizeof what, "repair of %llu lines, syncs %s", static_cast<unsigned long long>(broken),
                          syncs ? "on (as the program runs)" : "off");
            line(what, bench::Runs{{seconds}});
        }
        if (broken < wanted) break;  // the journal holds no more
    }
    tables::setSyncWrites(false);
    std::printf("  load average (1 minute) at the end: %.2f\n", bench::loadAverage());
    return 0;
}
