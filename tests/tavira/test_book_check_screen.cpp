// The book check through the main window, offscreen: the menu item shows the
// panel, "ellenörzés" runs the four phases, each finding comes in a message
// of its own, the status panels turn lime green, and the chart gets the
// reference chart's accounts from the one the folder holds when the update
// server cannot be reached.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "company_fixture.h"
#include "ftp_test_server.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "platform/dialogs.h"
#include "posting/book_check.h"
#include "settlement_fixture.h"
#include "tavira1.h"

namespace {

using settlement_fixture::Line;
namespace layout = tables::layout;

const char* const kStatus[] = {"Panel2", "Panel3", "Panel5", "Panel4"};

QColor colourOf(TForm2& w, const char* name) {
    return w.findChild<QLabel*>(name)->palette().color(QPalette::Window);
}

}  // namespace

class BookCheckScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openPanel() {
        company_ = std::make_unique<QTemporaryDir>();
        settlement_fixture::newCompany(company_->path(), 5, {
            {1, 1, "384", "", true, 10000, "Bank"},
            // A link that 2/2 does not return.
            {1, 2, "311", "384", false, 6000, "Fizetés 1", 1, 0, 500, {{2, 2, 500}}},
            {1, 3, "311", "384", false, 3000, "Fizetés 2", 1},
            {2, 1, "384", "", true, 500, "Bank"},
            {2, 2, "311", "384", false, 500, "Fizetés 3", 1},
        });
        // The reference chart left by an earlier check.
        const auto reference = settlement_fixture::file(company_->path(), layout::kReferenceChart);
        tables::Table::create(reference, layout::referenceChartFields());
        company_fixture::appendAll(reference, std::vector<company_fixture::Account>{{"311", "Vevők"}, {"9999", "Új számla"}});
        auto w = showWindow();
        w->findChild<QAction*>("Knyvelsellenrzse1")->trigger();
        asked_.clear();
        return w;
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    void showsThePanelWithItsControls() {
        auto w = openPanel();
        QVERIFY(w->bookCheckPanel().isVisible());
        QVERIFY(edit(*w, "Edit70")->isReadOnly());
        QCOMPARE(widget<QCheckBox>(*w, "CheckBox17")->text(), "Hibás összevezetés szétbontása");
        QCOMPARE(button(*w, "Button34")->text(), "ellenörzés");
        const char* captions[] = {"Összegek ellenőrzése", "Összevezetések ellenőrzése", "Számlatükör ellenőrzése",
                                  "ÁFA ellenőrzése"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(widget<QLabel>(*w, kStatus[i])->text(), QString::fromUtf8(captions[i]));
            QCOMPARE(colourOf(*w, kStatus[i]), QApplication::palette("QMenu").color(QPalette::Window));
        }
    }

    void runsEveryPhaseAndRepairsWhenAsked() {
        auto w = openPanel();
        widget<QCheckBox>(*w, "CheckBox17")->setChecked(true);
        click(*w, "Button34");
        QCOMPARE(texts(), (QStringList{"hibás tétel : 1 (két oldal összege nem egyenlő (1000.00))",
                                       "Ellenőrzés befejezve"}));
        QCOMPARE(w->mode, "ellenorzes");
        for (const char* s : kStatus) QCOMPARE(colourOf(*w, s), QColor(0, 255, 0));
        QVERIFY(edit(*w, "Edit70")->text().isEmpty());
        QVERIFY(!w->bookCheckPanel().isVisible());

        auto journal = tables::Table::open(settlement_fixture::file(company_->path(), layout::kJournal),
                                           tables::OpenMode::ReadOnly);
        QVERIFY(journal->get(1, "rend_tetel").asText().empty());
        QCOMPARE(journal->get(1, "rendezve").asInt(), 0);
        w.reset();  // the window holds the chart
        auto chart = tables::Table::open(settlement_fixture::file(company_->path(), layout::kChart),
                                         tables::OpenMode::ReadOnly);
        QStringList accounts;
        for (uint32_t r = 0; r < chart->recordCount(); ++r)
            if (!chart->isDeleted(r)) accounts << QString::fromStdString(chart->getText(r, 0));
        QVERIFY(accounts.contains("9999"));
        QCOMPARE(accounts.count("311"), 1);
    }

    void withoutTheRepairTheLinksStay() {
        auto w = openPanel();
        click(*w, "Button34");
        auto journal = tables::Table::open(settlement_fixture::file(company_->path(), layout::kJournal),
                                           tables::OpenMode::ReadOnly);
        QCOMPARE(QString::fromStdString(journal->get(1, "rend_tetel").asText()), "2;2;500;\r\n");
        QCOMPARE(journal->get(1, "rendezve").asInt(), 500);
    }

    // The reference chart's fetch has the start-up's fetch time: a server
    // that logs in but never sends holds the check no longer, and a chart
    // larger than its limit (16 MB and a byte) is dropped; either way the
    // chart the folder held stays and is used.
    void aServerThatStallsOrSendsTooMuchKeepsTheHeldReferenceChart_data() {
        QTest::addColumn<bool>("neverSends");
        QTest::newRow("never sends") << true;
        QTest::newRow("too large") << false;
    }
    void aServerThatStallsOrSendsTooMuchKeepsTheHeldReferenceChart() {
        QFETCH(bool, neverSends);
        QTemporaryDir remote;
        QVERIFY(QDir(remote.path()).mkdir("tavira"));
        {
            QFile large(remote.filePath("tavira/sz_tukor.dbf"));
            QVERIFY(large.open(QIODevice::WriteOnly));
            // A server that never sends would send a small file.
            QVERIFY(large.resize(neverSends ? 100 : platform::update_files::kReferenceChartSizeLimit + 1));
        }
        ftp_test::FtpServer server(remote.path(), neverSends ? QStringList{"--never-send"} : QStringList{});
        QVERIFY2(server.port() > 0, server.errors().constData());
        auto w = openPanel();
        QVERIFY(ftp_test::writeSettings(platform::UpdateServer::settingsPath(), server.port()));
        const QByteArray held = [&] {
            QFile f(QString::fromStdString(settlement_fixture::file(company_->path(), layout::kReferenceChart).string()));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QElapsedTimer timer;
        timer.start();
        click(*w, "Button34");
        if (neverSends) QVERIFY(timer.elapsed() >= TForm2::kStartUpFetchTime.count() - 1000);  // the fetch waited
        QVERIFY2(timer.elapsed() < TForm2::kStartUpFetchTime.count() + 5000,
                 qPrintable(QString("the check took %1 ms").arg(timer.elapsed())));
        QCOMPARE(texts().last(), "Ellenőrzés befejezve");
        QFile f(QString::fromStdString(settlement_fixture::file(company_->path(), layout::kReferenceChart).string()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), held);
        QCOMPARE(QDir(company_->path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList{});
        // The held chart's new account reached the chart.
        w.reset();
        auto chart = tables::Table::open(settlement_fixture::file(company_->path(), layout::kChart),
                                         tables::OpenMode::ReadOnly);
        bool found = false;
        for (uint32_t r = 0; r < chart->recordCount(); ++r)
            found = found || QString::fromStdString(chart->get(r, "szamlaszam").asText()).trimmed() == "9999";
        QVERIFY(found);
    }
};

QTEST_MAIN(BookCheckScreen)
#include "test_book_check_screen.moc"
