// The chart-of-accounts screen and the general accounts offscreen, driven by
// objectName: a new account under its parent, the refusals with their
// messages, renaming, the title click and the search in both orders, the
// return to the posting screen, and the general accounts through
// m1adatok.dbf into the memory.
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "company/chart_of_accounts.h"
#include "company/partners.h"
#include "journal_lines.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "posting/posting_screen.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

// One chart row for makeWindow. Its long name is built from the name plus " (hosszú)".
struct Account {
    const char* number;
    const char* name;
    bool postable = true;
};

// The company's chart: number order and name order differ.
const Account kChart[] = {
    {"11", "Zöld"}, {"31", "Vevők"}, {"311", "Belföldi vevők"}, {"312", "Külföldi vevők"},
    {"454", "Szállítók"}, {"46", "Adók"}, {"911", "Árbevétel"},
};
}  // namespace

// Drives TForm2 by objectName. Each test makes a fresh company through makeWindow, acts on
// widgets, then checks the stored rows, the edits and the messages collected by texts().
class ChartScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    // A window on a fresh company (its tables empty, no users), then the
    // chart and the journal written through the window's components.
    std::unique_ptr<TForm2> makeWindow() {
        // The company starts with empty tables. Rows are written straight into the window's own
        // Table2 and Table1 and then refreshed, so the grid and the cursors show them without
        // reopening anything.
        newCompanyFolder();
        auto w = showWindow();
        tables::Table& chart = w->Table2.table();
        // Each account is appended to the component's table; the refresh after the loop lets the
        // grid pick them all up.
        for (const Account& a : kChart)
            company_fixture::append(chart, {a.number, a.name, a.postable, std::string(a.name) + " (hosszú)"});
        w->Table2.refresh();
        // 311 nets to 0 over two postings; 312 holds 500 on the debit side.
        addLine(*w, 1, "311", true, 1000, "911");
        addLine(*w, 1, "911", false, 1000, "311");
        addLine(*w, 2, "454", true, 1000, "311");
        addLine(*w, 2, "311", false, 1000, "454");
        addLine(*w, 3, "312", true, 500, "911");
        addLine(*w, 3, "312", false, 700, "911", true);  // deleted
        // Cleared so later checks see only what the test itself triggers.
        asked_.clear();
        return w;
    }

    // Writes one journal line into Table1 with line number 1 and the contra account. A deleted
    // line is appended and then removed, and refresh keeps the component in step with the table.
    static void addLine(TForm2& w, int posting, const char* account, bool debit, int amount, const char* contra,
                        bool deleted = false) {
        tables::Table& t = w.Table1.table();
        const uint32_t recno = t.append(journal_lines::record(t, {.posting = posting,
                                                                  .line = 1,
                                                                  .account = account,
                                                                  .contra = contra,
                                                                  .amount = amount,
                                                                  .vat = std::nullopt,
                                                                  .settled = std::nullopt,
                                                                  .covered = std::nullopt,
                                                                  .debit = debit}));
        if (deleted) t.remove(recno);
        w.Table1.refresh();
    }

    // The widgets are reached by objectName only.
    static DbGrid* grid(TForm2& w) { return widget<DbGrid>(w, "DBGrid6"); }
    static QCheckBox* newAccount(TForm2& w) { return widget<QCheckBox>(w, "CheckBox11"); }
    static void openChart(TForm2& w) { w.findChild<QAction*>("Szmlarend1")->trigger(); }

    // The three edits: "number|name|long name".
    static QString shown(TForm2& w) {
        // Joins the three edits into one string, so one check covers number, name and long name at
        // once. An empty edit leaves an empty part, as in "3||".
        return edit(w, "Edit48")->text() + "|" + edit(w, "Edit49")->text() + "|" + edit(w, "Edit50")->text();
    }
    // The account of the grid's current row, and of the chart component.
    static QString gridCurrent(TForm2& w) {
        DbGrid* g = grid(w);
        // The row comes from the grid's current index, and column 0 is the number. Comparing it
        // with chartCurrent shows that the grid and the component point at the same account.
        return g->tableModel()->cellText(g->currentIndex().row(), 0);
    }
    static QString chartCurrent(TForm2& w) { return w.Table2.text("szamlaszam"); }
    // The grid's first column, top to bottom.
    static QStringList gridNumbers(TForm2& w) {
        QStringList out;
        for (int r = 0; r < grid(w)->tableModel()->rowCount(); ++r) out << grid(w)->tableModel()->cellText(r, 0);
        return out;
    }
    // The stored accounts, "number|name|long name|T/F", in table order.
    static QStringList accounts(TForm2& w) {
        QStringList out;
        const tables::Table& t = w.Table2.table();
        for (uint32_t r = 0; r < t.recordCount(); ++r) {
            if (t.isDeleted(r)) continue;
            // Reads the stored fields directly and skips deleted records, so checks see the
            // table's rows rather than what the grid displays.
            out << QString::fromStdString(t.get(r, "szamlaszam").asText() + "|" + t.get(r, "szamlanev").asText() + "|" +
                                          t.get(r, "hosszunev").asText() + "|" + (t.get(r, "konyvelhet").asBool() ? "T" : "F"));
        }
        return out;
    }
    static QString account(TForm2& w, const QString& number) {
        for (const QString& a : accounts(w))
            if (a.section('|', 0, 0) == number) return a;
        return QStringLiteral("<none>");
    }
    // The label is found through its buddy, so the check proves the label is wired to that edit,
    // not merely present.
    static QString labelOf(TForm2& w, QWidget* field) {
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->buddy() == field) return l->text();
        return QStringLiteral("<no label>");
    }
    // Whether a title is drawn sky blue: most of its pixels are blue well
    // above red (the text and the borders aside).
    static bool skyBlueTitle(TForm2& w, int column) {
        // Grabs the header as an image and looks only at this column's section. A pixel counts as
        // blue when its blue exceeds its red by more than 40. The title is sky blue when blue
        // pixels are more than half of all pixels; a 100 × 20 section, for example, needs more
        // than 1000 of its 2000.
        QHeaderView* h = grid(w)->horizontalHeader();
        const QImage image = h->grab().toImage();
        const int left = h->sectionViewportPosition(column);
        int blue = 0, all = 0;
        // x stops at the image's width, so a section reaching past the drawn header is cut off
        // there.
        for (int x = left; x < left + h->sectionSize(column) && x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y, ++all) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() - c.red() > 40;
            }
        // all > 0 keeps an empty section from passing.
        return all > 0 && blue * 2 > all;
    }
    void clickTitle(TForm2& w, int column) {
        QHeaderView* h = grid(w)->horizontalHeader();
        // Clicks the middle of the section, so the click lands on that title whatever the column
        // widths are.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // The search text replaced at once (typing goes through every leading part).
    static void search(TForm2& w, const char* text) { edit(w, "Edit51")->setText(QString::fromUtf8(text)); }
    // The rows of the settings table as an independent reader sees them.
    QStringList settingsRead() const {
        // A separate Python process reads the file with dbfread, decoding cp852 with strict
        // errors, so a wrongly encoded byte makes the reader fail instead of showing something
        // else. Both fields are stripped before printing.
        QProcess reader;
        reader.start("/usr/bin/python3", {"-c",
                                          "import sys, dbfread\n"
                                          "t = dbfread.DBF(sys.argv[1], encoding='cp852', char_decode_errors='strict')\n"
                                          "for r in t: print('%s=%s' % (r['SZOVEG'].strip(), r['MEGNEVEZES'].strip()))\n",
                                          company_->filePath("m1adatok.dbf")});
        // A timeout after 30 seconds or a failing exit gives the single row "<reader failed>". No
        // expected list holds that row, so the comparison fails.
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0) return {"<reader failed>"};
        // SkipEmptyParts drops the empty piece after the last newline.
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    // Checks the labels through their buddies, the buttons' texts and parents, and the showing
    // mode, in which the edits follow the grid and the number is read-only.
    void panelsAndShowingMode() {
        auto w = makeWindow();
        struct Field {
            const char* edit;
            const char* label;
        } fields[] = {
            {"Edit51", "Keresés"},
            {"Edit48", "Számlaszám"},
            {"Edit49", "Számlanév"},
            {"Edit50", "Hosszú név"},
            {"Edit_alt_be", "Befizetendő ÁfFA számlaszáma"},
            {"Edit_alt_vissza", "Visszaigényelhető ÁFA számlaszáma :"},
            {"Edit_vevoszamla", "Vevőszámlák főkönyvi számlaszáma"},
            {"Edit_szallitosz", "Szállító számlák főkönyvi számlaszáma"},
            {"Edit_atvez58", "8-as számlászám"},
        };
        for (const Field& f : fields) QCOMPARE(labelOf(*w, edit(*w, f.edit)), QString::fromUtf8(f.label));
        QCOMPARE(grid(*w)->parentWidget(), &w->chartPanel());
        QCOMPARE(newAccount(*w)->text(), QString("Új számlaszám"));
        QCOMPARE(widget<QPushButton>(*w, "Button25")->text(), QString("Rögzít"));
        QCOMPARE(widget<QPushButton>(*w, "Button43")->text(), QString("Kilépés"));
        QCOMPARE(widget<QPushButton>(*w, "Button22")->text(), QString("Rögzítés"));
        QCOMPARE(widget<QPushButton>(*w, "Button22")->parentWidget(), &w->generalAccountsPanel());
        QCOMPARE(widget<QLabel>(*w, "Label_szamlaszamok")->text(), QString("Általános számlához tartzó  számlaszámok"));
        QCOMPARE(widget<QLabel>(*w, "Label_atvezetes")->text(), QString("5-ösről 8-ra átvezetés számlaszáma"));

        w->partnerPanel().show();
        // The name order is set before opening, so the check below shows that the menu item resets
        // it to number order.
        w->Table2.setTag("szamlanev");
        openChart(*w);
        QVERIFY(w->chartPanel().isVisible());
        QVERIFY(!w->partnerPanel().isVisible());
        QCOMPARE(w->Table2.tag(), std::string("szamlaszam"));
        QStringList titles;
        for (int c = 0; c < grid(*w)->tableModel()->columnCount(); ++c)
            titles << grid(*w)->tableModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"Számlaszám", "Számlanév", "Hosszúnév"}));
        QCOMPARE(gridNumbers(*w), (QStringList{"11", "31", "311", "312", "454", "46", "911"}));
        QVERIFY(skyBlueTitle(*w, 0));
        QVERIFY(!skyBlueTitle(*w, 1));
        QVERIFY(edit(*w, "Edit48")->isReadOnly());
        // Taken now, so the test can show that new-account mode changes the number edit's colour
        // and that leaving it restores the colour.
        const QColor readOnlyColour = edit(*w, "Edit48")->palette().color(QPalette::Base);
        QVERIFY(!grid(*w)->editTriggers());  // the grid is read-only

        // The edits follow the grid; the number cannot be changed.
        QCOMPARE(shown(*w), QString("11|Zöld|Zöld (hosszú)"));
        // Selecting row 2 in the grid moves the component to "311", and the edits follow.
        grid(*w)->setCurrentIndex(grid(*w)->tableModel()->index(2, 1));
        QCOMPARE(chartCurrent(*w), QString("311"));
        QCOMPARE(shown(*w), QString("311|Belföldi vevők|Belföldi vevők (hosszú)"));

        // New-account mode: empty edits, a writable number, and the grid no
        // longer moves them.
        newAccount(*w)->click();
        QCOMPARE(shown(*w), QString("||"));
        QVERIFY(!edit(*w, "Edit48")->isReadOnly());
        QVERIFY(edit(*w, "Edit48")->palette().color(QPalette::Base) != readOnlyColour);
        // In new-account mode the edits are detached: moving the component with next() leaves the
        // typed "3" and the empty names in place.
        edit(*w, "Edit48")->setText("3");
        w->Table2.next();
        QCOMPARE(shown(*w), QString("3||"));
        // Unticked: linked again, showing the current account.
        newAccount(*w)->click();
        QVERIFY(edit(*w, "Edit48")->isReadOnly());
        QCOMPARE(edit(*w, "Edit48")->palette().color(QPalette::Base), readOnlyColour);
        QCOMPARE(shown(*w), QString("312|Külföldi vevők|Külföldi vevők (hosszú)"));
        w->Table2.first();
        QCOMPARE(shown(*w), QString("11|Zöld|Zöld (hosszú)"));

        // "Kilépés" keeps new-account mode; the next opening leaves it.
        newAccount(*w)->click();
        click(*w, "Button43");
        QVERIFY(!w->chartPanel().isVisible());
        QVERIFY(newAccount(*w)->isChecked());
        openChart(*w);
        QVERIFY(!newAccount(*w)->isChecked());
        QVERIFY(edit(*w, "Edit48")->isReadOnly());
        QCOMPARE(shown(*w), QString("11|Zöld|Zöld (hosszú)"));
        QCOMPARE(texts(), QStringList{});
    }

    // Adds 3111 under 311, whose lines net to 0. The number is trimmed, the names are stored as
    // typed apart from trailing blanks, and 311 turns non-postable.
    void newAccountUnderItsParent() {
        auto w = makeWindow();
        openChart(*w);
        newAccount(*w)->click();
        edit(*w, "Edit48")->setText(" 3111 ");
        edit(*w, "Edit49")->setText("Vevő A");
        edit(*w, "Edit50")->setText(" Vevő A kft. ");
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(account(*w, "3111"), QString("3111|Vevő A| Vevő A kft.|T"));
        QCOMPARE(account(*w, "311"), QString("311|Belföldi vevők|Belföldi vevők (hosszú)|F"));
        // Back in showing mode on the new account, which the grid shows in its place.
        QVERIFY(!newAccount(*w)->isChecked());
        QVERIFY(edit(*w, "Edit48")->isReadOnly());
        QCOMPARE(shown(*w), QString("3111|Vevő A| Vevő A kft."));
        QCOMPARE(gridCurrent(*w), QString("3111"));
        // The grid is in number order, so 3111 sits between 311 and 312, and the grid's current
        // row is the new account.
        QCOMPARE(gridNumbers(*w), (QStringList{"11", "31", "311", "3111", "312", "454", "46", "911"}));
        QVERIFY(w->chartPanel().isVisible());

        // A group account takes a second sub-account and stays one.
        newAccount(*w)->click();
        edit(*w, "Edit48")->setText("3112");
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(account(*w, "3112"), QString("3112|||T"));
        QCOMPARE(account(*w, "311"), QString("311|Belföldi vevők|Belföldi vevők (hosszú)|F"));

        // The chart as another program reads it after the window closed.
        w->close();
        auto t = tables::Table::open(company_->filePath("sz_nev.dbf").toStdString(), tables::OpenMode::ReadOnly);
        tables::Cursor c(*t);
        QVERIFY(c.locate({{"szamlaszam", "311"}}));
        QCOMPARE(c.get("konyvelhet").asBool(), false);
        QVERIFY(c.locate({{"szamlaszam", "3111"}}));
        QCOMPARE(c.get("konyvelhet").asBool(), true);
    }

    // Messages for codes 11, 1 and 10 carry the code in parentheses; a parent's balance and a
    // non-digit number have their own messages. "52a" gets the digits message even though "52" is
    // missing too. That message echoes the text as typed, inner blank included. "3121" is refused
    // because 312 holds 500.
    void refusals_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "Számlaszám nem rögzíthető (11)\nA számlaszám legalább két számjegyből áll.";
        QTest::newRow("one character") << " 4 " << "Számlaszám nem rögzíthető (11)\nA számlaszám legalább két számjegyből áll.";
        QTest::newRow("already there") << "311" << "Számlaszám nem rögzíthető (1)\nA(z) 311 számlaszám már szerepel a számlarendben.";
        QTest::newRow("no parent") << "551"
                                   << "Számlaszám nem rögzíthető (10)\nHiányzik a(z) 55 számla, amely alá a(z) 551 kerülne: "
                                      "előbb azt vegye fel (egy új számla mindig a nála egy számjeggyel rövidebb számla alá kerül).";
        QTest::newRow("already there, blanks around") << " 311 " << "Számlaszám nem rögzíthető (1)\nA(z) 311 számlaszám már szerepel a számlarendben.";
        QTest::newRow("313 is not found by 31") << "3131"
                                                << "Számlaszám nem rögzíthető (10)\nHiányzik a(z) 313 számla, amely alá a(z) 3131 kerülne: "
                                                   "előbb azt vegye fel (egy új számla mindig a nála egy számjeggyel rövidebb számla alá kerül).";
        QTest::newRow("parent with a balance") << "3121" << "A 312 számlaszám egyenlege nem 0 Ft";
        QTest::newRow("a letter") << "52a" << "A számlaszám csak számjegyekből állhat: 52a";
        QTest::newRow("a letter under an account") << "311a" << "A számlaszám csak számjegyekből állhat: 311a";
        QTest::newRow("a blank inside") << "31 1" << "A számlaszám csak számjegyekből állhat: 31 1";
    }
    // The cursor is put on 454 before the box is ticked. After each refusal the screen must come
    // back in showing mode on that same account, with no row added.
    void refusals() {
        QFETCH(QString, number);
        QFETCH(QString, message);
        auto w = makeWindow();
        openChart(*w);
        const QStringList before = accounts(*w);
        w->Table2.locate({{"szamlaszam", "454"}});
        newAccount(*w)->click();
        edit(*w, "Edit48")->setText(number);
        edit(*w, "Edit49")->setText("Új");
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(accounts(*w), before);
        // Back to showing mode on the account that was current.
        QVERIFY(!newAccount(*w)->isChecked());
        QCOMPARE(shown(*w), QString("454|Szállítók|Szállítók (hosszú)"));
        QVERIFY(w->chartPanel().isVisible());
    }

    // Without new-account mode, "Rögzít" renames the current account. An emptied long name is
    // stored empty, and the number and the count of accounts stay the same.
    void renameKeepsTheNumber() {
        auto w = makeWindow();
        openChart(*w);
        QVERIFY(w->Table2.locate({{"szamlaszam", "454"}}));
        edit(*w, "Edit49")->setText("Belföldi szállítók");
        edit(*w, "Edit50")->setText("");
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(account(*w, "454"), QString("454|Belföldi szállítók||T"));
        QCOMPARE(shown(*w), QString("454|Belföldi szállítók|"));
        QCOMPARE(accounts(*w).size(), int(std::size(kChart)));
    }

    // The search matches leading parts in the current order. " 312 " is trimmed, and "4" lands on
    // 454, the first number starting with 4. A text with no match, such as "8" or a name while in
    // number order, leaves the cursor where it was.
    void titleClickAndSearchInBothOrders() {
        auto w = makeWindow();
        openChart(*w);

        // Number order: the first account whose number begins with the text.
        search(*w, "31");
        QCOMPARE(chartCurrent(*w), QString("31"));
        search(*w, " 312 ");
        QCOMPARE(chartCurrent(*w), QString("312"));
        QCOMPARE(gridCurrent(*w), QString("312"));
        QCOMPARE(shown(*w), QString("312|Külföldi vevők|Külföldi vevők (hosszú)"));
        search(*w, "4");
        QCOMPARE(chartCurrent(*w), QString("454"));
        search(*w, "8");  // nothing: the cursor stays
        QCOMPARE(chartCurrent(*w), QString("454"));
        search(*w, "vev");  // names are not searched in number order
        QCOMPARE(chartCurrent(*w), QString("454"));

        // The name column orders by name and empties the search.
        clickTitle(*w, 1);
        QCOMPARE(w->Table2.tag(), std::string("szamlanev"));
        QCOMPARE(edit(*w, "Edit51")->text(), QString());
        // In name order the accounts run Adók, Árbevétel, Belföldi vevők, Külföldi vevők,
        // Szállítók, Vevők, Zöld, which gives the numbers 46, 911, 311, 312, 454, 31, 11.
        QCOMPARE(gridNumbers(*w), (QStringList{"46", "911", "311", "312", "454", "31", "11"}));
        QVERIFY(skyBlueTitle(*w, 1));
        QVERIFY(!skyBlueTitle(*w, 0));
        // "vev" matches the start of "Vevők" regardless of case, so it lands on 31, not on names
        // that merely contain it.
        search(*w, "vev");  // case-insensitive, a leading part
        QCOMPARE(chartCurrent(*w), QString("31"));
        QCOMPARE(gridCurrent(*w), QString("31"));
        // Typed key by key, each leading part moves the grid.
        edit(*w, "Edit51")->clear();
        // An emptied search matches every name, so the cursor goes to the first account in name
        // order, 46.
        QCOMPARE(chartCurrent(*w), QString("46"));  // an empty text matches the first name
        // keyClicks types one key at a time, so "K", "KÜ" and "KÜL" each search in turn; the last
        // lands on "Külföldi vevők", which is 312.
        QTest::keyClicks(edit(*w, "Edit51"), "KÜL");
        QCOMPARE(chartCurrent(*w), QString("312"));
        QCOMPARE(gridCurrent(*w), QString("312"));
        // "vevők x" begins no name, so 312 stays current.
        search(*w, "vevők x");
        QCOMPARE(chartCurrent(*w), QString("312"));
        search(*w, "31");  // numbers are not searched in name order
        QCOMPARE(chartCurrent(*w), QString("312"));

        // The long-name column changes nothing but the search.
        edit(*w, "Edit51")->setText("sz");
        // The long-name title sets no order: clicking it clears the search but keeps the name
        // order and its blue title.
        clickTitle(*w, 2);
        QCOMPARE(w->Table2.tag(), std::string("szamlanev"));
        QCOMPARE(edit(*w, "Edit51")->text(), QString());
        QVERIFY(skyBlueTitle(*w, 1));

        clickTitle(*w, 0);
        QCOMPARE(w->Table2.tag(), std::string("szamlaszam"));
        QCOMPARE(gridNumbers(*w), (QStringList{"11", "31", "311", "312", "454", "46", "911"}));
        QVERIFY(skyBlueTitle(*w, 0));
        QVERIFY(!skyBlueTitle(*w, 1));

        // A chosen name order outlives "Kilépés"; the menu item orders by number again.
        clickTitle(*w, 1);
        // "Kilépés" keeps the name order; only opening the chart from the menu returns to number
        // order.
        click(*w, "Button43");
        QCOMPARE(w->Table2.tag(), std::string("szamlanev"));
        openChart(*w);
        QCOMPARE(w->Table2.tag(), std::string("szamlaszam"));
        QVERIFY(skyBlueTitle(*w, 0));
        QCOMPARE(texts(), QStringList{});
    }

    // The posting record opens the screen in new-account mode; "Rögzít" and
    // "Kilépés" return to the posting screen.
    void fromPostingAndBack() {
        // The chart is opened once first, so the grid has its columns. The lambda then sets up the
        // state the posting screen leaves behind: panels hidden, posting mode, the new-account box
        // ticked, the number typed and the names cleared.
        auto w = makeWindow();
        openChart(*w);  // the grid's columns, as after any earlier opening
        auto enterFromPosting = [&](const char* number) {
            w->panelki();
            w->mode = modes::kPosting;
            newAccount(*w)->setChecked(true);
            edit(*w, "Edit48")->setText(number);
            edit(*w, "Edit49")->clear();
            edit(*w, "Edit50")->clear();
            w->chartPanel().show();
        };
        // 31 has no journal lines of its own, so its balance is 0 and 317 goes under it. 31 then
        // turns F and the screen returns to posting.
        enterFromPosting("317");  // 31 has no lines of its own
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(account(*w, "317"), QString("317|||T"));
        QCOMPARE(account(*w, "31"), QString("31|Vevők|Vevők (hosszú)|F"));
        QVERIFY(!w->chartPanel().isVisible());
        QVERIFY(w->postingPanel().isVisible());
        QCOMPARE(w->mode, modes::kPosting);

        // A refusal shows its message, and the screen still returns to the posting panel with the
        // box unticked.
        enterFromPosting("9");
        click(*w, "Button25");
        QCOMPARE(texts(), QStringList{"Számlaszám nem rögzíthető (11)\nA számlaszám legalább két számjegyből áll."});
        QVERIFY(w->postingPanel().isVisible());
        QVERIFY(!newAccount(*w)->isChecked());

        // "Kilépés" from posting writes nothing and returns to the posting panel.
        enterFromPosting("4542");
        click(*w, "Button43");
        QVERIFY(w->postingPanel().isVisible());
        QVERIFY(!w->chartPanel().isVisible());
        QCOMPARE(account(*w, "4542"), QString("<none>"));

        // Outside posting, "Kilépés" only hides the panel.
        w->mode = modes::kIdle;
        w->panelki();
        openChart(*w);
        click(*w, "Button43");
        for (QWidget* p : w->panels()) QVERIFY2(!p->isVisible(), qPrintable(p->objectName()));
    }

    // Only accounts of the chart are stored: the VAT and transfer accounts
    // postable, the transfer account of class 8.  Nothing is stored while
    // one is refused, and the screen stays with what was typed.
    void generalAccountsOutsideTheChartAreRefused_data() {
        // Each row types one bad value into one field. The test itself adds "47" and "4671", with
        // 47 as a non-postable group account.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("payable VAT not in the chart")
            << "Edit_alt_be" << "999" << "A(z) 999 számlaszám nem szerepel a számlarendben (Befizetendő ÁFA számlaszáma).";
        QTest::newRow("reclaimable VAT a group account")
            << "Edit_alt_vissza" << "47" << "A(z) 47 számlaszámra nem lehet könyvelni (Visszaigényelhető ÁFA számlaszáma).";
        QTest::newRow("customers not in the chart")
            << "Edit_vevoszamla" << "3999" << "A(z) 3999 számlaszám nem szerepel a számlarendben (Vevőszámlák főkönyvi számlaszáma).";
        QTest::newRow("transfer not of class 8")
            << "Edit_atvez58" << "311" << "A(z) 311 nem 8-as számlaszám (5-ösről 8-ra átvezetés számlaszáma).";
    }
    // The settings are read before the attempt, so the file can be shown to be unchanged. After
    // the refusal, the in-memory payable VAT stays empty, the panel stays open with the typed
    // text, and focus moves to the refused edit.
    void generalAccountsOutsideTheChartAreRefused() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto w = makeWindow();
        company_fixture::append(w->Table2.table(), {"47", "Csoport", false, "x"});
        company_fixture::append(w->Table2.table(), {"4671", "Fizetendő", true, "x"});
        w->Table2.refresh();
        addSettings({{"ált_be", "4671"}, {"vevőszámla", "311"}});
        const QStringList before = settingsRead();
        w->findChild<QAction*>("ltszmlaszmok1")->trigger();
        edit(*w, field.toUtf8().constData())->setText(typed);
        click(*w, "Button22");
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(settingsRead(), before);
        QCOMPARE(w->vat_account_table[0][1], QString());
        QVERIFY(w->generalAccountsPanel().isVisible());
        QCOMPARE(edit(*w, field.toUtf8().constData())->text(), typed);
        QCOMPARE(QApplication::focusWidget(), edit(*w, field.toUtf8().constData()));
    }

    void generalAccountsRoundTrip() {
        auto w = makeWindow();
        // Adds the accounts the stored values need, all postable; "86" is the one of class 8.
        for (const char* number : {"3111", "4672", "86"}) company_fixture::append(w->Table2.table(), {number, "x", true, "x"});
        w->Table2.refresh();
        addSettings({{"ált_be", "4671"}, {"vevőszámla", "311"}, {"Felhasz_x", "9"}});
        w->partnerPanel().show();
        w->findChild<QAction*>("ltszmlaszmok1")->trigger();
        QVERIFY(w->generalAccountsPanel().isVisible());
        QVERIFY(!w->partnerPanel().isVisible());
        // The settings are loaded without leaving Table4 open or bound to a file.
        QVERIFY(!w->Table4.isOpen());
        QVERIFY(w->Table4.file().empty());
        QCOMPARE(edit(*w, "Edit_alt_be")->text(), QString("4671"));
        QCOMPARE(edit(*w, "Edit_alt_vissza")->text(), QString());
        QCOMPARE(edit(*w, "Edit_vevoszamla")->text(), QString("311"));
        QCOMPARE(edit(*w, "Edit_szallitosz")->text(), QString());
        QCOMPARE(edit(*w, "Edit_atvez58")->text(), QString());

        // Only the keys of whole numbers reach the edits.
        edit(*w, "Edit_alt_be")->clear();
        // The edits accept only digit keys, so the "a" in "46a72" and the "x" in "8x6" are
        // dropped. setText with blanks bypasses the keys and relies on the trimming done when
        // storing.
        QTest::keyClicks(edit(*w, "Edit_alt_vissza"), "46a72");
        QCOMPARE(edit(*w, "Edit_alt_vissza")->text(), QString("4672"));
        edit(*w, "Edit_vevoszamla")->setText(" 3111 ");
        QTest::keyClicks(edit(*w, "Edit_szallitosz"), "454");
        QTest::keyClicks(edit(*w, "Edit_atvez58"), "8x6");
        // Set to a stale value, so the store can be shown to overwrite it with the emptied payable
        // VAT.
        w->vat_account_table[0][1] = "old";
        click(*w, "Button22");
        QCOMPARE(texts(), QStringList{});
        for (QWidget* p : w->panels()) QVERIFY2(!p->isVisible(), qPrintable(p->objectName()));
        QVERIFY(!w->Table4.isOpen());
        // After storing, row 0 of vat_account_table holds the customer account and the payable
        // VAT, and row 1 holds the supplier account and the reclaimable VAT.
        QCOMPARE(w->vat_account_table[0][0], QString("3111"));
        QCOMPARE(w->vat_account_table[0][1], QString());
        QCOMPARE(w->vat_account_table[1][0], QString("454"));
        QCOMPARE(w->vat_account_table[1][1], QString("4672"));
        // The transfer account is kept apart from the table and holds the "86" typed as "8x6".
        QCOMPARE(w->transfer_account_8, QString("86"));
        // The table opening wrote the year row, which is left out here.
        QCOMPARE(settingsRead().filter(QRegularExpression("^(?!\\d+=aktuális év$)")), (QStringList{"ált_be=", "vevőszámla=3111", "Felhasz_x=9", "szállítósz=454",
                                              "ált_vissza=4672", "átvez 5-8=86"}));

        // Opened again, the screen shows what was stored.
        w->findChild<QAction*>("ltszmlaszmok1")->trigger();
        // Opening again reloads the stored values. The emptied payable VAT shows empty, and " 3111
        // " shows trimmed as "3111".
        QCOMPARE(edit(*w, "Edit_alt_be")->text(), QString());
        QCOMPARE(edit(*w, "Edit_alt_vissza")->text(), QString("4672"));
        QCOMPARE(edit(*w, "Edit_vevoszamla")->text(), QString("3111"));
        QCOMPARE(edit(*w, "Edit_szallitosz")->text(), QString("454"));
        QCOMPARE(edit(*w, "Edit_atvez58")->text(), QString("86"));
    }
};

QTEST_MAIN(ChartScreen)
#include "test_chart_screen.moc"
