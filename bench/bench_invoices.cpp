// Benchmark of the invoice road: the import of an exported invoice list and
// the posting of every invoice into a large journal.
//
//   bench_invoices [--invoices N] [--journal-lines M] [--partners P] [--folder DIR]
//
// Writes a list of N invoices (10,000 by default) in the Hungarian tag set,
// each with two lines and a 27 % VAT row, of 2,000 buyers that are not yet
// partners, and a company whose journal holds M lines (1,000,000 by default)
// and whose partner table holds P partners (100,000 by default).  Times, with
// the program's own settings (every write made durable) and, beside it, with
// syncs off: the import of the list into the outgoing invoice tables (read,
// checked, written) against a plain read of the list file, the default
// accounts given to every header, and the posting of all the invoices (one
// posting each, partners created) against a plain read of the journal file,
// all in the same run, each on its own copy of the company.  With --folder DIR
// the companies are written there and kept (DIR must hold no journal); else a
// temporary folder is used and removed.

#include <unistd.h>

#include <QString>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "posting/invoice_import_logic.h"
#include "posting/invoice_list.h"
#include "posting/invoice_posting.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tests/tables/journal_writer.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using Clock = std::chrono::steady_clock;
using bench::OwnedFolder;
using bench::plainRead;
using bench::Random;
using bench::secondsSince;

namespace {

// Writes the invoice list from the fixed seed 18, so every run gets the same bytes. Each invoice
// has two item nets of 100 to 100,099 and VAT of 27 % on their sum, cut down by integer division:
// nets 1,000 and 2,050 give 3,050 and a VAT of 82,350 / 100 = 823. Buyers are drawn from 1 to
// 2,000 with tax numbers 20000001 to 20002000. Partners written by writeCompany start at 30000001,
// so no buyer matches an existing partner.
void writeList(const fs::path& file, uint64_t invoices) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<szamlak xmlns=\"http://schemas.nav.gov.hu/2013/szamla\">\n";
    Random r(18);
    for (uint64_t i = 1; i <= invoices; ++i) {
        const int64_t net1 = 100 + r.below(100000), net2 = 100 + r.below(100000);
        const int64_t net = net1 + net2, vat = net * 27 / 100;
        const uint64_t buyer = 1 + static_cast<uint64_t>(r.below(2000));
        // The day stays within 1 to 28, so it exists in every month. The month is 1 + i % 12:
        // invoice 13 is dated 2024-02-14. The same date serves as issue, fulfilment and due date.
        const int day = 1 + static_cast<int>(i % 28);
        char date[16];
        std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + static_cast<int>(i % 12), day);
        out << " <szamla>\n  <fejlec><szlasorszam>INV-" << i << "</szlasorszam><szladatum>" << date
            << "</szladatum><teljdatum>" << date << "</teljdatum><fiz_hatarido>" << date << "</fiz_hatarido></fejlec>\n"
            << "  <szamlakibocsato><adoszam>11111111-2-41</adoszam><nev>Kiállító Kft.</nev><cim><iranyitoszam>1011"
               "</iranyitoszam><telepules>Budapest</telepules></cim></szamlakibocsato>\n"
            << "  <vevo><nev>Vevő " << buyer << " Kft.</nev><adoszam>" << 20000000 + buyer
            << "-2-41</adoszam><cim><iranyitoszam>1111</iranyitoszam><telepules>Budapest</telepules><kozterulet_neve>Fő"
               "</kozterulet_neve><kozterulet_jellege>utca</kozterulet_jellege><hazszam>"
            << buyer << ".</hazszam></cim></vevo>\n";
        // Each item's gross is its own net plus 27 % rounded down, worked out line by line.
        for (int64_t n : {net1, net2})
            out << "  <termek_szolgaltatas_tetelek><termeknev>Áru " << n << "</termeknev><menny>1.5</menny>"
                << "<mertekegys>db</mertekegys><nettoegysar>" << n << "</nettoegysar><nettoar>" << n
                << "</nettoar><bruttoar>" << n + n * 27 / 100 << "</bruttoar></termek_szolgaltatas_tetelek>\n";
        // A single VAT row at rate 27 carries the invoice's totals: net, VAT and gross, the last
        // also repeated as the final sum.
        out << "  <osszesites><afarovat><nettoar>" << net << "</nettoar><adokulcs>27</adokulcs><adoertek>" << vat
            << "</adoertek><bruttoar>" << net + vat << "</bruttoar></afarovat><vegosszeg><bruttoarossz>" << net + vat
            << "</bruttoarossz></vegosszeg></osszesites>\n </szamla>\n";
    }
    // The root closes after the last invoice. main rejects zero invoices, so the list always holds
    // at least one.
    out << "</szamlak>\n";
}

// Builds a company of P partners with codes 1 to P, empty outgoing invoice tables in the NAV
// folder, and a journal of `lines` lines, all from the fixed seed 20240101. The durable and
// unsynced copies made from it therefore match byte for byte.
void writeCompany(const fs::path& folder, uint64_t lines, uint64_t partnerCount) {
    tables::Table::create(folder / std::string(layout::kPartners), layout::partnerFields());
    {
        auto p = tables::Table::open(folder / std::string(layout::kPartners), tables::OpenMode::Exclusive);
        std::vector<tables::Record> partners;
        for (uint64_t i = 1; i <= partnerCount; ++i) {
            tables::Record rec = p->blankRecord();
            rec.set("partnerkod", static_cast<long long>(i));
            rec.set("nev", "Partner " + std::to_string(i) + " Kft.");
            rec.set("adoszam", std::to_string(30000000 + i) + "-2-42");
            partners.push_back(std::move(rec));
        }
        p->appendBatch(partners);
    }
    // The NAV folder must exist before its two tables can be created in it.
    fs::create_directories(folder / std::string(layout::kNavFolder));
    tables::Table::create(folder / std::string(layout::kNavFolder) / std::string(layout::kOutgoingHeaders),
                          layout::invoiceHeaderFields());
    tables::Table::create(folder / std::string(layout::kNavFolder) / std::string(layout::kOutgoingLines),
                          layout::invoiceLineFields());
    tables::Table::create(folder / std::string(layout::kJournal), layout::journalFields());
    auto t = tables::Table::open(folder / std::string(layout::kJournal), tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*t);
    Random r(20240101);
    std::vector<tables::Record> batch;
    for (uint64_t made = 0; made < lines;) {
        // Every three lines form one posting: made = 0 gives posting 1, made = 3 gives posting 2.
        // When `lines` is not a multiple of three, the last posting is shorter; with 4 lines,
        // posting 2 holds one line.
        const int64_t posting = static_cast<int64_t>(made / 3) + 1;
        for (int no = 1; no <= 3 && made < lines; ++no, ++made) {
            journal_lines::Line l = journal_lines::blank();
            l.posting = posting;
            l.line = no;
            l.account = no == 1 ? "311" : "911";
            l.amount = 100 + r.below(100000);
            l.document = "R-" + std::to_string(posting);
            // Postings 5, 10, 15 and so on get type "9".
            if (posting % 5 == 0) l.type = "9";
            batch.push_back(writer.record(l));
        }
        // The batch grows by three records per posting, so it reaches exactly 30,000 before each
        // append. Only the last append can be smaller.
        if (batch.size() >= 30000) {
            t->appendBatch(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) t->appendBatch(batch);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t invoices = 10000, lines = 1000000, partnerCount = 100000;
    std::optional<fs::path> folderArg;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--invoices" && i + 1 < argc && bench::wholeArgument(argv[i + 1], invoices) && invoices > 0) {
            ++i;
        } else if (a == "--journal-lines" && i + 1 < argc && bench::wholeArgument(argv[i + 1], lines)) {
            ++i;
        } else if (a == "--partners" && i + 1 < argc && bench::wholeArgument(argv[i + 1], partnerCount)) {
            ++i;
        } else if (a == "--folder" && i + 1 < argc) {
            folderArg = fs::path(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--invoices N] [--journal-lines M] [--partners P] [--folder DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    OwnedFolder folder;
    if (!bench::companyFolder(folder, folderArg, "tavira-bench-inv")) return 2;
    // Syncs stay off while the test data is generated. The ::sync after the copy writes the dirty
    // pages out, so no timed step pays for writing back the setup.
    tables::setSyncWrites(false);
    auto start = Clock::now();
    const fs::path list = folder.path / "Export_lista.xml";
    writeList(list, invoices);
    // One company for each setting, the same bytes.
    const fs::path durable = folder.path / "durable", unsynced = folder.path / "unsynced";
    fs::create_directories(durable);
    writeCompany(durable, lines, partnerCount);
    // The unsynced company is a recursive copy of the durable one, so both runs start from the
    // same files.
    fs::copy(durable, unsynced, fs::copy_options::recursive);
    ::sync();
    std::printf("bench_invoices: %llu invoices (%.1f MB list), journal of %llu lines, %llu partners, written in %.1f s "
                "(%s)\n",
                static_cast<unsigned long long>(invoices), static_cast<double>(fs::file_size(list)) / 1e6,
                static_cast<unsigned long long>(lines), static_cast<unsigned long long>(partnerCount),
                secondsSince(start), folder.path.c_str());

    const fs::path journalFile = durable / std::string(layout::kJournal);
    // One untimed read first, so every timed run finds the list in the page cache alike.
    plainRead(list);
    // The reads and the parse: medians of a few runs.
    const double listRead = bench::timed(bench::kRuns, [&] { plainRead(list); }).median();
    // The same warm-up for the journal before its plain reads are timed.
    plainRead(journalFile);
    const double journalRead = bench::timed(bench::kRuns, [&] { plainRead(journalFile); }).median();
    // Each parse run reads the whole list into a string first, so its time includes that read;
    // nothing is written to any table.
    const double parseTime = bench::timed(bench::kRuns, [&] {
        std::ifstream in(list, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        invoice_list::readList(bytes, [](const std::string&) { return false; });
    }).median();

    struct Times {
        double import = 0, mark = 0, accounts = 0, post = 0, second = 0;
    };
    // Runs every step on one company with the given sync setting, in a fixed order: import, the
    // same import again, default accounts, posting, and posting again. Each later step works on
    // the tables the earlier ones left behind.
    const auto runOn = [&](const fs::path& company, bool syncs) {
        tables::setSyncWrites(syncs);
        Times t;
        const fs::path nav = company / std::string(layout::kNavFolder);
        auto headers = tables::Table::open(nav / std::string(layout::kOutgoingHeaders), tables::OpenMode::Shared);
        auto itemLines = tables::Table::open(nav / std::string(layout::kOutgoingLines), tables::OpenMode::Shared);
        auto start = Clock::now();
        // The first import goes into empty header and line tables.
        const invoice_list::Result imported = invoice_list::importList(list, *headers, *itemLines);
        t.import = secondsSince(start);
        start = Clock::now();
        // Importing the same file a second time into the tables now filled.
        const invoice_list::Result again = invoice_list::importList(list, *headers, *itemLines);
        t.mark = secondsSince(start);
        // Every header gets its accounts, as the import screen gives them.
        invoice_import::Defaults d;
        d.cashDebit = d.otherDebit = QStringLiteral("311");
        d.cashCredit = d.otherCredit = QStringLiteral("911");
        start = Clock::now();
        // Gives every header the accounts set in d: 311 for both debits, 911 for both credits.
        invoice_import::applyDefaultAccounts(*headers, d);
        t.accounts = secondsSince(start);
        auto journal = tables::Table::open(company / std::string(layout::kJournal), tables::OpenMode::Shared);
        journal->addTags(layout::journalTags());
        auto partners = tables::Table::open(company / std::string(layout::kPartners), tables::OpenMode::Shared);
        invoice_posting::Settings s;
        // This date lies after every generated invoice date, all of which fall in 2024.
        s.lastIssueDate = {2099, 12, 31};
        s.cashText = "Készpénzes számla";
        s.otherText = "Átutalásos számla";
        s.payableVat = "467";
        s.reclaimableVat = "466";
        start = Clock::now();
        const invoice_posting::Result posted = invoice_posting::postInvoices(*headers, *journal, *partners, s);
        t.post = secondsSince(start);
        start = Clock::now();
        // A second posting over the same headers, journal and partners, timed on its own.
        const invoice_posting::Result second = invoice_posting::postInvoices(*headers, *journal, *partners, s);
        t.second = secondsSince(start);
        // Only the first posting's error is reported. The printed counts let the two runs be
        // compared at a glance.
        if (!posted.error.isEmpty()) std::printf("posting stopped: %s\n", posted.error.toStdString().c_str());
        std::printf("syncs %s: imported %d invoices and %d lines, then marked %d; posted %d (then %d), %u partners\n",
                    syncs ? "on" : "off", imported.added, imported.lines, again.marked, posted.posted, second.posted,
                    partners->recordCount());
        return t;
    };
    // The durable company is run first, then the unsynced one, each on its own folder, so neither
    // sees the other's writes.
    const Times on = runOn(durable, true);
    const Times off = runOn(unsynced, false);
    // Leaves syncs off once both runs are over.
    tables::setSyncWrites(false);

    // A row with off = -1 has no unsynced time, and its last two columns are left out. plain is
    // the read time the row's seconds are divided by: the list read for import steps, the journal
    // read for posting steps.
    struct Row {
        const char* step;
        double seconds;
        double off;
        double plain;
    } rows[] = {
        {"plain read of the list file", listRead, -1, listRead},
        {"list parsed and checked, nothing written", parseTime, -1, listRead},
        {"list import (read, check, write)", on.import, off.import, listRead},
        {"the same list again (marks only)", on.mark, off.mark, listRead},
        {"default accounts of every header", on.accounts, off.accounts, listRead},
        {"plain read of sz_tavir.dbf", journalRead, -1, journalRead},
        {"posting of every invoice", on.post, off.post, journalRead},
        {"posting again (nothing to post)", on.second, off.second, journalRead},
    };
    std::printf("\nsyncs on: every write made durable, as the program runs; off: for comparison only\n");
    std::printf("%-42s %10s %13s %12s %10s\n", "step", "syncs on s", "x plain read", "syncs off s", "on / off");
    std::printf("%s\n", std::string(91, '-').c_str());
    for (const Row& r : rows) {
        // A zero plain time prints a ratio of 0 instead of dividing by it.
        std::printf("%-42s %10.4f %13.2f", r.step, r.seconds, r.plain > 0 ? r.seconds / r.plain : 0.0);
        // on / off is the durable time divided by the unsynced one. An unsynced time of 0 prints
        // 0.
        if (r.off >= 0) std::printf(" %12.4f %10.2f", r.off, r.off > 0 ? r.seconds / r.off : 0.0);
        std::printf("\n");
    }
    std::printf("load average (1 minute) at the end: %.2f\n", bench::loadAverage());
    return 0;
}
