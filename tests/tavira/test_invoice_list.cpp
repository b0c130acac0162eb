// The import of an invoice list into the outgoing invoice tables, in both tag
// sets; every table is read back by python3-dbfread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "invoice_tables.h"
#include "posting/invoice_list.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tests/tables/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using invoice_tables::readBack;
using invoice_tables::writeFile;

// The header columns read back, in this order; each expected header row below is their values
// joined by tabs, with "-" where a field comes back empty.
const std::vector<std::string> kHeaderFields = {
    "szamlaszam", "konyvelt", "arfolyam", "sz_kelte", "teljesites", "fiz_hatar", "vegosszeg", "nev1", "cim",
    "adoszam",    "bankszam", "e_nev1",   "e_cim",    "e_adoszam",  "alap5",     "afa5",      "alap18", "afa18",
    "alap27",     "afa27",    "afam_alap", "afam_tipus"};
// The line table's columns, in the order the expected line rows list them.
const std::vector<std::string> kLineFields = {"szamlaszam", "sz_kelte", "megnevez", "mennyiseg", "m_egyseg",
                                              "netto_ar",   "netto_o",  "brutto_o", "afa_o",     "afa"};

// A Hungarian list: namespace prefixes other than ns1-ns5, an element with
// an attribute, a product name that holds "ns2:" and spans two lines.
const std::string kHungarian = R"(<?xml version="1.0" encoding="UTF-8"?>
<ns7:szamlak xmlns:ns7="http://schemas.nav.gov.hu/2013/szamla">
  <ns7:szamla>
    <ns7:fejlec>
      <ns7:szlasorszam>A-1</ns7:szlasorszam>
      <ns7:szladatum>2024-01-15</ns7:szladatum>
      <ns7:teljdatum>2024-01-14</ns7:teljdatum>
      <ns7:fiz_hatarido>2024-01-30</ns7:fiz_hatarido>
    </ns7:fejlec>
    <ns7:szamlakibocsato>
      <ns7:adoszam>11111111-2-41</ns7:adoszam>
      <ns7:nev>Kiállító Kft.</ns7:nev>
      <ns7:cim><ns7:iranyitoszam>1011</ns7:iranyitoszam><ns7:telepules>Budapest</ns7:telepules><ns7:kozterulet_neve>Fő</ns7:kozterulet_neve><ns7:kozterulet_jellege>tér</ns7:kozterulet_jellege><ns7:hazszam>2</ns7:hazszam></ns7:cim>
      <ns7:kibocsato_bankszla>11700000-12345678</ns7:kibocsato_bankszla>
    </ns7:szamlakibocsato>
    <ns7:vevo>
      <ns7:nev lang="hu">Vevő Bt.</ns7:nev>
      <ns7:adoszam>22222222-1-42</ns7:adoszam>
      <ns7:cim>
        <ns7:iranyitoszam>1111</ns7:iranyitoszam>
        <ns7:telepules>Budapest</ns7:telepules>
        <ns7:kozterulet_neve>Fő</ns7:kozterulet_neve>
        <ns7:kozterulet_jellege>utca</ns7:kozterulet_jellege>
        <ns7:hazszam>1.</ns7:hazszam>
      </ns7:cim>
    </ns7:vevo>
    <ns7:termek_szolgaltatas_tetelek>
      <ns7:termeknev>Csavar ns2:M8
horganyzott</ns7:termeknev>
      <ns7:menny>2.5</ns7:menny>
      <ns7:mertekegys>db</ns7:mertekegys>
      <ns7:nettoegysar>400.5</ns7:nettoegysar>
      <ns7:nettoar>1000</ns7:nettoar>
      <ns7:adokulcs>27</ns7:adokulcs>
      <ns7:adoertek>270</ns7:adoertek>
      <ns7:bruttoar>1270</ns7:bruttoar>
    </ns7:termek_szolgaltatas_tetelek>
    <ns7:osszesites>
      <ns7:afarovat><ns7:nettoar>1000</ns7:nettoar><ns7:adokulcs>27</ns7:adokulcs><ns7:adoertek>270</ns7:adoertek><ns7:bruttoar>1270</ns7:bruttoar></ns7:afarovat>
      <ns7:vegosszeg><ns7:bruttoarossz>1270</ns7:bruttoarossz></ns7:vegosszeg>
    </ns7:osszesites>
  </ns7:szamla>
  <szamla>
    <fejlec><szlasorszam>A-2</szlasorszam><szladatum>2024-01-16</szladatum></fejlec>
    <vevo><nev>Második Vevő</nev></vevo>
    <osszesites>
      <afarovat><nettoar>1000.5</nettoar><adokulcs>27</adokulcs><adoertek>269.5</adoertek><bruttoar>1270</bruttoar></afarovat>
      <vegosszeg><bruttoarossz>1500</bruttoarossz></vegosszeg>
    </osszesites>
  </szamla>
  <szamla>
    <fejlec><szlasorszam>A-3</szlasorszam><szladatum>2024-01-17</szladatum></fejlec>
    <vevo><nev>Harmadik</nev></vevo>
    <osszesites>
      <afarovat><nettoar>200</nettoar><adokulcs>5</adokulcs><adoertek>10</adoertek><bruttoar>210</bruttoar></afarovat>
      <afarovat><nettoar>300</nettoar><adokulcs>05</adokulcs><adoertek>15</adoertek><bruttoar>315</bruttoar></afarovat>
      <vegosszeg><bruttoarossz>525</bruttoarossz></vegosszeg>
    </osszesites>
  </szamla>
</ns7:szamlak>
)";

// An English list: 27 % written "0.27" and "0.2700", two exempt rows, an exempt line.
const std::string kEnglish = R"(<?xml version="1.0" encoding="UTF-8"?>
<q:Invoices xmlns:q="urn:example:query">
  <q:invoice>
    <q:invoiceNumber>E-1</q:invoiceNumber>
    <q:invoiceIssueDate>2024-02-01</q:invoiceIssueDate>
    <q:invoiceDeliveryDate>2024-02-01</q:invoiceDeliveryDate>
    <q:paymentDate>2024-02-10</q:paymentDate>
    <q:supplierInfo>
      <q:supplierTaxNumber><q:taxpayerId>11111111</q:taxpayerId><q:vatCode>2</q:vatCode></q:supplierTaxNumber>
      <q:supplierName>Kiállító Kft.</q:supplierName>
      <q:supplierAddress><q:postalCode>1011</q:postalCode><q:city>Budapest</q:city><q:streetName>Fő</q:streetName><q:publicPlaceCategory>tér</q:publicPlaceCategory><q:number>2</q:number></q:supplierAddress>
      <q:supplierBankAccountNumber>11700000-12345678</q:supplierBankAccountNumber>
    </q:supplierInfo>
    <q:customerInfo>
      <q:customerTaxNumber><q:taxpayerId>22222222</q:taxpayerId></q:customerTaxNumber>
      <q:customerName>Vevő Bt.</q:customerName>
      <q:customerAddress><q:postalCode>1111</q:postalCode><q:city>Budapest</q:city><q:streetName>Fő</q:streetName><q:publicPlaceCategory>utca</q:publicPlaceCategory><q:number>1.</q:number></q:customerAddress>
    </q:customerInfo>
    <q:line>
      <q:lineDescription>Könyv</q:lineDescription>
      <q:quantity>3</q:quantity>
      <q:unitOfMeasure>db</q:unitOfMeasure>
      <q:unitPriceHUF>100.5</q:unitPriceHUF>
      <q:lineNetAmountHUF>301.5</q:lineNetAmountHUF>
      <q:vatExemption><q:case>AAM</q:case><q:reason>alanyi</q:reason></q:vatExemption>
      <q:lineGrossAmountNormalHUF>301.5</q:lineGrossAmountNormalHUF>
    </q:line>
    <q:summary>
      <q:vatRate><q:vatPercentage>0.27</q:vatPercentage></q:vatRate>
      <q:vatRateNetAmountHUF>1000</q:vatRateNetAmountHUF>
      <q:vatRateVatAmountHUF>270</q:vatRateVatAmountHUF>
      <q:vatRate><q:vatExemption><q:case>AAM</q:case></q:vatExemption></q:vatRate>
      <q:vatRateNetAmountHUF>100</q:vatRateNetAmountHUF>
      <q:vatRateVatAmountHUF>0</q:vatRateVatAmountHUF>
      <q:vatRate><q:vatExemption><q:case>KBAET</q:case></q:vatExemption></q:vatRate>
      <q:vatRateNetAmountHUF>200</q:vatRateNetAmountHUF>
      <q:vatRateVatAmountHUF>0</q:vatRateVatAmountHUF>
      <q:invoiceGrossAmountHUF>1470.5</q:invoiceGrossAmountHUF>
    </q:summary>
  </q:invoice>
  <q:invoice>
    <q:invoiceNumber>E-2</q:invoiceNumber>
    <q:invoiceIssueDate>2024-02-02</q:invoiceIssueDate>
    <q:customerInfo><q:customerName>Másik</q:customerName></q:customerInfo>
    <q:summary>
      <q:vatRate><q:vatPercentage>0.2700</q:vatPercentage></q:vatRate>
      <q:vatRateNetAmountHUF>1000</q:vatRateNetAmountHUF>
      <q:vatRateVatAmountHUF>270</q:vatRateVatAmountHUF>
      <q:invoiceGrossAmountHUF>1270</q:invoiceGrossAmountHUF>
    </q:summary>
  </q:invoice>
</q:Invoices>
)";

// Each test writes a list into the scratch folder's Export_lista.xml, imports it into the outgoing
// header and line tables made in SetUp, and checks those tables through readBack.
class InvoiceList : public tables::testing::ScratchFolder {
protected:
    void SetUp() override {
        // The base SetUp runs first so that dir is ready before the NAV tables are created in it.
        ScratchFolder::SetUp();
        invoice_tables::makeNavTables(dir);
    }

    // The path of a NAV table inside the scratch folder.
    fs::path nav(std::string_view name) const { return dir / layout::kNavFolder / name; }
    // Every call writes the same file name, so a later call replaces the earlier list; the
    // expected messages in BadListsImportNothing quote this path.
    fs::path list(const std::string& bytes) {
        const fs::path p = dir / "Export_lista.xml";
        writeFile(p, bytes);
        return p;
    }
    // Both tables are opened anew on each call, in shared mode, so one test can import twice and
    // read back in between.
    invoice_list::Result import(const fs::path& file) {
        auto headers = tables::Table::open(nav(layout::kOutgoingHeaders), tables::OpenMode::Shared);
        auto lines = tables::Table::open(nav(layout::kOutgoingLines), tables::OpenMode::Shared);
        return invoice_list::importList(file, *headers, *lines);
    }
    // One tab-joined string per header record, in kHeaderFields order.
    std::vector<std::string> headers() const { return readBack(nav(layout::kOutgoingHeaders), kHeaderFields); }
    // One tab-joined string per line record, in kLineFields order.
    std::vector<std::string> lines() const { return readBack(nav(layout::kOutgoingLines), kLineFields); }
    // The message of an import that fails.
    std::string failure(const fs::path& file) {
        // Only ListError is caught: any other exception escapes and fails the test.
        try {
            import(file);
        } catch (const invoice_list::ListError& e) {
            return e.what();
        }
        // A successful import yields this text, so a comparison against an expected message shows
        // plainly that nothing was refused.
        return "no failure";
    }
};

// Three invoices, two with bare tags, show that rows and amounts are read whatever prefix the tags
// carry or lack.
TEST_F(InvoiceList, HungarianTagSet) {
    const auto r = import(list(kHungarian));
    // All three szamla elements are added, but only A-1 has a termek_szolgaltatas_tetelek, hence
    // one line.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.lines, 1);
    // Worked numbers: for A-2, 1000.5 rounds to 1000 and 269.5 to 270, and 1500 − 1000 − 270 =
    // 230; for A-3, 525 − 200 − 10 = 315, the whole "05" row.
    EXPECT_EQ(headers(), (std::vector<std::string>{
        // one 27 % row, nothing left over; the buyer's address in parts, each followed by "|"
        "A-1\t-\t1.0\t2024-01-15\t2024-01-14\t2024-01-30\t1270\tVevő Bt.\t1111|Budapest|Fő|utca|1.|\t22222222-1-42\t"
        "11700000-12345678\tKiállító Kft.\t1011|Budapest|Fő|tér|2|\t11111111-2-41\t-\t-\t-\t-\t1000\t270\t-\t-",
        // amounts rounded half to even; what the rates leave of 1500 goes to afam_alap as "AM"
        "A-2\t-\t1.0\t2024-01-16\t-\t-\t1500\tMásodik Vevő\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t1000\t270\t230\tAM",
        // rate text "5" fills the 5 % fields, "05" nothing: its 315 falls into the remainder
        "A-3\t-\t1.0\t2024-01-17\t-\t-\t525\tHarmadik\t-\t-\t-\t-\t-\t-\t200\t10\t-\t-\t-\t-\t315\tAM"}));
    // The product name keeps "ns2:" and its line break becomes "|".
    EXPECT_EQ(lines(), (std::vector<std::string>{
        "A-1\t2024-01-15\tCsavar ns2:M8|horganyzott\t2.5\tdb\t400.0\t1000\t1270\t270\t-"}));
}

// Here gross 1470.5 rounds half to even to 1470, and the line's 301.5 to 302 and its unit price
// 100.5 to 100.0.
TEST_F(InvoiceList, EnglishTagSet) {
    const auto r = import(list(kEnglish));
    // Both invoice elements are added; the second has no address, dates or line.
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(headers(), (std::vector<std::string>{
        // "0.27" fills 27 %; the second exempt row replaces the first; no remainder is worked out;
        // the buyer's tax number is not read in this tag set
        "E-1\t-\t1.0\t2024-02-01\t2024-02-01\t2024-02-10\t1470\tVevő Bt.\t1111|Budapest|Fő|utca|1.|\t-\t"
        "11700000-12345678\tKiállító Kft.\t1011|Budapest|Fő|tér|2|\t11111111\t-\t-\t-\t-\t1000\t270\t200\tKBAET",
        // "0.2700" fills nothing
        "E-2\t-\t1.0\t2024-02-02\t-\t-\t1270\tMásik\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-"}));
    // The exempt line carries afa 0, its gross equals its net, and its exemption case AAM sits in
    // the afa field.
    EXPECT_EQ(lines(), (std::vector<std::string>{
        "E-1\t2024-02-01\tKönyv\t3.0\tdb\t100.0\t302\t302\t0\tAAM"}));
}

// Invoices already on file are only marked posted on a second import: their values are not
// overwritten and their lines are not added again.
TEST_F(InvoiceList, ASecondImportOnlyMarks) {
    import(list(kHungarian));
    // The header rows after the first import, used as the baseline the marked rows must match.
    const auto before = headers();
    // The same list again, with a new invoice and another address for one on file.
    std::string again = kHungarian;
    // 29 is the length of the replaced element; find hits the buyer's house number first, since
    // the issuer's is "2".
    again.replace(again.find("<ns7:hazszam>1.</ns7:hazszam>"), 29, "<ns7:hazszam>9.</ns7:hazszam>");
    // A replace of zero characters inserts the new invoice A-4 just before the closing root tag.
    again.replace(again.find("</ns7:szamlak>"), 0,
                  "<szamla><fejlec><szlasorszam>A-4</szlasorszam><szladatum>2024-01-18</szladatum></fejlec>"
                  "<vevo><nev>Negyedik</nev></vevo><osszesites><vegosszeg><bruttoarossz>100</bruttoarossz>"
                  "</vegosszeg></osszesites></szamla>\n");
    const auto r = import(list(again));
    EXPECT_EQ(r.added, 1);
    // A-1, A-2 and A-3 are found on file and marked; only A-4 is new.
    EXPECT_EQ(r.marked, 3);
    EXPECT_EQ(r.lines, 0);
    const auto after = headers();
    ASSERT_EQ(after.size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        std::string expected = before[i];
        // The first "\t-\t" follows the invoice number, so it is konyvelt; the changed house
        // number must not reach the row.
        expected.replace(expected.find("\t-\t"), 3, "\tT\t");  // konyvelt, nothing else
        EXPECT_EQ(after[i], expected);
    }
    EXPECT_EQ(after[3].substr(0, 6), "A-4\t-\t");
    // A-1's line is not written a second time.
    EXPECT_EQ(lines().size(), 1u);
}

// A number that repeats within one list: the first occurrence is added, the second only marks it.
TEST_F(InvoiceList, AnInvoiceTwiceInOneListIsAddedOnceAndMarked) {
    // The second X has gross 20 and no date, yet the row keeps 10 and the first date; with no rate
    // rows the whole 10 goes to afam_alap as "AM".
    const std::string twice = R"(<szamlak><szamla><szlasorszam>X</szlasorszam><szladatum>2024-01-01</szladatum>
<bruttoarossz>10</bruttoarossz></szamla><szamla><szlasorszam>X</szlasorszam><bruttoarossz>20</bruttoarossz></szamla></szamlak>)";
    const auto r = import(list(twice));
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(headers(), (std::vector<std::string>{
        "X\tT\t1.0\t2024-01-01\t-\t-\t10\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t10\tAM"}));
}

// Every bad list must throw ListError and leave both tables empty, even though the valid G-1 comes
// before the fault.
TEST_F(InvoiceList, BadListsImportNothing) {
    // A good invoice first: nothing of it is written when a later part of the file is bad.
    const std::string good = "<szamla><szlasorszam>G-1</szlasorszam><szladatum>2024-01-01</szladatum>"
                             "<termek_szolgaltatas_tetelek><termeknev>x</termeknev></termek_szolgaltatas_tetelek>"
                             "<bruttoarossz>10</bruttoarossz></szamla>";
    // name labels the failing case in the trace; message is the expected beginning of the error
    // text.
    struct Case {
        std::string name, xml, message;
    };
    // Each message either names the invoice by number, or counts invoices from 1 ("2." is the
    // second szamla), or gives the line of the XML fault.
    const std::vector<Case> cases = {
        {"not well-formed", "<szamlak>" + good + "<szamla><szlasorszam>B</szlasorszam></szamlak>",
         "Az XML állomány (" + (dir / "Export_lista.xml").string() +
             ") hibás: egy záró elem nem a nyitott elemet zárja le, vagy hiányzik (1. sor)."},
        {"no tag after <, on line 3", "<szamlak>\n" + good + "\n<>",
         "Az XML állomány (" + (dir / "Export_lista.xml").string() +
             ") hibás: felismerhetetlen jelölés a „<” után (3. sor)."},
        {"amount with a comma", "<szamlak>" + good + "<szamla><szlasorszam>B-2</szlasorszam><bruttoarossz>12,5</bruttoarossz></szamla></szamlak>",
         "Hibás összeg a(z) „B-2” számlában: <bruttoarossz> értéke „12,5”."},
        {"empty amount", "<szamlak>" + good + "<szamla><szlasorszam>B-3</szlasorszam><afarovat><nettoar/></afarovat></szamla></szamlak>",
         "Hibás összeg a(z) „B-3” számlában: <nettoar> értéke „”."},
        {"date that is not a date", "<szamlak>" + good + "<szamla><szlasorszam>B-4</szlasorszam><szladatum>2024-02-30</szladatum></szamla></szamlak>",
         "Hibás dátum a(z) „B-4” számlában: <szladatum> értéke „2024-02-30”."},
        {"English amount", "<Invoices><invoice><invoiceNumber>B-5</invoiceNumber><vatRateNetAmountHUF>1e3</vatRateNetAmountHUF></invoice></Invoices>",
         "Hibás összeg a(z) „B-5” számlában: <vatRateNetAmountHUF> értéke „1e3”."},
        {"invoice without a number", "<szamlak>" + good + "<szamla><szladatum>2024-01-01</szladatum></szamla></szamlak>",
         "A lista 2. számlájának nincs számlaszáma (<szlasorszam>)."},
        {"line without a date", "<szamlak><szamla><szlasorszam>B-6</szlasorszam><termek_szolgaltatas_tetelek/></szamla></szamlak>",
         "A(z) „B-6” számla tétele nem keltezhető"},
        {"value too wide", "<szamlak>" + good + "<szamla><szlasorszam>B-7</szlasorszam><teljdatum>2024-01-01 és 2024-01-31 között</teljdatum></szamla></szamlak>",
         "A(z) „B-7” számla <teljdatum> értéke nem írható a(z) teljesites mezőbe"},
        {"neither tag set", "<valami><szamlaszam>1</szamlaszam></valami>", "Nem megfelelő állomány"},
        {"an invoice inside another", "<szamlak><szamla><szlasorszam>N-1</szlasorszam><szamla/></szamla></szamlak>",
         "A lista 2. számlája egy másik számlán belül áll."},
    };
    // The same fixture is reused across cases; the tables stay empty because no case writes
    // anything.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = failure(list(c.xml));
        // Only the expected prefix is compared, because messages may go on; the full text is
        // streamed on mismatch.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
        EXPECT_TRUE(headers().empty());
        EXPECT_TRUE(lines().empty());
    }
    // A path that was never written gives its own message.
    EXPECT_EQ(failure(dir / "nincs.xml"), "Nincs meg az XML állomány");
}

// The list's bounds, each shown by the smallest file over it: a file larger
// than kListSizeLimit (sparse, so it costs no disk) and a FIFO are refused
// before a byte is read, a list of more than two million elements and
// attributes before it is parsed; each message names the file and the bound,
// and nothing is written.
TEST_F(InvoiceList, AListOverItsBoundsOrNoRegularFileIsRefused) {
    // Three files, one for each bound: size, file type and element count.
    const fs::path large = dir / "large.xml", fifo = dir / "fifo.xml", crowded = dir / "crowded.xml";
    writeFile(large, "<szamlak/>");
    // The file grows to one byte over the limit without its bytes being written.
    fs::resize_file(large, invoice_list::kListSizeLimit + 1);
    // failure() on this FIFO must return instead of waiting for a writer, so it has to be refused
    // before it is opened for reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One more '<' than the two-million bound the message names.
    writeFile(crowded, std::string(2'000'001, '<'));
    const struct {
        fs::path file;
        std::string said;
    } cases[] = {
        {large, "Az XML állomány (" + large.string() + ") túl nagy (32 MB): a program legfeljebb 32 MB méretű"},
        {fifo, "Az XML állomány (" + fifo.string() + ") nem közönséges fájl, hanem csővezeték (FIFO)"},
        {crowded, "Az XML állomány (" + crowded.string() + ") túl sok elemet tartalmaz: a program legfeljebb 2000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const std::string message = failure(c.file);
        EXPECT_EQ(message.substr(0, c.said.size()), c.said) << message;
        // Each refusal also ends by saying that nothing was taken over from the file.
        EXPECT_NE(message.find("semmi sem került átvételre"), std::string::npos) << message;
        EXPECT_TRUE(headers().empty());
    }
    // The same count bounds a list read from memory.
    EXPECT_THROW(invoice_list::readList(std::string(2'000'001, '='), [](const std::string&) { return false; }),
                 invoice_list::ListError);
}

// Values of any length: the message quotes each value's beginning and says
// that it was cut (an amount of 1 MB; a list once held one of 100 MB, which
// is now refused by its size).
TEST_F(InvoiceList, AHugeValueIsQuotedCutInTheMessage) {
    // Wraps one invoice, numbered by the first argument, in a Hungarian list.
    const auto invoice = [](const std::string& number, const std::string& rest) {
        return "<szamlak><szamla><szlasorszam>" + number + "</szlasorszam>" + rest + "</szamla></szamlak>";
    };
    // A one-million-character value, far wider than any field.
    const std::string mega(1'000'000, 'x');
    struct Case {
        std::string name, xml, message;
    };
    // Each message quotes the first 80 characters of the huge value, then "…" and "(rövidítve)",
    // whether the value is an amount, a text for a 10-character field or the invoice number
    // itself.
    const std::vector<Case> cases = {
        {"amount", invoice("H-1", "<bruttoarossz>" + std::string(1'000'000, '9') + "</bruttoarossz>"),
         "Hibás összeg a(z) „H-1” számlában: <bruttoarossz> értéke „" + std::string(80, '9') +
             "…” (rövidítve). Az állományból semmi sem került átvételre."},
        {"text too wide", invoice("H-2", "<teljdatum>" + mega + "</teljdatum>"),
         "A(z) „H-2” számla <teljdatum> értéke nem írható a(z) teljesites mezőbe: A(z) TELJESITES mező értéke "
         "túl hosszú (10 karakter fér el): „" + std::string(80, 'x') + "…” (rövidítve). Az állományból semmi sem "
         "került átvételre."},
        {"number", invoice(mega, "<szladatum>tegnap</szladatum>"),
         "Hibás dátum a(z) „" + std::string(80, 'x') + "…” (rövidítve) számlában: <szladatum> értéke „tegnap”. "
         "Az állományból semmi sem került átvételre."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared here, not a prefix, so its closing sentence is fixed too.
        EXPECT_EQ(failure(list(c.xml)), c.message);
        EXPECT_TRUE(headers().empty());
    }
}

// 200000 nested <a> elements lie between the number and the amount; readList must still reach
// bruttoarossz.
TEST_F(InvoiceList, DeepNestingIsReadWithoutExhaustingTheStack) {
    std::string xml = "<szamlak><szamla><szlasorszam>D-1</szlasorszam>";
    for (int i = 0; i < 200000; ++i) xml += "<a>";
    xml += "<bruttoarossz>5</bruttoarossz>";
    for (int i = 0; i < 200000; ++i) xml += "</a>";
    xml += "</szamla></szamlak>";
    // The callback answers false for every string it gets.
    const auto plan = invoice_list::readList(xml, [](const std::string&) { return false; });
    ASSERT_EQ(plan.invoices.size(), 1u);
    // bruttoarossz fills the header's vegosszeg, as in the tables above.
    EXPECT_EQ(plan.invoices[0].header.find("vegosszeg")->value.asInt(), 5);
}

// The tag set follows from the elements present, not from a namespace alone.
TEST_F(InvoiceList, TheTagSetByTheDocumentsElements) {
    const auto tagSet = [](const std::string& xml) {
        return invoice_list::readList(xml, [](const std::string&) { return false; }).tagSet;
    };
    using invoice_list::TagSet;
    EXPECT_EQ(tagSet("<a:szamlak xmlns:a='http://schemas.nav.gov.hu/2013/szamla'/>"), TagSet::Hungarian);
    // An unknown root is still Hungarian when it holds a szamla with a szlasorszam.
    EXPECT_EQ(tagSet("<lista><szamla><szlasorszam>1</szlasorszam></szamla></lista>"), TagSet::Hungarian);
    // An Invoices root under any prefix selects the English set.
    EXPECT_EQ(tagSet("<x:Invoices xmlns:x='urn:q'/>"), TagSet::English);
    // Both: read once, in the Hungarian tag set.
    EXPECT_EQ(tagSet("<Invoices><szamla><szlasorszam>1</szlasorszam></szamla></Invoices>"), TagSet::Hungarian);
    // A lowercase "invoices" matches neither set, so the root name is matched with its case.
    EXPECT_EQ(tagSet("<invoices/>"), TagSet::None);
}

}  // namespace
