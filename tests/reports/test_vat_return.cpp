// The VAT return's figures and its import file afa.xml, without a window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "platform/file_writer.h"
#include "platform/registry.h"
#include "reports/vat_return_file.h"
#include "reports/vat_return_logic.h"
#include "vat_fixture.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace vat_return {
// Checks the VAT return from journal to import file without a window. Fixture journals are written
// as tables in a temporary folder. vat_return::compute turns them, with a partner lookup and a
// period, into totals and per-partner sheets, which are matched against a plain sum of the lines'
// tags or against hand-written rows. vat_return::compose then turns a result and a taxpayer into
// the XML, which is read back field by field or matched byte for byte, and is checked for
// encoding, CR LF line ends and well-formedness. Later tests cover streamed composing, replacing
// the file on disk under injected faults, and finding and starting the import launcher.
inline void PrintTo(const Sums& s, std::ostream* os) { *os << "{base " << s.base << ", VAT " << s.vat << "}"; }
// Lives in namespace vat_return so gtest finds it by argument-dependent lookup; a failing row
// shows its document number, date, net and VAT.
inline void PrintTo(const InvoiceRow& r, std::ostream* os) {
    *os << "{" << r.documentNo.toStdString() << ", " << r.date.toStdString() << ", " << r.net << ", " << r.vat << "}";
}
// Prints the seven text fields a to g in that order.
inline void PrintTo(const CorrectionRow& r, std::ostream* os) {
    *os << "{";
    // Each field is followed by |, so an empty field still shows as || and blanks stay visible in
    // a mismatch.
    for (const QString* v : {&r.a, &r.b, &r.c, &r.d, &r.e, &r.f, &r.g}) *os << v->toStdString() << "|";
    *os << "}";
}
}  // namespace vat_return

namespace fs = std::filesystem;
using namespace vat_fixture;
using vat_return::CorrectionRow;
using vat_return::InvoiceRow;

namespace {

// Passed to compute after the period, first kPayable then kReclaimable; the journals below give
// sales' VAT lines the first account and purchases' the second.
const QString kPayable = QStringLiteral("467");
const QString kReclaimable = QStringLiteral("466");

// A month of purchases and sales (March 2026), with lines outside the month
// and lines that feed no total.
std::vector<Line> marchJournal() {
    // Each add call gives one posting: a head account and document, then items with net, VAT, rate
    // and the total their feeds tag says they should reach. A tag of '-' marks an item that should
    // reach none, which is how independentSum tells them apart.
    std::vector<Line> j;
    // Sales without a partner at 27 %, 18 % and 5 %, and at 12 %.
    add(j, {.no = 1, .headAccount = "311", .headDebit = true, .doc = "V-1",
            .items = {{.account = "911", .net = 100000, .vat = 27000, .rate = "27", .feeds = "out27", .vatAccount = "467"}}});
    // The 5 % rate is spelt ' 5' here and '05' on partner 7's purchase; both must reach the 5 %
    // totals for the plain sum to match.
    add(j, {.no = 2, .headAccount = "311", .headDebit = true, .doc = "V-2",
            .items = {{.account = "911", .net = 20000, .vat = 3600, .rate = "18", .feeds = "out18", .vatAccount = "467"},
                      {.account = "912", .net = 10000, .vat = 500, .rate = " 5", .feeds = "out5", .vatAccount = "467"}}});
    // Tagged r12, so it counts in the 12 % totals and in rate12Count; together with posting 14
    // that count is 2.
    add(j, {.no = 3, .headAccount = "311", .headDebit = true, .doc = "V-3",
            .items = {{.account = "911", .net = 5000, .vat = 600, .rate = "12", .feeds = "r12", .vatAccount = "467"}}});
    // A purchase invoice of partner 7 with two rates: one invoice row.
    add(j, {.no = 4, .headAccount = "454", .doc = "SZ-7-1",
            .items = {{.account = "512", .net = 200000, .vat = 54000, .rate = "27", .feeds = "in27", .partner = 7,
                       .vatAccount = "466", .perf = tables::Date{2026, 3, 2}},
                      {.account = "513", .net = 40000, .vat = 2000, .rate = "05", .feeds = "in5", .partner = 7,
                       .vatAccount = "466"}}});
    // Purchases of partner 3; the second has no performance date.
    add(j, {.no = 5, .headAccount = "454", .doc = "SZ-3-1",
            .items = {{.account = "512", .net = 50000, .vat = 9000, .rate = "18", .feeds = "in18", .partner = 3,
                       .vatAccount = "466", .perf = tables::Date{2026, 3, 5}}},
            .headPerf = tables::Date{2026, 3, 4}});
    // perf is left empty, so the partner row takes the document date, 20260310 in the partner
    // sheet test.
    add(j, {.no = 6, .headAccount = "454", .doc = "SZ-3-2",
            .items = {{.account = "512", .net = 10000, .vat = 2700, .rate = "27", .feeds = "in27", .partner = 3,
                       .vatAccount = "466", .perf = std::nullopt}}});
    // A purchase without a partner.
    add(j, {.no = 7, .headAccount = "454", .doc = "SZ-X-1",
            .items = {{.account = "512", .net = 30000, .vat = 8100, .rate = "27", .feeds = "in27", .vatAccount = "466"}}});
    // Reverse charge: an item without its VAT line, a debit line of kind F with VAT.
    add(j, {.no = 8, .headAccount = "454", .doc = "FA-1",
            .items = {{.account = "512", .net = 60000, .vat = 16200, .rate = "27", .feeds = "rc", .kind = "F"}}});
    // Reverse charge of a partner with its VAT line: reverse charge and a
    // partner row, no rate total.
    add(j, {.no = 9, .headAccount = "454", .doc = "FA-9-1",
            .items = {{.account = "512", .net = 80000, .vat = 21600, .rate = "27", .feeds = "rc", .partner = 9,
                       .vatAccount = "466", .kind = "F"}}});
    // Reverse charge of a partner without a VAT line: reverse charge, no row.
    add(j, {.no = 10, .headAccount = "454", .doc = "FA-10-1",
            .items = {{.account = "512", .net = 70000, .vat = 18900, .rate = "27", .feeds = "rc", .partner = 10,
                       .kind = "F"}}});
    // Intra-community purchases whose VAT lines are marked K: left out
    // without a partner, counted with one.
    add(j, {.no = 11, .headAccount = "454", .doc = "EU-1",
            .items = {{.account = "512", .net = 25000, .vat = 6750, .rate = "27", .feeds = "-", .vatAccount = "466",
                       .kind = "K", .vatLineKind = "K"}}});
    // Same kind and VAT-line kind as EU-1 but with partner 11, so it is tagged in27 and expected
    // as an invoice row on partner 11's sheet.
    add(j, {.no = 12, .headAccount = "454", .doc = "EU-11-1",
            .items = {{.account = "512", .net = 15000, .vat = 4050, .rate = "27", .feeds = "in27", .partner = 11,
                       .vatAccount = "466", .kind = "K", .vatLineKind = "K"}}});
    // A sale to partner 5: output, no partner row.
    add(j, {.no = 13, .headAccount = "311", .headDebit = true, .doc = "V-5-1",
            .items = {{.account = "911", .net = 300000, .vat = 81000, .rate = "27", .feeds = "out27", .partner = 5,
                       .vatAccount = "467"}}});
    // A 12 % purchase of partner 3: only the 12 % totals.
    add(j, {.no = 14, .headAccount = "454", .doc = "SZ-3-3",
            .items = {{.account = "512", .net = 4000, .vat = 480, .rate = "12", .feeds = "r12", .partner = 3,
                       .vatAccount = "466"}}});
    // A credit note of partner 3 correcting SZ-3-1.
    add(j, {.no = 15, .headAccount = "454", .doc = "JSZ-3-1",
            .items = {{.account = "512", .net = -10000, .vat = -2700, .rate = "27", .feeds = "in27", .partner = 3,
                       .vatAccount = "466", .previous = "SZ-3-1", .perf = tables::Date{2026, 3, 20}}}});
    // Negative VAT without a partner: a credit note lowers the totals.
    add(j, {.no = 16, .headAccount = "311", .headDebit = true, .doc = "V-6",
            .items = {{.account = "911", .net = -5000, .vat = -1350, .rate = "27", .feeds = "out27", .vatAccount = "467"}}});
    // Other months, and a line without a month.
    add(j, {.no = 17, .headAccount = "311", .headDebit = true, .doc = "V-FEB",
            .items = {{.account = "911", .net = 99000, .vat = 26730, .rate = "27", .feeds = "-", .vatAccount = "467"}},
            .month = 2});
    // Tagged '-': it lies outside March, so neither the totals nor partner 3's rows may include
    // it.
    add(j, {.no = 18, .headAccount = "454", .doc = "SZ-3-APR",
            .items = {{.account = "512", .net = 7000, .vat = 1890, .rate = "27", .feeds = "-", .partner = 3,
                       .vatAccount = "466"}},
            .month = 4});
    // month is set to nullopt rather than left at its default, so this line has no month at all.
    add(j, {.no = 19, .headAccount = "454", .doc = "SZ-3-NOMONTH",
            .items = {{.account = "512", .net = 8000, .vat = 2160, .rate = "27", .feeds = "-", .partner = 3,
                       .vatAccount = "466"}},
            .month = std::nullopt});
    // One posting with items of two partners: a row for each.
    add(j, {.no = 20, .headAccount = "454", .doc = "SZ-20-1",
            .items = {{.account = "512", .net = 1000, .vat = 270, .rate = "27", .feeds = "in27", .partner = 20,
                       .vatAccount = "466"},
                      {.account = "512", .net = 2000, .vat = 540, .rate = "27", .feeds = "in27", .partner = 21,
                       .vatAccount = "466"}}});
    // A partner code without a partner record.
    add(j, {.no = 21, .headAccount = "454", .doc = "SZ-30-1",
            .items = {{.account = "512", .net = 500, .vat = 135, .rate = "27", .feeds = "in27", .partner = 30,
                       .vatAccount = "466"}}});
    // A correction whose corrected document is nowhere in the journal.
    add(j, {.no = 22, .headAccount = "454", .doc = "SZ-7-2",
            .items = {{.account = "512", .net = -1000, .vat = -270, .rate = "27", .feeds = "in27", .partner = 7,
                       .vatAccount = "466", .previous = "NINCS-1"}}});
    return j;
}

// Partner 11 has an empty tax number, and codes 4 and 30 have no record: 30 is used by posting 21
// as an unknown partner, 4 by the parametrised posting cases.
const std::vector<PartnerRecord> kPartners = {
    {3, "Alfa Kft", "11111111-2-03"},  {7, "Béta & Társa Bt.", "22222222-2-07"}, {9, "Gamma Zrt", "33333333-2-09"},
    {10, "Epszilon", "66666666-2-10"}, {11, "Delta GmbH", ""},                   {20, "Zéta Kft", "44444444-2-20"},
    {21, "Éta Kft", "55555555-2-21"},  {5, "Vevő Kft", "77777777-2-05"},
};

// The totals summed plainly from the lines' tags.
vat_return::Totals independentSum(const std::vector<Line>& journal) {
    // Sums only by tag, with no knowledge of accounts, kinds or months, so it checks compute from
    // outside.
    vat_return::Totals t;
    for (const Line& l : journal) {
        // Stays null for '-' and for any other tag, and such lines are skipped below.
        vat_return::Sums* s = nullptr;
        if (l.feeds == "out27") s = &t.output27;
        if (l.feeds == "out18") s = &t.output18;
        if (l.feeds == "out5") s = &t.output5;
        if (l.feeds == "in27") s = &t.input27;
        if (l.feeds == "in18") s = &t.input18;
        if (l.feeds == "in5") s = &t.input5;
        if (l.feeds == "rc") s = &t.reverseCharge;
        // A 12 % line also adds one to rate12Count: postings 3 and 14 give 2.
        if (l.feeds == "r12") {
            s = &t.rate12;
            t.rate12Count += 1;
        }
        if (!s) continue;
        // Dereferences amount and vat, so every tagged line must have both set; negative values
        // from credit notes lower the sums.
        s->base += *l.amount;
        s->vat += *l.vat;
    }
    return t;
}

// Reads the whole file in binary mode, so the before-and-after comparison sees every byte without
// line-end translation.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fields of each sheet of a file: form identifier, partner name, then
// (code, value) in the order written.
struct Sheet {
    // Text of the identifier element; partner is the name element, left empty on the main sheet,
    // which has none.
    QString form;
    QString partner;
    // Kept as a vector of pairs, not a map, so the tests can check order and repeated codes.
    std::vector<std::pair<QString, QString>> fields;
    // Returns the first field with the code; '<missing>' makes an absent field fail an equality
    // check with a readable value instead of matching an empty string.
    QString value(const QString& code) const {
        for (const auto& [c, v] : fields)
            if (c == code) return v;
        return QStringLiteral("<missing>");
    }
};

// Walks the XML once. Each sheet start element opens a new Sheet, and the identifier, name and
// field elements that follow fill the last one, so none of them may come before the first sheet
// element.
std::vector<Sheet> readSheets(const QByteArray& bytes) {
    std::vector<Sheet> sheets;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        // Only start elements matter; text, end tags and the declaration are passed over.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        if (name == u"nyomtatvany") sheets.emplace_back();
        else if (name == u"nyomtatvanyazonosito") sheets.back().form = xml.readElementText();
        else if (name == u"megnevezes") sheets.back().partner = xml.readElementText();
        else if (name == u"mezo") {
            // The field's code comes from its eazon attribute; readElementText then reads its text
            // and moves past its end tag.
            const QString code = xml.attributes().value(QStringLiteral("eazon")).toString();
            sheets.back().fields.emplace_back(code, xml.readElementText());
        }
    }
    // A parse error is recorded as a failure, but the sheets read so far are still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return sheets;
}

// What every afa.xml must be: well-formed for an independent checker, UTF-8
// without a byte-order mark, every line ended by CR LF.
void expectSoundFile(const QByteArray& bytes, const QString& folder) {
    // No UTF-8 byte-order mark may open the file.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Decoding the whole file sets hasError on any invalid UTF-8 sequence; the decoded text itself
    // is thrown away.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    EXPECT_FALSE(utf8.hasError()) << "not UTF-8";
    // A fatal assertion here leaves only this helper; the calling test goes on with its remaining
    // checks.
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Every LF must follow a CR and every CR must precede an LF, so a lone line end of either kind
    // fails with its byte offset.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (bytes[i] == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    // xmllint reads from a file, so the bytes are written to check.xml in the given folder,
    // overwritten on each call.
    const QString path = folder + QStringLiteral("/check.xml");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QProcess lint;
    // --noout suppresses the echoed document; only the exit code and the error text are used.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // waitForFinished also returns false when the program cannot be started, hence the hint about
    // the package.
    ASSERT_TRUE(lint.waitForFinished(30000)) << "xmllint did not run (package libxml2-utils)";
    EXPECT_EQ(lint.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// today becomes the signature date field, 20261205 in the layout test; the tax number is stored
// with hyphens, and the file carries only its digits, 12345678142.
vat_return::Taxpayer plainTaxpayer() {
    vat_return::Taxpayer p;
    p.year = QStringLiteral("26");
    p.name = QStringLiteral("Minta Kft");
    p.taxNumber = QStringLiteral("12345678-1-42");
    p.familyName = QStringLiteral("Kovács");
    p.givenName = QStringLiteral("Anna");
    p.telephone = QStringLiteral("+36 1 234 5678");
    p.town = QStringLiteral("Győr");
    p.today = QDate(2026, 12, 5);
    return p;
}

// Gives each test a temporary folder and the paths of the journal and partner tables, which
// compute writes on first use.
class VatReturn : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        ASSERT_TRUE(dir.isValid());
        journalPath = fs::path(dir.path().toStdString()) / "sz_tavir.dbf";
        partnerPath = fs::path(dir.path().toStdString()) / "partner.dbf";
    }

    // Writes the journal only when it is absent, so a test that writes it first keeps those bytes,
    // and writes kPartners as the partner table the same way. Both tables are opened shared and
    // passed with a period for year '26'; by default that is the March monthly period.
    vat_return::Result compute(const std::vector<Line>& lines, const QString& month = QStringLiteral("Március"),
                               const QString& frequency = QStringLiteral("H - Havi")) {
        if (!fs::exists(journalPath)) write(journalPath, lines);
        if (!fs::exists(partnerPath)) writePartners(partnerPath, kPartners);
        auto journal = tables::Table::open(journalPath, tables::OpenMode::Shared);
        auto partners = tables::Table::open(partnerPath, tables::OpenMode::Shared);
        // The partner lookup is built from the opened table, which stays open until compute
        // returns.
        return vat_return::compute(*journal, vat_return::partnerTableLookup(*partners),
                                   vat_return::period(QStringLiteral("26"), month, frequency), kPayable, kReclaimable);
    }

    QTemporaryDir dir;
    fs::path journalPath, partnerPath;
};

// ---------------------------------------------------------------- the figures

TEST_F(VatReturn, TotalsEqualAPlainSumOfTheLinesThatFeedThem) {
    // Writing the journal before compute lets its bytes be read first; compute then finds the file
    // and does not write it again.
    const std::vector<Line> journal = marchJournal();
    write(journalPath, journal);
    const std::string before = readBytes(journalPath);
    const vat_return::Result r = compute(journal);
    const vat_return::Totals expected = independentSum(journal);

    // Each total is compared on its own, so a failure names the field.
    EXPECT_EQ(r.totals.output27, expected.output27);
    EXPECT_EQ(r.totals.output18, expected.output18);
    EXPECT_EQ(r.totals.output5, expected.output5);
    EXPECT_EQ(r.totals.input27, expected.input27);
    EXPECT_EQ(r.totals.input18, expected.input18);
    EXPECT_EQ(r.totals.input5, expected.input5);
    EXPECT_EQ(r.totals.reverseCharge, expected.reverseCharge);
    EXPECT_EQ(r.totals.rate12, expected.rate12);
    EXPECT_EQ(r.totals.rate12Count, 2);
    // The second rate of partner 7's invoice is in the totals.
    EXPECT_EQ(r.totals.input5, (vat_return::Sums{40000, 2000}));
    // The journal file must read back byte for byte as it was before compute.
    EXPECT_EQ(readBytes(journalPath), before) << "the return changes no table";

    // The file carries them in thousands, rounded half to even.
    const QByteArray file = vat_return::compose(r, plainTaxpayer());
    const Sheet main = readSheets(file).at(0);
    // std::nearbyint under the default rounding mode rounds halves to even: 2500 forints give 2,
    // 3500 give 4, 1234567 gives 1235.
    auto thousands = [](int64_t forints) {
        return QString::number(static_cast<long long>(std::nearbyint(static_cast<double>(forints) / 1000.0)));
    };
    // Each stem is completed with BA for the base and CA for the VAT.
    const std::pair<const char*, vat_return::Sums> fields[] = {
        {"0B0001C0005", expected.output5}, {"0B0001C0006", expected.output18}, {"0B0001C0007", expected.output27},
        {"0B0001C0029", expected.reverseCharge}, {"0C0001C0064", expected.input5},
        {"0C0001C0065", expected.input18}, {"0C0001C0066", expected.input27}, {"0D0001C0073", expected.rate12},
    };
    for (const auto& [stem, sums] : fields) {
        EXPECT_EQ(main.value(QLatin1String(stem) + "BA"), thousands(sums.base)) << stem;
        EXPECT_EQ(main.value(QLatin1String(stem) + "CA"), thousands(sums.vat)) << stem;
    }
    // The AA field holds rate12Count, 2 here. F001A and F002A are the period's first and last day,
    // F006A is the frequency letter and F021A is startIndex, which is 2 for March.
    EXPECT_EQ(main.value("0D0001C0073AA"), "2");
    EXPECT_EQ(main.value("0A0001F001A"), "20260301");
    EXPECT_EQ(main.value("0A0001F002A"), "20260331");
    EXPECT_EQ(main.value("0A0001F006A"), "H");
    EXPECT_EQ(main.value("0A0001F021A"), "2");
    // Encoding, line ends and well-formedness of the composed file.
    expectSoundFile(file, dir.path());
}

TEST_F(VatReturn, PartnerSheetsListEachPartnersPurchaseDocuments) {
    // compute is called without a prior write, so it writes the March journal and the partner
    // table itself.
    const vat_return::Result r = compute(marchJournal());

    // Sheets come ordered by partner code, so the indexes below pick partners 3, 7, 9, 11, 20, 21
    // and 30 in turn.
    std::vector<int64_t> codes;
    for (const auto& s : r.sheets) codes.push_back(s.code);
    // 5 only sells, 10 has reverse charge without a VAT line: no sheet.
    EXPECT_EQ(codes, (std::vector<int64_t>{3, 7, 9, 11, 20, 21, 30}));
    const auto& s3 = r.sheets.at(0);
    EXPECT_EQ(s3.name, "Alfa Kft");
    EXPECT_EQ(s3.taxNumber, "11111111-2-03");
    // The 12 % purchase and the lines of April and of no month give no row;
    // a row without a performance date takes the document date.
    EXPECT_EQ(s3.invoices, (std::vector<InvoiceRow>{{"SZ-3-1", "20260305", 50000, 9000},
                                                    {"SZ-3-2", "20260310", 10000, 2700}}));
    // Each correction pairs the correcting row with the corrected document's row.
    ASSERT_EQ(s3.corrections.size(), 1u);
    EXPECT_EQ(s3.corrections[0].correcting,
              (CorrectionRow{"JSZ-3-1", "KT", "SZ-3-1", "20260310", "20260320", "-10000", "-2700"}));
    // The corrected document's first line is its head line: gross less VAT.
    EXPECT_EQ(s3.corrections[0].corrected, (CorrectionRow{"SZ-3-1", "E", "", "", "20260304", "50000", "9000"}));

    const auto& s7 = r.sheets.at(1);
    EXPECT_EQ(s7.name, "Béta & Társa Bt.");
    // Partner 7's two items at 27 % and 5 % form one row: 200000 + 40000 = 240000 net, 54000 +
    // 2000 = 56000 VAT.
    EXPECT_EQ(s7.invoices, (std::vector<InvoiceRow>{{"SZ-7-1", "20260302", 240000, 56000}}));
    ASSERT_EQ(s7.corrections.size(), 1u);
    // NINCS-1 is in no posting, so the corrected row keeps only its number and E, with the other
    // five fields blank.
    EXPECT_EQ(s7.corrections[0].corrected, (CorrectionRow{"NINCS-1", "E", "", "", "", "", ""}));
    EXPECT_EQ(s7.corrections[0].correcting,
              (CorrectionRow{"SZ-7-2", "KT", "NINCS-1", "20260310", "20260308", "-1000", "-270"}));

    EXPECT_EQ(r.sheets.at(2).invoices, (std::vector<InvoiceRow>{{"FA-9-1", "20260308", 80000, 21600}}));
    EXPECT_EQ(r.sheets.at(3).invoices, (std::vector<InvoiceRow>{{"EU-11-1", "20260308", 15000, 4050}}));
    // One posting, two partners: each its own row.
    EXPECT_EQ(r.sheets.at(4).invoices, (std::vector<InvoiceRow>{{"SZ-20-1", "20260308", 1000, 270}}));
    EXPECT_EQ(r.sheets.at(5).invoices, (std::vector<InvoiceRow>{{"SZ-20-1", "20260308", 2000, 540}}));
    EXPECT_EQ(r.sheets.at(5).name, "Éta Kft");
    // A code without a partner record: a sheet without name and tax number.
    EXPECT_FALSE(r.sheets.at(6).known);
    EXPECT_EQ(r.sheets.at(6).name, "");

    // The file's partner sheets say the same.
    const std::vector<Sheet> sheets = readSheets(vat_return::compose(r, plainTaxpayer()));
    // One main sheet plus seven partner sheets; sheets[1] is partner 3.
    ASSERT_EQ(sheets.size(), 8u);
    EXPECT_EQ(sheets[1].form, "2665M");
    EXPECT_EQ(sheets[1].partner, "Alfa Kft");
    // The partner's identifier field holds the first eight digits of its tax number.
    EXPECT_EQ(sheets[1].value("0A0001C005A"), "11111111");
    QStringList documents;
    // Collects document numbers in file order from the AA fields of the 0B invoice rows and the 0C
    // correction rows. Corrected rows come before correcting ones, so SZ-3-1 appears twice: once
    // as an invoice and once as the corrected document.
    for (const auto& [code, value] : sheets[1].fields)
        if (code.endsWith("AA") && (code.startsWith("0B") || code.startsWith("0C"))) documents << value;
    EXPECT_EQ(documents, (QStringList{"SZ-3-1", "SZ-3-2", "SZ-3-1", "JSZ-3-1"}));
    EXPECT_EQ(sheets[2].partner, "Béta & Társa Bt.");
    // The CA field of the first invoice row is the net 240000, written in forints, not thousands.
    EXPECT_EQ(sheets[2].value("0B0001C0001CA"), "240000");
}

// Postings as the posting screen writes them: the VAT kind only on the item
// line, and under reverse charge the VAT line on the payable account.
struct PostedCase {
    const char* name;
    std::optional<int64_t> partner;  // of the purchase
    const char* kind;                // of the purchase: "F" reverse charge, "K" intra-community, "N"
    const char* vatAccount;          // where the posting put the purchase's VAT line
    // Thousands of forints in the file: output 27 %, reverse charge, input 27 % (base / VAT).
    const char* out27[2];
    // The purchase of 100000 net and 27000 VAT shows as 100 and 27 in the reverse charge pair or
    // in the input 27 % pair, or in neither.
    const char* reverse[2];
    const char* in27[2];
};

// Prints the case's name in gtest messages.
void PrintTo(const PostedCase& c, std::ostream* os) { *os << c.name; }

// Parametrised form of the VatReturn fixture, so compute and the temporary folder are shared.
class VatReturnOfPostings : public VatReturn, public ::testing::WithParamInterface<PostedCase> {};

TEST_P(VatReturnOfPostings, CountEachItemByItsOwnKind) {
    const PostedCase& c = GetParam();
    std::vector<Line> j;
    // The purchase takes its partner, kind and VAT-line account from the case; no feeds tag is
    // set, since only the file's fields are checked.
    add(j, {.no = 1, .headAccount = "454", .doc = "SZ-1",
            .items = {{.account = "512", .net = 100000, .vat = 27000, .rate = "27", .partner = c.partner,
                       .vatAccount = c.vatAccount, .kind = c.kind}}});
    add(j, {.no = 2, .headAccount = "311", .headDebit = true, .doc = "V-1",
            .items = {{.account = "911", .net = 10000, .vat = 2700, .rate = "27", .vatAccount = "467"}}});
    // compute writes this two-posting journal itself on its first call.
    const Sheet main = readSheets(vat_return::compose(compute(j), plainTaxpayer())).at(0);
    EXPECT_EQ(main.value("0B0001C0007BA"), c.out27[0]);
    EXPECT_EQ(main.value("0B0001C0007CA"), c.out27[1]);
    EXPECT_EQ(main.value("0B0001C0029BA"), c.reverse[0]);
    EXPECT_EQ(main.value("0B0001C0029CA"), c.reverse[1]);
    EXPECT_EQ(main.value("0C0001C0066BA"), c.in27[0]);
    EXPECT_EQ(main.value("0C0001C0066CA"), c.in27[1]);
}

// Reverse charge reaches the reverse charge fields even with its VAT line on the payable account,
// with or without partner 4, which has no record. The intra-community purchase without a partner
// reaches no total, and the domestic one reaches only input 27 %.
INSTANTIATE_TEST_SUITE_P(
    Cases, VatReturnOfPostings,
    ::testing::Values(
        PostedCase{"reverse_charge", std::nullopt, "F", "467", {"10", "3"}, {"100", "27"}, {"0", "0"}},
        PostedCase{"reverse_charge_of_a_partner", 4, "F", "467", {"10", "3"}, {"100", "27"}, {"0", "0"}},
        PostedCase{"intra_community", std::nullopt, "K", "466", {"10", "3"}, {"0", "0"}, {"0", "0"}},
        PostedCase{"domestic", std::nullopt, "N", "466", {"10", "3"}, {"0", "0"}, {"100", "27"}}),
    [](const ::testing::TestParamInfo<PostedCase>& info) { return std::string(info.param.name); });

// The credit notes name the invoice they correct in previous but have no partner.
TEST_F(VatReturn, ACreditNoteWithoutAPartnerLowersTheTotals) {
    std::vector<Line> j;
    add(j, {.no = 1, .headAccount = "311", .headDebit = true, .doc = "V-1",
            .items = {{.account = "911", .net = 300000, .vat = 81000, .rate = "27", .vatAccount = "467"}}});
    add(j, {.no = 2, .headAccount = "311", .headDebit = true, .doc = "JV-1",
            .items = {{.account = "911", .net = -100000, .vat = -27000, .rate = "27", .vatAccount = "467",
                       .previous = "V-1"}}});
    add(j, {.no = 3, .headAccount = "454", .doc = "SZ-1",
            .items = {{.account = "512", .net = 40000, .vat = 10800, .rate = "27", .vatAccount = "466"}}});
    add(j, {.no = 4, .headAccount = "454", .doc = "JSZ-1",
            .items = {{.account = "512", .net = -10000, .vat = -2700, .rate = "27", .vatAccount = "466",
                       .previous = "SZ-1"}}});
    // Output: 300000 - 100000 = 200000 and 81000 - 27000 = 54000. Input: 40000 - 10000 = 30000 and
    // 10800 - 2700 = 8100.
    const vat_return::Totals t = compute(j).totals;
    EXPECT_EQ(t.output27, (vat_return::Sums{200000, 54000}));
    EXPECT_EQ(t.input27, (vat_return::Sums{30000, 8100}));
}

// Each month holds one sale of month x 1000 forints: the period takes m <= honap < e.
struct PeriodCase {
    // Inputs as chosen from the lists: month name, frequency text and two-digit year.
    const char* month;
    const char* frequency;
    const char* year;
    // Expected first and last day, the zero-based index of the first month, and the 27 % sales
    // base in that period.
    QDate start, end;
    int startIndex;
    int64_t sales;
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.month << " | " << c.frequency << " | " << c.year; }

class VatPeriod : public VatReturn, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(VatPeriod, TakesTheMonthsOfThePeriod) {
    const PeriodCase& c = GetParam();
    std::vector<Line> j;
    // Month m holds a sale of m * 1000 net, so a period's base is 1000 times the sum of its month
    // numbers.
    for (int m = 1; m <= 12; ++m)
        add(j, {.no = m, .headAccount = "311", .headDebit = true, .doc = "V",
                .items = {{.account = "911", .net = m * 1000, .vat = m * 270, .rate = "27", .vatAccount = "467"}},
                .month = m});
    const vat_return::Period p = vat_return::period(c.year, QString::fromUtf8(c.month), QString::fromUtf8(c.frequency));
    EXPECT_EQ(p.start, c.start);
    EXPECT_EQ(p.end, c.end);
    EXPECT_EQ(p.startIndex, c.startIndex);
    // The frequency letter is the first character of the frequency text.
    EXPECT_EQ(p.frequency, QChar(c.frequency[0]));
    // Sales are computed only for year 26, with the case's month and frequency; the 2024 case
    // checks only the period's dates.
    if (QString(c.year) == "26") {
        EXPECT_EQ(compute(j, QString::fromUtf8(c.month), QString::fromUtf8(c.frequency)).totals.output27.base, c.sales);
    }
}

// October quarterly runs to 31 December: 10 + 11 + 12 = 33, so 33000. November quarterly also ends
// with December: 11 + 12 = 23. Yearly from March: 3 + … + 12 = 75. February 2024 ends on the 29th.
INSTANTIATE_TEST_SUITE_P(
    Periods, VatPeriod,
    ::testing::Values(PeriodCase{"November", "H - Havi", "26", {2026, 11, 1}, {2026, 11, 30}, 10, 11000},
                      PeriodCase{"Október", "N - Negyedéves", "26", {2026, 10, 1}, {2026, 12, 31}, 9, 33000},
                      PeriodCase{"November", "N - Negyedéves", "26", {2026, 11, 1}, {2026, 12, 31}, 10, 23000},
                      PeriodCase{"Március", "E - Éves", "26", {2026, 3, 1}, {2026, 12, 31}, 2, 75000},
                      PeriodCase{"December", "H - Havi", "26", {2026, 12, 1}, {2026, 12, 31}, 11, 12000},
                      PeriodCase{"Február", "H - Havi", "24", {2024, 2, 1}, {2024, 2, 29}, 1, 0}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) {
        // Builds names such as from_month_11_H_2026 from startIndex + 1, the frequency letter and
        // the year.
        return "from_month_" + std::to_string(info.param.startIndex + 1) + "_" + info.param.frequency[0] + "_20" +
               info.param.year;
    });

TEST(VatPeriodText, ThatIsNoItemOfTheListsGivesNoPeriod) {
    // Stored as month, frequency, year, while period takes year, month, frequency. Each row spoils
    // one input: a short month name, an empty month, a frequency without its text, an unknown
    // frequency, an empty year, and a year with a non-digit.
    const char* const bad[][3] = {
        {"Jan", "H - Havi", "26"}, {"", "H - Havi", "26"},     {"Január", "H", "26"},
        {"Január", "X - Más", "26"}, {"Január", "H - Havi", ""}, {"Január", "H - Havi", "2x"},
    };
    for (const auto& b : bad)
        EXPECT_THROW(vat_return::period(QString::fromUtf8(b[2]), QString::fromUtf8(b[0]), QString::fromUtf8(b[1])),
                     vat_return::PeriodError)
            << b[0] << "|" << b[1] << "|" << b[2];
}

// ---------------------------------------------------------------- the file

// The whole layout of a small file: blanks, order, codes, line ends.
TEST(VatReturnFile, IsLaidOutLineByLine) {
    // The result is built by hand, with no journal, so the text below depends only on compose.
    vat_return::Result r;
    r.period = vat_return::period("26", "November", "H - Havi");
    // 1234567 and 333333 give 1235 and 333; 250500 gives 250 (250.5 to even) and 67635 gives 68;
    // the 12 % pair 5000 and 600 gives 5 and 1.
    r.totals.output27 = {1234567, 333333};
    r.totals.input27 = {250500, 67635};
    r.totals.rate12 = {5000, 600};
    r.totals.rate12Count = 1;
    vat_return::PartnerSheet s;
    s.code = 3;
    s.name = "Alfa Kft";
    s.taxNumber = "11111111-2-03";
    s.invoices = {{"SZ-1", "20261105", 100000, 27000}};
    // Two corrections: the first corrected document has a date and amounts, while the second's are
    // all blank.
    s.corrections = {{{"JSZ-1", "KT", "SZ-0", "20261110", "20261109", "-4000", "-1080"},
                      {"SZ-0", "E", "", "", "20261020", "40000", "10800"}},
                     {{"JSZ-2", "KT", "SZ-9", "20261111", "20261111", "-100", "-27"}, {"SZ-9", "E", "", "", "", "", ""}}};
    r.sheets.push_back(s);

    // Written here with LF. Blanks differ between the parts of the file and must match exactly.
    // The rows of corrected documents, 0C0001 and 0C0002, come before the correcting rows 0C0003
    // and 0C0004.
    const char* expected = R"(<?xml version="1.0" encoding="utf-8"?>
<nyomtatvanyok xmlns="http://www.apeh.hu/abev/nyomtatvanyok/2005/01">
  <abev>
    <hibakszama>0</hibakszama>
    <hash>da39a3ee5e6b4b0d3255bfef95601890afd80709</hash>
    <programverzio>v.2.96.0</programverzio>
  </abev>
<nyomtatvany>
    <nyomtatvanyinformacio>
      <nyomtatvanyazonosito>2665A</nyomtatvanyazonosito>
      <nyomtatvanyverzio>3.0</nyomtatvanyverzio>
      <adozo>
        <nev>Minta Kft</nev>
        <adoszam>12345678142</adoszam>
      </adozo>
      <idoszak>
        <tol>20261101</tol>
        <ig>20261130</ig>
      </idoszak>
    </nyomtatvanyinformacio>
    <mezok>
      <mezo eazon="0A0001E008A">Kovács Anna</mezo>
      <mezo eazon="0A0001E009A">+36 1 234 5678</mezo>
      <mezo eazon="0A0001E001A">12345678142</mezo>
      <mezo eazon="0A0001E007A">Minta Kft</mezo>
      <mezo eazon="0A0001F001A">20261101</mezo>
      <mezo eazon="0A0001F002A">20261130</mezo>
      <mezo eazon="0A0001F006A">H</mezo>
      <mezo eazon="0A0001F021A">10</mezo>
      <mezo eazon="0A0001I001A">Győr</mezo>
      <mezo eazon="0A0001I002A">20261205</mezo>
      <mezo eazon="0B0001C0005BA">0</mezo>
      <mezo eazon="0B0001C0005CA">0</mezo>
      <mezo eazon="0B0001C0006BA">0</mezo>
      <mezo eazon="0B0001C0006CA">0</mezo>
      <mezo eazon="0B0001C0007BA">1235</mezo>
      <mezo eazon="0B0001C0007CA">333</mezo>
      <mezo eazon="0B0001C0029BA">0</mezo>
      <mezo eazon="0B0001C0029CA">0</mezo>
      <mezo eazon="0C0001C0064BA">0</mezo>
      <mezo eazon="0C0001C0064CA">0</mezo>
      <mezo eazon="0C0001C0065BA">0</mezo>
      <mezo eazon="0C0001C0065CA">0</mezo>
      <mezo eazon="0C0001C0066BA">250</mezo>
      <mezo eazon="0C0001C0066CA">68</mezo>
      <mezo eazon="0D0001C0073BA">5</mezo>
      <mezo eazon="0D0001C0073CA">1</mezo>
      <mezo eazon="0D0001C0073AA">1</mezo>
    </mezok>
  </nyomtatvany>
<nyomtatvany>
<nyomtatvanyinformacio>
  <nyomtatvanyazonosito>2665M</nyomtatvanyazonosito>
  <nyomtatvanyverzio>3.0</nyomtatvanyverzio>
  <adozo>
    <nev>Minta Kft</nev>
    <adoszam>12345678142</adoszam>
  </adozo>
  <albizonylatazonositas>
    <megnevezes>Alfa Kft</megnevezes>
    <azonosito>11111111</azonosito>
  </albizonylatazonositas>
  <idoszak>
    <tol>20261101</tol>
    <ig>20261130</ig>
  </idoszak>
</nyomtatvanyinformacio>
<mezok>
     <mezo eazon="0A0001D001A">20261101</mezo>
     <mezo eazon="0A0001D002A">20261130</mezo>
     <mezo eazon="0A0001C001A">12345678142</mezo>
     <mezo eazon="0A0001C004A">Minta Kft</mezo>
     <mezo eazon="0A0001C005A">11111111</mezo>
     <mezo eazon="0A0001C006A">Alfa Kft</mezo>
<mezo eazon="0B0001C0001AA">SZ-1</mezo>
<mezo eazon="0B0001C0001BA">20261105</mezo>
<mezo eazon="0B0001C0001CA">100000</mezo>
<mezo eazon="0B0001C0001DA">27000</mezo>
<mezo eazon="0C0001C0001AA">SZ-0</mezo>
<mezo eazon="0C0001C0001BA">E</mezo>
<mezo eazon="0C0001C0001CA"></mezo>
<mezo eazon="0C0001C0001DA"></mezo>
<mezo eazon="0C0001C0001EA">20261020</mezo>
<mezo eazon="0C0001C0001FA">40000</mezo>
<mezo eazon="0C0001C0001GA">10800</mezo>
<mezo eazon="0C0001C0002AA">SZ-9</mezo>
<mezo eazon="0C0001C0002BA">E</mezo>
<mezo eazon="0C0001C0002CA"></mezo>
<mezo eazon="0C0001C0002DA"></mezo>
<mezo eazon="0C0001C0002EA"></mezo>
<mezo eazon="0C0001C0002FA"></mezo>
<mezo eazon="0C0001C0002GA"></mezo>
<mezo eazon="0C0001C0003AA">JSZ-1</mezo>
<mezo eazon="0C0001C0003BA">KT</mezo>
<mezo eazon="0C0001C0003CA">SZ-0</mezo>
<mezo eazon="0C0001C0003DA">20261110</mezo>
<mezo eazon="0C0001C0003EA">20261109</mezo>
<mezo eazon="0C0001C0003FA">-4000</mezo>
<mezo eazon="0C0001C0003GA">-1080</mezo>
<mezo eazon="0C0001C0004AA">JSZ-2</mezo>
<mezo eazon="0C0001C0004BA">KT</mezo>
<mezo eazon="0C0001C0004CA">SZ-9</mezo>
<mezo eazon="0C0001C0004DA">20261111</mezo>
<mezo eazon="0C0001C0004EA">20261111</mezo>
<mezo eazon="0C0001C0004FA">-100</mezo>
<mezo eazon="0C0001C0004GA">-27</mezo>
</mezok>
</nyomtatvany>
</nyomtatvanyok>
)";
    // Each LF becomes CR LF, the line end compose must write.
    const QByteArray want = QByteArray(expected).replace("\n", "\r\n");
    const QByteArray got = vat_return::compose(r, plainTaxpayer());
    // Compared as std::string so that a mismatch prints both texts.
    EXPECT_EQ(got.toStdString(), want.toStdString());
    QTemporaryDir dir;
    expectSoundFile(got, dir.path());
}

// Variations of one file: each case changes the result or the taxpayer and
// names lines (with their blanks and CR LF) and how often each must occur.
struct FileCase {
    // Shown by SCOPED_TRACE when a check fails.
    std::string name;
    // Edits copies of the December result and of the plain taxpayer before compose.
    std::function<void(vat_return::Result&, vat_return::Taxpayer&)> change;
    // Each exact substring with the number of times it must appear; 0 asserts absence.
    std::vector<std::pair<std::string, int>> occurrences;
};

// Invoice i has document Di, net i * 100 and VAT i * 27, so row 37 has VAT 999; every correction
// points back to D1.
vat_return::PartnerSheet sheetWithRows(int invoices, int corrections) {
    vat_return::PartnerSheet s;
    s.code = 4;
    s.name = "Alfa Kft";
    s.taxNumber = "11111111-2-03";
    for (int i = 1; i <= invoices; ++i) s.invoices.push_back({"D" + QString::number(i), "20261105", i * 100, i * 27});
    for (int i = 1; i <= corrections; ++i)
        s.corrections.push_back({{"K" + QString::number(i), "KT", "D1", "20261110", "20261110", "-1", "0"},
                                 {"D1", "E", "", "", "20261105", "100", "27"}});
    return s;
}

// Wraps a main-sheet field in the CR LF before and after it and its six-blank indentation, so a
// match pins the whole line.
std::string amountLine(const char* code, const char* value) {
    return std::string("\r\n      <mezo eazon=\"") + code + "\">" + value + "</mezo>\r\n";
}

std::vector<FileCase> fileCases() {
    std::vector<FileCase> cases;
    {
        // No change: compose runs on the December result, which has zero totals and no sheets.
        FileCase c{"empty period", [](vat_return::Result&, vat_return::Taxpayer&) {}, {}};
        // Each of the seven pairs of amount fields is written once, as 0.
        for (const char* stem : {"0B0001C0005", "0B0001C0006", "0B0001C0007", "0B0001C0029", "0C0001C0064",
                                 "0C0001C0065", "0C0001C0066"}) {
            c.occurrences.push_back({amountLine((std::string(stem) + "BA").c_str(), "0"), 1});
            c.occurrences.push_back({amountLine((std::string(stem) + "CA").c_str(), "0"), 1});
        }
        // With rate12Count at 0 the 12 % fields are left out. No partner sheet appears ('65M' is
        // part of the partner form identifier 2665M), only one sheet element opens, and no
        // adoazonosito element is written.
        c.occurrences.push_back({"0D0001C0073", 0});
        c.occurrences.push_back({"65M", 0});
        c.occurrences.push_back({"<nyomtatvany>", 1});
        c.occurrences.push_back({"  </nyomtatvany>\r\n</nyomtatvanyok>\r\n", 1});
        c.occurrences.push_back({"adoazonosito", 0});
        cases.push_back(c);
    }
    // With personalTaxId set and two partner sheets, the value goes into each taxpayer block: once
    // with the main sheet's indentation and twice with the partner sheets'. It also comes as the
    // main sheet's first field, and in each partner sheet just before field 0A0001C004A.
    cases.push_back({"ev_adójel",
                     [](vat_return::Result& r, vat_return::Taxpayer& p) {
                         p.personalTaxId = "8123456789";
                         r.sheets = {sheetWithRows(1, 0), sheetWithRows(1, 0)};
                     },
                     {{"\r\n      <adoazonosito>8123456789</adoazonosito>\r\n      </adozo>\r\n", 1},
                      {"\r\n      <adoazonosito>8123456789</adoazonosito>\r\n  </adozo>\r\n", 2},
                      {"\r\n    <mezok>\r\n      <mezo eazon=\"0A0001E002A\">8123456789</mezo>\r\n", 1},
                      {"\r\n      <mezo eazon=\"0A0001C002A\">8123456789</mezo>\r\n     <mezo eazon=\"0A0001C004A\">", 2}}});
    // The name field is the family name, a blank, then the given name, so with no given name it
    // ends in a blank; an empty telephone drops its field.
    cases.push_back({"only a family name",
                     [](vat_return::Result&, vat_return::Taxpayer& p) {
                         p.givenName.clear();
                         p.telephone.clear();
                     },
                     {{"\r\n      <mezo eazon=\"0A0001E008A\">Kovács </mezo>\r\n", 1}, {"0A0001E009A", 0}}});
    // With no family name the field starts with the blank.
    cases.push_back({"only a given name",
                     [](vat_return::Result&, vat_return::Taxpayer& p) { p.familyName.clear(); },
                     {{"\r\n      <mezo eazon=\"0A0001E008A\"> Anna</mezo>\r\n", 1}}});
    // With both names empty the name field is dropped, while an empty town still writes its field
    // with no text.
    cases.push_back({"no contact, no town",
                     [](vat_return::Result&, vat_return::Taxpayer& p) {
                         p.familyName.clear();
                         p.givenName.clear();
                         p.town.clear();
                     },
                     {{"0A0001E008A", 0}, {"\r\n      <mezo eazon=\"0A0001I001A\"></mezo>\r\n", 1}}});
    // &, <, >, " and ' become &#38;, &#60;, &#62;, &#34; and &#39; in every text, and '&#38;#'
    // must not appear, so nothing is escaped twice. The taxpayer's name appears twice as nev and
    // twice as a field: once in the main sheet and once in the one partner sheet.
    cases.push_back({"& in a partner name and other texts",
                     [](vat_return::Result& r, vat_return::Taxpayer& p) {
                         vat_return::PartnerSheet s = sheetWithRows(1, 1);
                         s.name = "Kiss & Fia <Bt> \"X\" 'Y'";
                         s.invoices[0].documentNo = "A&B";
                         s.corrections[0].correcting.c = "D<1>";
                         p.name = "Minta & Társa <Kft>";
                         p.familyName = "O'Neil";
                         p.town = "Győr & Környéke";
                         r.sheets = {s};
                     },
                     {{"\r\n    <megnevezes>Kiss &#38; Fia &#60;Bt&#62; &#34;X&#34; &#39;Y&#39;</megnevezes>\r\n", 1},
                      {"\">Kiss &#38; Fia &#60;Bt&#62; &#34;X&#34; &#39;Y&#39;</mezo>\r\n", 1},
                      {"\r\n<mezo eazon=\"0B0001C0001AA\">A&#38;B</mezo>\r\n", 1},
                      {"\r\n<mezo eazon=\"0C0001C0002CA\">D&#60;1&#62;</mezo>\r\n", 1},
                      {"<nev>Minta &#38; Társa &#60;Kft&#62;</nev>\r\n", 2},
                      {"\">Minta &#38; Társa &#60;Kft&#62;</mezo>\r\n", 2},
                      {"\">O&#39;Neil Anna</mezo>", 1},
                      {"\">Győr &#38; Környéke</mezo>", 1},
                      {"&#38;#", 0}}});
    // 36 rows fit on a page. Rows 1 to 36 are 0B0001C0001 to C0036, row 37 opens page 0B0002 at
    // row 1, and its VAT is 37 * 27 = 999. Correction rows number from page 1 on their own,
    // corrected D1 before correcting K1.
    cases.push_back({"37 invoice rows",
                     [](vat_return::Result& r, vat_return::Taxpayer&) { r.sheets = {sheetWithRows(37, 1)}; },
                     {{"\r\n<mezo eazon=\"0B0001C0036AA\">D36</mezo>\r\n", 1},
                      {"\r\n<mezo eazon=\"0B0002C0001AA\">D37</mezo>\r\n", 1},
                      {"\r\n<mezo eazon=\"0B0002C0001DA\">999</mezo>\r\n", 1},
                      {"0B0002C0002", 0},
                      {"\r\n<mezo eazon=\"0C0001C0001AA\">D1</mezo>\r\n", 1},
                      {"\r\n<mezo eazon=\"0C0001C0002AA\">K1</mezo>\r\n", 1}}});
    // Each sheet restarts its row codes, so D1's field appears twice. The 40th row of the first
    // sheet is 0B0002C0004 (40 - 36 = 4), and the second sheet has no page 2.
    cases.push_back({"two sheets number their rows from 1",
                     [](vat_return::Result& r, vat_return::Taxpayer&) { r.sheets = {sheetWithRows(40, 0), sheetWithRows(2, 0)}; },
                     {{"\r\n<mezo eazon=\"0B0001C0001AA\">D1</mezo>\r\n", 2}, {"0B0002C0004AA", 1}}});
    // Each amount goes into the 5 % base. Halves go to even: 1500 and 2500 both give 2, and 3500
    // gives 4. 1501 gives 2, 499 and -400 give 0, and negatives round the same way.
    for (auto [forints, shown] : std::vector<std::pair<int64_t, const char*>>{
             {1500, "2"}, {2500, "2"}, {-1500, "-2"}, {-2500, "-2"}, {499, "0"}, {-400, "0"}, {3500, "4"}, {1501, "2"}}) {
        // forints is captured by value, because the lambda runs in EdgeCases long after this loop
        // has ended.
        cases.push_back({std::to_string(forints) + " forints",
                         [forints](vat_return::Result& r, vat_return::Taxpayer&) { r.totals.output5.base = forints; },
                         {{amountLine("0B0001C0005BA", shown), 1}}});
    }
    // A nonzero rate12Count brings the three 12 % fields: -2500 and 1500 give -2 and 2, then comes
    // the count, and they end the main sheet's fields.
    cases.push_back({"12 % fields when a line had the rate",
                     [](vat_return::Result& r, vat_return::Taxpayer&) {
                         r.totals.rate12Count = 3;
                         r.totals.rate12 = {-2500, 1500};
                     },
                     {{"\r\n      <mezo eazon=\"0D0001C0073BA\">-2</mezo>\r\n      <mezo eazon=\"0D0001C0073CA\">2</mezo>\r\n"
                       "      <mezo eazon=\"0D0001C0073AA\">3</mezo>\r\n    </mezok>\r\n",
                       1}}});
    // The name is written as the plain UTF-8 bytes of the text set just above, not as references.
    cases.push_back({"accented letters",
                     [](vat_return::Result&, vat_return::Taxpayer& p) { p.name = "Árvíztűrő Kft"; },
                     {{"<nev>\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 Kft</nev>", 1}}});
    // A stored tax number already in digits passes unchanged into the adoszam element and field
    // 0A0001E001A.
    cases.push_back({"tax number without hyphens",
                     [](vat_return::Result&, vat_return::Taxpayer& p) { p.taxNumber = "12345678142"; },
                     {{"<adoszam>12345678142</adoszam>", 1}, {"\"0A0001E001A\">12345678142</mezo>", 1}}});
    return cases;
}

// Counts matches starting at every position, overlapping ones included.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(VatReturnFile, EdgeCases) {
    tables::setSyncWrites(false);
    QTemporaryDir dir;
    // The empty period is a real one: a journal with no line in December.
    const fs::path journalPath = fs::path(dir.path().toStdString()) / "sz_tavir.dbf";
    write(journalPath, marchJournal());
    auto journal = tables::Table::open(journalPath, tables::OpenMode::Shared);
    // An empty partner lookup is enough: December has no lines in the March journal, so compute
    // yields no sheets and all-zero totals.
    const vat_return::Result december = vat_return::compute(
        *journal, {}, vat_return::period("26", "December", "H - Havi"), kPayable, kReclaimable);
    ASSERT_TRUE(december.sheets.empty());
    ASSERT_EQ(december.totals, vat_return::Totals{});

    // Each case starts from fresh copies, so one case's changes never reach the next.
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        vat_return::Result r = december;
        vat_return::Taxpayer p = plainTaxpayer();
        c.change(r, p);
        const QByteArray bytes = vat_return::compose(r, p);
        const std::string text = bytes.toStdString();
        // Each substring must appear exactly its given number of times; the failure message shows
        // the substring.
        for (const auto& [part, times] : c.occurrences) EXPECT_EQ(count(text, part), static_cast<size_t>(times)) << part;
        // check.xml in the one folder is overwritten by each case.
        expectSoundFile(bytes, dir.path());
    }
}

// A row's code: its 36-row page and its row on it, four digits each at least.
TEST(VatReturnFile, FieldCodesNamePageAndRow) {
    // Index 0 is page 1 row 1, 35 is row 36, and 36 starts page 2. 36 * 9999 + 5 is page 10000,
    // row 6: the page number widens past four digits.
    EXPECT_EQ(vat_return::fieldCode("0B", 0, 'A'), "0B0001C0001AA");
    EXPECT_EQ(vat_return::fieldCode("0B", 35, 'D'), "0B0001C0036DA");
    EXPECT_EQ(vat_return::fieldCode("0C", 36, 'G'), "0C0002C0001GA");
    EXPECT_EQ(vat_return::fieldCode("0C", 36 * 9999 + 5, 'B'), "0C10000C0006BA");
}

TEST(VatReturnFile, CompanyTaxNumberIsItsElevenDigits) {
    // Hyphens, outer blanks and inner blanks all give the same eleven digits; empty input gives
    // empty output.
    for (const char* stored : {"12345678-1-42", "12345678142", " 12345678-1-42 ", "12345678 1 42"})
        EXPECT_EQ(vat_return::taxNumberDigits(QString::fromUtf8(stored)), "12345678142") << stored;
    EXPECT_EQ(vat_return::taxNumberDigits(""), "");
}

// ---------------------------------------------------------------- writing and launching

// A return of n partner sheets, each with a few invoices and a correction.
vat_return::Result returnOfPartners(int n) {
    // Same period and output total as the layout test; names carry an en dash and accented
    // letters, so the pieces hold multibyte text.
    vat_return::Result r;
    r.period = vat_return::period("26", "November", "H - Havi");
    r.totals.output27 = {1234567, 333333};
    for (int i = 1; i <= n; ++i) {
        vat_return::PartnerSheet s;
        s.code = i;
        s.name = QStringLiteral("Partner Kft. %1 – árvíztűrő").arg(i);
        s.taxNumber = "11111111-2-03";
        for (int k = 1; k <= 3; ++k)
            s.invoices.push_back({QStringLiteral("SZ-%1/%2").arg(i).arg(k), "20261105", k * 1000, k * 270});
        s.corrections = {{{"JSZ-1", "KT", "SZ-0", "20261110", "20261109", "-4000", "-1080"},
                          {"SZ-0", "E", "", "", "20261020", "40000", "10800"}}};
        r.sheets.push_back(s);
    }
    return r;
}

// The file is written as it is composed, in pieces that do not grow with the
// number of partners, and holds the same bytes as the whole composed at once.
TEST(VatReturnFile, IsWrittenAsItIsComposed) {
    QTemporaryDir dir;
    const QString path = dir.filePath("afa.xml");
    // 0 partners gives the main sheet only, while 2500 give a file large enough to need many
    // pieces.
    for (int partners : {0, 1, 2500}) {
        SCOPED_TRACE(partners);
        const vat_return::Result r = returnOfPartners(partners);
        size_t largest = 0, pieces = 0;
        QByteArray streamed;
        // The sink receives each piece as it is composed, and copies it into streamed at once
        // rather than keeping the view.
        vat_return::compose(r, plainTaxpayer(), [&](std::string_view piece) {
            largest = std::max(largest, piece.size());
            ++pieces;
            streamed.append(piece.data(), static_cast<qsizetype>(piece.size()));
        });
        const QByteArray whole = vat_return::compose(r, plainTaxpayer());
        EXPECT_EQ(streamed, whole);
        // No piece may exceed 70 KiB, however many partners there are, and 2500 partners must come
        // in more than 10 pieces.
        EXPECT_LE(largest, 70u * 1024);
        if (partners == 2500) EXPECT_GT(pieces, 10u);
        // writeFile must leave the same bytes as compose, and the folder must hold only afa.xml
        // afterwards.
        vat_return::writeFile(path, r, plainTaxpayer());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == whole);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"afa.xml"}) << "no temporary file is left";
    }
}

TEST(VatReturnFile, ReplacesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("afa.xml");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file of 5000000 bytes is far longer than the new one, so any leftover tail would
        // show in the comparison.
        old.write(QByteArray(5000000, 'x'));
    }
    const vat_return::Result r = returnOfPartners(1);
    vat_return::writeFile(path, r, plainTaxpayer());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), vat_return::compose(r, plainTaxpayer()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"afa.xml"}) << "no temporary file is left";
}

TEST(VatReturnFile, AFileThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    // A folder named afa.xml stands where the file should go, and the second path's parent folder
    // does not exist; both writes must throw FileError.
    ASSERT_TRUE(QDir(dir.path()).mkdir("afa.xml"));
    const vat_return::Result r = returnOfPartners(1);
    EXPECT_THROW(vat_return::writeFile(dir.filePath("afa.xml"), r, plainTaxpayer()), vat_return::FileError);
    EXPECT_THROW(vat_return::writeFile(dir.filePath("missing/afa.xml"), r, plainTaxpayer()), vat_return::FileError);
}

TEST(VatReturnFile, AFailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    {
        QFile old(folder + "/afa.xml");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // The folder refuses the new file, as a read-only one does (to every user but root).
    platform::write_faults::inject(platform::write_faults::Step::Open, EACCES);
    EXPECT_THROW(vat_return::writeFile(folder + "/afa.xml", returnOfPartners(1), plainTaxpayer()), vat_return::FileError);
    platform::write_faults::clear();
    QFile f(folder + "/afa.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old content must be intact after the failed write.
    EXPECT_EQ(f.readAll(), "old");
}

// A disk that fills up at a long return's first piece, or fails at its sync
// or rename: the old file stays, and no piece of the new one is left.
TEST(VatReturnFile, AFailingDiskKeepsTheOldFile) {
    using platform::write_faults::Step;
    QTemporaryDir dir;
    const QString path = dir.filePath("afa.xml");
    // 2500 partners make a return long enough to be written in several pieces.
    const vat_return::Result r = returnOfPartners(2500);
    // Each step gets a fresh old file and one injected ENOSPC, cleared right after the attempt.
    for (Step step : {Step::Write, Step::Sync, Step::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        platform::write_faults::inject(step, ENOSPC);
        EXPECT_THROW(vat_return::writeFile(path, r, plainTaxpayer()), vat_return::FileError);
        platform::write_faults::clear();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old");
        // Only afa.xml remains, so nothing written of the new file is left behind.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"afa.xml"});
    }
}

class VatLauncher : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        // Set before each test to a fresh temporary folder; the first launcher test expects no
        // setting to be found at its start.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    // config holds the settings folder, and folder holds the script and the return's path.
    QTemporaryDir config;
    QTemporaryDir folder;
};

TEST_F(VatLauncher, IsTheImportScriptOfTheUsersInstallUnlessASettingNamesIt) {
    // Without the setting the launcher is abevjava_start_import under abevjava in the home folder;
    // once the setting is written, its path is returned as it is.
    EXPECT_EQ(vat_return::importLauncher(), QDir::homePath() + "/abevjava/abevjava_start_import");
    ASSERT_TRUE(platform::registry::write(vat_return::kLauncherKey, vat_return::kLauncherValue, "/opt/anyk/import.sh"));
    EXPECT_EQ(vat_return::importLauncher(), "/opt/anyk/import.sh");
}

TEST_F(VatLauncher, GetsTheFilesFullPathAsItsOneArgument) {
    const QString launcher = folder.filePath("abevjava_start_import");
    {
        QFile script(launcher);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A script that exits 0 at once, made executable by its owner only.
        script.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A path with blanks, &, ; and $( ) must reach the launcher unchanged, as one argument.
    const QString file = folder.filePath("Kiss & Fia; $(x)/afa.xml");
    std::vector<std::pair<QString, QStringList>> started;
    // Records each start instead of running anything, and reports success.
    auto starter = [&](const QString& program, const QStringList& args) {
        started.emplace_back(program, args);
        return true;
    };
    // An empty message means the start succeeded.
    EXPECT_EQ(vat_return::launchImport(launcher, file, starter), "");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, launcher);
    EXPECT_EQ(started[0].second, QStringList{file});

    // Not installed, or not startable: the user learns where the file is.
    started.clear();
    // A launcher that does not exist is never handed to the starter, and the message names the
    // file.
    const QString missing = vat_return::launchImport(folder.filePath("nincs"), file, starter);
    EXPECT_TRUE(missing.contains(file)) << missing.toStdString();
    EXPECT_TRUE(started.empty());
    // A starter returning false also gives a message that names the file.
    const QString failed = vat_return::launchImport(launcher, file, [](const QString&, const QStringList&) { return false; });
    EXPECT_TRUE(failed.contains(file)) << failed.toStdString();
}

}  // namespace
