// A whole generated company for the benchmarks that drive the program's own
// screens: the settings rows, the company's INI file, the shared chart
// (bench_company.h) with the VAT accounts, partners and a journal written
// line by line as the posting record writes it (head line, items, each taxed
// item followed by its VAT line).  The same postings can be written as a
// ledger-cli journal, so that ledger's figures are taken on the same books.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"
#include "bench_company.h"
#include "workspace/ini_file.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/journal_writer.h"

namespace bench::company {

namespace fs = std::filesystem;

inline constexpr int kYear = 2026;
inline constexpr int64_t kPartners = 2000;
inline constexpr const char* kCustomers = "311";
inline constexpr const char* kSuppliers = "454";
inline constexpr const char* kBank = "384";
inline constexpr const char* kReclaimable = "466";
inline constexpr const char* kPayable = "467";

// The shared chart with the VAT accounts the postings need.
inline std::vector<std::string> chartAccounts() {
    std::vector<std::string> accounts = makeChart();
    for (const char* a : {kBank, kSuppliers, kReclaimable, kPayable, "5211"})
        if (std::find(accounts.begin(), accounts.end(), a) == accounts.end()) accounts.push_back(a);
    std::sort(accounts.begin(), accounts.end());
    return accounts;
}

// The ledger-cli form of one posting: a debit is positive, a credit negative.
inline void writeLedgerPosting(std::FILE* out, const QDate& day, int64_t posting,
                               const std::vector<journal_lines::Line>& lines) {
    std::fprintf(out, "%04d/%02d/%02d SZ-%lld\n", day.year(), day.month(), day.day(), static_cast<long long>(posting));
    for (const journal_lines::Line& l : lines)
        std::fprintf(out, "    %s    %lld\n", l.account.c_str(), *l.debit ? *l.amount : -*l.amount);
    std::fputc('\n', out);
}

// Writes the company into folder (its tables must not exist yet): about
// `lines` journal lines in postings spread evenly over the year; with a
// ledger path, the same postings there as a ledger-cli journal.
inline void write(const fs::path& folder, uint64_t lines, const fs::path& ledger = {}) {
    namespace layout = tables::layout;
    tables::setSyncWrites(false);
    const std::vector<std::string> chart = chartAccounts();

    tables::Table::create(folder / std::string(layout::kSettings), layout::settingsFields());
    {
        auto t = tables::Table::open(folder / std::string(layout::kSettings), tables::OpenMode::Exclusive);
        auto row = [&](const std::string& szoveg, const std::string& megnevezes, int64_t value) {
            tables::Record r = t->blankRecord();
            r.set("szoveg", szoveg);
            r.set("megnevezes", megnevezes);
            if (value) r.set("ertek1", static_cast<long long>(value));
            t->append(r);
        };
        row(std::to_string(kYear % 100), std::string(layout::settings::kCurrentYear), 0);
        row("", std::string(layout::settings::kCurrentMonth), 12);
        row("ált_be", kPayable, 0);
        row("ált_vissza", kReclaimable, 0);
        row("vevőszámla", kCustomers, 0);
        row("szállítósz", kSuppliers, 0);
    }
    ini::save(QString::fromStdString((folder / "tavira.ini").string()),
              {";", "[ADATOK]", "név1=Mérce Kereskedelmi Kft.", "ir_szám=9021", "város=Győr", "közterület=Bárány",
               "közter_jelleg=utca", "házszám=3.", "adószám=12345678208"});

    tables::Table::create(folder / std::string(layout::kChart), layout::chartFields());
    {
        auto t = tables::Table::open(folder / std::string(layout::kChart), tables::OpenMode::Exclusive);
        std::vector<tables::Record> records;
        for (const std::string& a : chart) {
            tables::Record r = t->blankRecord();
            r.set("szamlaszam", a);
            r.set("szamlanev", "Számla " + a);
            r.set("konyvelhet", true);
            records.push_back(r);
        }
        t->appendBatch(records);
    }
    tables::Table::create(folder / std::string(layout::kPartners), layout::partnerFields());
    {
        auto t = tables::Table::open(folder / std::string(layout::kPartners), tables::OpenMode::Exclusive);
        std::vector<tables::Record> records;
        for (int64_t p = 1; p <= kPartners; ++p) {
            tables::Record r = t->blankRecord();
            r.set("partnerkod", static_cast<long long>(p));
            r.set("nev", "Partner " + std::to_string(p) + " Kft.");
            r.set("adoszam", "1" + std::to_string(1000000 + p) + "208");
            records.push_back(r);
        }
        t->appendBatch(records);
    }
    for (auto [file, fields] : {std::pair{layout::kJobs, &layout::jobFields()},
                                std::pair{layout::kReportLines, &layout::reportLineFields()}})
        tables::Table::create(folder / std::string(file), *fields);

    std::FILE* ledgerOut = ledger.empty() ? nullptr : std::fopen(ledger.c_str(), "w");
    if (!ledger.empty() && !ledgerOut) std::fprintf(stderr, "%s cannot be written\n", ledger.c_str());
    tables::Table::create(folder / std::string(layout::kJournal), layout::journalFields(), layout::kHungarian852);
    auto t = tables::Table::open(folder / std::string(layout::kJournal), tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*t);
    Random r(20261214);
    std::vector<tables::Record> batch;
    std::vector<journal_lines::Line> posted;
    int64_t posting = 0;
    uint64_t made = 0;
    std::vector<std::string> costs, revenues;
    for (const std::string& a : chart) {
        if (a[0] == '5') costs.push_back(a);
        if (a[0] == '9') revenues.push_back(a);
    }
    while (made < lines) {
        ++posting;
        const QDate day = QDate(kYear, 1, 1).addDays(static_cast<qint64>(made * 365 / lines));
        const tables::Date date{day.year(), day.month(), day.day()};
        posted.clear();
        const int kind = static_cast<int>(r.below(4));
        const int64_t partner = 1 + r.below(kPartners);
        // A line as the posting record writes it: the VAT on the head and on
        // taxed items only, nothing settled yet.
        auto add = [&](const std::string& account, const std::string& contra, bool debit, int64_t amount, int64_t vat,
                       std::string rate, int64_t partnerCode) {
            journal_lines::Line l;
            l.posting = posting;
            l.line = static_cast<long long>(posted.size()) + 1;
            l.account = account;
            l.contra = contra;
            l.debit = debit;
            l.amount = amount;
            if (posted.empty() || !rate.empty()) l.vat = vat;
            else l.vat.reset();
            if (!rate.empty()) l.kind = "N";
            l.rate = std::move(rate);
            l.month = day.month();
            l.date = l.performed = l.issued = date;
            l.document = "SZ-" + std::to_string(posting);
            l.text = posted.empty() ? "Bizonylat" : "Tétel";
            l.partner = partnerCode;
            posted.push_back(std::move(l));
        };
        if (kind == 0 || kind == 1) {  // a sale to a customer or a purchase from a supplier, one or two items
            const bool sale = kind == 0;
            const std::string head = sale ? kCustomers : kSuppliers;
            const int items = 1 + static_cast<int>(r.below(2));
            int64_t gross = 0, vat = 0;
            std::vector<std::pair<std::string, int64_t>> nets;
            for (int i = 0; i < items; ++i) {
                const int64_t net = 100 + r.below(2000000);
                nets.emplace_back(sale ? r.pick(revenues) : r.pick(costs), net);
                gross += net + net * 27 / 100;
                vat += net * 27 / 100;
            }
            add(head, "", sale, gross, vat, "", 0);
            for (const auto& [account, net] : nets) {
                add(account, head, !sale, net, net * 27 / 100, "27", partner);
                add(sale ? kPayable : kReclaimable, head, !sale, net * 27 / 100, 0, "", 0);
            }
        } else {  // bank items: a few lines anywhere in the chart against the bank account
            const int items = 1 + static_cast<int>(r.below(3));
            const bool headDebit = r.chance(50);
            int64_t total = 0;
            std::vector<std::pair<std::string, int64_t>> amounts;
            for (int i = 0; i < items; ++i) {
                const int64_t amount = 100 + r.below(5000000);
                amounts.emplace_back(r.pick(chart), amount);
                total += amount;
            }
            add(kBank, "", headDebit, total, 0, "", 0);
            for (const auto& [account, amount] : amounts) add(account, kBank, !headDebit, amount, 0, "", 0);
        }
        for (const journal_lines::Line& l : posted) batch.push_back(writer.record(l));
        if (ledgerOut) writeLedgerPosting(ledgerOut, day, posting, posted);
        made += posted.size();
        if (batch.size() >= 10000) {
            t->appendBatch(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) t->appendBatch(batch);
    if (ledgerOut) std::fclose(ledgerOut);
}

}  // namespace bench::company
