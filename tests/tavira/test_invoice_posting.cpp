// The posting of imported invoices, without a window: the lines of a
// posting field by field (read back by python3-dbfread), the selection, the
// partners found and created, refusals, a run that stops halfway.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "invoice_tables.h"
#include "journal_lines.h"
#include "posting/invoice_posting.h"
#include "reports/vat_table_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using tables::Value;
using Fields = std::vector<std::pair<std::string, Value>>;

// A cash invoice of gross 1270 at 27 % on accounts 311 and 911.
Fields cashInvoice(const std::string& number) {
    return {{"szamlaszam", number}, {"sz_kelte", tables::Date{2024, 3, 5}}, {"teljesites", "2024-03-04"},
            {"fiz_hatar", "2024.03.20"}, {"fiz_mod", "készpénz"},       {"vegosszeg", 1270},
            {"nev1", "Vevő Bt."},        {"adoszam", "12345678-2-41"},   {"cim", "1111|Budapest|Fő|utca|1.|"},
            {"alap27", 1000},            {"afa27", 270},                  {"tartozik", "311"},
            {"kovetel", "911"}};
}

Fields with(Fields f, const std::vector<std::pair<std::string, Value>>& changes) {
    for (const auto& [name, value] : changes) {
        bool found = false;
        for (auto& [n, v] : f)
            if (n == name) v = value, found = true;
        if (!found) f.push_back({name, value});
    }
    return f;
}

class InvoicePosting : public tables::testing::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        invoice_tables::makeNavTables(dir);
        tables::Table::create(dir / layout::kJournal, layout::journalFields());
        tables::Table::create(dir / layout::kPartners, layout::partnerFields());
        settings.lastIssueDate = {2024, 12, 31};
        settings.cashText = "Készpénzes számla";
        settings.otherText = "Átutalásos számla";
        settings.payableVat = "467";
        settings.reclaimableVat = "466";
        settings.month = 3;
    }

    fs::path headersFile() const {
        return dir / layout::kNavFolder / (settings.outgoing ? layout::kOutgoingHeaders : layout::kIncomingHeaders);
    }
    void addInvoices(const std::vector<Fields>& invoices) {
        auto t = tables::Table::open(headersFile(), tables::OpenMode::Exclusive);
        for (const Fields& f : invoices) {
            tables::Record r = t->blankRecord();
            for (const auto& [name, value] : f) r.set(name, value);
            t->append(r);
        }
    }
    void addPartner(int64_t code, const std::string& name, const std::string& tax) {
        auto t = tables::Table::open(dir / layout::kPartners, tables::OpenMode::Exclusive);
        tables::Record r = t->blankRecord();
        r.set("partnerkod", static_cast<long long>(code));
        r.set("nev", name);
        r.set("adoszam", tax);
        t->append(r);
    }
    // The head line of a posting: debited for an outgoing invoice, credited for an incoming one.
    void addJournalLine(int64_t posting, const std::string& document, const std::string& kind, bool outgoing = true) {
        auto t = tables::Table::open(dir / layout::kJournal, tables::OpenMode::Exclusive);
        t->append(journal_lines::record(*t, {.posting = posting,
                                             .line = 1,
                                             .vat = std::nullopt,
                                             .settled = std::nullopt,
                                             .covered = std::nullopt,
                                             .debit = outgoing,
                                             .document = document,
                                             .type = kind}));
    }
    invoice_posting::Result post() {
        auto headers = tables::Table::open(headersFile(), tables::OpenMode::Shared);
        auto journal = tables::Table::open(dir / layout::kJournal, tables::OpenMode::Shared);
        auto partners = tables::Table::open(dir / layout::kPartners, tables::OpenMode::Shared);
        return invoice_posting::postInvoices(*headers, *journal, *partners, settings);
    }
    std::vector<std::string> journal(const std::vector<std::string>& fields) const {
        return invoice_tables::readBack(dir / layout::kJournal, fields);
    }
    // Every posting's debits equal its credits; the posting numbers in order.
    std::vector<int64_t> balancedPostings() const {
        auto t = tables::Table::open(dir / layout::kJournal, tables::OpenMode::ReadOnly);
        std::map<int64_t, int64_t> balance;
        std::vector<int64_t> numbers;
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            const int64_t n = t->get(r, "iktatoszam").asInt();
            if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
            const int64_t amount = t->get(r, "osszeg").asInt();
            balance[n] += t->get(r, "tartozik").asBool() ? amount : -amount;
        }
        for (const auto& [n, b] : balance) EXPECT_EQ(b, 0) << "posting " << n;
        return numbers;
    }
    std::vector<std::string> partners() const {
        return invoice_tables::readBack(dir / layout::kPartners, {"partnerkod", "nev", "adoszam", "cim"});
    }
    std::vector<std::string> marks() const { return invoice_tables::readBack(headersFile(), {"szamlaszam", "konyvelt"}); }

    invoice_posting::Settings settings;
};

TEST_F(InvoicePosting, ACashInvoiceGivesThreeLines) {
    addInvoices({cashInvoice("K-1")});
    const auto r = post();
    EXPECT_EQ(r.posted, 1);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(journal({"iktatoszam", "al_iktato", "szamlaszam", "ellszamla", "tartozik", "osszeg", "afa", "afa_osszeg",
                       "afaszaz", "afatipus", "rendezve", "kiegyenlit", "partnerkod", "fiz_mod", "tipus"}),
              (std::vector<std::string>{"1\t1\t311\t-\tT\t1270\t-\t270\t-\t-\t-\t-\t-\tkészpénz\t9",
                                        "1\t2\t911\t311\tF\t1000\t270\t-\t27\tN\t1270\tT\t1\tkészpénz\t9",
                                        "1\t3\t467\t911\tF\t270\t-\t-\t-\t-\t-\t-\t-\t-\t9"}));
    EXPECT_EQ(journal({"biz_szam", "bizonylat", "sz_datum", "telj_datum", "afa_datum", "fiz_hatar", "honap", "ugyfel",
                       "megnevezes"}),
              (std::vector<std::string>(
                  {"K-1\tK-1\t2024-03-05\t2024-03-04\t2024-03-04\t2024-03-20\t3\tVevő Bt.\tKészpénzes számla",
                   "K-1\tK-1\t2024-03-05\t2024-03-04\t2024-03-04\t2024-03-20\t3\tVevő Bt.\tKészpénzes számla",
                   "K-1\tK-1\t2024-03-05\t2024-03-04\t2024-03-04\t2024-03-20\t3\tVevő Bt.\tKészpénzes számla"})));
    // The buyer became partner 1, its address through the partner form.
    EXPECT_EQ(partners(), (std::vector<std::string>{"1\tVevő Bt.\t12345678-2-41\t1111|Budapest|Fő|utca|1.|"}));
    EXPECT_EQ(marks(), (std::vector<std::string>{"K-1\tT"}));
    // A second run posts nothing.
    const auto again = post();
    EXPECT_EQ(again.posted, 0);
    EXPECT_EQ(invoice_posting::closingMessage(again), "Adatátvétel befejezve. 0 számla könyvelve.");
    EXPECT_EQ(journal({"iktatoszam"}).size(), 3u);
}

TEST_F(InvoicePosting, SelectionRemainderAndConsecutiveNumbers) {
    addJournalLine(41, "RÉGI", "");
    addJournalLine(42, "K-9", "9");  // posted by an earlier run
    const Fields other = with(cashInvoice(""), {{"fiz_mod", "átutalás"}});
    addInvoices({
        with(other, {{"szamlaszam", "K-2"}, {"vegosszeg", 1271}}),                       // 1001 on the first item
        with(other, {{"szamlaszam", "K-3"}, {"tartozik", ""}}),                            // later
        with(other, {{"szamlaszam", "K-4"}, {"tartozik", "-311"}}),                        // never
        with(other, {{"szamlaszam", "K-5"}, {"kovetel", "-"}}),                            // posted on "-"
        with(other, {{"szamlaszam", "K-6"}, {"sz_kelte", tables::Date{2025, 1, 1}}}),      // after the date
        with(other, {{"szamlaszam", "K-7"}, {"nev1", ""}, {"adoszam", ""}}),               // private person
        with(other, {{"szamlaszam", "K-8"}, {"vegosszeg", 0}}),                            // no gross
        with(other, {{"szamlaszam", "K-9"}}),                                              // in the journal
        with(other, {{"szamlaszam", "RÉGI"}}),                                             // same number, other kind
        {{"szamlaszam", "K-10"}, {"nev1", "Mentes"}, {"tartozik", "311"}, {"kovetel", "911"},
         {"vegosszeg", 500}, {"afam_tipus", "KM"}},                                        // KM without a base
        {{"szamlaszam", "K-11"}, {"nev1", "Mentes"}, {"tartozik", "311"}, {"kovetel", "911"},
         {"vegosszeg", 800}, {"afam_alap", 800}, {"afam_tipus", "KBAET"}},                 // an exemption case code
        {{"szamlaszam", "K-12"}, {"nev1", "Fedetlen"}, {"tartozik", "311"}, {"kovetel", "911"},
         {"vegosszeg", 500}},                                                              // no base at all
        with(other, {{"szamlaszam", "K-13-0123456789012345678901"}}),                      // longer than biz_szam
        with(other, {{"szamlaszam", "K-14"}, {"alape", 100}, {"vegosszeg", 1370}}),        // a base no line carries
    });
    const auto r = post();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.posted, 5);
    EXPECT_EQ(journal({"iktatoszam", "al_iktato", "biz_szam", "szamlaszam", "ellszamla", "osszeg", "afa", "afaszaz",
                       "rendezve", "kiegyenlit"}),
              (std::vector<std::string>{
                  "41\t1\tRÉGI\t-\t-\t-\t-\t-\t-\t-",
                  "42\t1\tK-9\t-\t-\t-\t-\t-\t-\t-",
                  "43\t1\tK-2\t311\t-\t1271\t-\t-\t-\t-",
                  "43\t2\tK-2\t911\t311\t1001\t270\t27\t0\tF",
                  "43\t3\tK-2\t467\t911\t270\t-\t-\t-\t-",
                  "44\t1\tK-5\t311\t-\t1270\t-\t-\t-\t-",
                  "44\t2\tK-5\t-\t311\t1000\t270\t27\t0\tF",
                  "44\t3\tK-5\t467\t-\t270\t-\t-\t-\t-",
                  "45\t1\tRÉGI\t311\t-\t1270\t-\t-\t-\t-",
                  "45\t2\tRÉGI\t911\t311\t1000\t270\t27\t0\tF",
                  "45\t3\tRÉGI\t467\t911\t270\t-\t-\t-\t-",
                  "46\t1\tK-10\t311\t-\t500\t-\t-\t-\t-",
                  "46\t2\tK-10\t911\t311\t500\t0\tKM\t0\tF",
                  "47\t1\tK-11\t311\t-\t800\t-\t-\t-\t-",
                  "47\t2\tK-11\t911\t311\t800\t0\tKBAET\t0\tF",
              }));
    EXPECT_EQ(balancedPostings(), (std::vector<int64_t>{41, 42, 43, 44, 45, 46, 47}));
    // The VAT table lists the exempt lines, the exemption case code among them, as exempt sales.
    {
        auto t = tables::Table::open(dir / layout::kJournal, tables::OpenMode::ReadOnly);
        namespace vt = reports::vat_table;
        vt::Selection sel;
        sel.kindCode = 'N';
        sel.firstMonth = 1;
        sel.lastMonth = 12;
        const vt::Listing listing = vt::build(*t, sel, {"467", "466"}, "yyyy.MM.dd.");
        std::vector<QString> exempt;
        for (const auto& row : listing.rows) {
            if (!row[17].isEmpty()) exempt.push_back(row[vt::cell::kDocument] + "=" + row[17]);  // exempt column
        }
        EXPECT_EQ(exempt, (std::vector<QString>{"K-10=500", "K-11=800"}));
    }
    ASSERT_EQ(r.refused.size(), 3);
    EXPECT_EQ(r.refused[0].number, "K-12");
    EXPECT_EQ(r.refused[1].number, "K-13-0123456789012345678901");
    EXPECT_EQ(r.refused[2].number, "K-14");
    EXPECT_TRUE(invoice_posting::closingMessage(r).startsWith(
        "Adatátvétel befejezve. 5 számla könyvelve.\nNem könyvelt számlák:\n„K-12”: "));
    // With private persons allowed, the invoice without a name finds or makes a partner without one.
    settings.privatePersons = true;
    EXPECT_EQ(post().posted, 1);
    const auto lines = journal({"iktatoszam", "biz_szam", "ugyfel", "partnerkod"});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "48\tK-7\t-\t3");
    EXPECT_EQ(partners(), (std::vector<std::string>{"1\tVevő Bt.\t12345678-2-41\t1111|Budapest|Fő|utca|1.|",
                                                    "2\tMentes\t-\t|", "3\t-\t-\t1111|Budapest|Fő|utca|1.|"}));
}

TEST_F(InvoicePosting, IncomingInvoicesAndTheTaxKey) {
    settings.outgoing = false;
    addPartner(5, "Szállító Kft.", "11111111-2-41");  // the long form of the partner screen
    addPartner(6, "Adószám nélküli", "");
    const Fields base = {{"sz_kelte", tables::Date{2024, 3, 5}}, {"vegosszeg", 1270}, {"alap27", 1000},
                         {"afa27", 270},   {"tartozik", "521"},  {"kovetel", "454"}, {"e_nev1", "Szállító"}};
    addInvoices({
        with(base, {{"szamlaszam", "B-1"}, {"e_adoszam", "11111111"}, {"nev1", "Cég"}}),
        with(base, {{"szamlaszam", "B-2"}, {"nev1", "Cég"}}),
        with(base, {{"szamlaszam", "B-3"}, {"e_adoszam", "22222222-1-42"}, {"nev1", "Cég"},
                    {"e_cim", "2000 Szentendre Fő tér 1"}}),
    });
    const auto r = post();
    EXPECT_EQ(r.posted, 3);
    EXPECT_EQ(journal({"iktatoszam", "al_iktato", "szamlaszam", "ellszamla", "tartozik", "osszeg", "partnerkod"}),
              (std::vector<std::string>{"1\t1\t454\t-\tF\t1270\t-", "1\t2\t521\t454\tT\t1000\t5",
                                        "1\t3\t466\t454\tT\t270\t-",  "2\t1\t454\t-\tF\t1270\t-",
                                        "2\t2\t521\t454\tT\t1000\t6", "2\t3\t466\t454\tT\t270\t-",
                                        "3\t1\t454\t-\tF\t1270\t-",   "3\t2\t521\t454\tT\t1000\t7",
                                        "3\t3\t466\t454\tT\t270\t-"}));
    EXPECT_EQ(partners().back(), "7\tSzállító\t22222222-1-42\t2000|Szentendre|Fő tér 1");
    balancedPostings();
}

// A run stopped after an invoice's lines and before its mark: the next run
// finds the invoice in the journal, marks it and posts nothing of it again,
// whatever its accounts say now; a header already marked is not written.
TEST_F(InvoicePosting, AnInvoiceAlreadyInTheJournalIsMarkedPosted) {
    addJournalLine(7, "K-1", "9");
    addJournalLine(8, "K-2", "9");
    addJournalLine(9, "K-3", "");  // the same number, not an imported invoice
    addInvoices({cashInvoice("K-1"), with(cashInvoice("K-2"), {{"tartozik", "-"}}), cashInvoice("K-3")});
    const auto r = post();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(marks(), (std::vector<std::string>{"K-1\tT", "K-2\tT", "K-3\tT"}));
    EXPECT_EQ(journal({"iktatoszam", "biz_szam"}),
              (std::vector<std::string>{"7\tK-1", "8\tK-2", "9\tK-3", "10\tK-3", "10\tK-3", "10\tK-3"}));
    const auto modified = fs::last_write_time(headersFile());
    EXPECT_EQ(post().posted, 0);
    EXPECT_EQ(fs::last_write_time(headersFile()), modified);
}

// An incoming invoice "K-1" in the journal does not make the outgoing "K-1"
// posted: the outgoing one is neither posted (the journal's guard goes by the
// number) nor marked, so the review screen does not show it as posted.
TEST_F(InvoicePosting, AnInvoiceOfTheOtherDirectionIsNotMarked) {
    addJournalLine(7, "K-1", "9", false);
    addInvoices({cashInvoice("K-1")});
    const auto r = post();
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(marks(), (std::vector<std::string>{"K-1\t-"}));
}

// In an incoming invoice the buyer is the company itself and the issuer the
// partner: the issuer's name, not the buyer's, decides whether the invoice
// has a partner or is one of a private person.
TEST_F(InvoicePosting, IncomingInvoicesAreTakenByTheIssuersName) {
    settings.outgoing = false;
    const Fields base = {{"sz_kelte", tables::Date{2024, 3, 5}}, {"vegosszeg", 1270}, {"alap27", 1000},
                         {"afa27", 270},   {"tartozik", "521"},  {"kovetel", "454"}};
    addInvoices({
        with(base, {{"szamlaszam", "B-1"}, {"e_nev1", "Szállító"}, {"e_adoszam", "11111111"}}),  // no buyer name
        with(base, {{"szamlaszam", "B-2"}, {"nev1", "Cég"}, {"e_nev1", "  "}}),                 // no issuer name
    });
    auto r = post();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(marks(), (std::vector<std::string>{"B-1\tT", "B-2\t-"}));
    settings.privatePersons = true;
    r = post();
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(journal({"iktatoszam", "al_iktato", "biz_szam", "ugyfel", "partnerkod"}),
              (std::vector<std::string>{"1\t1\tB-1\tSzállító\t-", "1\t2\tB-1\tSzállító\t1", "1\t3\tB-1\tSzállító\t-",
                                        "2\t1\tB-2\t-\t-", "2\t2\tB-2\t-\t2", "2\t3\tB-2\t-\t-"}));
}

// The next partner code is taken once, from the last partner, and raised by
// one after each new partner, passing over a code that a partner already has.
TEST_F(InvoicePosting, NewPartnersTakeTheNextFreeCodes) {
    addPartner(5, "Öt Kft.", "55555555-2-41");
    addPartner(3, "Három Kft.", "33333333-2-41");
    addInvoices({with(cashInvoice("K-1"), {{"nev1", "Első"}, {"adoszam", "11111111-2-41"}}),
                 with(cashInvoice("K-2"), {{"nev1", "Ötödik"}, {"adoszam", "55555555-2-41"}}),
                 with(cashInvoice("K-3"), {{"nev1", "Második"}, {"adoszam", "22222222-2-41"}}),
                 with(cashInvoice("K-4"), {{"nev1", "Harmadik"}, {"adoszam", "12121212-2-41"}})});
    EXPECT_EQ(post().posted, 4);
    const auto codes = invoice_tables::readBack(dir / layout::kPartners, {"partnerkod", "nev"});
    EXPECT_EQ(codes, (std::vector<std::string>{"5\tÖt Kft.", "3\tHárom Kft.", "4\tElső", "6\tMásodik", "7\tHarmadik"}));
}

TEST_F(InvoicePosting, ARunThatFailsKeepsWhatWasPostedAndNothingOfTheInvoiceInHand) {
    addInvoices({cashInvoice("K-1"), with(cashInvoice("K-2"), {{"fiz_mod", "bankkártyás fizetés"}}),
                 cashInvoice("K-3")});
    const auto r = post();
    EXPECT_EQ(r.posted, 1);
    EXPECT_TRUE(r.error.startsWith("A(z) „K-2” számla nem könyvelhető: ")) << r.error.toStdString();
    EXPECT_TRUE(r.error.endsWith("Az előtte könyvelt 1 számla könyvelve maradt.")) << r.error.toStdString();
    EXPECT_EQ(journal({"biz_szam"}), (std::vector<std::string>{"K-1", "K-1", "K-1"}));
    EXPECT_EQ(marks(), (std::vector<std::string>{"K-1\tT", "K-2\t-", "K-3\t-"}));
}

// A VAT line needs the VAT account of its direction: without one the run
// stops before the invoice, rather than booking its VAT on no account.
TEST_F(InvoicePosting, WithoutTheVatAccountOfItsDirectionAnInvoiceWithVatStopsTheRun) {
    for (const bool outgoing : {true, false}) {
        SCOPED_TRACE(outgoing ? "outgoing" : "incoming");
        SetUp();
        settings.outgoing = outgoing;
        (outgoing ? settings.payableVat : settings.reclaimableVat) = "  ";
        const Fields exempt = {{"szamlaszam", "M-1"}, {"nev1", "Mentes"}, {"e_nev1", "Mentes"}, {"tartozik", "311"},
                               {"kovetel", "911"},    {"vegosszeg", 800},  {"afam_alap", 800}, {"afam_tipus", "AM"}};
        addInvoices({exempt, with(cashInvoice("K-1"), {{"e_nev1", "Szállító"}})});
        const auto r = post();
        EXPECT_EQ(r.posted, 1);
        EXPECT_TRUE(r.error.startsWith("A(z) „K-1” számla nem könyvelhető: ")) << r.error.toStdString();
        EXPECT_EQ(journal({"biz_szam"}), (std::vector<std::string>{"M-1", "M-1"}));
        EXPECT_EQ(marks(), (std::vector<std::string>{"M-1\tT", "K-1\t-"}));
        TearDown();
    }
}

TEST_F(InvoicePosting, ADeliveryDateThatIsNotADateStopsTheRun) {
    addInvoices({with(cashInvoice("K-1"), {{"teljesites", "márc. 4"}})});
    const auto r = post();
    EXPECT_EQ(r.posted, 0);
    EXPECT_EQ(r.error, "A(z) „K-1” számla egyik dátuma („márc. 4”) nem dátum; a könyvelés megállt. Az előtte "
                       "könyvelt 0 számla könyvelve maradt.");
    EXPECT_TRUE(journal({"biz_szam"}).empty());
}

}  // namespace
