// The ledger card through the main window, offscreen: the menu item on the
// trial balance's panel, the PDF that Button19 makes with the card's caption
// (read back with pdftotext), an account a page with its opening row and
// running balance, an account that goes on over a page, a long document
// number, and an empty card.  The viewer's start is recorded, not made.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include "report_books.h"
#include "report_screen.h"
#include "reports/trial_balance.h"
#include "tavira1.h"

namespace {

using report_books::Line;

// The chart in name order, not number order.
const std::vector<company_fixture::Account> kChart = {
    {"911", "Árbevétel"}, {"311", "Belföldi vevők"}, {"384", "Bank"}, {"454", "Szállítók"},
    {"466", "Előzetes ÁFA"}, {"467", "Fizetendő ÁFA"}, {"511", "Anyagköltség", true, "Anyagköltség (alapanyag)"},
};

// A supplier invoice in January, its payment and a sale in March.
const std::vector<Line> kJournal = {
    {1, "454", "", false, 12700, 1, 2700, "SZ-1", "Anyag", 0, "", 5},
    {1, "511", "454", true, 10000, 1, 2700, "SZ-1", "Anyagbeszerzés januárban", 3, "Alfa Kft", 5},
    {1, "466", "454", true, 2700, 1, 0, "SZ-1", "Anyag", 0, "", 5},
    {2, "384", "", false, 12700, 3, 0, "B-7", "Átutalás", 0, "", 8},
    {2, "454", "384", true, 12700, 3, 0, "B-7", "Átutalás", 3, "Alfa Kft", 8},
    {3, "311", "", true, 5080, 3, 1080, "V-1", "Eladás", 0, "", 20},
    {3, "911", "311", false, 4000, 3, 1080, "V-1", "Eladás", 4, "Béta Bt", 20},
    {3, "467", "311", false, 1080, 3, 0, "V-1", "Eladás", 0, "", 20},
};

}  // namespace

class LedgerCardScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(const std::vector<company_fixture::Account>& chart, const std::vector<Line>& journal) {
        newCompanyFolder({.chart = chart});
        auto w = showWindow();
        report_books::write(w->Table1.table(), journal);
        w->Table1.refresh();
        readyForLists(*w);
        return w;
    }
    static void openCard(TForm2& w) { w.findChild<QAction*>("Fknyvikarton1")->trigger(); }
    // The lines under the column headings.
    static QStringList body(const pdf_reader::Page& page) {
        return bodyUnder(page, "Ikt.szám Dátum Ell.száml. Bizonylat sz. Megnevezés Tartozik Követel Egyenleg Partner");
    }
    static void noWordBelowThePage(const std::vector<pdf_reader::Page>& pages) {
        for (size_t p = 0; p < pages.size(); ++p)
            for (const auto& word : pages[p].words)
                QVERIFY2(word.yMax <= pages[p].height, qPrintable(word.text + " below page " + QString::number(p + 1)));
    }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    void theMenuItemTurnsThePanelIntoTheCards() {
        auto w = makeWindow(kChart, kJournal);
        combo(*w, "ComboBox10")->setCurrentIndex(3);
        openCard(*w);
        QVERIFY(w->trialBalancePanel().isVisible());
        QCOMPARE(button(*w, "Button19")->text(), QString("Karton készítése"));
        QCOMPARE(combo(*w, "ComboBox9")->currentText(), QString("Január"));
        QCOMPARE(combo(*w, "ComboBox10")->currentText(), QString("December"));
        QCOMPARE(combo(*w, "DBLookupCombo3")->itemText(0), QString("311 Belföldi vevők"));
        // The trial balance's menu item takes the panel back.
        w->findChild<QAction*>("Fknyvikivonat1")->trigger();
        QCOMPARE(button(*w, "Button19")->text(), QString("Kivonat készítése"));
    }

    void anAccountAPageWithItsOpeningAndRunningBalance() {
        auto w = makeWindow(kChart, kJournal);
        w->Table2.setTag("szamlanev");  // the chart screen sorted by name: the card keeps number order
        openCard(*w);
        setWindow(*w, 3, 12, "", "");
        click(*w, "Button19");
        QCOMPARE(texts(), QStringList());
        QCOMPARE(pdfsInFolder().size(), 1);
        QCOMPARE(viewerStarts_.size(), 1);
        QCOMPARE(w->last_pdf_file, viewerStarts_[0].arguments.last());
        const auto pages = lastPdf();
        // 311, 384, 454, 467, 911: the accounts with lines from March; 466
        // and 511 have January lines only.
        QCOMPARE(pages.size(), size_t(5));
        const QStringList first = pages[0].lines();
        QVERIFY2(first.contains("Őrség Fűszer Kft. Dátum:" + QDate::currentDate().toString("yyyy.MM.dd.")), qPrintable(first.join('\n')));
        QVERIFY(first.contains("9021 Győr Oldal : 1"));
        QVERIFY(first.contains("Főkönyvi számla"));
        QVERIFY(first.contains(QString("20%1 Március - 20%1 December").arg(w->current_year)));
        QVERIFY(first.contains("311 - /Belföldi vevők/"));
        QCOMPARE(body(pages[0]), (QStringList{"Nyitó egyenleg 0 0 0", "3 2026.03.20. V-1 Eladás 5080 5080"}));
        QVERIFY(pages[2].lines().contains("454 - /Szállítók/"));
        QVERIFY(pages[2].lines().contains("9021 Győr Oldal : 3"));
        QCOMPARE(body(pages[2]), (QStringList{"Nyitó egyenleg 0 12700 -12700",
                                              "2 2026.03.08. 384 B-7 Átutalás 12700 0 Alfa Kft"}));
        QCOMPARE(body(pages[4]), (QStringList{"Nyitó egyenleg 0 0 0", "3 2026.03.20. 311 V-1 Eladás 4000 -4000 Béta Bt"}));
        // The body starts eight lines below the title's line.
        QCOMPARE(qRound(pages[2].topOf("Nyitó")), 221);
        QVERIFY(w->report_rows.empty());  // drawn as read, no rows kept
        QCOMPARE(w->report_header[1][2], QString("Március"));
    }

    void aLongAccountGoesOnWithItsTitleAndLongDocumentsAreSmaller() {
        // 60 lines on 384: the opening and 38 lines fill page 1 (39 rows),
        // the rest go on page 2 under the same title.
        std::vector<Line> journal;
        for (int i = 1; i <= 60; ++i) {
            const bool longDocument = i == 45;
            journal.push_back({i, "384", "", true, 100, 2, 0, longDocument ? "BANKKIVONAT-2026-0000045" : "B", "Befizetés"});
            journal.push_back({i, "311", "384", false, 100, 2, 0, "B", "Befizetés"});
        }
        journal.insert(journal.begin(), {Line{100, "384", "", true, 5000, 1}, Line{100, "911", "384", false, 5000, 1}});
        auto w = makeWindow(kChart, journal);
        openCard(*w);
        setWindow(*w, 2, 2, "384", "384");
        click(*w, "Button19");
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(2));
        noWordBelowThePage(pages);
        const QStringList one = body(pages[0]);
        QCOMPARE(one.size(), 39);
        QCOMPARE(one.first(), QString("Nyitó egyenleg 5000 0 5000"));
        QCOMPARE(one.last(), QString("38 2026.02.10. B Befizetés 100 8800"));
        const QStringList two = pages[1].lines();
        QVERIFY(two.contains("384 - /Bank/"));
        QVERIFY(two.contains("9021 Győr Oldal : 2"));
        // 22 rows; the long document number stands lower, on a line of its own for the reader.
        const QStringList rest = body(pages[1]);
        QCOMPARE(rest.size(), 23);
        QCOMPARE(rest.first(), QString("39 2026.02.10. B Befizetés 100 8900"));
        const qsizetype at = rest.indexOf("45 2026.02.10. Befizetés 100 9500");
        QVERIFY2(at > 0, qPrintable(rest.join('\n')));
        QCOMPARE(rest[at + 1], QString("BANKKIVONAT-2026-0000045"));
        QCOMPARE(rest.last(), QString("60 2026.02.10. B Befizetés 100 11000"));
        // The long document number: smaller, three units below its line.
        const double row45 = pages[1].topOf("45");
        double documentTop = -1, documentHeight = 0, textHeight = 0;
        for (const auto& word : pages[1].words) {
            if (word.text == "BANKKIVONAT-2026-0000045") documentTop = word.yMin, documentHeight = word.yMax - word.yMin;
            if (word.text == "Befizetés") textHeight = word.yMax - word.yMin;
        }
        QVERIFY(documentTop > 0);
        QVERIFY(qAbs(documentTop - row45 - 3) < 1.5);
        QVERIFY2(documentHeight < textHeight, qPrintable(QString("%1 %2").arg(documentHeight).arg(textHeight)));
    }

    void nothingToShow() {
        auto w = makeWindow(kChart, kJournal);
        openCard(*w);
        setWindow(*w, 5, 12, "", "");
        click(*w, "Button19");
        QCOMPARE(texts(), QStringList{"Nincs megjelenítendő adat"});
        QVERIFY(!w->trialBalancePanel().isVisible());
        QCOMPARE(pdfsInFolder(), QStringList());
        QCOMPARE(viewerStarts_.size(), 0);
    }
};

QTEST_MAIN(LedgerCardScreen)
#include "test_ledger_card_screen.moc"
