// The posting screen offscreen, driven by objectName: the opening, the amount
// rules between the fields, items added and removed, the date cascade, the
// side button, the account boxes and the buffer the record reads.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QtTest>

#include "company/partners.h"
#include "journal_lines.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "posting/posting_screen.h"
#include "tavira1.h"

namespace {
namespace layout = tables::layout;

// Written out of order: the boxes list them in account order.
const std::vector<company_fixture::Account> kChart = {
    {"9111", "Belföldi árbevétel", true}, {"311", "Vevők", true},        {"384", "Bank", true},
    {"454", "Szállítók", true},           {"466", "Előzetes ÁFA", true}, {"467", "Fizetendő ÁFA", true},
    {"52", "Igénybe vett szolgáltatások", false}, {"5211", "Bérleti díj", true},
};
// The chart above minus account 52, whose third field is false, sorted by account number as text.
// That is why 9111 comes last and 311 first. All three account boxes must offer exactly this list.
const QStringList kPostableList = {"311 Vevők",        "384 Bank",          "454 Szállítók", "466 Előzetes ÁFA",
                                   "467 Fizetendő ÁFA", "5211 Bérleti díj", "9111 Belföldi árbevétel"};

// Rows of the VAT type box.
constexpr int k27 = 0;
// The rows skipped between these constants hold the other labels that controlsOfTheRecord checks:
// row 1 is "18 %-os", rows 4 and 5 come before the row named kAlanyi, and row 7 comes after it.
constexpr int k5 = 2;
constexpr int k12 = 3;
constexpr int kAlanyi = 6;

// The pickers and the buffer both use this format, so a date written into a row can be compared as
// text with a QDate formatted the same way.
const QString kDateFormat = "yyyy.MM.dd.";

// A journal line: iktatoszam, szamlaszam, ellszamla, osszeg, megnevezes.
struct Line {
    int64_t posting;
    const char* account;
    // Head lines of a posting leave this empty. Item lines name the head's account here, as in the
    // journals that opening and headTextFollowsIntoTheItem build.
    const char* contra;
    int64_t amount;
    const char* text;
};
}  // namespace

// QTest::addColumn and QFETCH can carry a type only if it is registered with the meta-type system.
// Without this line the journal column of opening_data would not compile.
Q_DECLARE_METATYPE(std::vector<Line>)

class PostingScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    // A company with the account settings, the chart, two partners, the
    // journal lines given and, when month >= 0, the month row.
    void newCompany(const std::vector<Line>& journal = {}, int month = -1) {
        // ált_be, ált_vissza, vevőszámla and szállítósz point at accounts 467, 466, 311 and 454 of
        // kChart. Any change to the chart must keep those numbers present.
        company_fixture::Contents contents{
            .settings = {{"ált_be", "467"}, {"ált_vissza", "466"}, {"vevőszámla", "311"}, {"szállítósz", "454"}},
            .chart = kChart,
            .partners = {{1, "Alfa Kft."}, {2, "Béta Bt."}},
        };
        // The month row is appended only on request. With month < 0 the opening must add the row
        // itself, which opening checks by reading the settings table back.
        if (month >= 0) contents.settings.push_back({"", std::string(layout::settings::kCurrentMonth), month});
        newCompanyFolder(contents);
        // Each Line becomes one journal record. The VAT, settled and covered fields are left
        // empty, so the screen sees only numbers, accounts, amounts and texts.
        company_fixture::fill(file(layout::kJournal).toStdString(), [&](tables::Table& t) {
            const journal_lines::Writer w(t);
            for (const Line& l : journal)
                t.append(w.record({.posting = l.posting,
                                   .account = l.account,
                                   .contra = l.contra,
                                   .amount = l.amount,
                                   .vat = std::nullopt,
                                   .settled = std::nullopt,
                                   .covered = std::nullopt,
                                   .text = l.text}));
        });
    }

    // A window on the company with the posting screen open.
    std::unique_ptr<TForm2> openScreen() {
        auto w = showWindow();
        w->activateWindow();
        // A window that is not active only warns and does not fail, so a test whose focus checks
        // fail may be showing a focus problem of the test run rather than of the screen.
        if (!QTest::qWaitForWindowActive(w.get())) qWarning("the window is not active");
        // The posting screen is opened through the menu action, as a user would open it. The
        // action's handlers then set the mode, the buffer and the focus that the tests check.
        w->findChild<QAction*>("Knyvels1")->trigger();
        // Anything that asked_ gathered while the window opened is dropped, so the later texts()
        // comparisons cover only what each test itself triggers.
        asked_.clear();
        return w;
    }

    static QDateEdit* picker(TForm2& w, const char* name) { return widget<QDateEdit>(w, name); }
    static QString text(TForm2& w, const char* name) { return edit(w, name)->text(); }
    static QString label20(TForm2& w) { return w.findChild<QLabel*>("Label20")->text(); }
    // The user picks a VAT type from the box.
    static void chooseVatType(TForm2& w, int row) {
        QComboBox* box = combo(w, "ComboBox3");
        // setCurrentIndex alone does not emit activated, because Qt raises that signal only for
        // user choices. The explicit emit makes the screen's handler run as if the row had been
        // picked with the mouse.
        box->setCurrentIndex(row);
        emit box->activated(row);
    }
    // The item's gross, net and VAT as the buffer holds them.
    static QStringList amounts(const TForm2& w, int row) {
        // Row 0 of posting_lines is the head and rows 1 and up are the items. So row is 1-based
        // for items and `at` throws on a row past the end.
        const posting::Row& r = w.postingPanel().posting_lines.at(static_cast<size_t>(row));
        return {r[posting::gross], r[posting::net], r[posting::vat]};
    }
    // Edit4, Edit6 and Edit7 show the current item's gross, net and VAT, in the same order as
    // amounts() reads them from the buffer.
    static QStringList shownAmounts(TForm2& w) { return {text(w, "Edit4"), text(w, "Edit6"), text(w, "Edit7")}; }

    // "Eldob" with no VAT type in the box: a new posting that keeps none.
    static void newPostingWithoutVatType(TForm2& w) {
        // Index -1 leaves the box empty. Button44Click then starts the new posting with that empty
        // choice, which vatTypedAndNoTypeChosen relies on to test the amounts without a VAT rate.
        combo(w, "ComboBox3")->setCurrentIndex(-1);
        w.postingPanel().Button44Click();
    }


private slots:
    // Every test builds its own company folder, so it only needs the new configuration to be
    // usable once before any of them runs.
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    void opening_data() {
        QTest::addColumn<std::vector<Line>>("journal");
        QTest::addColumn<int>("month");  // -1: no month row
        QTest::addColumn<QString>("shownNumber");  // Edit67
        QTest::addColumn<QString>("entryNo");      // row 0
        QTest::addColumn<QString>("shownMonth");
        QTest::addColumn<QString>("lastDescription");
        // With no journal the entry number starts at 1. Edit67 shows nothing, and the month shows
        // 1 after a month row with that value is written.
        QTest::newRow("empty journal, no month row") << std::vector<Line>{} << -1 << "" << "1" << "1" << "";
        // The last posting in the journal is 7, so the next is 8, both shown and stored in each
        // row. last_description comes from the journal's last line, "Bérleti díj ÁFA", not from
        // posting 7's first line.
        QTest::newRow("after posting 7, month 5")
            << std::vector<Line>{{6, "384", "", 500, "Kp"}, {6, "5211", "384", 500, "Kp"},
                                 {7, "454", "", 1270, "Bérleti díj"}, {7, "5211", "454", 1000, "Bérleti díj"},
                                 {7, "466", "454", 270, "Bérleti díj ÁFA"}}
            << 5 << "8" << "8" << "5" << "Bérleti díj ÁFA";
    }
    void opening() {
        QFETCH(std::vector<Line>, journal);
        QFETCH(int, month);
        QFETCH(QString, shownNumber);
        QFETCH(QString, entryNo);
        QFETCH(QString, shownMonth);
        QFETCH(QString, lastDescription);
        newCompany(journal, month);
        // Each row of the table builds a fresh company and window, so nothing carries over between
        // rows.
        auto w = openScreen();

        // Opening must not ask the user anything, even when the month row is missing and has to be
        // written.
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(w->mode, modes::kPosting);
        QVERIFY(w->postingPanel().isVisible());
        for (const char* shown : {"GroupBox1", "GroupBox2", "Button1", "Button2", "Button44"})
            QVERIFY2(w->findChild<QWidget*>(shown)->isVisible(), shown);
        for (const char* hidden : {"GroupBox3", "GroupBox4", "GroupBox5", "CheckBox18", "CheckBox19", "DBGrid1", "Label15", "Edit8"})
            QVERIFY2(!w->findChild<QWidget*>(hidden)->isVisible(), hidden);
        QCOMPARE(text(*w, "Edit66"), shownMonth);
        QCOMPARE(text(*w, "Edit67"), shownNumber);
        QCOMPARE(w->postingPanel().last_description, lastDescription);
        QCOMPARE(button(*w, "Button42")->text(), QString("Követel"));
        QCOMPARE(label20(*w), QString("1/1"));
        // current_line counts items from 1, matching Label20's "1/1", while the scroll bar counts
        // from 0.
        QCOMPARE(w->postingPanel().current_line, 1);
        // amount_sync starts as "I". itemAmounts checks that it is still "I" after typing, so the
        // amount handlers leave it unchanged.
        QCOMPARE(w->postingPanel().amount_sync, QString("I"));
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit1"));

        // A head and one item, numbered and dated from the pickers; nothing else set.
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(2));
        const QString today = QDate::currentDate().toString(kDateFormat);
        for (const posting::Row& r : w->postingPanel().posting_lines) {
            QCOMPARE(r[posting::entry_no], entryNo);
            // All four dates start from the pickers, which show today. The spare date keeps this
            // start value even when the document date moves later, as dateCascade and
            // bufferAfterATypicalEntry show.
            for (posting::Column c : {posting::document_date, posting::spare_date, posting::performance_date, posting::due_date})
                QCOMPARE(r[c], today);
            // In the row layout these indices are account, contra, document number, description,
            // gross, net, VAT, VAT code, partner code and partner name. Only the entry number and
            // the four dates are set on opening.
            for (int c : {1, 2, 4, 8, 9, 10, 11, 12, 13, 14}) QCOMPARE(r[static_cast<size_t>(c)], QString());
        }

        // The month row is kept in the settings, appended when it was missing.
        QVERIFY(!w->Table4.isOpen());
        auto settings = tables::Table::open(file(layout::kSettings).toStdString(), tables::OpenMode::ReadOnly);
        tables::Cursor c(*settings);
        // The month row is looked up by megnevezes. Its ertek1 must equal what Edit66 shows,
        // whether the row was given or appended.
        QVERIFY(c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}));
        QCOMPARE(QString::number(c.get("ertek1").asInt()), shownMonth);

        // Only postable accounts are offered, in account order.
        for (const char* name : {"DBLookupCombo1", "DBLookupCombo2", "DBLookupCombo4"}) {
            QStringList items;
            // Items are read by index because the list is the combo's model. Comparing with
            // kPostableList checks both the filter on the postable flag and the sort order.
            for (int i = 0; i < combo(*w, name)->count(); ++i) items << combo(*w, name)->itemText(i);
            QCOMPARE(items, kPostableList);
        }
    }

    void controlsOfTheRecord() {
        newCompany();
        auto w = openScreen();
        // Every control must be a descendant of the posting panel, not just a child of the window,
        // so hiding the panel hides them all.
        QWidget* p = &w->postingPanel();
        struct Control {
            const char* name;
            const char* caption;  // button text or group title
            const char* tip;
        } controls[] = {
            {"Button1", "Rögzít", "Adatok rögzítése"},          {"Button2", "Befejezés", "Könyvelés befejezése"},
            {"Button44", "Eldob", "Jelenlegi könyvelés törlése"}, {"Button6", "tovább", "További adatok  megadása"},
            {"Button15", "Rögzít", "Befejezes átvezetés nélkül"}, {"Button14", "tovább", "Befejezés rögzítéssel"},
            {"Button18", "Rögzítés partner nélkül", ""},         {"Button17", "Befejezés", ""},
            {"Button32", "Új partner", ""},                      {"Button16", "Rögzít", ""},
            {"Button5", "tovább", ""},                           {"GroupBox3", "Összevezetés", ""},
            {"GroupBox4", "Munkaszám", ""},                      {"GroupBox5", "5-ös 8-as átvezetés", ""},
            {"GroupBox1", "BANK/PÉNZTÁR", ""},                   {"GroupBox2", "VEVŐ/SZÁLLÍTÓ", ""},
        };
        for (const Control& c : controls) {
            QWidget* widget = w->findChild<QWidget*>(c.name);
            QVERIFY2(widget && p->isAncestorOf(widget), c.name);
            // Only buttons and group boxes are listed, so anything that is not a QAbstractButton
            // is read as a QGroupBox.
            const QString caption = qobject_cast<QAbstractButton*>(widget) ? qobject_cast<QAbstractButton*>(widget)->text()
                                                                          : qobject_cast<QGroupBox*>(widget)->title();
            QCOMPARE(caption, QString(c.caption));
            QCOMPARE(widget->toolTip(), QString(c.tip));
        }
        QCOMPARE(w->findChild<QLabel*>("Label_mozgas")->toolTip(),
                 QString("K - Követel\rT - Tarozik\rSpace - Csere\rEnter - Tovább"));
        QStringList vatLabels;
        for (int i = 0; i < combo(*w, "ComboBox3")->count(); ++i) vatLabels << combo(*w, "ComboBox3")->itemText(i);
        // The leading space of " 5 %-os" is part of the label, just as the VAT code stored for
        // this row is " 5" in the buffer.
        QCOMPARE(vatLabels, (QStringList{"27 %-os", "18 %-os", " 5 %-os", "12 %-os", "Nem listás", "Közérdekű adómentes",
                                         "Alanyi adómentes", "Tárgyi adómentes"}));
        QVERIFY(edit(*w, "Edit66")->isReadOnly());
        QVERIFY(edit(*w, "Edit67")->isReadOnly());
        QVERIFY(edit(*w, "Edit9")->isReadOnly());
        QCOMPARE(picker(*w, "DateTimePicker2")->displayFormat(), kDateFormat);
    }

    void itemAmounts_data() {
        QTest::addColumn<int>("vatType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");  // gross, net, VAT
        // 1270 at 27 %: net is 1270 / 1.27 = 1000 and VAT is 270.
        QTest::newRow("27 % on gross 1270") << k27 << "Edit4" << "1270" << QStringList{"1270", "1000", "270"};
        // Gross 14 at 12 %: VAT is 14 × 12 / 112 = 1.5, which rounds up to 2, and net is 14 − 2 =
        // 12.
        QTest::newRow("12 % on gross 14, 1.5 rounds up") << k12 << "Edit4" << "14" << QStringList{"14", "12", "2"};
        // Net 150 at 27 %: VAT is 40.5, which rounds to the even 40, and gross is 190. So a half
        // from the net side does not round the same way as 1.5 from the gross side above.
        QTest::newRow("27 % on net 150, 40.5 to even") << k27 << "Edit6" << "150" << QStringList{"190", "150", "40"};
        QTest::newRow("5 % on net 50, 2.5 to even") << k5 << "Edit6" << "50" << QStringList{"52", "50", "2"};
        QTest::newRow("27 % on a negative gross") << k27 << "Edit4" << "-1270" << QStringList{"-1270", "-1000", "-270"};
        // The negative gross gives exactly the negatives of gross 14's results, so rounding is
        // symmetric around zero rather than towards positive infinity.
        QTest::newRow("12 % on gross -14, the negative of 14's") << k12 << "Edit4" << "-14" << QStringList{"-14", "-12", "-2"};
        // For an exempt type the whole gross becomes the net and the VAT is 0.
        QTest::newRow("exempt gross") << kAlanyi << "Edit4" << "1000" << QStringList{"1000", "1000", "0"};
    }
    void itemAmounts() {
        QFETCH(int, vatType);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, vatType);
        QLineEdit* e = edit(*w, field.toUtf8().constData());
        // With Qt::TabFocusReason a QLineEdit selects its whole text. The keyClicks then replace
        // any earlier value instead of appending to it.
        e->setFocus(Qt::TabFocusReason);  // selects what the field holds, as Tab does
        QTest::keyClicks(e, typed);
        QCOMPARE(shownAmounts(*w), expected);
        // The shown fields and the buffer's item row must agree after every keystroke, because the
        // record reads only the buffer.
        QCOMPARE(amounts(*w, 1), expected);
        QCOMPARE(w->postingPanel().amount_sync, QString("I"));
    }

    void vatTypedAndNoTypeChosen() {
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        // setText fires the textChanged handlers just as typing does, so this computes net 1000
        // and VAT 270 first.
        edit(*w, "Edit4")->setText("1270");
        // A VAT typed over a gross keeps the gross and moves the net.
        edit(*w, "Edit7")->setText("200");
        // Typed VAT 200 over gross 1270: the gross stays and net becomes 1270 − 200 = 1070,
        // instead of the VAT being recomputed from a rate.
        QCOMPARE(amounts(*w, 1), (QStringList{"1270", "1070", "200"}));

        // Without a VAT type the typed VAT stays and the gross follows the net.
        newPostingWithoutVatType(*w);
        QCOMPARE(combo(*w, "ComboBox3")->currentIndex(), -1);
        edit(*w, "Edit7")->setText("100");  // gross 0: gross := net + VAT
        // The net stays empty rather than 0 here, because nothing computed it. Only the gross
        // followed the VAT: 0 + 100.
        QCOMPARE(amounts(*w, 1), (QStringList{"100", "", "100"}));
        edit(*w, "Edit4")->setText("1100");
        // Gross 1100 with VAT 100 kept: net = 1100 − 100 = 1000.
        QCOMPARE(amounts(*w, 1), (QStringList{"1100", "1000", "100"}));
        edit(*w, "Edit6")->setText("500");
        // Net 500 with VAT 100 kept: gross = 500 + 100 = 600, so without a rate each field moves
        // the one that is not VAT.
        QCOMPARE(amounts(*w, 1), (QStringList{"600", "500", "100"}));
    }

    void headGrossFillsTheOnlyItem_data() {
        QTest::addColumn<bool>("reverseCharge");
        QTest::addColumn<QStringList>("item");
        QTest::newRow("one item") << false << QStringList{"1270", "1000", "270"};
        // With CheckBox22 checked, the head's gross is not passed down to the item, which stays
        // with three empty amounts.
        QTest::newRow("under Fordított ÁFA") << true << QStringList{"", "", ""};
    }
    void headGrossFillsTheOnlyItem() {
        QFETCH(bool, reverseCharge);
        QFETCH(QStringList, item);
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        w->findChild<QCheckBox*>("CheckBox22")->setChecked(reverseCharge);
        QLineEdit* head = edit(*w, "Edit3");
        head->setFocus();
        QTest::keyClicks(head, "1270");
        // The head row stores the same 1270 as gross and as net in both cases, and it never gets a
        // VAT amount.
        QCOMPARE(w->postingPanel().posting_lines[0][posting::gross], QString("1270"));
        QCOMPARE(w->postingPanel().posting_lines[0][posting::net], QString("1270"));
        QCOMPARE(shownAmounts(*w), item);
        QCOMPARE(amounts(*w, 1), item);
    }

    void headGrossLeavesSeveralItems() {
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        edit(*w, "Edit3")->setText("1270");
        edit(*w, "Edit4")->setText("1000");
        // Button3 adds a second item, which takes the rest of the head: 1270 − 1000 = 270 at 27 %,
        // giving net 213 and VAT 57.
        button(*w, "Button3")->click();
        edit(*w, "Edit3")->setText("2540");
        // After a later head change to 2540, neither item moves, because only a single item
        // follows the head's gross. Item 1 keeps 1000 / 787 / 213, where 1000 / 1.27 = 787.4 gives
        // 787.
        QCOMPARE(amounts(*w, 1), (QStringList{"1000", "787", "213"}));
        QCOMPARE(amounts(*w, 2), (QStringList{"270", "213", "57"}));
        QCOMPARE(text(*w, "Edit4"), QString("270"));
    }

    void newItemTakesTheRest_data() {
        QTest::addColumn<QStringList>("grosses");  // of the items before
        QTest::addColumn<QStringList>("rest");  // gross, net, VAT of the new item at 5 %
        // Rest 1270 − 1000 = 270 at 5 %: net 270 / 1.05 = 257.1, which gives 257, and VAT 13.
        QTest::newRow("part of the head left") << QStringList{"1000"} << QStringList{"270", "257", "13"};
        QTest::newRow("head covered") << QStringList{"1000", "270"} << QStringList{"0", "0", "0"};
        // The rest can go negative: 1270 − 1500 = −230, net −230 / 1.05 = −219.05, which gives
        // −219, and VAT −11.
        QTest::newRow("head exceeded") << QStringList{"1000", "500"} << QStringList{"-230", "-219", "-11"};
    }
    void newItemTakesTheRest() {
        QFETCH(QStringList, grosses);
        QFETCH(QStringList, rest);
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        edit(*w, "Edit1")->setText("SZ-12");
        // setEditText writes the head account into the box without choosing from the list. Every
        // new item must copy it as its contra account, as checked below.
        combo(*w, "DBLookupCombo1")->setEditText("454");
        edit(*w, "Edit3")->setText("1270");
        // The current partner is set on Table3 directly. Each new item copies partner code 2 and
        // its name from it.
        w->Table3.locate({{"partnerkod", tables::Value(2LL)}});
        for (qsizetype i = 0; i < grosses.size(); ++i) {
            if (i > 0) button(*w, "Button3")->click();
            edit(*w, "Edit4")->setText(grosses[i]);
        }
        // The rate is switched just before adding, so the new item is computed at 5 % even though
        // the earlier items were at 27 %.
        chooseVatType(*w, k5);
        button(*w, "Button3")->click();

        const int items = static_cast<int>(grosses.size()) + 1;
        QCOMPARE(texts(), QStringList{});
        // Plus one for the head row.
        QCOMPARE(static_cast<int>(w->postingPanel().posting_lines.size()), items + 1);
        QCOMPARE(label20(*w), QString("%1/%1").arg(items));
        QCOMPARE(w->postingPanel().current_line, items);
        // The scroll bar is 0-based while the label and current_line count from 1, so with 2 items
        // the value is 1.
        QCOMPARE(w->findChild<QScrollBar*>("ScrollBar1")->value(), items - 1);
        QCOMPARE(shownAmounts(*w), rest);
        QCOMPARE(amounts(*w, items), rest);
        const posting::Row& head = w->postingPanel().posting_lines[0];
        const posting::Row& item = w->postingPanel().posting_lines.back();
        for (posting::Column c : {posting::entry_no, posting::document_date, posting::document_no, posting::spare_date,
                                  posting::performance_date, posting::due_date})
            QCOMPARE(item[c], head[c]);
        QCOMPARE(item[posting::document_no], QString("SZ-12"));
        QCOMPARE(item[posting::contra_account], QString("454"));
        // The new item stores the code of the type chosen when it was added, with its leading
        // space. It does not store the 27 % code of the earlier items.
        QCOMPARE(item[posting::vat_code], QString(" 5"));
        QCOMPARE(item[posting::partner_code], QString("2"));
        QCOMPARE(item[posting::partner_name], QString("Béta Bt."));
        // Account and description are not copied from the previous item, so each item must get its
        // own.
        QCOMPARE(item[posting::account], QString());
        QCOMPARE(item[posting::description], QString());
    }

    void newItemWantsAVatType() {
        newCompany();
        auto w = openScreen();
        combo(*w, "ComboBox3")->setCurrentIndex(-1);
        edit(*w, "Edit3")->setText("1270");
        // With no VAT type chosen, Button3 refuses to add an item. It shows the message, leaves
        // the buffer at head plus one item, and puts the focus on the type box.
        button(*w, "Button3")->click();
        // The refusal may open the box's popup, which is closed here so the rest of the test and
        // the next test start without it.
        combo(*w, "ComboBox3")->hidePopup();
        QCOMPARE(texts(), QStringList{"ÁFA tipus kiválasztása kötelező"});
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(2));
        QCOMPARE(label20(*w), QString("1/1"));
        QCOMPARE(QApplication::focusWidget(), combo(*w, "ComboBox3"));
    }

    // Three items, each with its own account, type and amounts; the first has
    // a VAT typed over the computed one.
    void scrollAndRemoveShowItemsAsStored() {
        newCompany();
        auto w = openScreen();
        QScrollBar* scroll = w->findChild<QScrollBar*>("ScrollBar1");
        chooseVatType(*w, k27);
        edit(*w, "Edit3")->setText("3000");
        combo(*w, "DBLookupCombo2")->setEditText("5211");
        edit(*w, "Edit4")->setText("1000");
        // VAT 200 typed over the 27 % result: the net becomes 1000 − 200 = 800, and scrolling back
        // later must not recompute it.
        edit(*w, "Edit7")->setText("200");
        edit(*w, "Edit5")->setText("első");
        button(*w, "Button3")->click();
        // The second item starts with the rest, 3000 − 1000 = 2000, at 27 %. Choosing 5 %
        // recomputes it to net 2000 / 1.05 = 1904.8, which gives 1905, and VAT 95.
        chooseVatType(*w, k5);  // recomputes the item shown
        combo(*w, "DBLookupCombo2")->setEditText("9111");
        edit(*w, "Edit5")->setText("második");
        button(*w, "Button3")->click();
        // The third item's rest is 3000 − 1000 − 2000 = 0, so it stays 0 / 0 / 0 under the exempt
        // type.
        chooseVatType(*w, kAlanyi);
        combo(*w, "DBLookupCombo2")->setEditText("311");
        QCOMPARE(label20(*w), QString("3/3"));
        const QStringList first{"1000", "800", "200"}, second{"2000", "1905", "95"}, third{"0", "0", "0"};
        QCOMPARE(amounts(*w, 1), first);
        QCOMPARE(amounts(*w, 2), second);
        QCOMPARE(amounts(*w, 3), third);
        QCOMPARE(w->postingPanel().posting_lines[2][posting::vat_code], QString(" 5"));

        struct Shown {
            int position;
            QString number, account, description;
            QStringList amounts;
            int vatType;
        } steps[] = {
            {0, "1/3", "5211", "első", first, k27},
            {1, "2/3", "9111", "második", second, k5},
        };
        for (const Shown& s : steps) {
            // Setting the scroll bar loads that item into the fields, the account box, Table2's
            // current account and the type box.
            scroll->setValue(s.position);
            QCOMPARE(label20(*w), s.number);
            QCOMPARE(w->postingPanel().current_line, s.position + 1);
            QCOMPARE(combo(*w, "DBLookupCombo2")->currentText(), s.account);
            // Loading an item also moves Table2 to the item's account, so the chart follows the
            // item shown.
            QCOMPARE(w->Table2.text("szamlaszam"), s.account);
            QCOMPARE(text(*w, "Edit5"), s.description);
            QCOMPARE(shownAmounts(*w), s.amounts);
            QCOMPARE(combo(*w, "ComboBox3")->currentIndex(), s.vatType);
        }
        // Loading an item fired no amount handler: the typed VAT stays.
        QCOMPARE(amounts(*w, 1), first);

        // "Töröl" of the second of three shows the first.
        button(*w, "Button4")->click();
        QCOMPARE(label20(*w), QString("1/2"));
        QCOMPARE(w->postingPanel().current_line, 1);
        QCOMPARE(scroll->maximum(), 1);
        QCOMPARE(shownAmounts(*w), first);
        QCOMPARE(combo(*w, "DBLookupCombo2")->currentText(), QString("5211"));
        QCOMPARE(combo(*w, "ComboBox3")->currentIndex(), k27);
        // The buffer shrinks to head plus two. The former third item moves up to row 2 with its
        // account 311.
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(3));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::description], QString("első"));
        QCOMPARE(w->postingPanel().posting_lines[2][posting::account], QString("311"));
        QCOMPARE(amounts(*w, 1), first);

        // Removing the first shows the new first; the only item is emptied, not removed.
        button(*w, "Button4")->click();
        QCOMPARE(label20(*w), QString("1/1"));
        QCOMPARE(combo(*w, "DBLookupCombo2")->currentText(), QString("311"));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::vat_code], QString("AM"));
        // With one item left, Button4 clears its fields but keeps the row and its entry number, so
        // the buffer always keeps a head and at least one item.
        button(*w, "Button4")->click();
        QCOMPARE(label20(*w), QString("1/1"));
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(2));
        QCOMPARE(amounts(*w, 1), (QStringList{"", "", ""}));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::account], QString());
        QCOMPARE(w->postingPanel().posting_lines[1][posting::entry_no], QString("1"));
        QCOMPARE(shownAmounts(*w), (QStringList{"", "", ""}));
        QCOMPARE(combo(*w, "DBLookupCombo2")->currentText(), QString());
    }

    void dateCascade_data() {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QStringList>("moved");  // the pickers that take the new date
        QTest::newRow("document date") << "DateTimePicker2" << QStringList{"DateTimePicker2", "DateTimePicker3", "DateTimePicker4"};
        QTest::newRow("performance date") << "DateTimePicker3" << QStringList{"DateTimePicker3", "DateTimePicker4"};
        QTest::newRow("due date") << "DateTimePicker4" << QStringList{"DateTimePicker4"};
    }
    void dateCascade() {
        QFETCH(QString, changed);
        QFETCH(QStringList, moved);
        newCompany();
        auto w = openScreen();
        const char* const names[] = {"DateTimePicker2", "DateTimePicker3", "DateTimePicker4"};
        const posting::Column columns[] = {posting::document_date, posting::performance_date, posting::due_date};
        const QDate before[] = {QDate(2024, 3, 1), QDate(2024, 3, 5), QDate(2024, 3, 20)};
        for (int i = 0; i < 3; ++i) {
            // Signals are blocked while the pickers are set, so the cascade under test does not
            // run here and the three start dates stay distinct.
            const QSignalBlocker block(picker(*w, names[i]));
            picker(*w, names[i])->setDate(before[i]);
        }
        // Button44Click starts a posting whose rows take these picker dates, and with them the
        // spare date before[0].
        w->postingPanel().Button44Click();  // a posting dated from the pickers
        chooseVatType(*w, k27);
        // A second item is added so the new dates must reach every row of the buffer, the head and
        // both items.
        button(*w, "Button3")->click();
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(3));

        const QDate date(2024, 4, 15);
        picker(*w, changed.toUtf8().constData())->setDate(date);
        for (int i = 0; i < 3; ++i) {
            // The cascade runs only forward: document date moves performance and due, performance
            // moves due, and due moves only itself. Earlier pickers are never touched.
            const QDate want = moved.contains(names[i]) ? date : before[i];
            QCOMPARE(picker(*w, names[i])->date(), want);
            for (const posting::Row& r : w->postingPanel().posting_lines) QCOMPARE(r[columns[i]], want.toString(kDateFormat));
        }
        // The spare date stays the posting's starting document date even when the document date
        // picker changes.
        for (const posting::Row& r : w->postingPanel().posting_lines) QCOMPARE(r[posting::spare_date], before[0].toString(kDateFormat));
    }

    void sideButtonKeys_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("caption");
        QTest::newRow("T") << "T" << "Tartozik";
        QTest::newRow("t") << "t" << "Tartozik";
        QTest::newRow("t then K") << "tK" << "Követel";
        QTest::newRow("t then k") << "tk" << "Követel";
        // Starting from "Követel", space swaps to the other side, so one space gives "Tartozik"
        // and two give "Követel" again.
        QTest::newRow("space swaps") << " " << "Tartozik";
        QTest::newRow("space twice") << "  " << "Követel";
        // t sets "Tartozik" and the space then swaps it back.
        QTest::newRow("t then space") << "t " << "Követel";
        // Keys other than t, k and space leave the caption as it was and ask nothing.
        QTest::newRow("other letters") << "xz1" << "Követel";
    }
    void sideButtonKeys() {
        QFETCH(QString, keys);
        QFETCH(QString, caption);
        newCompany();
        auto w = openScreen();
        QPushButton* side = button(*w, "Button42");
        side->setFocus();
        for (QChar c : keys) QTest::keyClick(side, c.toLatin1());
        QCOMPARE(side->text(), caption);
        // Keys never move the focus on from the side button. Only Enter and a mouse click do, as
        // the next test shows.
        QCOMPARE(QApplication::focusWidget(), side);
        QCOMPARE(texts(), QStringList{});
    }

    void sideButtonMouseAndEnter() {
        newCompany();
        auto w = openScreen();
        QPushButton* side = button(*w, "Button42");
        // A mouse click swaps the side and goes on to the head text.
        QTest::mouseClick(side, Qt::LeftButton);
        QCOMPARE(side->text(), QString("Tartozik"));
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit2"));
        // Enter goes on without swapping.
        side->setFocus();
        // Return moves on to Edit2 without a swap, so the caption stays "Tartozik".
        QTest::keyClick(side, Qt::Key_Return);
        QCOMPARE(side->text(), QString("Tartozik"));
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit2"));
    }

    void accountBoxes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("filtered");  // as the opening leaves the chart
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("current");  // the chart's account then
        QTest::addColumn<bool>("refused");
        QTest::newRow("head, postable") << "DBLookupCombo1" << false << "5211" << "5211" << false;
        QTest::newRow("head, not postable") << "DBLookupCombo1" << false << "52" << "52" << true;
        // An empty text leaves Table2 on the first account in account order, 311.
        QTest::newRow("head, empty") << "DBLookupCombo1" << false << "" << "311" << false;
        // "45" is not an account. The chart moves to the first account that sorts after it, 454.
        QTest::newRow("head, between accounts") << "DBLookupCombo1" << false << "45" << "454" << false;
        // "99" sorts after every account, so the chart stays on the last one, 9111.
        QTest::newRow("head, past the last") << "DBLookupCombo1" << false << "99" << "9111" << false;
        QTest::newRow("item, not postable") << "DBLookupCombo2" << false << "52" << "52" << true;
        QTest::newRow("item, postable") << "DBLookupCombo2" << false << "384" << "384" << false;
        // The chart as filtered on opening has no 52, so the search lands on 5211. Leaving the box
        // then refuses nothing, even though the stored text is 52.
        QTest::newRow("head, not postable, filtered chart") << "DBLookupCombo1" << true << "52" << "5211" << false;
    }
    void accountBoxes() {
        QFETCH(QString, box);
        QFETCH(bool, filtered);
        QFETCH(QString, typed);
        QFETCH(QString, current);
        QFETCH(bool, refused);
        newCompany();
        auto w = openScreen();
        // The chart screen, reached from a posting, leaves the chart unfiltered.
        if (!filtered) w->Table2.clearFilter();
        QComboBox* b = combo(*w, box.toUtf8().constData());
        b->setFocus();
        // The box stores exactly what was typed in the buffer, even when the chart lands on a
        // different account.
        QTest::keyClicks(b, typed);
        QCOMPARE(w->Table2.text("szamlaszam"), current);
        const posting::Row& row = w->postingPanel().posting_lines[box == "DBLookupCombo1" ? 0 : 1];
        QCOMPARE(row[posting::account], typed);
        // The head's account is also the item's contra, so both rows must take the typed text at
        // once.
        if (box == "DBLookupCombo1") QCOMPARE(w->postingPanel().posting_lines[1][posting::contra_account], typed);

        edit(*w, "Edit3")->setFocus();  // leaving the box
        // Leaving the box checks the account that Table2 landed on. An unpostable one brings the
        // message and holds the focus in the box.
        QCOMPARE(texts(), refused ? QStringList{"Erre a számlaszámla nem könyvelhet"} : QStringList{});
        QCOMPARE(QApplication::focusWidget(), refused ? static_cast<QWidget*>(b) : edit(*w, "Edit3"));
        QCOMPARE(row[posting::account], typed);  // the buffer keeps what was stored
    }

    void choosingFromTheListTakesTheNumber() {
        newCompany();
        auto w = openScreen();
        QComboBox* b = combo(*w, "DBLookupCombo2");
        // The list shows number and name, but choosing a line must store and show only the number.
        const int i = b->findText("5211 Bérleti díj");
        QVERIFY(i >= 0);
        b->setCurrentIndex(i);
        // As in chooseVatType, only the emitted activated signal runs the screen's handler.
        // setCurrentIndex alone would not.
        emit b->activated(i);
        QCOMPARE(b->currentText(), QString("5211"));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::account], QString("5211"));
        QCOMPARE(w->Table2.text("szamlaszam"), QString("5211"));
    }

    // A supplier's invoice paid from the bank: every column the record reads.
    void bufferAfterATypicalEntry() {
        newCompany();
        auto w = openScreen();
        const QDate d1(2024, 5, 2), d2(2024, 5, 3), d3(2024, 5, 10);
        picker(*w, "DateTimePicker2")->setDate(d1);
        picker(*w, "DateTimePicker3")->setDate(d2);
        picker(*w, "DateTimePicker4")->setDate(d3);
        chooseVatType(*w, k27);
        // Real keystrokes are used here, unlike setText in other tests, so the buffer is checked
        // after the same events a user would send.
        QTest::keyClicks(edit(*w, "Edit1"), "B-17");
        QTest::keyClicks(combo(*w, "DBLookupCombo1"), "384");
        QTest::keyClicks(edit(*w, "Edit3"), "1270");
        button(*w, "Button42")->setFocus();
        // Focus must be on the side button for the T key to set "Tartozik".
        QTest::keyClick(button(*w, "Button42"), 'T');
        edit(*w, "Edit2")->setText("Bérleti díj");
        QTest::keyClicks(combo(*w, "DBLookupCombo2"), "5211");
        // The partner search finds the partner by a lower-case part of its name. The item then
        // takes partner code 2 and its name from Table3.
        edit(*w, "Edit8")->setText("bét");  // the partner search
        QCOMPARE(w->Table3.text("nev"), QString("Béta Bt."));

        const QString s1 = d1.toString(kDateFormat), s2 = d2.toString(kDateFormat), s3 = d3.toString(kDateFormat);
        const QString today = QDate::currentDate().toString(kDateFormat);  // the spare date: the posting's start
        // The head keeps gross and net both 1270 and leaves VAT, VAT code and partner empty.
        const posting::Row head{"1", "384", "", s1, "B-17", today, s2, s3, "Bérleti díj", "1270", "1270", "", "", "", ""};
        // The item takes the head's number, dates, document number and description, with 384 as
        // contra. It is computed at 27 %, so 1000 + 270, and its VAT code is "27" without a space.
        const posting::Row item{"1", "5211", "384", s1, "B-17", today, s2, s3, "Bérleti díj", "1270", "1000", "270", "27", "2", "Béta Bt."};
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(2));
        // Every one of the fifteen columns is compared, so a column the record reads cannot drift
        // unnoticed.
        for (size_t c = 0; c < head.size(); ++c) {
            QCOMPARE(w->postingPanel().posting_lines[0][c], head[c]);
            QCOMPARE(w->postingPanel().posting_lines[1][c], item[c]);
        }
        QCOMPARE(button(*w, "Button42")->text(), QString("Tartozik"));
    }

    void headTextFollowsIntoTheItem() {
        newCompany({{7, "384", "", 100, "Bankköltség"}, {7, "5211", "384", 100, "Bankköltség"}});
        auto w = openScreen();
        // While the item has no text of its own, each key typed in the head's text is copied into
        // the item's field and buffer row.
        QTest::keyClicks(edit(*w, "Edit2"), "Posta");
        QCOMPARE(text(*w, "Edit5"), QString("Posta"));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::description], QString("Posta"));
        // Once the item has its own text, the head's no longer overwrites it.
        edit(*w, "Edit5")->setText("Saját");
        // After the item got "Saját", further keys in the head extend only the head's text, giving
        // "Postadij".
        QTest::keyClicks(edit(*w, "Edit2"), "dij");
        QCOMPARE(w->postingPanel().posting_lines[0][posting::description], QString("Postadij"));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::description], QString("Saját"));
        // A double click brings back the journal's last text.
        QTest::mouseDClick(edit(*w, "Edit2"), Qt::LeftButton);
        QCOMPARE(text(*w, "Edit2"), QString("Bankköltség"));
        QCOMPARE(w->postingPanel().posting_lines[0][posting::description], QString("Bankköltség"));
    }

    void wrongAmountIsMarked_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("wrong");
        QTest::newRow("whole number") << "Edit4" << "1270" << false;
        QTest::newRow("negative") << "Edit6" << "-15" << false;
        QTest::newRow("decimal") << "Edit4" << "12.5" << true;
        QTest::newRow("a lone minus") << "Edit7" << "-" << true;
        QTest::newRow("minus inside") << "Edit3" << "1-2" << true;
        // Edit10 is checked with the same rule as the item and head amounts.
        QTest::newRow("decimal to settle") << "Edit10" << "0.5" << true;
    }
    void wrongAmountIsMarked() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, wrong);
        newCompany();
        auto w = openScreen();
        QLineEdit* e = edit(*w, field.toUtf8().constData());
        QTest::keyClicks(e, typed);
        // The key filter lets digits, '-' and '.' through, so the check happens after typing and
        // not by refusing keys.
        QCOMPARE(e->text(), typed);  // the key filter lets these through
        QCOMPARE(e->toolTip(), wrong ? QString("Hibás összeg") : QString());
        // A wrong amount gets its own Base colour on the field's palette. A valid one gets the
        // application's palette back, as checked after "10".
        QCOMPARE(e->palette().color(QPalette::Base) != QApplication::palette(e).color(QPalette::Base), wrong);
        e->setText("10");
        QCOMPARE(e->toolTip(), QString());
        QCOMPARE(e->palette().color(QPalette::Base), QApplication::palette(e).color(QPalette::Base));
    }

    // A gross that is no whole number is kept as typed for the record to
    // refuse, and computes nothing from it.
    void wrongGrossComputesNothing() {
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        QTest::keyClicks(edit(*w, "Edit4"), "127.5");
        // The keystrokes pass "127" on the way. That computes net 127 / 1.27 = 100 and VAT 27, and
        // "127." and "127.5" then leave those results as they are.
        QCOMPARE(shownAmounts(*w), (QStringList{"127.5", "100", "27"}));  // from "127"
        QCOMPARE(amounts(*w, 1), (QStringList{"127.5", "100", "27"}));
        // Two backspaces take the field back to "127", which clears the mark. The amounts, already
        // computed from 127, stay 100 and 27.
        QTest::keyClick(edit(*w, "Edit4"), Qt::Key_Backspace);
        QTest::keyClick(edit(*w, "Edit4"), Qt::Key_Backspace);
        QCOMPARE(edit(*w, "Edit4")->toolTip(), QString());
        QCOMPARE(amounts(*w, 1), (QStringList{"127", "100", "27"}));
        // Scrolling back to a wrong amount marks it again.
        edit(*w, "Edit3")->setText("0");
        edit(*w, "Edit4")->setText("1.5");
        button(*w, "Button3")->click();
        // The newly added item shows valid amounts, so its field is not marked.
        QCOMPARE(edit(*w, "Edit4")->toolTip(), QString());
        w->findChild<QScrollBar*>("ScrollBar1")->setValue(0);
        QCOMPARE(text(*w, "Edit4"), QString("1.5"));
        // Loading an item runs the same check as typing, so a wrong stored amount is marked again
        // when it is shown.
        QCOMPARE(edit(*w, "Edit4")->toolTip(), QString("Hibás összeg"));
    }

    void dropAndFinish() {
        // The journal's last posting is 3, so every new posting in this test is numbered 4.
        newCompany({{3, "384", "", 100, "x"}, {3, "5211", "384", 100, "x"}});
        auto w = openScreen();
        chooseVatType(*w, k12);
        w->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
        edit(*w, "Edit1")->setText("A-1");
        edit(*w, "Edit3")->setText("1120");
        button(*w, "Button3")->click();
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(3));

        // "Eldob": a fresh posting; the VAT type and the marks stay.
        button(*w, "Button44")->click();
        QCOMPARE(w->mode, modes::kPosting);
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(2));
        QCOMPARE(w->postingPanel().posting_lines[0][posting::entry_no], QString("4"));
        QCOMPARE(w->postingPanel().posting_lines[1][posting::gross], QString());
        // The item's VAT code is cleared even though the type box still shows 12 %.
        QCOMPARE(w->postingPanel().posting_lines[1][posting::vat_code], QString());
        for (const char* name : {"Edit1", "Edit3", "Edit4", "Edit6", "Edit7"}) QCOMPARE(text(*w, name), QString());
        QCOMPARE(button(*w, "Button42")->text(), QString("Követel"));
        QCOMPARE(label20(*w), QString("1/1"));
        QCOMPARE(combo(*w, "ComboBox3")->currentIndex(), k12);
        QVERIFY(w->findChild<QCheckBox*>("CheckBox1")->isChecked());
        QVERIFY(w->Table2.filter().has_value());

        // "Befejezés" leaves the screen and lets the whole chart be seen.
        button(*w, "Button2")->click();
        QCOMPARE(w->mode, modes::kIdle);
        QVERIFY(!w->postingPanel().isVisible());
        QVERIFY(!w->Table2.filter().has_value());
        QVERIFY(!w->Table1.filter().has_value());
        QCOMPARE(button(*w, "Button18")->text(), QString("Rögzítés partner nélkül"));
    }

    void vatPairStaysOpposite() {
        newCompany();
        auto w = openScreen();
        auto* payable = w->findChild<QCheckBox*>("CheckBox18");
        auto* reclaimable = w->findChild<QCheckBox*>("CheckBox19");
        // Checking one of the pair unchecks the other.
        payable->click();
        QVERIFY(payable->isChecked() && !reclaimable->isChecked());
        reclaimable->click();
        QVERIFY(reclaimable->isChecked() && !payable->isChecked());
        // Unchecking the checked one checks the other, so exactly one of the two stays checked.
        reclaimable->click();
        QVERIFY(!reclaimable->isChecked() && payable->isChecked());
    }

    void partnerSearchAndInsert() {
        newCompany();
        auto w = openScreen();
        // The search ignores the surrounding spaces and letter case, and finds partner 2.
        edit(*w, "Edit8")->setText("  BÉ ");
        QCOMPARE(w->Table3.text("nev"), QString("Béta Bt."));
        // A search with no match leaves Table3 on the partner found before.
        edit(*w, "Edit8")->setText("xyz");  // no match: the partner stays
        QCOMPARE(w->Table3.text("nev"), QString("Béta Bt."));

        // Insert in the grid opens a new partner and keeps the posting's mode.
        auto* grid = w->findChild<DbGrid*>("DBGrid1");
        // The grid is hidden on the posting screen, so it is shown here to receive the Insert key.
        grid->show();
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(w->mode, modes::kPosting);
        QVERIFY(w->partnerPanel().isVisible());
        QVERIFY(!w->postingPanel().isVisible());
        // The new partner takes code 3, one past the two in the fixture. The mode stays kPosting,
        // so the posting can be taken up again afterwards.
        QCOMPARE(w->Table3.get("partnerkod").asInt(), 3);
    }
};

// QTEST_MAIN builds a QApplication, which the widgets need, and runs every private slot. The moc
// include that follows supplies the Q_OBJECT code of this class.
QTEST_MAIN(PostingScreen)
#include "test_posting_screen.moc"
