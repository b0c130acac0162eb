// The old-data conversion through the main window, offscreen: no menu item
// shows Panel_regi, so the test shows it; a folder without the old tables is
// refused, and a whole conversion asks first, replaces the company's tables
// and starts the program again.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "company_fixture.h"
#include "platform/dialogs.h"
#include "tables/cursor.h"
#include "settlement_fixture.h"
#include "company/old_data.h"
#include "tavira1.h"

namespace layout = tables::layout;

// Each case builds a fresh company folder and drives the window through the ScreenTest helpers. It
// then checks the messages in texts(), the questions in asked_ and the program names caught in
// restarted_.
class OldDataScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openPanel() {
        // Each call makes a new temporary folder, so every case converts into a company of its
        // own. Assigning it frees the previous case's folder.
        company_ = std::make_unique<QTemporaryDir>();
        // The company starts with one journal line of posting 1. A refused or stopped conversion
        // is then shown by posting 1 still being first in the journal.
        settlement_fixture::newCompany(company_->path(), 5, {{1, 1, "384", "", true, 100, "Régi"}});
        auto w = showWindow();
        // The restart starter is replaced, so a conversion only records the program it would start
        // instead of starting it. The replacement returns true every time.
        w->oldDataPanel().restart_starter = [this](const QString& program, const QStringList& arguments) {
            restarted_ << program;
            Q_UNUSED(arguments);
            return true;
        };
        w->oldDataPanel().show();
        // Cleared after the window is shown, so asked_ holds only the questions the panel's own
        // actions ask.
        asked_.clear();
        return w;
    }
    // Program names passed to the replaced restart starter, one per restart; init empties it
    // before each case.
    QStringList restarted_;

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }
    void init() { restarted_.clear(); }

    // The button text is checked first as the starting state. The temporary folder exists but
    // holds none of the old tables, so the click ends with the one message and no restart.
    void aFolderWithoutTheOldTablesIsRefused() {
        auto w = openPanel();
        QCOMPARE(button(*w, "Button33")->text(), "Adat átvétel");
        QTemporaryDir empty;
        edit(*w, "Edit_regi")->setText("  " + empty.path() + "  ");
        click(*w, "Button33");
        QCOMPARE(texts(), QStringList{"Hibás könyvtárnév"});
        QVERIFY(restarted_.isEmpty());
    }

    // Another program holding the partner table stops the conversion with
    // the usual message, before anything changes; the button works again.
    void aTableInUseElsewhereStopsIt() {
        auto w = openPanel();
        QTemporaryDir old;
        settlement_fixture::newCompany(old.path(), 3, {{7, 1, "311", "", true, 500, "DOS"}});
        edit(*w, "Edit_regi")->setText(old.path());
        {
            auto holder = tables::Table::open(settlement_fixture::file(company_->path(), layout::kPartners),
                                              tables::OpenMode::Shared);
            click(*w, "Button33");
        }
        QCOMPARE(texts().size(), 2);  // the question, then the message
        QVERIFY2(texts()[1].startsWith("A(z) partner.dbf táblát egy másik program használja"), qPrintable(texts()[1]));
        QVERIFY(restarted_.isEmpty());
        QCOMPARE(button(*w, "Button33")->text(), "Adat átvétel");
        // The company's journal still starts with posting 1, while the old folder's journal starts
        // at posting 7. This shows the company's tables were left as they were.
        auto j = tables::Table::open(settlement_fixture::file(company_->path(), layout::kJournal),
                                     tables::OpenMode::ReadOnly);
        QCOMPARE(j->get(0, "iktatoszam").asInt(), 1);
    }

    void aWholeConversionRestartsTheProgram() {
        auto w = openPanel();
        QTemporaryDir old;
        // The old folder's journal holds only posting 7.
        settlement_fixture::newCompany(old.path(), 3, {{7, 1, "311", "", true, 500, "DOS"}});
        edit(*w, "Edit_regi")->setText(old.path());
        click(*w, "Button33");
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].caption, "Törlés megerősítése");
        QCOMPARE(asked_[0].text, "Indulhat az átalakítás ?");
        QCOMPARE(restarted_.size(), 1);
        QVERIFY(!w->isVisible());
        // The window is destroyed before its journal file is opened again here.
        w.reset();
        auto j = tables::Table::open(settlement_fixture::file(company_->path(), layout::kJournal),
                                     tables::OpenMode::ReadOnly);
        // One record, and it is posting 7: the company's journal was replaced by the old folder's,
        // not added to.
        QCOMPARE(j->recordCount(), 1u);
        QCOMPARE(j->get(0, "iktatoszam").asInt(), 7);
    }

    // A conversion stopped after its note: the window's creation completes it
    // before it writes the year row, which so goes into the converted
    // settings with this year.
    void theYearRowGoesIntoTheConvertedSettings() {
        company_ = std::make_unique<QTemporaryDir>();
        settlement_fixture::newCompany(company_->path(), 5, {});
        const std::filesystem::path folder = company_->path().toStdString();
        // A half-done conversion is built by hand. It has a work folder with a new settings table
        // holding only the current-month row with 9. The company's own settings table is
        // hard-linked under old. Finally the note names the work folder on its first line and the
        // table on its second.
        const std::filesystem::path work = folder / ".adatatvetel-abc123";
        std::filesystem::create_directories(work / "old");
        tables::Table::create(work / "m1adatok.dbf", layout::settingsFields());
        {
            auto t = tables::Table::open(work / "m1adatok.dbf", tables::OpenMode::Exclusive);
            tables::Record r = t->blankRecord();
            r.set("megnevezes", std::string(layout::settings::kCurrentMonth));
            r.set("ertek1", 9LL);
            t->append(r);
        }
        std::filesystem::create_hard_link(folder / "m1adatok.dbf", work / "old" / "m1adatok.dbf");
        std::ofstream(folder / "conversion.pending") << ".adatatvetel-abc123\nm1adatok.dbf;m1adatok.dbf;1\n";
        asked_.clear();
        // Creating the window finds the note and finishes the conversion, and its first message
        // reports the interrupted conversion.
        auto w = showWindow();
        QVERIFY2(!texts().isEmpty() && texts()[0].startsWith("Az adatátvétel a program leállása miatt félbemaradt"),
                 qPrintable(texts().join('\n')));
        w.reset();
        auto t = tables::Table::open(folder / "m1adatok.dbf", tables::OpenMode::ReadOnly);
        tables::Cursor c(*t);
        QVERIFY(c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}));
        QCOMPARE(c.getInt("ertek1"), 9);
        QVERIFY(c.locate({{"megnevezes", std::string(layout::settings::kCurrentYear)}}));
        // The year row is not in the work table, so finding it with the current two-digit year
        // shows the window wrote it after completing the conversion.
        QCOMPARE(QString::fromStdString(c.getText("szoveg")).trimmed(), QDate::currentDate().toString("yy"));
        // The note is gone once the conversion completes, so a later opening does not repeat it.
        QVERIFY(!std::filesystem::exists(folder / "conversion.pending"));
    }
};

QTEST_MAIN(OldDataScreen)
#include "test_old_data_screen.moc"
