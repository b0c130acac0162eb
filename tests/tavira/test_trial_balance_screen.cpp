// The trial balance through the main window, offscreen: the panel, the PDF
// that Button19 makes (read back with pdftotext and pdfinfo), the month and
// account bounds, an empty list, a class change at the page's end and the
// progress of a long journal.  The viewer's start is recorded, not made.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "report_books.h"
#include "report_screen.h"
#include "platform/dialogs.h"
#include "reports/report_frame.h"
#include "reports/trial_balance.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

namespace layout = tables::layout;

// A chart line as Qt text; makeWindow turns both fields into UTF-8 strings for the table record.
struct Account {
    QString number;
    QString name;
};

using Line = report_books::Movement;

// The chart in name order, not number order.
const std::vector<Account> kChart = {
    {"911", "Árbevétel"},   {"311", "Belföldi vevők"}, {"5291", "Bankköltség"},
    {"384", "Elszámolási betétszámla"}, {"466", "Előzetesen felszámított ÁFA"}, {"467", "Fizetendő ÁFA"},
    {"511", "Anyagköltség"}, {"454", "Szállítók"},
};

// A supplier invoice (January), a customer paying (February), a sale
// (March), a bank charge (April).
const std::vector<Line> kJournal = {
    {"454", "", false, 12700, 1}, {"511", "454", true, 10000, 1}, {"466", "454", true, 2700, 1},
    {"384", "", true, 50000, 2},  {"311", "384", false, 50000, 2},
    {"311", "", true, 12700, 3},  {"911", "311", false, 10000, 3}, {"467", "311", false, 2700, 3},
    {"384", "", false, 3000, 4},  {"5291", "384", true, 3000, 4},
};

}  // namespace

// Each private slot other than initTestCase and cleanupTestCase runs as one Qt Test function, in
// declaration order, using helpers from report_screen::ReportScreenTest.
class TrialBalanceScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(const std::vector<Account>& chart, const std::vector<Line>& journal) {
        // Builds a window on a new company folder and appends the chart to Table2 and the journal
        // to Table1 through their tables. It then refreshes each component so it shows the
        // appended lines before readyForLists.
        newCompanyFolder();
        auto w = showWindow();
        tables::Table& c = w->Table2.table();
        for (const Account& a : chart) {
            tables::Record r = c.blankRecord();
            r.set("szamlaszam", a.number.toStdString());
            r.set("szamlanev", a.name.toStdString());
            c.append(r);
        }
        w->Table2.refresh();
        report_books::write(w->Table1.table(), journal);
        w->Table1.refresh();
        readyForLists(*w);
        return w;
    }

    // The Fknyvikivonat1 menu action opens the trial balance panel, as panelAndBounds checks.
    static void openList(TForm2& w) { w.findChild<QAction*>("Fknyvikivonat1")->trigger(); }
    // Button19 builds the list; each test then reads the result from the PDF or the messages.
    static void make(TForm2& w) { widget<QPushButton>(w, "Button19")->click(); }
    // Used only in failure messages.
    static QString linesOf(const pdf_reader::Page& page) { return page.lines().join('\n'); }

private slots:
    // Viewer starts are recorded for the whole run until cleanupTestCase, so the tests read
    // viewerStarts_ instead of having a viewer open.
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    void panelAndBounds() {
        auto w = makeWindow(kChart, kJournal);
        // Index 5 is set before opening, and the checks below expect Január, so opening the list
        // resets the first month.
        widget<QComboBox>(*w, "ComboBox9")->setCurrentIndex(5);
        openList(*w);
        QVERIFY(w->trialBalancePanel().isVisible());
        auto* first = widget<QComboBox>(*w, "ComboBox9");
        auto* last = widget<QComboBox>(*w, "ComboBox10");
        QCOMPARE(first->count(), 12);
        QCOMPARE(first->currentText(), QString("Január"));
        QCOMPARE(last->currentText(), QString("December"));
        // Index 7 is August in the twelve months starting with January.
        QCOMPARE(last->itemText(7), QString("Augusztus"));
        QCOMPARE(widget<QPushButton>(*w, "Button19")->text(), QString("Kivonat készítése"));
        QCOMPARE(widget<QCheckBox>(*w, "CheckBox3")->text(), QString("Nyomtatás"));
        QCOMPARE(widget<QProgressBar>(*w, "ProgressBar1")->value(), 0);
        // The bound boxes list the chart in number order and take digits only.
        auto* from = widget<QComboBox>(*w, "DBLookupCombo3");
        // There are 8 items for the 8 chart accounts, 311 first and 911 last, although kChart
        // begins with 911.
        QCOMPARE(from->count(), 8);
        QCOMPARE(from->itemText(0), QString("311 Belföldi vevők"));
        QCOMPARE(from->itemText(7), QString("911 Árbevétel"));
        from->lineEdit()->setFocus();
        // The letter and the space are dropped, leaving 38.
        QTest::keyClicks(from->lineEdit(), "3x8 ");
        QCOMPARE(from->currentText(), QString("38"));
        // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so it
        // is emitted by hand; the box then holds only the number 454 of 454 Szállítók.
        from->setCurrentIndex(2);
        emit from->activated(2);
        QCOMPARE(from->currentText(), QString("454"));
    }

    void wholeListReadBack() {
        auto w = makeWindow(kChart, kJournal);
        // The chart screen sorted by name: the list keeps number order.
        w->Table2.setTag("szamlanev");
        openList(*w);
        // Months 1 to 12 and empty account bounds take in the whole chart.
        setWindow(*w, 1, 12, "", "");
        make(*w);
        QCOMPARE(texts(), QStringList());
        QCOMPARE(pdfsInFolder().size(), 1);
        const QString file = QDir(company_->path()).filePath(pdfsInFolder().first());
        QCOMPARE(w->last_pdf_file, file);
        QCOMPARE(viewerStarts_.size(), 1);
        const int width = w->screen()->geometry().width();
        // The recorded start is /bin/true with /A, then zoom=100 on a screen at least 1250 pixels
        // wide or zoom=80 otherwise, then the file.
        QCOMPARE(viewerStarts_[0], (reports::ViewerStart{"/bin/true", {"/A", width >= 1250 ? "zoom=100" : "zoom=80", file}}));

        const auto pages = pdf_reader::read(file);
        // There are two pages: the account lines and the summary.
        QCOMPARE(pages.size(), size_t(2));
        for (const QString& size : pdf_reader::pageSizes(file)) QVERIFY2(size.contains("(A4)"), qPrintable(size));
        const QStringList list = pages[0].lines();
        const QString year = w->current_year;
        QVERIFY(list.contains("Őrség Fűszer Kft. Dátum:" + QDate::currentDate().toString("yyyy.MM.dd.")));
        QVERIFY(list.contains("9021 Győr Oldal : 1"));
        QVERIFY(list.contains("Főkönyvi kivonat"));
        // current_year is appended to 20 to give the year.
        QVERIFY(list.contains(QString("20%1 Január - 20%1 December").arg(year)));
        QVERIFY(list.contains("Számlászám Megnevezés Tartozik Követel Egyenleg"));
        // Every account with debit, credit and balance, in number order,
        // with the group lines where the number changes.
        const QStringList body = list.mid(list.indexOf("Számlászám Megnevezés Tartozik Követel Egyenleg") + 1);
        // Group sums trace back to the lines: 3... adds 311's 12700/50000 to 384's 50000/3000 for
        // 62700/53000 and 9700, and 46... adds 466 and 467 to a balance of 0. 5291 gets a 529
        // group, from its first three characters.
        const QStringList expected = {
            "311 Belföldi vevők 12700 50000 -37300",
            "311... ŐSSZESEN 12700 50000 -37300",
            "31... ŐSSZESEN 12700 50000 -37300",
            "384 Elszámolási betétszámla 50000 3000 47000",
            "384... ŐSSZESEN 50000 3000 47000",
            "38... ŐSSZESEN 50000 3000 47000",
            "3... ŐSSZESEN 62700 53000 9700",
            "454 Szállítók 0 12700 -12700",
            "454... ŐSSZESEN 0 12700 -12700",
            "45... ŐSSZESEN 0 12700 -12700",
            "466 Előzetesen felszámított ÁFA 2700 0 2700",
            "466... ŐSSZESEN 2700 0 2700",
            "467 Fizetendő ÁFA 0 2700 -2700",
            "467... ŐSSZESEN 0 2700 -2700",
            "46... ŐSSZESEN 2700 2700 0",
            "4... ŐSSZESEN 2700 15400 -12700",
            "511 Anyagköltség 10000 0 10000",
            "511... ŐSSZESEN 10000 0 10000",
            "51... ŐSSZESEN 10000 0 10000",
            "5291 Bankköltség 3000 0 3000",
            "529... ŐSSZESEN 3000 0 3000",
            "52... ŐSSZESEN 3000 0 3000",
            "5... ŐSSZESEN 13000 0 13000",
            "911 Árbevétel 0 10000 -10000",
            "911... ŐSSZESEN 0 10000 -10000",
            "91... ŐSSZESEN 0 10000 -10000",
            "9... ŐSSZESEN 0 10000 -10000",
        };
        QCOMPARE(body, expected);
        // The empty line after a one-character group: two line heights.
        QCOMPARE(qRound(pages[0].topOf("454") - pages[0].topOf("3...")), 30);

        // The summary page: its totals are the journal's.
        int64_t debit04 = 0, credit04 = 0, debit59 = 0, credit59 = 0;
        // Accounts whose first character is below 5 count for 0–4, which gives debit04 65400,
        // credit04 68400, debit59 13000 and credit59 10000.
        for (const Line& l : kJournal) {
            const bool low = l.account[0] < '5';
            (l.debit ? (low ? debit04 : debit59) : (low ? credit04 : credit59)) += l.amount;
        }
        const QStringList summary = pages[1].lines();
        QVERIFY2(summary.contains("9021 Győr Oldal : 2"), qPrintable(summary.join('\n')));
        const QStringList figures = summary.mid(summary.indexOf("Összesítés"));
        const QStringList expectedSummary = {
            "Összesítés",
            QString("TARTOZIK 0-4 : %1 Ft.").arg(debit04),
            QString("KÖVETEL 0-4 : %1 Ft.").arg(credit04),
            QString("EGYENLEG 0-4 : %1 Ft.").arg(debit04 - credit04),
            QString("TARTOZIK 5-9 : %1 Ft.").arg(debit59),
            QString("KÖVETEL 5-9 : %1 Ft.").arg(credit59),
            QString("EGYENLEG 5-9 : %1 Ft.").arg(debit59 - credit59),
            "Főkönyvi egyezőség: 0 Ft.",
            "Eredmény",
            "TARTOZIK ÖSSZESEN : 10000 Ft.",
            "KÖVETEL ÖSSZESEN : 13000 Ft.",
            "EGYENLEG ÖSSZESEN : 3000 Ft.",
        };
        // Debits of 78400 equal credits of 68400 + 10000, so the agreement line shows 0. The
        // result debit 10000 is 911 against 311, the credit 13000 is 511 and 5291 together, and
        // the balance 3000 is credit minus debit.
        QCOMPARE(figures, expectedSummary);
        QCOMPARE(debit04 + debit59, int64_t(78400));  // every debit line of the journal
    }

    void monthAndAccountBounds() {
        auto w = makeWindow(kChart, kJournal);
        openList(*w);
        // February to March, accounts 38 to 4.
        setWindow(*w, 2, 3, "38", "4");
        make(*w);
        QCOMPARE(viewerStarts_.size(), 1);
        // The PDF's path is the viewer start's last argument.
        const auto pages = pdf_reader::read(viewerStarts_[0].arguments.last());
        QCOMPARE(pages.size(), size_t(2));
        const QStringList list = pages[0].lines();
        QVERIFY(list.contains(QString("20%1 Február - 20%1 Március").arg(w->current_year)));
        // Only 384's February debit and 467's March credit remain: 311 falls below 38, 911 is
        // above 4, and 454, 466, 511 and 5291 lie outside the months.
        const QStringList body = list.mid(list.indexOf("Számlászám Megnevezés Tartozik Követel Egyenleg") + 1);
        QCOMPARE(body, (QStringList{
                           "384 Elszámolási betétszámla 50000 0 50000",
                           "384... ŐSSZESEN 50000 0 50000",
                           "38... ŐSSZESEN 50000 0 50000",
                           "3... ŐSSZESEN 50000 0 50000",
                           "467 Fizetendő ÁFA 0 2700 -2700",
                           "467... ŐSSZESEN 0 2700 -2700",
                           "46... ŐSSZESEN 0 2700 -2700",
                           "4... ŐSSZESEN 0 2700 -2700",
                       }));
        // The report arrays: row 0, the rows, the end row.
        QCOMPARE(w->report_rows.size(), size_t(4));
        // Each row carries an empty first cell, then the number, name, debit and credit as text.
        QCOMPARE(w->report_rows[1], (std::vector<QString>{"", "384", "Elszámolási betétszámla", "50000", "0"}));
        // The header keeps the month names of the window.
        QCOMPARE(w->report_header[1][2], QString("Február"));
        QCOMPARE(w->report_header[1][3], QString("Március"));
    }

    // Each case must end with the message alone: the panel hidden, no PDF and no viewer start.
    void nothingToShow() {
        struct Case {
            int first, last;
            const char* from;
            const char* to;
        } cases[] = {
            {5, 12, "", ""},   // no posting after April
            {4, 3, "", ""},    // the first month after the last
            {1, 12, "6", "8"}, // no account between
        };
        auto w = makeWindow(kChart, kJournal);
        for (const Case& c : cases) {
            // One window serves all cases; asked_ is cleared and the list opened again, since each
            // case leaves the panel hidden.
            asked_.clear();
            openList(*w);
            setWindow(*w, c.first, c.last, c.from, c.to);
            make(*w);
            QCOMPARE(texts(), QStringList{"Nincs megjelenítendő adat"});
            QVERIFY(!w->trialBalancePanel().isVisible());
            QCOMPARE(pdfsInFolder(), QStringList());
            QCOMPARE(viewerStarts_.size(), 0);
        }
    }

    // 9,224 postings of 999,999,999,999,999 on 384 take its debit turnover
    // and its running balance beyond 64 bits at the last line: the trial
    // balance and the ledger card refuse them naming that line, and no
    // file is made.
    void sumsBeyond64BitsAreRefusedBeforeAnyFile() {
        // 9223 lines sum to 9222999999999990777, still under the int64 maximum
        // 9223372036854775807; the 9224th brings it to 9223999999999990776, which does not fit.
        const std::vector<Line> journal(9224, Line{"384", "", true, 999'999'999'999'999, 1});
        auto w = makeWindow(kChart, journal);
        const QString refused =
            "Túl nagy összeg a napló 9224. sorában (iktatószám: 9224) a(z) 384 számlán: a számla egyenlege nem fér "
            "el az összesítésben. Nem íródott semmi; javítsa a tétel összegét.";
        // The trial balance and the ledger card go through the same bounds and Button19, and both
        // must refuse in the same way.
        for (const char* list : {"Fknyvikivonat1", "Fknyvikarton1"}) {
            asked_.clear();
            w->findChild<QAction*>(list)->trigger();
            setWindow(*w, 1, 12, "", "");
            make(*w);
            QCOMPARE(texts(), QStringList{refused});
            QCOMPARE(pdfsInFolder(), QStringList());
            QCOMPARE(viewerStarts_.size(), 0);
        }
    }

    void aClassChangeAtThePageEndLosesNoLine() {
        // 38 accounts of group 311 fill page 1 to y 776; the change to 4111
        // then draws three group lines (776, 791, 806) and an empty line, and
        // its own line would stand at 836, below the page's last line.
        std::vector<Account> chart;
        std::vector<Line> journal;
        for (int i = 1; i <= 38; ++i) {
            // Zero-padded to two digits, the accounts run from 31101 to 31138, all in group 311,
            // so no group line falls between them.
            const QString a = QString("311%1").arg(i, 2, 10, QChar('0'));
            chart.push_back({a, "Vevő " + a});
            // Debits 101 to 138 sum to 38 × 239 / 2 = 4541, the 3... total checked below.
            journal.push_back({a.toStdString(), "", true, 100 + i, 1});
        }
        chart.push_back({"4111", "Rövid lejáratú hitelek"});
        journal.push_back({"4111", "", false, 5000, 1});
        auto w = makeWindow(chart, journal);
        openList(*w);
        setWindow(*w, 1, 12, "", "");
        make(*w);
        QCOMPARE(viewerStarts_.size(), 1);
        const auto pages = pdf_reader::read(viewerStarts_[0].arguments.last());
        // There are two list pages and the summary.
        QCOMPARE(pages.size(), size_t(3));
        // No word may reach below its page's height.
        for (size_t p = 0; p < pages.size(); ++p)
            for (const auto& word : pages[p].words)
                QVERIFY2(word.yMax <= pages[p].height, qPrintable(word.text + " below page " + QString::number(p + 1)));
        const QStringList first = pages[0].lines();
        QVERIFY(first.contains("31138 Vevő 31138 138 0 138"));
        QVERIFY(first.contains("3... ŐSSZESEN 4541 0 4541"));
        const QStringList second = pages[1].lines();
        QVERIFY2(second.contains("4111 Rövid lejáratú hitelek 0 5000 -5000"), qPrintable(linesOf(pages[1])));
        QVERIFY(second.contains("9021 Győr Oldal : 2"));
        // 4111 stands near the top of page 2 instead of at 836 on page 1.
        QCOMPARE(qRound(pages[1].topOf("4111")), 206);
        QVERIFY(second.contains("4... ŐSSZESEN 0 5000 -5000"));
        QVERIFY(pages[2].lines().contains("9021 Győr Oldal : 3"));
    }

    void aLongJournalMovesTheBar() {
        std::vector<Line> journal;
        // Even lines debit 311 by 10 and odd lines credit 911 against 311, spread over all twelve
        // months; the 15000 debits give 311's 150000.
        for (int i = 0; i < 30000; ++i) journal.push_back({i % 2 ? "911" : "311", i % 2 ? "311" : "", i % 2 == 0, 10, 1 + i % 12});
        auto w = makeWindow(kChart, journal);
        openList(*w);
        setWindow(*w, 1, 12, "", "");
        auto* bar = widget<QProgressBar>(*w, "ProgressBar1");
        QList<int> seen;
        QTimer watch;
        // A zero-interval timer fires only when the event loop runs, so values are seen during
        // make only if the build handles events.
        connect(&watch, &QTimer::timeout, this, [&] { seen << bar->value(); });
        watch.start(0);
        make(*w);
        watch.stop();
        // The window went on handling its events during the build, and the
        // bar moved through several values up to its end.
        std::sort(seen.begin(), seen.end());
        // Keeps only the distinct values the bar showed.
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        QVERIFY2(seen.size() >= 4, qPrintable(QString::number(seen.size())));
        QCOMPARE(bar->value(), bar->maximum());
        const auto pages = pdf_reader::read(viewerStarts_.last().arguments.last());
        QVERIFY(pages.size() == 2 && pages[0].lines().contains("311 Belföldi vevők 150000 0 150000"));
    }
};

// Creates the application object and runs the test functions of TrialBalanceScreen.
QTEST_MAIN(TrialBalanceScreen)
#include "test_trial_balance_screen.moc"
