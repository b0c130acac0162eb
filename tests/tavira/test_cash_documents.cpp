// The cash documents: the amount in words, the vouchers, the cash report's
// closing block and the cost list's pages; the printed ones go through the
// printer's path into a PDF file and are read back with poppler.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "offscreen_app.h"
#include "pdf_reader.h"
#include "reports/cash_documents.h"

namespace {

namespace cd = reports::cash_documents;
using Rows = cd::Rows;

TEST(AmountInWords, Table) {
    const std::pair<int64_t, const char*> cases[] = {
        {21, "Huszonegy"},
        {100, "Egyszáz"},
        {300, "Háromszáz"},
        {1001, "Egyezer-egy"},
        {2000, "Kettőezer"},
        {1'034'567, "Egymillió-harmincnégyezer-ötszázhatvanhét"},
        {50, "ötven"},  // "ö" is no letter a to z: it stays small
        {-15, "Mínusz Tizenöt"},
        {0, "Nulla"},
        {110, "Egyszáztíz"},
        {100'000, "Egyszázezer"},
        // Beyond 32 bits, up to the last amount that has words.
        {3'000'000'005, "Hárommilliárd-öt"},
        {999'999'999'999, "Kilencszázkilencvenkilencmilliárd-kilencszázkilencvenkilencmillió-"
                          "kilencszázkilencvenkilencezer-kilencszázkilencvenkilenc"},
        {-999'999'999'999, "Mínusz Kilencszázkilencvenkilencmilliárd-kilencszázkilencvenkilencmillió-"
                           "kilencszázkilencvenkilencezer-kilencszázkilencvenkilenc"},
    };
    // Each pair holds an amount and the exact text expected for it. Streaming the value names the
    // failing amount, and the loop goes on through the remaining cases.
    for (const auto& [value, text] : cases) EXPECT_EQ(cd::szamkiiras(value), QString::fromUtf8(text)) << value;
}

// Each of the four values lies outside ±999 999 999 999. Each must throw AmountError, and the
// message must contain that limit. If a value returns text instead, ADD_FAILURE records it and the
// loop moves on to the next value.
TEST(AmountInWords, BeyondTheRangeIsAClearErrorNeverWrongWords) {
    for (int64_t value : {int64_t{1'000'000'000'000}, int64_t{-1'000'000'000'000}, INT64_MAX, INT64_MIN}) {
        try {
            cd::szamkiiras(value);
            ADD_FAILURE() << value << " gave words";
        } catch (const cd::AmountError& e) {
            EXPECT_NE(std::string(e.what()).find("999 999 999 999"), std::string::npos) << e.what();
        }
    }
}

// totalInWords takes fillér, that is hundredths of a forint. 103450 splits into 1034 forint and 50
// fillér. 103400 has no fillér, so its Fillér part is left out entirely.
TEST(AmountInWords, TotalsWithFiller) {
    EXPECT_EQ(cd::totalInWords(103450), QStringLiteral("Egyezer-harmincnégy Forint ötven Fillér"));
    EXPECT_EQ(cd::totalInWords(103400), QStringLiteral("Egyezer-harmincnégy Forint"));
    // Above 2 147 483 647 forints the words stay right.
    // The fillér are converted alike: their first letter a to z goes upper case.
    EXPECT_EQ(cd::totalInWords(300'000'000'001), QStringLiteral("Hárommilliárd Forint Egy Fillér"));
    // twoDecimals shows fillér as forint with two decimals: 103450 gives 1034.50, and -1505 keeps
    // its sign as -15.05.
    EXPECT_EQ(cd::twoDecimals(103450), QStringLiteral("1034.50"));
    EXPECT_EQ(cd::twoDecimals(-1505), QStringLiteral("-15.05"));
}

// filler turns a decimal text into whole fillér. Surrounding spaces are ignored, "1034.5" becomes
// 103450, and "12" becomes 1200.
TEST(AmountInWords, AmountTexts) {
    EXPECT_EQ(cd::filler("1034.5"), 103450);
    EXPECT_EQ(cd::filler(" 12 "), 1200);
    EXPECT_EQ(cd::filler("-0.07"), -7);
    EXPECT_EQ(cd::filler("0.125"), 12);  // half to even at the fillér
    // 0.135 is 13.5 fillér and goes to the even 14, while 0.125's 12.5 goes down to 12.
    EXPECT_EQ(cd::filler("0.135"), 14);
    // An empty text counts as zero here, but a comma decimal, letters, two points, or a lone sign
    // or point each throw.
    EXPECT_EQ(cd::filler(""), 0);
    for (const char* bad : {"12,50", "abc", "1.2.3", "-", "."}) EXPECT_THROW(cd::filler(bad), cd::AmountError) << bad;
}

// report_rows with an empty row 0 and the end row.
Rows rowsOf(std::vector<std::vector<QString>> drawn, size_t width = 10) {
    // Row 0 stays empty, so the first drawn row has index 1.
    Rows rows(1, std::vector<QString>(width));
    for (auto& r : drawn) {
        // Resizing pads a short row with empty cells, or cuts a long one, so every row has exactly
        // width cells.
        r.resize(width);
        rows.push_back(std::move(r));
    }
    // The closing row is width empty cells.
    rows.emplace_back(width);
    return rows;
}

std::vector<QString> voucherRow(const char* kind, const char* posting, const char* account, const char* remark,
                                const char* amount, const char* partner) {
    // Ten cells: kind in cell 1, "P-" plus the posting in cell 3, date, posting number, account,
    // remark, amount in cell 8 and partner in cell 9.
    return {"", kind, "", "P-" + QString(posting), "2026.03.04.", posting, account, remark, amount, partner};
}

TEST(Vouchers, ConsecutiveRowsOfOnePostingMakeOneVoucher) {
    // Postings run 17, 17, 18, 17. Only neighbouring rows join, so the last 17 makes a voucher of
    // its own.
    const Rows rows = rowsOf({voucherRow("kiadás", "17", "381", "posta", "1000.50", "Kovács Béla"),
                              voucherRow("kiadás", "17", "529", "bélyeg", "34", "Kovács Béla"),
                              voucherRow("bevétel", "18", "381", "befizetés", "200", "Nagy Kft."),
                              voucherRow("kiadás", "17", "381", "újra", "1", "")});
    const auto v = cd::vouchers(rows);
    ASSERT_EQ(v.size(), 3u);  // a change of posting number ends a voucher
    EXPECT_EQ(v[0].lines.size(), 2u);
    // 1000.50 plus 34 forint gives 1034.50, which is 103450 fillér.
    EXPECT_EQ(v[0].total, 103450);
    // The partner sentence depends on the kind: kiadás gives the pay-out wording, bevétel the
    // paid-in wording.
    EXPECT_EQ(v[0].partnerLine(), QStringLiteral("Pénztár fizessen az alábbiak tehére Kovács Béla -nak"));
    EXPECT_EQ(v[0].headingLine(), 11);
    EXPECT_EQ(v[1].partnerLine(), QStringLiteral("Nagy Kft. által befizetet"));
    EXPECT_EQ(v[1].headingLine(), 12);
    // The lone 1-forint line totals 100 fillér.
    EXPECT_EQ(v[2].total, 100);
}

TEST(Vouchers, ABadAmountOrATotalBeyondTheWordsStopsBeforePrinting) {
    // "12,5" has a comma decimal, so vouchers stops with AmountError.
    EXPECT_THROW(cd::vouchers(rowsOf({voucherRow("kiadás", "1", "381", "x", "12,5", "")})), cd::AmountError);
    // Unlike filler(""), which gives 0, an empty amount on a voucher line is refused.
    EXPECT_THROW(cd::vouchers(rowsOf({voucherRow("kiadás", "1", "381", "x", "", "")})), cd::AmountError);
    // 999999999999 plus 1 totals 1 000 000 000 000 forint, one past the last amount that has
    // words.
    EXPECT_THROW(cd::vouchers(rowsOf({voucherRow("kiadás", "1", "381", "x", "999999999999", ""),
                                      voucherRow("kiadás", "1", "381", "y", "1", "")})),
                 cd::AmountError);
    // 2 147 483 648 forints and more, within the words' range, print.
    EXPECT_EQ(cd::vouchers(rowsOf({voucherRow("kiadás", "1", "381", "x", "2147483648.25", "")}))[0].total,
              214748364825);
}

// Every printed test writes through the printer path into one PDF inside its own temporary
// directory, then reads the pages back.
class PrintedDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        offscreen_app::app();
        pdf_ = dir_.filePath("printer.pdf");
        // From here on, printer output lands in printer.pdf instead of a real printer.
        reports::setPrinterOutputFile(pdf_);
    }
    // Clearing the output file keeps later tests from writing into a directory this fixture
    // removes.
    void TearDown() override { reports::setPrinterOutputFile({}); }

    // Begins a document on the printer's path.
    std::unique_ptr<reports::ReportFrame> printer(const reports::ListSettings& settings) {
        auto frame = std::make_unique<reports::ReportFrame>(settings);
        QString error;
        // A failed begin is only an EXPECT. The frame is still returned, and the test's later page
        // checks then fail too.
        EXPECT_TRUE(frame->beginPrinter({}, &error)) << error.toStdString();
        return frame;
    }
    std::vector<pdf_reader::Page> finish(reports::ReportFrame& frame) {
        QString error;
        EXPECT_TRUE(frame.finish(&error)) << error.toStdString();
        // The pages are read only after finish has ended the document.
        return pdf_reader::read(pdf_);
    }
    // Joining with newlines lets a check such as "\n0 " look at the start of a line.
    static QString text(const pdf_reader::Page& p) { return p.lines().join('\n'); }

    // Four heading lines that the draw functions print: name, town, street and tax number.
    const QStringList company_{"Őrség Fűszer Kft.", "9021 Győr", "Bárány utca 3.", "12345678-2-08"};
    QTemporaryDir dir_;
    QString pdf_;
};

TEST_F(PrintedDocuments, TwoVouchersOnTwoPagesWithTheirWords) {
    const Rows rows = rowsOf({voucherRow("kiadás", "17", "381", "posta", "1000.50", "Kovács Béla"),
                              voucherRow("kiadás", "17", "529", "bélyeg", "34", "Kovács Béla"),
                              voucherRow("bevétel", "18", "311", "befizetés", "1034", "Nagy Kft.")});
    auto frame = printer(cd::voucherSettings());
    cd::drawVouchers(*frame, cd::vouchers(rows), company_);
    const auto pages = finish(*frame);
    // Postings 17 and 18 make two vouchers, one per page.
    ASSERT_EQ(pages.size(), 2u);
    const QString first = text(pages[0]), second = text(pages[1]);
    EXPECT_TRUE(first.contains("Kiadási pénztárbizonylat")) << first.toStdString();
    EXPECT_TRUE(first.contains("Őrség Fűszer Kft.")) << first.toStdString();
    EXPECT_TRUE(first.contains("Pénztár fizessen az alábbiak tehére Kovács Béla -nak"));
    EXPECT_TRUE(first.contains("1034.50 Ft.")) << first.toStdString();
    EXPECT_TRUE(first.contains("Azaz Egyezer-harmincnégy Forint ötven Fillér -ot")) << first.toStdString();
    EXPECT_TRUE(first.contains("Ö s s z e s e n 1034.50")) << first.toStdString();
    for (const char* signer : {"Átvevő", "Pénztáros", "Ellenőrizte", "Utalványozta", "Ellenjegyezte", "Melléklet"})
        EXPECT_TRUE(first.contains(signer)) << signer;
    // Nagy Kft. belongs to the second voucher, so its absence shows the first page holds only one
    // voucher.
    EXPECT_FALSE(first.contains("Nagy Kft."));
    EXPECT_TRUE(second.contains("Bevételi pénztárbizonylat"));
    EXPECT_TRUE(second.contains("Nagy Kft. által befizetet"));
    // 1034 forint even has no fillér, so the words stop at Forint.
    EXPECT_TRUE(second.contains("Azaz Egyezer-harmincnégy Forint -ot")) << second.toStdString();
    EXPECT_TRUE(second.contains("az alábbiak szerint kell bevételezni :"));
}

TEST_F(PrintedDocuments, SignatureBlocksOfOneTwoAndThreeNamesHaveADateLine) {
    // Each name list gets a fresh frame and PDF, so each page is checked on its own.
    for (const std::vector<QString>& names : {std::vector<QString>{"Egy"}, std::vector<QString>{"Egy", "Kettő"},
                                               std::vector<QString>{"Egy", "Kettő", "Három"}}) {
        auto frame = printer(cd::voucherSettings());
        frame->newPage();
        cd::drawSignatures(*frame, 1000, names, ", 2026.03.04.");
        const QString page = text(finish(*frame).at(0));
        EXPECT_TRUE(page.contains(", 2026.03.04.")) << page.toStdString();
        for (const QString& n : names) EXPECT_TRUE(page.contains(n));
        // Every block, whatever its name count, must hold a run of 27 dots.
        EXPECT_TRUE(page.contains(QString(27, '.')));
    }
}

std::vector<QString> cashRow(const char* posting, const char* income, const char* expense, const char* balance) {
    // Income is in cell 6, expense in cell 7 and balance in cell 8. rowsOf pads the row to ten
    // cells.
    return {"", posting, "2026.03.04.", "Partner", "P1", "szöveg", income, expense, balance};
}

TEST_F(PrintedDocuments, CashReportClosingBlockAndItsZeroRow) {
    const Rows rows = rowsOf({cashRow("1", "100.00", "", "100.00"), cashRow("2", "50.00", "", "150.00"),
                              cashRow("0", "", "", ""), cashRow("3", "", "30.00", "120.00")});
    const cd::CashClosing closing = cd::cashClosing(rows);
    EXPECT_EQ(closing.opening, 0);
    // 100 + 50 − 30 forint gives a turnover of 120.00, that is 12000 fillér, starting from an
    // opening of 0.
    EXPECT_EQ(closing.turnover, 12000);
    EXPECT_EQ(closing.closing, 12000);
    auto frame = printer(cd::cashReportSettings());
    cd::drawCashReport(*frame, rows, closing, company_);
    const auto pages = finish(*frame);
    ASSERT_EQ(pages.size(), 2u);  // the "0" row starts a page and prints nothing
    const QString first = text(pages[0]), second = text(pages[1]);
    EXPECT_TRUE(first.contains("Időszaki pénztárjelentés"));
    EXPECT_TRUE(first.contains("Ikt.szám Dátum Ügyfél neve P.biz sorszám Szöveg Bevétel Kiadás Egyenleg")) << first.toStdString();
    // The page break at the "0" row keeps 150.00 on page 1 and moves 120.00 to page 2.
    EXPECT_TRUE(first.contains("150.00"));
    EXPECT_FALSE(first.contains("120.00"));
    // No printed line starts with the 0 posting.
    EXPECT_FALSE(second.contains("\n0 ")) << second.toStdString();
    EXPECT_TRUE(second.contains("Nyitó egyenleg : 0.00")) << second.toStdString();
    EXPECT_TRUE(second.contains("Forgalom : 120.00")) << second.toStdString();
    EXPECT_TRUE(second.contains("Záró egyenleg : 120.00")) << second.toStdString();
}

TEST(CashReport, NothingToReportIsAnError) {
    // An empty report, one holding only the "0" row, or a balance that is no number such as "sok"
    // each throw.
    EXPECT_THROW(cd::cashClosing(rowsOf({})), cd::AmountError);
    EXPECT_THROW(cd::cashClosing(rowsOf({cashRow("0", "", "", "")})), cd::AmountError);
    EXPECT_THROW(cd::cashClosing(rowsOf({cashRow("1", "", "", "sok")})), cd::AmountError);
}

// A "0" in the posting cell marks a job header, with its code in cell 2 and its name in cell 3.
std::vector<QString> jobRow(const char* code, const char* name) { return {"", "0", code, name}; }
std::vector<QString> costRow(const char* posting, const char* account, const char* text, const char* debit) {
    // The debit goes both into cell 6 and into the balance in cell 8, with the credit left empty.
    return {"", posting, "2026.03.04.", account, "B1", text, debit, "", debit};
}

TEST_F(PrintedDocuments, CostListJobsStartTheirPages) {
    // Lines before the first job stand at the top of page 1 without a
    // header; a job without lines is passed over without a page.
    std::vector<std::vector<QString>> drawn = {costRow("1", "511", "előtte", "5"), jobRow("M1", "Első munka"),
                                               costRow("2", "511", "anyag", "100"), costRow("3", "521", "bér", "200"),
                                               jobRow("M2", "Üres munka"), jobRow("M3", "Harmadik munka")};
    // Sixty more lines under M3 push it past one page.
    for (int i = 0; i < 60; ++i) drawn.push_back(costRow("4", "529", QString("sor%1").arg(i).toUtf8().constData(), "1"));
    const Rows rows = rowsOf(drawn);
    auto frame = printer(cd::costListSettings());
    cd::drawCostList(*frame, rows, company_);
    const auto pages = finish(*frame);
    // Page 1 holds the line before any job, page 2 holds M1, M2 is skipped, page 3 starts M3 and
    // page 4 carries M3 on.
    ASSERT_EQ(pages.size(), 4u);
    const QString p1 = text(pages[0]), p2 = text(pages[1]), p3 = text(pages[2]), p4 = text(pages[3]);
    EXPECT_TRUE(p1.contains("előtte"));
    EXPECT_FALSE(p1.contains("Költségkimutatás"));
    EXPECT_TRUE(p2.contains("Munkaszám : M1")) << p2.toStdString();
    EXPECT_TRUE(p2.contains("Megnevezés: Első munka"));
    EXPECT_TRUE(p2.contains("Ikt.szám Dátum Számlászám Biz. szám Megnevezés Tartozik Követel Egyenleg"));
    EXPECT_TRUE(p2.contains("anyag") && p2.contains("bér"));
    EXPECT_FALSE(p2.contains("M2"));
    EXPECT_TRUE(p3.contains("Munkaszám : M3") && p3.contains("sor0"));
    // A job that fills more than a page goes on with the title and headings only.
    EXPECT_TRUE(p4.contains("Költségkimutatás") && p4.contains("sor59"));
    EXPECT_FALSE(p4.contains("Munkaszám"));
}

TEST(CostList, TargetFromTheHeader) {
    // The target is read from cell 1 of row 2: "nyomtato" chooses the printer, an empty cell does
    // not, and a header without row 2 also gives false rather than failing.
    EXPECT_TRUE(cd::costListToPrinter({{}, {}, {"", "nyomtato"}}));
    EXPECT_FALSE(cd::costListToPrinter({{}, {}, {"", ""}}));
    EXPECT_FALSE(cd::costListToPrinter({{}, {}}));
}

}  // namespace
