// Benchmark of the table layer on a large journal.
//
//   bench_journal [--lines N] [--folder DIR]
//
// Generates a company journal sz_tavir.dbf (+ .dbt) of N lines (1,000,000 by
// default) through the table layer, then times the work that the program does
// on it: opening it with its three tags declared and each tag built at its
// first use (as the program builds it), a walk in physical order summing the
// amounts by account, and appends of single lines.  Every time is printed
// beside its ratio to a plain sequential read of the same .dbf file in the
// same run, so that the numbers compare across machines.  The same walk is
// done by python3-dbfread as the yardstick of an independent reader.
//
// The aims are printed with whether they were met; missing one never makes
// the run fail.  The journal goes to a temporary folder that is removed
// afterwards, or to DIR, which is kept.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "bench_common.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tables/value.h"
#include "tests/tables/journal_writer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using tables::Date;
using tables::Table;
using tables::Value;
using bench::OwnedFolder;
using bench::Random;
using bench::secondsSince;

namespace {

// Inserts a comma before each digit whose count of following digits is a nonzero multiple of
// three: for 1234567 (seven digits) the commas go before the digits at positions 1 and 4, giving
// "1,234,567".
std::string withThousands(uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// ---------------------------------------------------------------- numbers

Date addDays(Date d, int days) {
    using namespace std::chrono;
    // Goes through sys_days so that the offset may cross month and year ends: 2025-03-01 with days
    // = -3 gives 2025-02-26.
    sys_days day0 = year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)},
                                   day{static_cast<unsigned>(d.day)}};
    year_month_day r{day0 + std::chrono::days{days}};
    return {static_cast<int>(r.year()), static_cast<int>(static_cast<unsigned>(r.month())),
            static_cast<int>(static_cast<unsigned>(r.day()))};
}

// Pads with leading zeros only up to the width and never cuts: zeroPadded(42, 5) is "00042", while
// zeroPadded(123456, 5) stays "123456".
std::string zeroPadded(int64_t n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width - static_cast<int>(s.size())), '0');
    return s;
}

// ---------------------------------------------------------------- the company

struct Partner {
    int64_t code;
    std::string name;
    std::string prefix;  // of the partner's own invoice numbers
};

// Builds names from surname, trade and legal form, with the surname changing fastest: i = 29 takes
// surname 1, trade (29 / nSurnames) % nTrades = 1 and form 0. Once every combination has been
// used, a town adjective is put in front so the names stay distinct. Codes run from 1 upwards.
std::vector<Partner> makePartners(int count) {
    struct Surname {
        const char* name;
        const char* prefix;
    };
    static const Surname surnames[] = {
        {"Kovács", "KOV"},   {"Nagy", "NAG"},    {"Tóth", "TOT"},     {"Szabó", "SZA"},   {"Horváth", "HOR"},
        {"Varga", "VAR"},    {"Kiss", "KIS"},    {"Molnár", "MOL"},   {"Németh", "NEM"},  {"Farkas", "FAR"},
        {"Balogh", "BAL"},   {"Papp", "PAP"},    {"Takács", "TAK"},   {"Juhász", "JUH"},  {"Lakatos", "LAK"},
        {"Mészáros", "MES"}, {"Oláh", "OLA"},    {"Simon", "SIM"},    {"Rácz", "RAC"},    {"Fekete", "FEK"},
        {"Szűcs", "SZU"},    {"Győri", "GYO"},   {"Kőszegi", "KOS"},  {"Bíró", "BIR"},    {"Pintér", "PIN"},
        {"Fülöp", "FUL"},    {"Vörös", "VOR"},   {"Lukács", "LUK"},
    };
    static const char* trades[] = {"Építőipari", "Kereskedelmi", "Szolgáltató", "Műszaki",   "Fuvarozó",
                                   "Informatikai", "Élelmiszer", "Nyomdaipari", "Gépjármű", "Könyvelő"};
    static const char* forms[] = {"Kft.", "Bt.", "Zrt.", "Kkt.", "és Társa Kft."};
    static const char* towns[] = {"Győr",    "Pécs",      "Szeged",         "Debrecen", "Miskolc",
                                  "Sopron",  "Kecskemét", "Székesfehérvár", "Veszprém", "Nyíregyháza"};
    // The counts come from the arrays themselves, so adding an entry to a table changes every
    // later combination without any other edit.
    constexpr int nSurnames = sizeof surnames / sizeof surnames[0];
    constexpr int nTrades = sizeof trades / sizeof trades[0];
    constexpr int nForms = sizeof forms / sizeof forms[0];
    constexpr int nTowns = sizeof towns / sizeof towns[0];
    std::vector<Partner> partners;
    for (int i = 0; i < count; ++i) {
        const Surname& s = surnames[i % nSurnames];
        std::string name = std::string(s.name) + " " + trades[(i / nSurnames) % nTrades] + " " +
                           forms[(i / (nSurnames * nTrades)) % nForms];
        // round is 0 for the first nSurnames*nTrades*nForms partners, which therefore carry no
        // town; round 1 uses towns[0], round 2 uses towns[1], and so on.
        int round = i / (nSurnames * nTrades * nForms);
        if (round > 0) name = std::string(towns[(round - 1) % nTowns]) + "i " + name;
        partners.push_back({i + 1, std::move(name), s.prefix});
    }
    return partners;
}

struct AccountText {
    std::string account;
    std::string text;
};

// Item accounts by kind of posting, with the texts that go with them.
const std::vector<AccountText> kPurchaseItems = {
    {"511", "Vásárolt anyagok költsége"},   {"512", "Villamosenergia-díj"},
    {"512", "Üzemanyag-költség"},           {"5121", "Gázenergia díja"},
    {"521", "Szállítási költség"},          {"522", "Irodabérleti díj"},
    {"523", "Gépjármű javítása, karbantartása"}, {"524", "Hirdetés, reklám"},
    {"526", "Oktatás, továbbképzés"},       {"529", "Könyvelési díj"},
    {"529", "Telefon- és internetdíj"},     {"529", "Egyéb igénybe vett szolgáltatás"},
    {"531", "Hatósági igazgatási díj"},     {"141", "Számítógép beszerzése"},
    {"142", "Irodabútor beszerzése"},       {"211", "Alapanyag-beszerzés"},
    {"261", "Áruk beszerzése"},             {"261", "Kereskedelmi áru beszerzése"},
    {"812", "Eladott áruk beszerzési értéke"},
};
// An account may appear more than once with different texts, which gives it several texts in the
// journal.
const std::vector<AccountText> kSaleItems = {
    {"911", "Áruértékesítés"},   {"911", "Termékértékesítés"}, {"9111", "Webáruházi értékesítés"},
    {"912", "Tanácsadási díj"},  {"912", "Szolgáltatás díja"}, {"913", "Bérbeadás díja"},
    {"914", "Kiszállítási díj"},
};
const std::vector<AccountText> kCashPurchaseItems = {
    {"512", "Üzemanyag (tankolás)"}, {"511", "Irodaszer"},       {"529", "Postaköltség"},
    {"511", "Tisztítószerek"},       {"521", "Parkolási díj"},   {"529", "Futárszolgálat"},
};
const std::vector<std::string> kShops = {"OMV töltőállomás", "Tesco Áruház", "Magyar Posta Zrt.",
                                         "Praktiker Áruház", "Libri Könyvesbolt", "MOL töltőállomás"};

// ---------------------------------------------------------------- journal lines

using journal_lines::Line;

// A new line as the posting record starts it: nothing settled yet, the VAT
// blank until given.
Line newLine() {
    Line l;
    l.vat.reset();
    return l;
}

// Postings as a small company books them over a year: supplier and customer
// invoices with their VAT lines, bank statements and cash vouchers, in
// ascending posting number and month.
class JournalGenerator {
public:
    // plannedLines is raised to at least 1 so the month division in nextPosting never divides by
    // zero.
    JournalGenerator(uint64_t seed, uint64_t plannedLines)
        : random_(seed), plannedLines_(std::max<uint64_t>(plannedLines, 1)), partners_(makePartners(3000)) {}

    std::vector<Line> nextPosting() {
        ++posting_;
        // The month follows the share of the planned lines made so far: at 500,000 of 1,000,000
        // lines, 500000*12/1000000 = 6, which gives month 7. The cap of 11 keeps lines made beyond
        // the plan, such as later appends, in month 12.
        month_ = static_cast<int>(std::min<uint64_t>(11, linesMade_ * 12 / plannedLines_)) + 1;
        std::vector<Line> lines;
        // One draw of 100 chooses the kind of posting: below 38 a purchase invoice, 38 to 67 a
        // sale, 68 to 89 a bank statement, and the rest a cash voucher. A draw of 40, for example,
        // gives a sales invoice.
        int64_t kind = random_.below(100);
        if (kind < 38) purchaseInvoice(lines);
        else if (kind < 68) salesInvoice(lines);
        else if (kind < 90) bankStatement(lines);
        else cashVoucher(lines);
        // Numbering is filled in only after the kind-specific builder has run, so the builders
        // leave posting, line and month alone; lines count from 1 within each posting.
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].posting = posting_;
            lines[i].line = static_cast<int64_t>(i) + 1;
            lines[i].month = month_;
        }
        linesMade_ += lines.size();
        return lines;
    }

    int64_t lastPosting() const { return posting_; }

private:
    // A whole-forint amount spread over five orders of magnitude.
    int64_t amount() {
        static const int64_t scales[] = {1, 10, 10, 100, 100, 100, 1000, 1000, 10000};
        int64_t scale = scales[random_.below(9)];
        // A three-digit base times the chosen scale, plus a remainder below that scale: with scale
        // 1000 and draws 250 and 37 the amount is 250*1000 + 37 = 250,037.
        return (100 + random_.below(900)) * scale + random_.below(scale);
    }
    int vatRate() {
        int64_t r = random_.below(100);
        // Draws 0 to 74 give 27, 75 to 82 give 18, and the rest give 5.
        return r < 75 ? 27 : r < 83 ? 18 : 5;
    }
    // Rate 5 is written with a leading space, so every rate code is two characters wide.
    static std::string rateCode(int rate) { return rate == 5 ? " 5" : std::to_string(rate); }
    static int64_t vatOf(int64_t net, int rate) {
        int64_t a = net < 0 ? -net : net;
        // Rounds half up on the absolute value and then restores the sign, so a correction mirrors
        // a normal item: net -1234 at 27 gives (33318 + 50) / 100 = 333, hence -333.
        int64_t v = (a * rate + 50) / 100;
        return net < 0 ? -v : v;
    }
    const Partner& partner() {
        // A few partners get most of the traffic, as in real books.
        int64_t n = static_cast<int64_t>(partners_.size());
        // The nested draw first picks a random upper bound and then an index below it, so low
        // indices win far more often: an inner draw of 10 limits the pick to the first 11
        // partners.
        return partners_[static_cast<size_t>(random_.below(1 + random_.below(n)))];
    }
    int itemCount(int most) {
        int64_t r = random_.below(100);
        // Draws below 45 give one item, below 75 two, below 90 three; otherwise 4 + below(most -
        // 3), which with most = 6 spans 4 to 6, and min keeps the result within most.
        int n = r < 45 ? 1 : r < 75 ? 2 : r < 90 ? 3 : 4 + static_cast<int>(random_.below(most - 3));
        return std::min(n, most);
    }
    // Days stop at 28 so that the date is valid in every month.
    Date postingDate() { return {2025, month_, 1 + static_cast<int>(random_.below(28))}; }
    std::string job() { return "M25-" + zeroPadded(1 + random_.below(40), 3); }

    // An item of a posting with its net amount and VAT, copied from the head.
    static Line taxedItem(const Line& head, const AccountText& at, const std::string& contra, bool debit, int64_t net,
                          int64_t vat, int rate, Date vatDate) {
        // Starting from a copy of the head carries over its date, document, customer and other
        // fields, and only the item-specific fields are overwritten.
        Line item = head;
        item.account = at.account;
        item.contra = contra;
        item.debit = debit;
        item.amount = net;
        item.vat = vat;
        item.vatDate = vatDate;
        item.rate = rateCode(rate);
        item.kind = "N";
        item.text = at.text;
        return item;
    }

    // About one item in five carries settlement links to earlier lines.
    void maybeSettle(Line& item) {
        if (!random_.chance(20)) return;
        // Dereferences amount, so the caller must have set it before this call; the VAT counts as
        // zero when blank.
        int64_t gross = *item.amount + item.vat.value_or(0);
        if (gross < 0) gross = -gross;
        std::vector<tables::layout::SettlementLink> links;
        int count = random_.chance(25) ? 2 : 1;
        int64_t left = gross;
        for (int k = 0; k < count; ++k) {
            // The last part takes whatever is left, so the parts always sum to the gross: gross
            // 10000 with two links may split as 5000 + 1200 = 6200 and then 3800.
            int64_t part = k + 1 == count ? left : left / 2 + random_.below(left / 4 + 1);
            left -= part;
            links.push_back({1 + random_.below(std::max<int64_t>(posting_ - 1, 1)), 1 + random_.below(3), part});
        }
        item.links = tables::layout::formatLinks(links);
        // left is zero after the loop, so settled equals gross here and covered comes out true.
        item.settled = gross - left;
        item.covered = *item.settled >= gross;
    }

    // Supplier (454) or customer (311) invoice: head line, items, a VAT line after each item.
    void invoice(std::vector<Line>& lines, bool purchase) {
        const Partner& p = partner();
        const std::string headAccount = purchase ? "454" : "311";
        const std::string vatAccount = purchase ? "466" : "467";
        // About one invoice in 200 is a correction; its nets are negated below, and it refers to
        // an earlier invoice number.
        const bool correction = random_.below(200) == 0;
        const bool imported = random_.chance(30);
        Date date = postingDate();
        Date performed = addDays(date, -static_cast<int>(random_.below(6)));
        // The due date is 8, 15 or 30 days after the posting date, while the performance date lies
        // up to five days before it.
        Date due = addDays(date, std::array<int, 3>{8, 15, 30}[static_cast<size_t>(random_.below(3))]);
        // Supplier numbers use the partner's prefix and a shared counter that wraps at 100000; own
        // invoices use a separate counter that never wraps.
        std::string number = purchase ? p.prefix + "-2025-" + zeroPadded(++supplierInvoices_ % 100000, 5)
                                      : "K2025/" + zeroPadded(++ownInvoices_, 6);
        std::string payment = random_.chance(85) ? "átutalás" : "készpénz";

        Line head = newLine();
        head.account = headAccount;
        head.debit = !purchase;
        head.date = date;
        head.performed = performed;
        head.due = due;
        head.text = purchase ? "Szállítói számla " + number : "Kimenő számla " + number;
        head.customer = p.name;
        head.document = number;
        head.type = imported ? "9" : "";
        if (imported) {
            head.voucher = number;
            head.payment = payment;
        }
        // Points at an earlier number drawn from the same counter the invoice number uses.
        if (correction) head.previous = purchase ? p.prefix + "-2025-" + zeroPadded(random_.below(supplierInvoices_ + 1), 5)
                                                 : "K2025/" + zeroPadded(1 + random_.below(ownInvoices_), 6);
        lines.push_back(head);

        // The totals are gathered while the items are made and written back to the head, which is
        // lines[0], after the loop.
        int64_t gross = 0, vatTotal = 0;
        const int items = itemCount(6);
        for (int i = 0; i < items; ++i) {
            const AccountText& at = random_.pick(purchase ? kPurchaseItems : kSaleItems);
            int rate = vatRate();
            int64_t net = amount();
            if (correction) net = -net;
            int64_t vat = vatOf(net, rate);
            // The item's contra account is the head account and it is debited on purchases, the
            // opposite side of the head.
            Line item = taxedItem(head, at, headAccount, purchase, net, vat, rate, performed);
            item.partner = p.code;
            // Only cost accounts starting with '5' may carry a job code, on about 30 percent of
            // their items.
            if (at.account[0] == '5' && random_.chance(30)) {
                item.job = job();
                item.jobType = 1;
            }
            maybeSettle(item);
            lines.push_back(item);

            // Copied from the local head, whose VAT is still blank, so the VAT line carries its
            // amount only in the amount field.
            Line vatLine = head;
            vatLine.account = vatAccount;
            vatLine.contra = headAccount;
            vatLine.debit = purchase;
            vatLine.amount = vat;
            vatLine.text = (purchase ? "Levonható ÁFA " : "Fizetendő ÁFA ") + std::to_string(rate) + "%";
            lines.push_back(vatLine);
            gross += net + vat;
            vatTotal += vat;
        }
        lines[0].amount = gross;
        // Imported invoices keep their VAT total in vatAmount and leave vat blank; the others put
        // it in vat.
        if (imported) lines[0].vatAmount = vatTotal;
        else lines[0].vat = vatTotal;
    }

    void purchaseInvoice(std::vector<Line>& lines) { invoice(lines, true); }
    void salesInvoice(std::vector<Line>& lines) { invoice(lines, false); }

    // A bank statement: receipts (items credited) or payments (items debited).
    void bankStatement(std::vector<Line>& lines) {
        const bool receipts = random_.chance(45);
        Date date = postingDate();
        Line head = newLine();
        // The bank account is chosen once per statement, and every item uses it as its contra.
        head.account = random_.chance(85) ? "384" : "3841";
        head.debit = receipts;
        head.date = date;
        head.performed = date;
        head.document = "B2025/" + zeroPadded(++statements_, 4);
        head.text = receipts ? "Bankszámlakivonat, jóváírások" : "Bankszámlakivonat, terhelések";
        head.customer = "OTP Bank Nyrt.";
        lines.push_back(head);
        int64_t total = 0;
        const int items = itemCount(8);
        for (int i = 0; i < items; ++i) {
            Line item = head;
            item.contra = head.account;
            item.debit = !receipts;
            int64_t r = random_.below(100);
            bool withPartner = false;
            if (receipts) {
                if (r < 92) {
                    item.account = "311";
                    item.text = "Vevő befizetése";
                    withPartner = true;
                } else {
                    item.account = "971";
                    item.text = "Kamatjóváírás";
                }
            } else if (r < 70) {
                item.account = "454";
                item.text = "Szállító kiegyenlítése";
                withPartner = true;
            } else if (r < 80) {
                item.account = "532";
                item.text = "Bankköltség";
            } else if (r < 88) {
                item.account = "471";
                item.text = "Munkabér átutalása";
            } else if (r < 94) {
                item.account = "462";
                item.text = "Személyi jövedelemadó befizetése";
            } else {
                item.account = "468";
                item.text = "ÁFA befizetése";
            }
            // Bank charges are kept small (100 to 5099); every other item uses the general amount
            // spread.
            item.amount = item.account == "532" ? 100 + random_.below(5000) : amount();
            if (withPartner) {
                const Partner& p = partner();
                item.partner = p.code;
                item.customer = p.name;
            }
            maybeSettle(item);
            // The head's amount is the sum of the item amounts, set on lines[0] after the loop.
            total += *item.amount;
            lines.push_back(item);
        }
        lines[0].amount = total;
    }

    // A cash voucher: a small purchase with VAT, or a customer paying in cash.
    void cashVoucher(std::vector<Line>& lines) {
        const bool purchase = random_.chance(70);
        Date date = postingDate();
        Line head = newLine();
        head.account = "381";
        head.debit = !purchase;
        head.date = date;
        head.performed = date;
        head.document = "P2025/" + zeroPadded(++vouchers_, 5);
        lines.push_back(head);
        int64_t total = 0;
        // The head is pushed first and then changed through lines[0], so the item and the VAT line
        // copied from it carry the text, customer and, for the VAT line, the date.
        if (purchase) {
            const AccountText& at = random_.pick(kCashPurchaseItems);
            int rate = vatRate();
            int64_t net = 100 + random_.below(60000);
            int64_t vat = vatOf(net, rate);
            lines[0].text = "Pénztárkifizetés: " + at.text;
            lines[0].customer = random_.pick(kShops);
            lines[0].vat = vat;
            // taxedItem copies lines[0] after its VAT was set and then overwrites the VAT with the
            // same value; the VAT line below clears it again.
            Line item = taxedItem(lines[0], at, "381", true, net, vat, rate, date);
            if (random_.chance(30)) {
                item.job = job();
                item.jobType = 1;
            }
            maybeSettle(item);
            lines.push_back(item);
            Line vatLine = lines[0];
            vatLine.vat.reset();
            vatLine.account = "466";
            vatLine.contra = "381";
            vatLine.debit = true;
            vatLine.amount = vat;
            vatLine.text = "Levonható ÁFA " + std::to_string(rate) + "%";
            lines.push_back(vatLine);
            total = net + vat;
        } else {
            const Partner& p = partner();
            lines[0].text = "Pénztárbevétel, vevő befizetése";
            lines[0].customer = p.name;
            Line item = lines[0];
            item.account = "311";
            item.contra = "381";
            item.debit = false;
            // The cash receipt is a tenth of a general amount plus 100, so it stays smaller than
            // invoice items.
            item.amount = amount() / 10 + 100;
            item.partner = p.code;
            maybeSettle(item);
            lines.push_back(item);
            total = *item.amount;
        }
        lines[0].amount = total;
    }

    Random random_;
    uint64_t plannedLines_;
    // Lines made so far, which nextPosting adds to and uses to place each posting in its month.
    uint64_t linesMade_ = 0;
    std::vector<Partner> partners_;
    // Counts postings across the whole run, including the ones made for the appends after
    // generation, so appended postings continue the numbering.
    int64_t posting_ = 0;
    int month_ = 1;
    int64_t supplierInvoices_ = 0;
    int64_t ownInvoices_ = 0;
    int64_t statements_ = 0;
    int64_t vouchers_ = 0;
};

struct Generated {
    uint64_t lines = 0;
    uint64_t deleted = 0;
    uint64_t memos = 0;
    double seconds = 0;
};

// Writes a journal of exactly `lines` lines in batches, then deletes the lines
// of one posting in a thousand, as deletions leave them behind.
Generated generateJournal(const fs::path& file, uint64_t lines, JournalGenerator& gen) {
    // The table is created and then opened exclusively, and all records go through appendBatch
    // before any are removed.
    Generated g;
    auto start = Clock::now();
    Table::create(file, tables::layout::journalFields(), tables::layout::kHungarian852);
    auto table = Table::open(file, tables::OpenMode::Exclusive);
    const journal_lines::Writer writer(*table);
    constexpr size_t kBatch = 10000;
    std::vector<tables::Record> batch;
    batch.reserve(kBatch);
    std::vector<uint32_t> toDelete;
    while (g.lines < lines) {
        std::vector<Line> posting = gen.nextPosting();
        // The last posting is cut short so the journal holds exactly the number of lines asked
        // for.
        if (posting.size() > lines - g.lines) posting.resize(lines - g.lines);
        // Every thousandth posting, those numbered 500, 1500, 2500 and so on, is marked for
        // deletion as a whole.
        const bool deleteIt = gen.lastPosting() % 1000 == 500;
        for (const Line& l : posting) {
            // g.lines counts the lines written before this one, so it is the zero-based position
            // the record will take.
            if (deleteIt) toDelete.push_back(static_cast<uint32_t>(g.lines));
            if (!l.links.empty()) ++g.memos;
            batch.push_back(writer.record(l));
            ++g.lines;
            // Flushes every 10000 records; the partial batch left at the end is appended after the
            // loop.
            if (batch.size() == kBatch) {
                table->appendBatch(batch);
                batch.clear();
            }
        }
    }
    if (!batch.empty()) table->appendBatch(batch);
    // Removal waits until every record is in place, so the positions gathered above are all valid.
    for (uint32_t r : toDelete) table->remove(r);
    g.deleted = toDelete.size();
    g.seconds = secondsSince(start);
    return g;
}

// ---------------------------------------------------------------- the measured steps

// Reads the whole file with read() in 1 MiB chunks.
double plainRead(const fs::path& file, uint64_t& checksum) {
    // The buffer is allocated before the clock starts, so the time covers only opening and
    // reading.
    std::vector<char> buffer(1 << 20);
    auto start = Clock::now();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    while (true) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A read cut short by a signal is retried rather than taken as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        // Adding one byte from the middle of each chunk makes the data read actually used; the
        // total is printed modulo 1000.
        checksum += static_cast<unsigned char>(buffer[static_cast<size_t>(n) / 2]);
    }
    ::close(fd);
    return secondsSince(start);
}

struct OpenTimes {
    double total = 0;              // the opening with the tags declared
    double open = 0;               // of which Table::open
    std::vector<double> firstUse;  // each tag built at its first use, after the opening
};

// The opening as the program makes it: the table opened and its three tags
// declared (a tag is built the first time it is used); then each tag used
// once, which builds it.
std::unique_ptr<Table> openWithTags(const fs::path& file, OpenTimes& times) {
    // total covers Table::open and addTags but none of the tag builds, which are timed one by one
    // in the loop below.
    auto start = Clock::now();
    auto table = Table::open(file, tables::OpenMode::Shared);
    times.open = secondsSince(start);
    table->addTags(tables::layout::journalTags());
    times.total = secondsSince(start);
    times.firstUse.clear();
    for (const tables::TagDef& def : tables::layout::journalTags()) {
        const auto used = Clock::now();
        // Asking for the order is what builds the tag; the size is then checked against
        // recordCount, and any mismatch throws.
        const size_t entries = table->tag(def.name)->order().size();
        times.firstUse.push_back(secondsSince(used));
        if (entries != table->recordCount()) throw std::runtime_error("tag " + def.name + " does not hold every record");
    }
    return table;
}

struct Sums {
    int64_t debit = 0;
    int64_t credit = 0;
};

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Debit and credit totals by account over the live records, in physical order.
std::map<std::string, Sums> sumByAccount(const Table& table) {
    // The fields are looked up by name once, and each record is then read at the fixed offsets
    // they give.
    const tables::RecordWalk walk(table);
    const auto account = walk.field("szamlaszam");
    const auto debit = walk.field("tartozik");
    const auto amount = walk.field("osszeg");
    // Account numbers fit in 8 bytes: a small open-addressing table keyed by
    // the raw bytes, as a report over a large journal would keep its totals.
    struct Slot {
        uint64_t key = 0;
        bool used = false;
        Sums sums;
    };
    // The size must stay a power of two, because probing wraps with a mask of size - 1 and the
    // hash below yields 12 bits.
    std::vector<Slot> slots(4096);
    size_t used = 0;
    auto slotOf = [&](uint64_t key) -> Slot& {
        for (;;) {
            // Multiplying by an odd constant and keeping the top 12 of 64 bits gives an index from
            // 0 to 4095.
            size_t i = (key * 0x9E3779B97F4A7C15ULL) >> 52;  // 12 bits: 4096 slots
            // Linear probing: the first slot holding the key is returned, or else the first free
            // slot is claimed for it.
            for (size_t k = 0; k < slots.size(); ++k, i = (i + 1) & (slots.size() - 1)) {
                if (slots[i].used && slots[i].key == key) return slots[i];
                if (!slots[i].used) {
                    // Throws once more than half the slots, 2048 accounts, are in use, which keeps
                    // probe runs short.
                    if (++used * 2 > slots.size()) throw std::runtime_error("too many accounts for the bench's table");
                    slots[i].used = true;
                    slots[i].key = key;
                    return slots[i];
                }
            }
        }
    };
    // Must hold before the walk, since each key is copied into a single uint64_t.
    if (account.length > 8) throw std::runtime_error("account field wider than 8");
    walk.forEachLive([&](uint32_t r) {
        // The key starts at zero, so bytes beyond the field length are zero for every record and
        // equal field bytes always give equal keys.
        uint64_t key = 0;
        std::memcpy(&key, walk.record(r) + account.offset, static_cast<size_t>(account.length));
        Sums& into = slotOf(key).sums;
        const int64_t value = walk.integer(r, amount);
        if (walk.logical(r, debit)) into.debit += value;
        else into.credit += value;
    });
    std::unordered_map<std::string, Sums> sums;
    for (const Slot& slot : slots)
        if (slot.used) sums[std::string(reinterpret_cast<const char*>(&slot.key), static_cast<size_t>(account.length))] = slot.sums;
    std::map<std::string, Sums> sorted;
    // Trimming spaces can make two raw keys the same text, so the sums are added together rather
    // than assigned.
    for (auto& [key, s] : sums) {
        std::string k = key;
        while (!k.empty() && k.back() == ' ') k.pop_back();
        while (!k.empty() && k.front() == ' ') k.erase(0, 1);
        Sums& into = sorted[k];
        into.debit += s.debit;
        into.credit += s.credit;
    }
    return sorted;
}

// One line per account in map order, "account debit credit"; the dbfread output must match this
// text byte for byte.
std::string formatSums(const std::map<std::string, Sums>& sums) {
    std::string out;
    for (auto& [account, s] : sums)
        out += account + " " + std::to_string(s.debit) + " " + std::to_string(s.credit) + "\n";
    return out;
}

struct ChildResult {
    bool ran = false;
    int status = -1;
    std::string output;
    double seconds = 0;
};

// Runs a program with an argument list (no shell) and collects its output.
ChildResult runProgram(const std::vector<std::string>& argv) {
    ChildResult result;
    int pipeFd[2];
    // O_CLOEXEC keeps both pipe ends out of the program that is run; only the dup2 copy on stdout
    // survives exec, because dup2 leaves the new descriptor without that flag.
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) return result;
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return result;
    }
    // The child must call execv with a full path, since execv does not search PATH; if exec fails
    // it exits 127, which the caller sees as ran with a non-zero exit.
    if (pid == 0) {
        ::dup2(pipeFd[1], STDOUT_FILENO);
        ::execv(args[0], args.data());
        _exit(127);
    }
    ::close(pipeFd[1]);
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(pipeFd[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Reading to the end before waitpid keeps a child with large output from blocking on a
        // full pipe.
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFd[0]);
    int status = 0;
    // The time runs from before fork until the child is reaped, so it includes the interpreter's
    // start-up.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.seconds = secondsSince(start);
    result.ran = true;
    result.status = status;
    return result;
}

// Appends the lines one Table::append at a time; after each posting every tag
// is brought up to date, as the next look-up through it would.
double timeAppends(Table& table, const std::vector<std::vector<Line>>& postings) {
    // The Writer is made before the clock starts, so the time covers only building records,
    // appending and updating the tags.
    const journal_lines::Writer writer(table);
    auto start = Clock::now();
    for (const auto& posting : postings) {
        for (const Line& l : posting) table.append(writer.record(l));
        // The result of order() is discarded; the call is made only so that each tag is brought up
        // to date after every posting.
        for (const tables::TagDef& def : tables::layout::journalTags()) table.tag(def.name)->order();
    }
    return secondsSince(start);
}

// The last posting is cut short so that exactly count lines come back, as in generateJournal.
std::vector<std::vector<Line>> nextLines(JournalGenerator& gen, size_t count) {
    std::vector<std::vector<Line>> postings;
    size_t made = 0;
    while (made < count) {
        postings.push_back(gen.nextPosting());
        if (postings.back().size() > count - made) postings.back().resize(count - made);
        made += postings.back().size();
    }
    return postings;
}

// ---------------------------------------------------------------- the report

struct Row {
    std::string step;
    bench::Runs runs;
    std::string aim;
    std::string met;
    bool indent = false;
};

// Each step's median, its ratio to the plain read's median, the aim, and the
// runs' spread.
void printTable(const std::vector<Row>& rows, const bench::Runs& plain) {
    std::printf("\n%-44s %10s %13s   %-30s %-14s %s\n", "step (median)", "seconds", "x plain read", "aim", "met",
                "seconds: median (least to most)");
    std::printf("%s\n", std::string(150, '-').c_str());
    for (const Row& r : rows) {
        std::string step = (r.indent ? "  " : "") + r.step;
        const double s = r.runs.median();
        // The ratio is printed as 0 when the plain read's median is 0, to avoid dividing by zero.
        std::printf("%-44s %10.4f %13.2f   %-30s %-14s %s\n", step.c_str(), s,
                    plain.median() > 0 ? s / plain.median() : 0.0, r.aim.c_str(), r.met.c_str(), r.runs.text().c_str());
    }
    std::printf("load average (1 minute) at the end: %.2f\n", bench::loadAverage());
}

void usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--lines N] [--folder DIR]\n"
                 "  --lines N     journal lines to generate (default 1000000)\n"
                 "  --folder DIR  where to write the journal (kept afterwards; must not hold one);\n"
                 "                by default a temporary folder that is removed at the end\n",
                 program);
}

int run(int argc, char** argv) {
    uint64_t lines = 1000000;
    std::optional<fs::path> folderArg;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(argv[0]);
            return 0;
        }
        // A flag that takes a value but comes last is a usage error rather than an out-of-range
        // read of argv.
        if ((a == "--lines" || a == "--folder") && i + 1 >= argc) {
            usage(argv[0]);
            return 2;
        }
        if (a == "--lines") {
            std::string_view v = argv[++i];
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), lines);
            // from_chars must use the whole argument, so "10k" or "12 " is rejected, as are 0 and
            // anything above 100000000.
            if (ec != std::errc() || p != v.data() + v.size() || lines == 0 || lines > 100000000) {
                std::fprintf(stderr, "--lines needs a whole number from 1 to 100000000, not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (a == "--folder") {
            folderArg = fs::path(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument \"%s\"\n", argv[i]);
            usage(argv[0]);
            return 2;
        }
    }

    OwnedFolder folder;
    if (folderArg) {
        folder.path = *folderArg;
        fs::create_directories(folder.path);
        // A given folder is refused if it already holds either journal file, so an existing
        // journal is never overwritten.
        for (const char* name : {"sz_tavir.dbf", "sz_tavir.dbt"})
            if (tables::resolvePath(folder.path / name)) {
                std::fprintf(stderr, "%s already holds %s; give a folder without a journal\n",
                             folder.path.c_str(), name);
                return 2;
            }
    } else {
        // mkdtemp replaces the trailing XXXXXX in place, and the string then holds the name of the
        // folder it made.
        std::string pattern = (fs::temp_directory_path() / "tavira-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a temporary folder: %s\n", std::strerror(errno));
            return 1;
        }
        folder.path = pattern;
        folder.remove = true;
    }
    const fs::path journal = folder.path / std::string(tables::layout::kJournal);

    std::printf("bench_journal: table layer on a journal of %s lines\n", withThousands(lines).c_str());
    std::printf("folder: %s%s\n", folder.path.c_str(), folder.remove ? " (removed at the end)" : "");
    std::printf("machine: %ld cores online\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    std::fflush(stdout);

    // Generation: a setup step, written without the flushes between steps.
    JournalGenerator gen(20250101, lines);
    // Generation is timed with sync writes off; sync is turned back on only around the appends
    // later.
    tables::setSyncWrites(false);
    Generated g = generateJournal(journal, lines, gen);
    const auto dbfSize = fs::file_size(journal);
    const auto dbtSize = fs::file_size(fs::path(journal).replace_extension(".dbt"));
    std::printf("generated %s lines (%s deleted, %s with settlement links) in %.1f s, %.0f lines/s, "
                "sync off\n",
                withThousands(g.lines).c_str(), withThousands(g.deleted).c_str(), withThousands(g.memos).c_str(),
                g.seconds, static_cast<double>(g.lines) / g.seconds);
    std::printf("sz_tavir.dbf %.1f MB, sz_tavir.dbt %.1f MB\n", static_cast<double>(dbfSize) / 1e6,
                static_cast<double>(dbtSize) / 1e6);
    std::fflush(stdout);

    std::vector<Row> rows;
    rows.push_back({"generate the journal (sync off)", bench::Runs{{g.seconds}}, "", ""});

    // Plain read: once to warm the page cache, then timed.
    uint64_t checksum = 0;
    // The first read only warms the page cache and is not timed.
    plainRead(journal, checksum);
    const bench::Runs plain = bench::timed(bench::kRuns, [&] { plainRead(journal, checksum); });
    rows.push_back({"plain read of sz_tavir.dbf, 1 MiB chunks", plain, "", ""});
    std::printf("plain read: %.4f s, %.0f MB/s (checksum %llu)\n", plain.median(),
                static_cast<double>(dbfSize) / 1e6 / plain.median(), static_cast<unsigned long long>(checksum % 1000));

    // Open without tags: the floor of every open.
    const bench::Runs openBare = bench::timed(bench::kRuns, [&] { auto t = Table::open(journal, tables::OpenMode::Shared); });
    // Each of these runs opens and closes the table, giving the cost of an open with nothing else.
    rows.push_back({"open, no tags", openBare, "", ""});

    // a. Open with the journal's three tags, each run on a table of its own.
    bench::Runs openTotal, openAlone, built;
    // One series per declared tag, in the order journalTags() lists them; the loop below also
    // guards against the sizes differing.
    std::vector<bench::Runs> firstUse(tables::layout::journalTags().size());
    std::unique_ptr<Table> table;
    for (int i = 0; i < bench::kRuns; ++i) {
        // The previous run's table is closed before the next open, so each run starts on a table
        // of its own.
        table.reset();
        OpenTimes times;
        table = openWithTags(journal, times);
        openTotal.seconds.push_back(times.total);
        openAlone.seconds.push_back(times.open);
        double sum = 0;
        for (size_t t = 0; t < times.firstUse.size() && t < firstUse.size(); ++t) {
            firstUse[t].seconds.push_back(times.firstUse[t]);
            sum += times.firstUse[t];
        }
        built.seconds.push_back(sum);
    }
    // The aim compares medians; missing it only prints NO and never changes the exit status.
    const bool openMet = openTotal.median() <= 3 * plain.median();
    rows.push_back({"open with the 3 journal tags declared", openTotal, "within 3x plain read", openMet ? "yes" : "NO"});
    rows.push_back({"of which Table::open", openAlone, "", "", true});
    rows.push_back({"the 3 tags built at their first use", built, "", ""});
    for (size_t i = 0; i < firstUse.size(); ++i)
        rows.push_back({"of which tag " + tables::layout::journalTags()[i].name, firstUse[i], "", "", true});

    // b. The walk, on the table the last run opened: its first run is the
    // first through the table's mapping.
    std::map<std::string, Sums> sums;
    // Each run overwrites sums with the same totals, and the last run's result is compared with
    // dbfread's.
    const bench::Runs walk = bench::timed(bench::kRuns, [&] { sums = sumByAccount(*table); });
    const bool walkMet = walk.median() <= 2 * plain.median();
    rows.push_back({"walk: osszeg by account, debit/credit", walk, "within 2x plain read", walkMet ? "yes" : "NO"});

    // d. The same walk by python3-dbfread, on the same file before the appends.
    std::printf("dbfread walk running ...\n");
    std::fflush(stdout);
    const std::string script = TAVIRA_DBFREAD_WALK;
    ChildResult py = runProgram({"/usr/bin/python3", script, journal.string()});
    const bool pyOk = py.ran && WIFEXITED(py.status) && WEXITSTATUS(py.status) == 0;
    // Python's time includes starting the interpreter, so ours is counted as a bare open plus the
    // walk.
    const double ours = openBare.median() + walk.median();
    const double faster = pyOk ? py.seconds / ours : 0;
    // Agreement requires the two outputs to be exactly the same text, so any difference in
    // formatting counts as a disagreement.
    const bool agree = pyOk && py.output == formatSums(sums);
    if (pyOk) {
        char met[64];
        // faster is the ratio of dbfread's time to ours, and the aim is met at 30 or more.
        std::snprintf(met, sizeof met, "%s (%.0fx)", faster >= 30 ? "yes" : "NO", faster);
        rows.push_back({"dbfread walk (same sums)", bench::Runs{{py.seconds}}, "ours at least 30x faster", met});
    } else {
        rows.push_back({"dbfread walk: failed, see above", bench::Runs{{py.seconds}}, "ours at least 30x faster", "not measured"});
    }

    // c. Appends, one line at a time, with the table's three tags kept current.
    constexpr size_t kAppends = 10000;
    // The generator continues from where the journal ended, so the appended postings carry later
    // posting numbers.
    auto first = nextLines(gen, kAppends);
    // The first 10000 lines are appended with sync on and the next 10000 with it off, then sync is
    // restored; each series runs on fresh lines.
    tables::setSyncWrites(true);
    double appendSync = timeAppends(*table, first);
    auto second = nextLines(gen, kAppends);
    tables::setSyncWrites(false);
    double appendNoSync = timeAppends(*table, second);
    tables::setSyncWrites(true);
    rows.push_back({withThousands(kAppends) + " appends, sync on (as the program)", bench::Runs{{appendSync}}, "", ""});
    rows.push_back({withThousands(kAppends) + " appends, sync off", bench::Runs{{appendNoSync}}, "", ""});
    // Deleted lines are not subtracted, so recordCount is compared with every record ever written,
    // removed ones included.
    const uint32_t expected = static_cast<uint32_t>(lines + 2 * kAppends);
    const bool countOk = table->recordCount() == expected;
    // The table is closed here, after its count has been read and before the report is printed.
    table.reset();

    printTable(rows, plain);
    std::printf("\n");
    std::printf("appends: %.3f ms a line with sync on, %.3f ms with sync off\n", appendSync * 1000 / kAppends,
                appendNoSync * 1000 / kAppends);
    if (pyOk) {
        std::printf("ours/dbfread = %.5f (open %.4f s + walk %.4f s against %.1f s): %.0fx faster\n", ours / py.seconds,
                    openBare.median(), walk.median(), py.seconds, faster);
        std::printf("dbfread's sums by account %s ours (%zu accounts)\n", agree ? "agree with" : "DIFFER FROM",
                    sums.size());
    } else {
        std::printf("dbfread walk failed (%s %s): %s\n", "/usr/bin/python3", script.c_str(),
                    py.ran ? "non-zero exit" : "could not start");
    }
    std::printf("record count after the appends %s\n", countOk ? "as expected" : "WRONG");
    std::printf("\naims: open with tags within 3x plain read: %s; walk within 2x: %s; at least 30x faster than "
                "dbfread: %s\n",
                openMet ? "met" : "missed", walkMet ? "met" : "missed",
                !pyOk ? "not measured" : faster >= 30 ? "met" : "missed");
    // Timing never fails the run; a wrong result does.
    return (pyOk && !agree) || !countOk ? 1 : 0;
}

}  // namespace

// An exception thrown anywhere in run is printed with the program's name and ends the run with
// status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_journal: %s\n", e.what());
        return 1;
    }
}
