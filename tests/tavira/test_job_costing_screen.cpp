// Job costing through the main window, offscreen: the panel that the menu
// item opens, the two check boxes, and the cost summary and costing sheet
// as PDFs read back with pdftotext.
#include <QAction>
#include <QCheckBox>
#include <QtTest>

#include "reports/job_costing.h"
#include "workspace/db_grid.h"
#include "job_rows.h"
#include "report_screen.h"
#include "tavira1.h"

// Each slot builds its own window through makeWindow, so no slot sees rows another slot wrote.
class JobCostingScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow() {
        // The chart names account 918 "Egyéb bevétel", and the sheet prints that name for the
        // revenue key because the key row's own name is empty.
        newCompanyFolder({.chart = {{"918", "Egyéb bevétel"}}});
        // The job table is filled on disk before the window opens, with two jobs of type 1 and one
        // revenue key of type 3 on account 918.
        company_fixture::fill(file(tables::layout::kJobs).toStdString(), [](tables::Table& t) {
            job_rows::append(t, {{"M1", "Első munka", "", 1}, {"", "", "918", 3}, {"M2", "Második munka", "", 1}});
        });
        auto w = showWindow();
        tables::Table& j = w->Table1.table();
        // The journal gives M1 1000 of revenue on 911 and a cost of 400 with 108 beside it on 511.
        // It also puts 300 on the key and 2700 of other revenue with no job.
        job_rows::append(j, std::vector<job_rows::JournalLine>{{"M1", 1, "911", false, 1000},
                                                               {"M1", 1, "511", true, 400, 108},
                                                               {"", 3, "918", false, 300},
                                                               {"", 0, "919", false, 2700}});
        // The window's table is refreshed because the lines were appended straight into it.
        w->Table1.refresh();
        readyForLists(*w);
        return w;
    }
    static QCheckBox* check(TForm2& w, const char* name) { return widget<QCheckBox>(w, name); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    // The menu item shows the panel with the job grid hidden. CheckBox14 with Button31 prints the
    // summary, and an empty texts() means no message was raised.
    void theCostSummary() {
        auto w = makeWindow();
        w->findChild<QAction*>("Utkalkulci1")->trigger();
        QVERIFY(w->jobCostingPanel().isVisible());
        QVERIFY(!widget<DbGrid>(*w, "DBGrid8")->isVisible());
        check(*w, "CheckBox14")->click();
        click(*w, "Button31");
        QCOMPARE(texts(), QStringList());
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(pages[0].lines().contains("Utókalkulációs összesítő"));
        // The key's line has an empty job code, so only its account is printed. M1's 511 shows 400
        // without the 108, unlike the sheet below.
        QCOMPARE(bodyUnder(pages[0], "Munkaszám Számlaszám Tartozik Követel Egyenleg"),
                 (QStringList{"918 300.00 0.00 300.00", "Összesen : 300.00 0.00 300.00", "M1 511 400.00 0.00 400.00",
                              "M1 911 1000.00 0.00 1000.00", "Összesen : 1400.00 0.00 1400.00"}));
    }

    void theCostingSheetOfTheChosenJob() {
        auto w = makeWindow();
        w->findChild<QAction*>("Utkalkulci1")->trigger();
        check(*w, "CheckBox14")->click();
        check(*w, "CheckBox15")->click();
        // Checking CheckBox15 unchecks CheckBox14, so the two choices exclude each other, and only
        // CheckBox15 brings up the job grid.
        QVERIFY(!check(*w, "CheckBox14")->isChecked());
        QVERIFY(widget<DbGrid>(*w, "DBGrid8")->isVisible());
        // The grid's current row is M1, the first job, since the key row is not listed.
        QCOMPARE(w->Table4.text("m_szam"), QString("M1"));  // the job rows only
        click(*w, "Button31");
        QCOMPARE(texts(), QStringList());
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        const QStringList lines = pages[0].lines();
        QVERIFY2(lines.contains("Utókalkulációs lap"), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("Munka száma : M1"));
        QVERIFY(lines.contains("Munka megnevezése : Első munka"));
        // The key: 300 x 300 / (1 000 + 2 700) of other revenue, 24.32, as the
        // job table's whole-forint osszeg stores it.
        QCOMPARE(bodyUnder(pages[0], "Megnevezés Összeg"),
                 (QStringList{"Bevételek", "911 1000.00 Ft.", "Munka összes bevétele 1000.00 Ft.", "Költségek",
                              "511 508.00 Ft.", "Munka összes költségei 508.00 Ft.", "Közvetett bevételek",
                              "Egyéb bevétel 24.00 Ft.", "Összes közvetett bevétel 24.00 Ft.", "Közvetett költségek",
                              "Összes közvetett költség 0.00 Ft."}));
        // The job table now lists every row, and keeps no working row; the
        // key keeps the part the sheet printed.
        QCOMPARE(w->Table4.table().recordCount(), uint32_t(3));
        // The key is found by its type code 3 rather than by its position.
        bool keyFound = false;
        for (uint32_t r = 0; r < 3; ++r)
            if (w->Table4.table().get(r, "tipus_kod").asInt() == 3) {
                QCOMPARE(w->Table4.table().get(r, "osszeg").asInt(), 24);
                keyFound = true;
            }
        QVERIFY(keyFound);
    }
};

// QTEST_MAIN supplies main, and the moc include below is needed because Q_OBJECT is declared in
// this .cpp.
QTEST_MAIN(JobCostingScreen)
#include "test_job_costing_screen.moc"
