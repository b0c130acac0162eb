// The main window offscreen: its menu, its panels, the wait on `mode`, the
// Enter key and the key filters of number fields.
#include <QAction>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "company/partners.h"
#include "journal_lines.h"
#include "company/startup.h"
#include "company_fixture.h"
#include "file_clock.h"
#include "reports/trial_balance.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "company/ini_editor.h"
#include "tavira1.h"

// Each test starts its own offscreen window. Windows from makeWindow all use program_ as their
// program folder, so they share the settings table that initTestCase creates there.
class MainWindow : public company_fixture::ScreenTest {
    Q_OBJECT

    QTemporaryDir program_;

    std::unique_ptr<TForm2> makeWindow() { return showWindow(program_.path()); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        // The table is created once and empty, before any window starts. Slots run in the order
        // they are declared, so the first test sees a window start against a table with no rows.
        tables::Table::create(program_.filePath("m1adatok.dbf").toStdString(), tables::layout::settingsFields());
    }

    void createsTheYearRowOfTheProgramFolder() {
        auto w = makeWindow();
        // current_year is the two-digit year and next_year is that number plus one: a "yy" of "26"
        // gives "27".
        QCOMPARE(w->current_year, QDate::currentDate().toString("yy"));
        QCOMPARE(w->next_year, QString::number(QDate::currentDate().toString("yy").toInt() + 1));
        // The window is destroyed before the table is opened read-only, so the count is taken
        // after it has finished with the file.
        w.reset();
        auto t = tables::Table::open(program_.filePath("m1adatok.dbf").toStdString(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 1u);  // a second start finds the row and adds none
    }

    void menuCaptionsAsStored() {
        auto w = makeWindow();
        QStringList tops;
        for (QAction* a : w->menuBar()->actions()) tops << a->text();
        // Captions are compared in order. The submenu read below is index 2, so "Adatok" must stay
        // third.
        QCOMPARE(tops, (QStringList{"Rögzítések", "Listák", "Adatok", "Karbantartás", "Egyéb", "Kilépés"}));
        QStringList adatok;
        for (QAction* a : w->menuBar()->actions()[2]->menu()->actions()) adatok << a->text();
        // The texts are compared exactly as stored, so any change to a caption's spelling fails
        // here.
        QCOMPARE(adatok, (QStringList{"Partnerek", "Számlarend", "Ált. számlaszámok", "Munkaszámok", "Fehasználók",
                                      "Mérleg számítások"}));
        // findChildren reaches the actions of every submenu as well as the top ones. The failure
        // message names the disabled action.
        for (QAction* a : w->menuBar()->findChildren<QAction*>()) QVERIFY2(a->isEnabled(), qPrintable(a->text()));
    }

    // The program finds its widgets by their component names: no two share one.
    void everyComponentNameIsUnique() {
        auto w = makeWindow();
        QMap<QString, int> seen;
        for (QObject* o : w->findChildren<QObject*>()) {
            const QString name = o->objectName();
            // Unnamed objects, Qt's own "qt_" children and objects that are not widgets, such as
            // actions, are not counted. Only widget names must be unique.
            if (name.isEmpty() || name.startsWith("qt_") || !qobject_cast<QWidget*>(o)) continue;
            ++seen[name];
        }
        QStringList twice;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() > 1) twice << it.key();
        // Comparing against an empty list makes a failure print the duplicated names.
        QCOMPARE(twice, QStringList{});
    }

    void everyPanelExistsAndStartsHidden() {
        auto w = makeWindow();
        for (const char* name : {"Panel_konyveles", "panel_szetvezetes", "Panel_kivonat", "panel_afabevallas", "Panel_bejel",
                                 "Panel_ini", "panel_nyitoadatok", "Panel_kontir"}) {
            QWidget* p = w->findChild<QWidget*>(name);
            QVERIFY2(p, name);
            QVERIFY2(!p->isVisible(), name);
        }
        // One work panel and the company list are shown so that panelki can be checked on both
        // kinds.
        w->partnerPanel().show();
        w->companyOpening().ListBox1->show();
        w->panelki();
        QVERIFY(!w->partnerPanel().isVisible());
        QVERIFY(w->companyOpening().ListBox1->isVisible());  // the company list is no work panel
    }

    // The outer wait on "osszevez1" dispatches the 10 ms timer, whose handler starts an inner
    // wait. At 40 ms the mode becomes "vege" and the inner wait returns. The handler then sets
    // "afa_konyveles", and only after that handler returns can the outer wait return. That is why
    // the final mode is "afa_konyveles" and not "vege".
    void waitsOnModeAndNestedWaitsUnwindInOrder() {
        auto w = makeWindow();
        QStringList order;
        w->mode = "osszevez1";
        QTimer::singleShot(10, w.get(), [&] {
            w->mode = "osszevez2";
            w->waitWhileMode("osszevez2");  // a handler entered while the outer one waits
            order << "inner";
            w->mode = "afa_konyveles";
        });
        QTimer::singleShot(40, w.get(), [&] { w->mode = "vege"; });
        // A wait that ends because the mode changed returns true.
        QVERIFY(w->waitWhileMode("osszevez1"));
        order << "outer";
        QCOMPARE(order, (QStringList{"inner", "outer"}));
        QCOMPARE(w->mode, QString("afa_konyveles"));
        // Closing the window ends a wait instead of leaving it hanging.
        w->mode = "bejel";
        QTimer::singleShot(10, w.get(), [&] { w->close(); });
        // A wait ended by closing the window returns false.
        QVERIFY(!w->waitWhileMode("bejel"));
    }

    void enterMovesTheFocusAndPressesButtons() {
        auto w = makeWindow();
        QWidget* p = &w->partnerPanel();
        // The widgets are placed one below another with tab order a, b, ok, which is the order
        // Enter must follow.
        auto* a = new QLineEdit(p);
        auto* b = new QLineEdit(p);
        auto* ok = new QPushButton("OK", p);
        int pressed = 0;
        connect(ok, &QPushButton::clicked, [&] { ++pressed; });
        p->show();
        a->move(0, 0);
        b->move(0, 40);
        ok->move(0, 80);
        a->show();
        b->show();
        ok->show();
        QWidget::setTabOrder(a, b);
        QWidget::setTabOrder(b, ok);
        w->activateWindow();
        a->setFocus();
        // Return on a line edit moves the focus to the next widget in tab order. The keypad Enter
        // used next does the same.
        QTest::keyClick(a, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), b);
        QTest::keyClick(b, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), ok);
        // Return on a focused button clicks it exactly once.
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(pressed, 1);
        // ... but the INI editor's text takes Enter as a line break.
        w->iniPanel().Memo_ini->setPlainText("[ADATOK]");
        w->iniPanel().show();
        w->iniPanel().Memo_ini->setFocus();
        // The cursor is moved to the end so the line break lands after "[ADATOK]".
        w->iniPanel().Memo_ini->moveCursor(QTextCursor::End);
        QTest::keyClick(w->iniPanel().Memo_ini, Qt::Key_Return);
        QCOMPARE(w->iniPanel().Memo_ini->toPlainText(), QString("[ADATOK]\n"));
    }

    // Opening a top-level menu opens the journal again (the panel switch)
    // and keeps its tags: nothing is built or checked, neither with the file
    // unchanged nor after another program appended a line, which every tag
    // then holds in its place.
    void openingAMenuBuildsNoTag() {
        newCompanyFolder();
        const std::string journal = file(tables::layout::kJournal).toStdString();
        auto line = [](tables::Table& t, const char* account, const char* job, int64_t partner) {
            // items: no trailing head line for the opening to take off
            t.append(journal_lines::record(t, {.posting = 1,
                                               .line = 2,
                                               .account = account,
                                               .contra = "311",
                                               .vat = std::nullopt,
                                               .settled = std::nullopt,
                                               .covered = std::nullopt,
                                               .partner = partner,
                                               .job = job}));
        };
        // Record 0 is 454/M2/partner 7 and record 1 is 5211/M1/partner 3, so each tag orders the
        // two records differently.
        company_fixture::fill(journal, [&](tables::Table& t) {
            line(t, "454", "M2", 7);
            line(t, "5211", "M1", 3);
        });
        auto w = showWindow();
        QVERIFY(w->Table1.isOpen());
        // The walk collects record numbers in the order of the tag. It then clears the tag so the
        // table is left in record order.
        auto walk = [&](const std::string& tag) {
            w->Table1.setTag(tag);
            QList<uint32_t> order;
            for (bool ok = w->Table1.first(); ok; ok = w->Table1.next()) order << w->Table1.recno();
            w->Table1.setTag({});
            return order;
        };
        const QList<uint32_t> before[] = {walk("szamlaszam"), walk("munkaszam"), walk("partnerkod")};
        // For szamlaszam, 454 sorts before 5211, giving 0, 1. For munkaszam, M1 before M2 gives 1,
        // 0. For partnerkod, 3 before 7 gives 1, 0.
        QCOMPARE(before[0], (QList<uint32_t>{0, 1}));
        QCOMPARE(before[1], (QList<uint32_t>{1, 0}));
        QCOMPARE(before[2], (QList<uint32_t>{1, 0}));
        QList<QMenu*> menus;
        for (QAction* a : w->menuBar()->actions())
            if (a->menu()) menus << a->menu();
        // There are six top-level actions, and "Kilépés" has no menu.
        QCOMPARE(menus.size(), 5);

        const tables::TagWork built = tables::tagWork();
        // Emitting aboutToShow stands for opening each menu, with no mouse needed.
        for (QMenu* m : menus) emit m->aboutToShow();
        QCOMPARE(tables::tagWork().builds, built.builds);
        QCOMPARE(tables::tagWork().checks, built.checks);

        // Another program appends a line; the file system's clock moves on first.
        QVERIFY(file_clock::waitUntilBehind(journal));
        {
            // The second handle is scoped so it is closed before the window's table is read again.
            auto other = tables::Table::open(journal, tables::OpenMode::Shared);
            // This appends record 2: account 384, job M1, partner 5.
            line(*other, "384", "M1", 5);
        }
        for (QMenu* m : menus) emit m->aboutToShow();
        QCOMPARE(tables::tagWork().builds, built.builds);
        QCOMPARE(tables::tagWork().checks, built.checks);
        // 384, then 454, then 5211 gives 2, 0, 1.
        QCOMPARE(walk("szamlaszam"), (QList<uint32_t>{2, 0, 1}));
        QCOMPARE(walk("munkaszam"), (QList<uint32_t>{2, 1, 0}));  // M1 384 before M1 5211
        // Partners 3, 5, 7 give 1, 2, 0.
        QCOMPARE(walk("partnerkod"), (QList<uint32_t>{1, 2, 0}));
        // Walking the tags after the append built nothing either.
        QCOMPARE(tables::tagWork().builds, built.builds);
    }

    void keyFiltersOfNumberFields() {
        auto w = makeWindow();
        QWidget* p = &w->trialBalancePanel();
        auto* whole = new QLineEdit(p);
        auto* amount = new QLineEdit(p);
        w->useWholeNumberKeys(whole);
        w->useAmountKeys(amount);
        p->show();
        whole->show();
        amount->show();
        // In whole-number fields, letters, the dot and the space are dropped, while the minus sign
        // is kept.
        QTest::keyClicks(whole, "1a2.-3 x");
        QCOMPARE(whole->text(), QString("12-3"));
        // Backspace still reaches the field through the filter.
        QTest::keyClick(whole, Qt::Key_Backspace);
        QCOMPARE(whole->text(), QString("12-"));
        // In amount fields, the comma and letters are dropped, while the minus sign and the dot
        // are kept.
        QTest::keyClicks(amount, "-12,5.0x");
        QCOMPARE(amount->text(), QString("-125.0"));
    }
};

QTEST_MAIN(MainWindow)
#include "test_main_window.moc"
