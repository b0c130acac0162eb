// The users screen and the log-in panel offscreen, driven by objectName.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "company/partners.h"
#include "company/users_logic.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "company/users.h"
#include "tavira1.h"

// Qt Test suite that drives the users panel and the log-in panel of TForm2 offscreen through
// widget objectNames. Each slot builds its own window on a fresh company. The fixture records the
// messages and questions shown: texts() reads them and asked_ holds them, so a slot clears asked_
// before a step whose messages it checks.
class UsersScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    QString settingsPath() const { return company_->filePath("m1adatok.dbf"); }

    // A window on a fresh company (the program folder with its empty
    // tables); the company has no users while the window starts, so its
    // activation asks for no log-in.
    std::unique_ptr<TForm2> makeWindow() {
        // The company folder must exist before the window is shown, so that the window starts on
        // empty tables with no users and asks for no log-in.
        newCompanyFolder();
        auto w = showWindow();
        // Start-up may already have recorded messages; clearing them keeps texts() in each slot
        // limited to what that slot triggers.
        asked_.clear();
        return w;
    }

    // Users written straight into the settings table: Anna first (marked),
    // then Béla, added by Anna.
    void addAnnaAndBela(TForm2& w) {
        // The window's own handle on the settings table is closed first, so that the exclusive
        // open below can take the file.
        w.Table4.close();
        auto t = tables::Table::open(settingsPath().toStdString(), tables::OpenMode::Exclusive);
        // With an empty current user and no users yet, Anna becomes the first user and is stored
        // marked (100604, the 604 of "titok1" plus the mark). Béla is then added with Anna as the
        // logged-in user, so he is stored unmarked (713).
        QCOMPARE(users::addUser(*t, "", "Anna", "titok1").refusal, users::Refusal::None);
        QCOMPARE(users::addUser(*t, "Anna", "Béla", "jelszo2").refusal, users::Refusal::None);
    }

    // As the table opening leaves things when the company has users.
    void awaitLogIn(TForm2& w) {
        // The order follows the real wait: panels hidden first, then the settings table opened
        // shared, then the log-in panel shown. Setting mode to kLogIn last is what Button38Click
        // and waitWhileMode look for.
        w.panelki();  // as the log-in wait: the panels hidden, then the settings table opened
        w.Table4.openFile(w.companyFile("m1adatok.dbf"), tables::OpenMode::Shared);
        w.logInPanel().show();
        w.mode = modes::kLogIn;
    }

    // The names the users screen lists in ListBox2, in display order.
    static QStringList entries(TForm2& w) {
        QStringList out;
        auto* list = w.findChild<QListWidget*>("ListBox2");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Users in the table, as "name value".
    static QStringList stored(TForm2& w) {
        QStringList out;
        // Read through the window's Table4, so it sees exactly what the screen wrote, e.g. "Anna
        // 100604".
        for (const users::UserRow& r : users::userRows(w.Table4.table())) out << r.name + " " + QString::number(r.value);
        return out;
    }
    static void type(TForm2& w, const char* name, const char* password) {
        // Fills both users-panel edits; the UTF-8 conversion keeps accented names such as "Béla"
        // intact.
        edit(w, "Edit_felh_nev")->setText(QString::fromUtf8(name));
        edit(w, "Edit_felh_jelszo")->setText(QString::fromUtf8(password));
    }

private slots:
    // The new configuration has to be in use before any window is made; a failure here stops the
    // whole suite.
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    // Confirmations are answered Yes unless a slot says otherwise; the delete slot switches to No
    // for one step.
    void init() { confirmAnswer_ = platform::dialogs::kYes; }

    void panelsAndMaskedPasswords() {
        auto w = makeWindow();
        struct Field {
            const char* edit;
            QString label;
        } fields[] = {
            {"Edit_felh_nev", "Felhasználó neve "},
            {"Edit_felh_jelszo", "Fehasználó jelszava"},
            {"Edit_bejel_nev", "Felhasználó neve "},
            {"Edit_bejel_jelszo", "Felhasználó jelszava"},
        };
        // A field's label is the QLabel whose buddy is that edit. If no label has it as buddy, the
        // label stays empty and the comparison fails. Texts are compared exactly, trailing blank
        // included.
        for (const Field& f : fields) {
            QLineEdit* e = edit(*w, f.edit);
            QString label;
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->buddy() == e) label = l->text();
            QCOMPARE(label, f.label);
        }
        // Neither screen shows a password as typed.
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->echoMode(), QLineEdit::Password);
        QCOMPARE(edit(*w, "Edit_bejel_jelszo")->echoMode(), QLineEdit::Password);
        QCOMPARE(edit(*w, "Edit_felh_nev")->echoMode(), QLineEdit::Normal);
        // The name edit sits on the users panel and the log-in button on the log-in panel, so
        // showing one panel never shows the other's controls.
        QCOMPARE(edit(*w, "Edit_felh_nev")->parentWidget(), &w->usersPanel());
        QCOMPARE(button(*w, "Button38")->parentWidget(), &w->logInPanel());

        // The menu item opens the users screen alone.
        w->partnerPanel().show();
        // Triggering the menu action must show the users panel, hide any other panel, and reopen
        // Table4 on the company's settings file in exclusive mode.
        w->findChild<QAction*>("Fehasznlk1")->trigger();
        QVERIFY(w->usersPanel().isVisible());
        QVERIFY(!w->partnerPanel().isVisible());
        QVERIFY(w->Table4.pointsAt(w->companyFile("m1adatok.dbf")));
        QCOMPARE(w->Table4.mode(), tables::OpenMode::Exclusive);
        // Opening the screen on a company with no users shows no message.
        QCOMPARE(texts(), QStringList{});
    }

    void firstUserThenRefusalUntilTheLogIn() {
        auto w = makeWindow();
        w->usersPanel().Fehasznlk1Click();
        QCOMPARE(entries(*w), QStringList{});

        // " abcd " has four characters once the blanks around are dropped, so it is refused. Only
        // the password edit is emptied; the name stays for another try.
        type(*w, "Anna", " abcd ");
        button(*w, "Button35")->click();
        QCOMPARE(texts(), QStringList{"A jelszónak minimum 5 karaktern kell lenni"});
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->text(), QString());
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString("Anna"));

        asked_.clear();
        edit(*w, "Edit_felh_jelszo")->setText("titok1");
        button(*w, "Button35")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(entries(*w), QStringList{"Anna"});
        QCOMPARE(stored(*w), QStringList{"Anna 100604"});  // the first-user mark
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString());
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->text(), QString());
        // Creating the first user does not log anybody in; current_user stays empty.
        QCOMPARE(w->current_user, QString());  // creating the first user logs nobody in

        type(*w, "Béla", "jelszo2");
        button(*w, "Button35")->click();
        // A second user needs a logged-in current user. The refusal empties both edits and writes
        // nothing.
        QCOMPARE(texts(), QStringList{"Ön nem rögzíthet új felhasználót"});
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString());
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->text(), QString());
        QCOMPARE(entries(*w), QStringList{"Anna"});

        // After Anna's log-in she adds Béla, unmarked.
        awaitLogIn(*w);
        edit(*w, "Edit_bejel_nev")->setText("Anna");
        edit(*w, "Edit_bejel_jelszo")->setText("titok1");
        w->logInPanel().Button38Click();
        QCOMPARE(w->current_user, QString("Anna"));
        asked_.clear();
        w->usersPanel().Fehasznlk1Click();
        type(*w, "Béla", "jelszo2");
        button(*w, "Button35")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(entries(*w), (QStringList{"Anna", "Béla"}));
        // Béla is added by a logged-in user, so his value is stored unmarked: 713.
        QCOMPARE(stored(*w), (QStringList{"Anna 100604", "Béla 713"}));
        // A name that a user already bears is refused.
        type(*w, " Béla", "másik5");
        button(*w, "Button35")->click();
        QCOMPARE(texts(), QStringList{"Nem megfelelő felhasználónév"});
        QCOMPARE(entries(*w), (QStringList{"Anna", "Béla"}));
    }

    void logIn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // An empty user means the log-in is expected to fail.
        QTest::addColumn<QString>("user");  // "" when the log-in fails
        QTest::newRow("marked user") << "Anna" << "titok1" << "Anna";
        QTest::newRow("unmarked user, blanks around") << " Béla " << "jelszo2  " << "Béla";
        QTest::newRow("wrong password") << "Anna" << "jelszo2" << "";
        QTest::newRow("name in lower case") << "anna" << "titok1" << "";
        QTest::newRow("empty fields") << "" << "" << "";
    }
    void logIn() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, user);
        auto w = makeWindow();
        addAnnaAndBela(*w);
        awaitLogIn(*w);
        // A name left from an earlier log-in; a failed attempt must clear it rather than keep it.
        w->current_user = "Zoli";  // left from an earlier log-in
        edit(*w, "Edit_bejel_nev")->setText(name);
        edit(*w, "Edit_bejel_jelszo")->setText(password);
        w->logInPanel().Button38Click();
        // The log-in button always leaves the log-in mode, on success and on failure alike, and so
        // ends the wait.
        QCOMPARE(w->mode, QString(""));
        QCOMPARE(w->current_user, user);
        // closing() is true exactly when the log-in failed, and no message is shown in that case.
        QCOMPARE(w->closing(), user.isEmpty());  // a failed log-in ends the program ...
        QCOMPARE(texts(), QStringList{});        // ... without a message
        // The password edit is emptied after every attempt.
        QCOMPARE(edit(*w, "Edit_bejel_jelszo")->text(), QString());
    }

    // Enter walks name, password and button on both panels, and the log-in
    // ends the table opening's wait from inside it.
    void enterWalksNamePasswordButton() {
        auto w = makeWindow();
        // Without the window's Enter handling, Return would not move focus, and the walk below
        // would stop at the first edit.
        QVERIFY(w->enterKeyHandling());
        // focusWidget() follows real focus changes only in the active window.
        w->activateWindow();
        w->usersPanel().Fehasznlk1Click();
        QLineEdit* name = edit(*w, "Edit_felh_nev");
        name->setFocus();
        QTest::keyClicks(name, "Anna");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit_felh_jelszo"));
        QTest::keyClicks(QApplication::focusWidget(), "titok1");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), button(*w, "Button35"));
        // Return on the focused button clicks it, which adds Anna as the first user.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(entries(*w), QStringList{"Anna"});

        awaitLogIn(*w);
        bool walked = false;
        // waitWhileMode below blocks in its own event loop until mode leaves kLogIn. The keys are
        // therefore sent from a timer that fires inside that loop, which is how the log-in ends
        // the wait from inside it.
        QTimer::singleShot(10, w.get(), [&] {
            QLineEdit* logInName = edit(*w, "Edit_bejel_nev");
            logInName->setFocus();
            QTest::keyClicks(logInName, "Anna");
            QTest::keyClick(logInName, Qt::Key_Return);
            // Focus steps are recorded in walked and checked after the wait, because a QCOMPARE
            // inside the lambda would not end the test slot.
            walked = QApplication::focusWidget() == edit(*w, "Edit_bejel_jelszo");
            QTest::keyClicks(QApplication::focusWidget(), "titok1");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            walked = walked && QApplication::focusWidget() == button(*w, "Button38");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // If the keys never log in, this changes mode after five seconds so the wait still ends,
        // and the mode check below fails instead of hanging.
        QTimer::singleShot(5000, w.get(), [&] { w->mode = "timed out"; });
        QVERIFY(w->waitWhileMode(modes::kLogIn));
        QVERIFY(walked);
        QCOMPARE(w->mode, QString(""));
        QCOMPARE(w->current_user, QString("Anna"));
    }

    void deleteTakesTheOwnRowWhicheverIsSelected() {
        auto w = makeWindow();
        addAnnaAndBela(*w);
        // current_user is set directly, with no log-in step.
        w->current_user = "Anna";
        w->usersPanel().Fehasznlk1Click();
        QCOMPARE(entries(*w), (QStringList{"Anna", "Béla"}));

        // Nothing selected: the edits are emptied, nothing asked.
        edit(*w, "Edit_felh_jelszo")->setText("titok1");
        // With no row selected, delete only empties the edits and asks nothing.
        button(*w, "Button36")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->text(), QString());

        auto* list = w->findChild<QListWidget*>("ListBox2");
        // Clicking the second entry copies its name into the name edit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString("Béla"));

        // Answered No, exactly one question is asked (caption, text and a question icon). Nothing
        // is deleted, but the name edit is still emptied.
        confirmAnswer_ = platform::dialogs::kNo;
        button(*w, "Button36")->click();
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].caption, QString("Törlés megerősítése"));
        QCOMPARE(asked_[0].text, QString("Törölhetem ?"));
        QCOMPARE(asked_[0].icon, platform::dialogs::Icon::Question);
        QCOMPARE(stored(*w).size(), 2);
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString());

        confirmAnswer_ = platform::dialogs::kYes;
        // Answered Yes with Béla selected, the current user's own row (Anna's) is removed, not the
        // selected one.
        button(*w, "Button36")->click();  // Béla is still selected
        QCOMPARE(entries(*w), QStringList{"Béla"});
        QCOMPARE(stored(*w), QStringList{"Béla 713"});

        // Anna's row is gone: she may delete nothing more.
        asked_.clear();
        // Anna now has no row left, so any selection is refused with a message and nothing is
        // deleted.
        list->setCurrentRow(0);
        button(*w, "Button36")->click();
        QCOMPARE(texts(), QStringList{"Ön nem törölhet felhasználót"});
        QCOMPARE(stored(*w), QStringList{"Béla 713"});
    }

    void changeRenamesTheOwnEntry() {
        auto w = makeWindow();
        addAnnaAndBela(*w);
        w->current_user = "Anna";
        w->usersPanel().Fehasznlk1Click();

        // Renaming to another user's name is refused, the name edit is emptied, and both rows stay
        // as they were.
        type(*w, "Béla", "újjelszó");
        button(*w, "Button37")->click();
        QCOMPARE(texts(), QStringList{"Nem megfelelő felhasználónév"});
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString());
        QCOMPARE(stored(*w), (QStringList{"Anna 100604", "Béla 713"}));

        asked_.clear();
        type(*w, "Anikó", "abcd");
        button(*w, "Button37")->click();
        QCOMPARE(texts(), QStringList{"A jelszónak minimum 5 karaktern kell lenni"});
        QCOMPARE(stored(*w), (QStringList{"Anna 100604", "Béla 713"}));

        asked_.clear();
        // The rename keeps the first-user mark on the first row, and the new name and password log
        // in at once.
        type(*w, "Anikó", "újjelszó");
        button(*w, "Button37")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(entries(*w), (QStringList{"Anikó", "Béla"}));
        QCOMPARE(users::logIn(w->Table4.table(), "Anikó", "újjelszó"), std::optional<QString>("Anikó"));
        QVERIFY(users::isMarked(users::userRows(w->Table4.table())[0].value));
        QCOMPARE(edit(*w, "Edit_felh_nev")->text(), QString());
        QCOMPARE(edit(*w, "Edit_felh_jelszo")->text(), QString());

        // current_user keeps the old name: a second change finds no row.
        type(*w, "Anna", "titok1");
        button(*w, "Button37")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(entries(*w), (QStringList{"Anikó", "Béla"}));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(UsersScreen)
#include "test_users_screen.moc"
