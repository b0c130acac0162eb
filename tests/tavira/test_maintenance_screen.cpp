// The month change, the backup by hand and into the second folder, and the
// automatic backup at exit, through the main window offscreen.
#include <QAction>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include "company/backup.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "platform/zip_archive.h"
#include "posting/posting_screen.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

using company_fixture::SettingsRow;

class MaintenanceScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openCompany(const company_fixture::Contents& contents = {}) {
        // asked_ is cleared after the window is shown, so only dialogs raised by the test's own
        // action are counted.
        newCompanyFolder(contents);
        auto w = showWindow();
        asked_.clear();
        return w;
    }


    QString mentes() const { return company_->filePath("mentes"); }
    static QString todaysArchive() { return backup::archiveName(QDate::currentDate()); }
    // Only files are listed, hidden ones included and subfolders not. QDir sorts them by name,
    // which is why expected lists are sorted before comparing.
    static QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

    // The rows "aktuális hónap" of the settings table: their ertek1.
    QList<qint64> monthRows() const {
        // Deleted rows are skipped. Duplicate month rows would each show up as a separate value,
        // and an empty list means there is no row.
        auto t = tables::Table::open(file(tables::layout::kSettings).toStdString(), tables::OpenMode::ReadOnly);
        QList<qint64> out;
        for (uint32_t r = 0; r < t->recordCount(); ++r)
            if (!t->isDeleted(r) && t->get(r, "megnevezes").asText() == tables::layout::settings::kCurrentMonth)
                out << t->get(r, "ertek1").asInt();
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }
    // The answer is reset before each test so one test's confirmation never carries into the next.
    void init() { confirmAnswer_.reset(); }

    void monthChange_data() {
        QTest::addColumn<QList<qint64>>("start");  // the month row's value; none when empty
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QList<qint64>>("after");
        // Month 11 advances to 12 only when confirmed. Month 12 stays 12 even when confirmed. With
        // no row, the question is about month 1, and the row written holds 1 when declined and 2
        // when confirmed.
        QTest::newRow("11 confirmed") << QList<qint64>{11} << "Igen" << "Befejezi az 11. hónap könyvelését ?" << QList<qint64>{12};
        QTest::newRow("11 not confirmed") << QList<qint64>{11} << "Nem" << "Befejezi az 11. hónap könyvelését ?" << QList<qint64>{11};
        QTest::newRow("12 confirmed stays") << QList<qint64>{12} << "Igen" << "Befejezi az 12. hónap könyvelését ?" << QList<qint64>{12};
        QTest::newRow("no row, not confirmed") << QList<qint64>{} << "Nem" << "Befejezi az 1. hónap könyvelését ?" << QList<qint64>{1};
        QTest::newRow("no row, confirmed") << QList<qint64>{} << "Igen" << "Befejezi az 1. hónap könyvelését ?" << QList<qint64>{2};
    }
    void monthChange() {
        QFETCH(QList<qint64>, start);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(QList<qint64>, after);
        company_fixture::Contents contents;
        // One settings row is added for each start value, so an empty start leaves the table with
        // no month row.
        for (qint64 m : start) contents.settings.push_back(SettingsRow{"", "aktuális hónap", m});
        auto w = openCompany(contents);
        // The panel's month is taken before the change to show that the change does not alter it.
        const int64_t monthInMemory = w->postingPanel().current_month;
        confirmAnswer_ = answer;

        trigger(*w, "Hnapvlts1");
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].caption, QString("Hónapváltás megerősítése"));
        QCOMPARE(asked_[0].text, asked);
        QCOMPARE(asked_[0].kind, platform::dialogs::Request::Kind::Confirm);
        QCOMPARE(monthRows(), after);
        QCOMPARE(w->postingPanel().current_month, monthInMemory);  // read again when a posting starts
        // After the change, Table4 is closed and left with no file name.
        QVERIFY(!w->Table4.isOpen());
        QVERIFY(w->Table4.file().empty());
    }

    void backupByHand() {
        auto w = openCompany();
        QVERIFY(w->Table1.isOpen());
        trigger(*w, "Adatokmentse1");
        QCOMPARE(texts(), QStringList{"A mentést a " + mentes() + " könyvtárban találja"});
        QCOMPARE(files(mentes()), QStringList{todaysArchive()});
        // The archive's entry list must be readable and must hold both the chart and the partner
        // tables.
        const auto names = platform::zip::entryNames(mentes() + "/" + todaysArchive());
        QVERIFY(names);
        QVERIFY(names->contains("sz_tavir.dbf"));
        QVERIFY(names->contains("partner.dbf"));
        // The tables open before are open again.
        QVERIFY(w->Table1.isOpen());
        QVERIFY(w->Table2.isOpen());
        QVERIFY(w->Table3.isOpen());
    }

    void failedBackupSaysSo() {
        auto w = openCompany();
        QFile blocker(mentes());  // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // With a file in the way, the backup folder cannot be made, so the backup fails.
        trigger(*w, "Adatokmentse1");
        QCOMPARE(asked_.size(), 1);
        QVERIFY2(asked_[0].text.startsWith("Az adatok mentése nem sikerült a(z) " + mentes() + " könyvtárba."),
                 qPrintable(asked_[0].text));
        // The failure is shown with the error icon, and the journal table is still open
        // afterwards.
        QCOMPARE(asked_[0].icon, platform::dialogs::Icon::Error);
        QVERIFY(w->Table1.isOpen());
    }

    void secondFolder_data() {
        QTest::addColumn<QString>("value");     // of Mentés=; ${COMPANY} and ${OTHER} are folders
        QTest::addColumn<QString>("expected");  // the second archive's folder; empty: none
        // A value naming the backup folder itself, whether by full path or relative with
        // surrounding spaces, makes no second copy. Any other folder gets one, and a relative name
        // is taken inside the company folder.
        QTest::newRow("none") << "" << "";
        QTest::newRow("the backup folder by its full path") << "${COMPANY}/mentes" << "";
        QTest::newRow("the backup folder, relative") << " mentes " << "";
        QTest::newRow("another folder, made on first use") << "${OTHER}/masolat/ceg" << "${OTHER}/masolat/ceg";
        QTest::newRow("a folder inside the company") << "mentes2" << "${COMPANY}/mentes2";
    }
    void secondFolder() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QTemporaryDir other;
        newCompanyFolder();
        auto expand = [&](QString s) {
            return s.replace("${COMPANY}", company_->path()).replace("${OTHER}", other.path());
        };
        // The ini holds only a company name and the Mentés setting under [BEALLITASOK].
        ini::save(file("tavira.ini"), {";", "[ADATOK]", "név1=Próba Kft.", "[BEALLITASOK]", "Mentés=" + expand(value)});
        auto w = showWindow();
        asked_.clear();

        trigger(*w, "Adatokmentse1");
        QCOMPARE(texts(), QStringList{"A mentést a " + mentes() + " könyvtárban találja"});
        QCOMPARE(files(mentes()), QStringList{todaysArchive()});
        QStringList archivesElsewhere;
        // Both folders are searched recursively for archives. The folder of each archive found
        // outside mentes is recorded, so a second copy anywhere shows up.
        for (const QString& root : {company_->path(), other.path()}) {
            QDirIterator it(root, {"ment*.zip"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (QFileInfo(path).absolutePath() != mentes()) archivesElsewhere << QFileInfo(path).absolutePath();
            }
        }
        // At most one other folder is expected, after its placeholders are replaced.
        QCOMPARE(archivesElsewhere, expected.isEmpty() ? QStringList{} : QStringList{expand(expected)});
    }

    void exitMakesTheAutomaticBackupOnce_data() {
        QTest::addColumn<QStringList>("archives");  // in mentes at the start
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("closeBox");  // closed by its close box, else by "Kilépés"
        QTest::newRow("none yet, Kilépés") << QStringList{} << true << false;
        QTest::newRow("none yet, close box") << QStringList{} << true << true;
        // An archive from 10 days ago is recent enough to skip the backup at exit, while one from
        // 40 days ago is not.
        const QString recent = backup::archiveName(QDate::currentDate().addDays(-10));
        const QString old = backup::archiveName(QDate::currentDate().addDays(-40));
        QTest::newRow("one of 10 days ago") << QStringList{recent} << false << false;
        QTest::newRow("only one of 40 days ago") << QStringList{old} << true << true;
    }
    void exitMakesTheAutomaticBackupOnce() {
        QFETCH(QStringList, archives);
        QFETCH(bool, made);
        QFETCH(bool, closeBox);
        auto w = openCompany();
        QDir().mkpath(mentes());
        for (const QString& name : archives) {
            // Empty files stand in for archives, so the exit's decision rests on their names
            // alone.
            QFile f(mentes() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        if (closeBox)
            w->close();
        else
            trigger(*w, "Kilps1");
        QVERIFY(!w->isVisible());
        if (!closeBox) QCOMPARE(w->mode, modes::kIdle);  // ends any wait in progress
        QCOMPARE(texts(), made ? QStringList{"A mentést a " + mentes() + " könyvtárban találja"} : QStringList{});
        QStringList expected = archives;
        // A backup adds today's archive beside the existing ones and removes none of them.
        if (made) expected << todaysArchive();
        expected.sort();
        QCOMPARE(files(mentes()), expected);
        // At most once a program run.
        w->Kilps1Click();
        QCOMPARE(asked_.size(), made ? 1 : 0);
    }
};

QTEST_MAIN(MaintenanceScreen)
#include "test_maintenance_screen.moc"
