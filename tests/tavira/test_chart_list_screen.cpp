// The chart-of-accounts list from its menu items, offscreen: "Képernyőre"
// makes a PDF for the viewer, "Nyomtatóra" prints (here through the printer's
// path into a PDF file); both read back with pdftotext.
#include <QAction>
#include <QtTest>

#include "report_screen.h"
#include "tavira1.h"

class ChartListScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(const std::vector<company_fixture::Account>& chart) {
        newCompanyFolder({.chart = chart});
        auto w = showWindow();
        readyForLists(*w);
        return w;
    }
    static void choose(TForm2& w, const char* item) { w.findChild<QAction*>(item)->trigger(); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    void toTheScreenAsATree() {
        auto w = makeWindow({{"1", "Befektetett eszközök"},
                             {"38", "Pénzeszközök", true, "Pénzeszközök hosszan"},
                             {"381", "Pénztár"},
                             {"3811", "Forint pénztár"},
                             {"3812", "Valuta pénztár"}});
        choose(*w, "Kpernyre1");
        QCOMPARE(texts(), QStringList());
        QCOMPARE(viewerStarts_.size(), 1);
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        const QStringList lines = pages[0].lines();
        QVERIFY2(lines.contains("Főkönyvi számlarend"), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("Őrség Fűszer Kft."));
        const qsizetype at = lines.indexOf("1 Befektetett eszközök");
        QVERIFY2(at >= 0, qPrintable(lines.join('\n')));
        QCOMPARE(lines.mid(at), (QStringList{"1 Befektetett eszközök", "38 Pénzeszközök hosszan", "381 Pénztár",
                                              "3811 Forint pénztár", "3812 Valuta pénztár"}));
        // Each number stands at its level.
        auto left = [&](const QString& word) {
            for (const auto& w : pages[0].words)
                if (w.text == word) return qRound(w.xMin);
            return -1;
        };
        QCOMPARE(left("1"), 65);    // Round(595 x 0.11)
        QCOMPARE(left("38"), 77);   // 0.13
        QCOMPARE(left("381"), 89);  // 0.15
        QCOMPARE(left("3811"), 101);
        QCOMPARE(left("Pénztár"), 205);  // the name column, 0.3441
        // The body starts three lines below the title's line.
        QCOMPARE(qRound(pages[0].topOf("1")), 146);
    }

    // No viewer set and no desktop opener (xdg-open) on the path: the list
    // is made all the same and the user is told where it is.
    void withoutAViewerTheListIsShownWhere_data() {
        QTest::addColumn<QString>("viewer");
        QTest::newRow("none set") << "";
        QTest::newRow("the default, not installed") << "acrobat.exe";
    }
    void withoutAViewerTheListIsShownWhere() {
        QFETCH(QString, viewer);
        auto w = makeWindow({{"1", "Befektetett eszközök"}});
        w->pdf_viewer = viewer;
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toUtf8());
        stopRecordingViewerStarts();  // started for real
        choose(*w, "Kpernyre1");
        qputenv("PATH", path);
        recordViewerStarts();
        QCOMPARE(pdfsInFolder().size(), 1);
        const QString made = QDir(company_->path()).absoluteFilePath(pdfsInFolder().first());
        QCOMPARE(texts().size(), 1);
        QCOMPARE(texts()[0].section('\n', 0, 0), "A PDF-megjelenítő nem indítható el, a lista itt található: " + made);
        QVERIFY2(texts()[0].contains("következő indításáig marad meg"), qPrintable(texts()[0]));
        QVERIFY(QFileInfo(made).isAbsolute());
        QVERIFY(pdf_reader::read(made).size() == 1);
    }

    void toThePrinterAndTheZeroAccountStartsAPage() {
        auto w = makeWindow({{"0", "Nulla számla"}, {"1", "Egyes"}, {"11", "Tizenegyes"}, {"2", "Kettes"}});
        QTemporaryDir dir;
        const QString printed = dir.filePath("printed.pdf");
        reports::setPrinterOutputFile(printed);
        // A "0" account at the top opens page 1 as any first row does.
        choose(*w, "Nyomtatra1");
        reports::setPrinterOutputFile({});
        QCOMPARE(texts(), QStringList());
        QCOMPARE(viewerStarts_.size(), 0);  // printed, not shown
        const auto pages = pdf_reader::read(printed);
        QCOMPARE(pages.size(), size_t(1));
        const QStringList lines = pages[0].lines();
        QVERIFY2(lines.contains("0 Nulla számla") && lines.contains("11 Tizenegyes"), qPrintable(lines.join('\n')));

        // Further down, the "0" account starts a new page.
        auto v = makeWindow({{"1", "Egyes"}, {"0", "Nulla számla"}, {"2", "Kettes"}});
        v->Table2.setTag({});  // the file's order
        choose(*v, "Kpernyre1");
        const auto shown = lastPdf();
        QCOMPARE(shown.size(), size_t(2));
        QVERIFY(shown[0].lines().contains("1 Egyes"));
        QVERIFY(shown[1].lines().contains("0 Nulla számla"));
        QVERIFY(shown[1].lines().contains("Főkönyvi számlarend"));
    }
};

QTEST_MAIN(ChartListScreen)
#include "test_chart_list_screen.moc"
