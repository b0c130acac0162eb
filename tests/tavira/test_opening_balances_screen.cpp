// The opening-balance transfer through the main window, offscreen: the
// entries appended to another folder's journal, its posting number and month.
#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "journal_lines.h"
#include "company_fixture.h"
#include "posting/posting_screen.h"

namespace layout = tables::layout;

// Each case makes a company with a two-account chart and two lines of posting 1, then runs the
// opening-balance transfer into another folder.
class OpeningBalancesScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow() {
        newCompanyFolder({.chart = {{"454", "Szállítók"}, {"384", "Bank"}}});
        auto w = showWindow();
        // Lines of a posting, written through the program's journal.
        tables::Table& t = w->Table1.table();
        // The two lines are 454 on credit and 384 on debit, each 120000 against the other. They
        // give the balances that the transfer writes into the target.
        for (auto [line, account, debit] : {std::tuple{2LL, "454", false}, std::tuple{3LL, "384", true}})
            t.append(journal_lines::record(t, {.posting = 1,
                                               .line = line,
                                               .account = account,
                                               .contra = debit ? "454" : "384",
                                               .amount = 120'000,
                                               .vat = std::nullopt,
                                               .settled = std::nullopt,
                                               .covered = std::nullopt,
                                               .debit = debit}));
        // Cleared so only the transfer's questions are counted.
        asked_.clear();
        return w;
    }

    // Drives the transfer as a user would: the menu action, the target folder, the date 2 January
    // 2026, then the start button. A failing QVERIFY returns only from this helper, not from the
    // calling test.
    static void start(TForm2& w, const QString& target) {
        w.findChild<QAction*>("Nyitegyenlegektadsa1")->trigger();
        QVERIFY(w.findChild<QWidget*>("panel_nyitoadatok")->isVisible());
        edit(w, "Edit86")->setText(target);
        widget<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(2026, 1, 2));
        click(w, "Button52");
    }

private slots:
    void init() { QVERIFY(useNewConfiguration()); }

    void aFolderWithoutAJournalIsRefused() {
        auto w = makeWindow();
        QTemporaryDir empty;
        start(*w, empty.path());
        QCOMPARE(texts(), QStringList{"Hibás nyitókönytár"});
        // The refusal leaves the empty folder without a journal file.
        QVERIFY(!QFile::exists(empty.filePath("sz_tavir.dbf")));
    }

    void theEntriesFollowTheTargetsLastLine() {
        auto w = makeWindow();
        QTemporaryDir next;
        const std::filesystem::path target = next.filePath("sz_tavir.dbf").toStdString();
        tables::Table::create(target, layout::journalFields());
        company_fixture::fill(target, [](tables::Table& t) {
            tables::Record r = t.blankRecord();
            r.set("iktatoszam", 57LL);
            r.set("honap", 3LL);
            t.append(r);
        });

        // The target's last record is posting 57 in month 3.
        start(*w, next.path());

        QCOMPARE(texts(), QStringList{"Átadás befejezve"});
        QCOMPARE(w->postingPanel().current_month, int64_t{3});
        QVERIFY(!w->findChild<QWidget*>("panel_nyitoadatok")->isVisible());
        QVERIFY(w->Table1.isOpen());
        auto t = tables::Table::open(target, tables::OpenMode::ReadOnly);
        // The target now has 1 + 4 records. The four appended records take posting number 58, one
        // past the target's last, and month 3 from its last record.
        QCOMPARE(t->recordCount(), 5u);
        QCOMPARE(t->getInt(1, t->fieldIndex("iktatoszam")), int64_t{58});
        QCOMPARE(t->getInt(2, t->fieldIndex("honap")), int64_t{3});
        QCOMPARE(t->getText(1, t->fieldIndex("szamlaszam")), std::string("491"));
        QCOMPARE(t->get(1, "tartozik").asBool(), true);
        // Record 1 is the 491 debit. Record 2 is one of the company's lines with 491 as its
        // contra, its 120000 and the picked date.
        QCOMPARE(t->getText(2, t->fieldIndex("ellszamla")), std::string("491"));
        QCOMPARE(t->getInt(2, t->fieldIndex("osszeg")), int64_t{120'000});
        QVERIFY(t->get(2, "sz_datum").asDate() == (tables::Date{2026, 1, 2}));
    }
};

QTEST_MAIN(OpeningBalancesScreen)
#include "test_opening_balances_screen.moc"
