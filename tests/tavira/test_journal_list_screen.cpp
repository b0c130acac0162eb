// The journal list through the main window, offscreen: the panel that the
// menu item opens, the PDF that "Napló készítése" makes (read back with
// pdftotext), a head line without items, the one-partner choice, a list over
// several pages and an empty range.  The viewer's start is recorded, not made.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "report_books.h"
#include "report_screen.h"
#include "reports/journal_list.h"
#include "tavira1.h"

namespace {

using report_books::Line;

// The column headings printed above the rows; body() takes only the lines under this line, so each
// page of a list, even an empty one, is expected to carry it.
const QString kHeadings = QStringLiteral("Sorszám Számlaszám Ell.száml. Dátum Összeg Megnevezés Bizonylat száma Partner");

// A supplier invoice, its payment, a sale's head line whose items were never
// written, and a sale.
const std::vector<Line> kJournal = {
    {1, "454", "", false, 12700, 1, 2700, "SZ-1", "Anyagbeszerzés"},
    {1, "511", "454", true, 10000, 1, 2700, "SZ-1", "Anyagbeszerzés a raktárba", 3, "Alfa Kft", 5},
    {1, "466", "454", true, 2700, 1, 0, "SZ-1", "Anyagbeszerzés", 0, "", 5},
    {2, "384", "", false, 12700, 2, 0, "B-1", "Kiegyenlítés"},
    {2, "454", "384", true, 12700, 2, 0, "B-1", "Kiegyenlítés", 3, "Alfa Kft", 8},
    {3, "311", "", true, 5080, 3, 1080, "V-0", "Eladás"},
    {4, "311", "", true, 5080, 3, 1080, "V-1", "Eladás"},
    {4, "911", "311", false, 4000, 3, 1080, "V-1", "Eladás", 4, "Béta Bt", 20},
    {4, "467", "311", false, 1080, 3, 0, "V-1", "Eladás", 0, "", 20},
};

}  // namespace

// Each slot builds a fresh company and window, opens the journal list through its menu action,
// clicks "Napló készítése" (Button20) and reads the last PDF back page by page.
class JournalListScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(const std::vector<Line>& journal) {
        // The partners are given out of name order; the lookup combo lists them by name, as
        // thePanelOffersEveryPosting checks: Alfa Kft first, Cézár Zrt last.
        newCompanyFolder({.partners = {{4, "Béta Bt"}, {3, "Alfa Kft"}, {5, "Cézár Zrt"}}});
        auto w = showWindow();
        // The journal is written into the table that Table1 holds, then Table1 is refreshed so
        // that it sees the written rows.
        report_books::write(w->Table1.table(), journal);
        w->Table1.refresh();
        readyForLists(*w, false);
        return w;
    }
    static void openList(TForm2& w) { w.findChild<QAction*>("Napl1")->trigger(); }
    // Keeps only the rows under the headings, leaving out the title and the range line.
    static QStringList body(const pdf_reader::Page& page) { return bodyUnder(page, kHeadings); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        // From here on a viewer start is recorded in viewerStarts_ instead of being run;
        // cleanupTestCase stops the recording.
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    void thePanelOffersEveryPosting() {
        auto w = makeWindow(kJournal);
        // A stale 7 in the first box shows that opening resets the range to the journal's first
        // and last posting numbers, 1 and 4 for kJournal.
        edit(*w, "Edit35")->setText("7");
        openList(*w);
        QVERIFY(w->journalListPanel().isVisible());
        QCOMPARE(edit(*w, "Edit35")->text(), QString("1"));
        QCOMPARE(edit(*w, "Edit36")->text(), QString("4"));
        QCOMPARE(widget<QCheckBox>(*w, "CheckBox4")->text(), QString("          Egy partner"));
        QCOMPARE(widget<QCheckBox>(*w, "CheckBox5")->text(), QString("       Nyomtatás"));
        QCOMPARE(button(*w, "Button20")->text(), QString("Napló készítése"));
        auto* partners = combo(*w, "DBLookupCombo6");
        QCOMPARE(partners->count(), 3);
        QCOMPARE(partners->itemText(0), QString("Alfa Kft"));
        QCOMPARE(partners->itemText(2), QString("Cézár Zrt"));
        // The number boxes take digits only.
        QLineEdit* to = edit(*w, "Edit36");
        to->clear();
        to->setFocus();
        // Of "1x2," only the digits get through, leaving "12".
        QTest::keyClicks(to, "1x2,");
        QCOMPARE(to->text(), QString("12"));
    }

    void headAndItemShareALineAndAHeadAloneKeepsItsOwn() {
        auto w = makeWindow(kJournal);
        openList(*w);
        click(*w, "Button20");
        // No message was shown, exactly one PDF was written, and the viewer was started with that
        // PDF's path as its last argument.
        QCOMPARE(texts(), QStringList());
        QCOMPARE(pdfsInFolder().size(), 1);
        QCOMPARE(w->last_pdf_file, viewerStarts_.last().arguments.last());
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        const QStringList lines = pages[0].lines();
        QVERIFY2(lines.contains("Főkönyvi napló"), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("1 - 4"));
        // A head line and its first item share one printed line; posting 3 has no items, so its
        // head stands alone; a long description is cut to its column, as "Anyagbeszerzés a raktá"
        // shows.
        QCOMPARE(body(pages[0]), (QStringList{
                                     "K 1 454 511 2026.01.05. 10000 Anyagbeszerzés a raktá SZ-1 Alfa Kft",
                                     "466 2026.01.05. 2700 Anyagbeszerzés SZ-1",
                                     "K 2 384 454 2026.02.08. 12700 Kiegyenlítés B-1 Alfa Kft",
                                     "T 3 311",
                                     "T 4 311 911 2026.03.20. 4000 Eladás V-1 Béta Bt",
                                     "467 2026.03.20. 1080 Eladás V-1",
                                 }));
        QCOMPARE(qRound(pages[0].topOf("K")), 191);  // six lines below the title's line
        QVERIFY(w->report_rows.empty());  // drawn as read, no rows kept
        QCOMPARE(w->Table1.tag(), std::string());
    }

    void onePartnersPostings() {
        auto w = makeWindow(kJournal);
        openList(*w);
        // With "Egy partner" checked and Alfa Kft chosen, only postings 1 and 2 stay, since Alfa
        // Kft stands on their items.
        widget<QCheckBox>(*w, "CheckBox4")->setChecked(true);
        auto* partners = combo(*w, "DBLookupCombo6");
        partners->setCurrentIndex(partners->findText("Alfa Kft"));
        click(*w, "Button20");
        QCOMPARE(body(lastPdf().at(0)), (QStringList{
                                            "K 1 454 511 2026.01.05. 10000 Anyagbeszerzés a raktá SZ-1 Alfa Kft",
                                            "466 2026.01.05. 2700 Anyagbeszerzés SZ-1",
                                            "K 2 384 454 2026.02.08. 12700 Kiegyenlítés B-1 Alfa Kft",
                                        }));
        // Cézár Zrt is on no line: the list has no rows, and still no message is shown.
        partners->setCurrentIndex(partners->findText("Cézár Zrt"));
        click(*w, "Button20");
        QCOMPARE(body(lastPdf().at(0)), QStringList());
        QCOMPARE(texts(), QStringList());
    }

    void aLongListOverSeveralPages() {
        // 100 postings of one item each: 41 lines a page from y 191.
        std::vector<Line> journal;
        for (int i = 1; i <= 100; ++i) {
            journal.push_back({i, "384", "", true, i, 1});
            journal.push_back({i, "911", "384", false, i, 1, 0, "", "Bevétel"});
        }
        auto w = makeWindow(journal);
        openList(*w);
        // Starting at 2 makes the printed range "2 - 100", which each page repeats.
        edit(*w, "Edit35")->setText("2");
        click(*w, "Button20");
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(3));
        for (size_t p = 0; p < pages.size(); ++p) {
            // Every word must end above the page's bottom edge, so no row is drawn past the page.
            for (const auto& word : pages[p].words)
                QVERIFY2(word.yMax <= pages[p].height, qPrintable(word.text + " below page " + QString::number(p + 1)));
            QVERIFY(pages[p].lines().contains("2 - 100"));
        }
        QCOMPARE(body(pages[0]).size(), 41);
        QCOMPARE(body(pages[0]).first(), QString("T 2 384 911 2026.01.10. 2 Bevétel"));
        QCOMPARE(body(pages[1]).first(), QString("T 43 384 911 2026.01.10. 43 Bevétel"));
        QCOMPARE(body(pages[2]).last(), QString("T 100 384 911 2026.01.10. 100 Bevétel"));
    }

    void anEmptyRangeGivesAPageWithItsHeader() {
        auto w = makeWindow(kJournal);
        openList(*w);
        // An empty last box reads as 0, so the range 1 to 0 holds no posting; the list is still a
        // single page with its headings and no message.
        edit(*w, "Edit36")->setText("");
        click(*w, "Button20");
        QCOMPARE(texts(), QStringList());
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(pages[0].lines().contains(kHeadings));
        QCOMPARE(body(pages[0]), QStringList());
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include builds the
// meta-object code for this class, which is declared in this .cpp.
QTEST_MAIN(JournalListScreen)
#include "test_journal_list_screen.moc"
