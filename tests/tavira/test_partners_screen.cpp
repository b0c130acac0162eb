// The partners screen offscreen, driven by objectName: saving with the
// tax-number check, deleting against the journal, the name and address after
// a reopening, the return to the posting screen, and the search.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "journal_lines.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "posting/settlement_screen.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "company/partners.h"
#include "posting/posting_screen.h"
#include "tavira1.h"

namespace {
using platform::dialogs::Request;

// The address edits, postcode to door.
const char* const kAddressEdits[] = {"Edit14", "Edit15", "Edit16", "Edit17", "Edit18",
                                     "Edit19", "Edit20", "Edit21", "Edit22"};
}  // namespace

// Each slot is one test run on a fresh company folder. asked_ collects the dialogs the window
// raised, with their kind, caption, text and icon. confirmAnswer_ is the answer given to every
// confirmation.
class PartnersScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    // A window on the current company; the company has no users, so its
    // activation asks for no log-in.
    std::unique_ptr<TForm2> openWindow() {
        // The window is shown first and asked_ is cleared after, so whatever the window asked
        // while opening does not count in the checks that follow.
        auto w = showWindow();
        asked_.clear();
        return w;
    }

    static DbGrid* grid(TForm2& w) { return w.findChild<DbGrid*>("DBGrid2"); }
    // Triggers the menu action, the same path as opening the screen from the menu. With that path
    // a save keeps the partners screen up, as saveStaysFromTheMenuAndReturnsDuringPosting checks.
    static void openScreen(TForm2& w) { w.findChild<QAction*>("Partnerek1")->trigger(); }

    // "Új", the name and tax number typed, "Rögzítés"; the new partner's code.
    static int64_t addPartner(TForm2& w, const QString& name, const QString& taxNumber = {}) {
        click(w, "Button7");
        // The code is read right after Új and before the save, because the new record already
        // carries its partnerkod at that point.
        const int64_t code = w.Table3.get("partnerkod").asInt();
        edit(w, "Edit12")->setText(name);
        edit(w, "Edit24")->setText(taxNumber);
        click(w, "Button8");
        return code;
    }
    // Moves Table3 onto the partner with this code, and returns false when none has it.
    static bool locateCode(TForm2& w, int64_t code) { return w.Table3.locate({{"partnerkod", tables::Value(static_cast<long long>(code))}}); }

    // The stored fields of the partner with this code, read by a table of their own.
    QString stored(int64_t code, const char* field) const {
        // A separate read-only table on the file shows what the save actually wrote, not what the
        // window holds.
        auto t = tables::Table::open(company_->filePath("partner.dbf").toStdString(), tables::OpenMode::ReadOnly);
        tables::Cursor c(*t);
        if (!c.locate({{"partnerkod", tables::Value(static_cast<long long>(code))}})) return QStringLiteral("<none>");
        return QString::fromStdString(c.getText(field));
    }

    // A journal line of a finished posting naming a partner.
    static void addJournalLine(TForm2& w, int64_t posting, int64_t partner, bool settled, bool deleted) {
        tables::Table& t = w.Table1.table();
        const uint32_t recno = t.append(journal_lines::record(t, {.posting = posting,
                                                                  .line = 1,
                                                                  .account = "311",
                                                                  .contra = "384",
                                                                  .amount = 1000,
                                                                  .vat = std::nullopt,
                                                                  .settled = std::nullopt,
                                                                  .covered = settled,
                                                                  .partner = partner}));
        // The removal follows the append, and the refresh lets the window's journal see the new
        // line.
        if (deleted) t.remove(recno);
        w.Table1.refresh();
    }

private slots:
    // The new configuration has to be in use before any slot runs.
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    // Confirmations default to Yes, and each test gets a fresh company folder, so the first
    // partner added gets code 1.
    void init() {
        confirmAnswer_ = platform::dialogs::kYes;
        newCompanyFolder();
    }

    void wrongTaxNumberIsRefusedAndNothingChanges() {
        auto w = openWindow();
        openScreen(*w);
        QVERIFY(w->partnerPanel().isVisible());
        // A valid number is stored first, so the refusals below have a stored number to keep.
        const int64_t code = addPartner(*w, "Régi Név Kft.", "12345676-2-42");
        QCOMPARE(code, 1);
        QCOMPARE(texts(), QStringList{});

        struct Case {
            const char* number;
            bool accepted;
            const char* problem;  // the second line of the refusal starts so
        } cases[] = {
            {"12345675-2-42", false, "A 8. számjegy (az ellenőrző számjegy) az előtte álló hétből 6 lenne, nem 5"},
            {"12345676-242", false, "A beírt adószám 12 karakter hosszú, 13 kell."},
            {"1234567A-2-42", false, "Az első nyolc karakter csak számjegy lehet."},
            {" 10010000-1-42 ", true, ""},  // blanks around are not part of the number
            {"12345676X2Y42", true, ""},    // the separators are not tested
            {"", true, ""},                 // an empty tax number is not tested
        };
        for (const Case& c : cases) {
            asked_.clear();
            // Read again for each case, because an accepted case changes the stored number.
            const QString before = stored(code, "adoszam");
            edit(*w, "Edit12")->setText("Új Név Kft.");
            edit(*w, "Edit24")->setText(c.number);
            // The phone is typed too, to show that a refused save writes no field at all.
            edit(*w, "Edit25")->setText("+36 1 234 5678");
            click(*w, "Button8");
            if (c.accepted) {
                QCOMPARE(texts(), QStringList{});
                // The stored number is the typed one trimmed, and the empty case stores an empty
                // number.
                QCOMPARE(stored(code, "adoszam"), QString(c.number).trimmed());
                QCOMPARE(stored(code, "telefon"), QString("+36 1 234 5678"));
                // Back to the old name for the next case.
                edit(*w, "Edit12")->setText("Régi Név Kft.");
                // The phone is cleared and the old name saved back, so every case starts from the
                // same name and an empty phone.
                edit(*w, "Edit25")->clear();
                click(*w, "Button8");
            } else {
                // A refusal raises one message: its first line is the title and its second the
                // problem, and that second line also quotes 12345676-2-42 in each refusal.
                QCOMPARE(texts().size(), 1);
                const QStringList said = texts()[0].split('\n');
                QCOMPARE(said.value(0), QString("Hibás adószam"));
                QVERIFY2(said.value(1).startsWith(QString::fromUtf8(c.problem)) && said.value(1).contains("12345676-2-42"),
                         qPrintable(texts()[0]));
                // Name, number and phone all stay as they were before the refused save.
                QCOMPARE(stored(code, "nev"), QString("Régi Név Kft."));
                QCOMPARE(stored(code, "adoszam"), before);
                QCOMPARE(stored(code, "telefon"), QString());
                // The edits keep what was typed, to be mended.
                QCOMPARE(edit(*w, "Edit24")->text(), QString(c.number));
                QCOMPARE(edit(*w, "Edit12")->text(), QString("Új Név Kft."));
            }
        }
    }

    void partnerOnTheJournalCannotBeDeleted() {
        auto w = openWindow();
        openScreen(*w);
        const int64_t settled = addPartner(*w, "Kiegyenlített Kft.");
        const int64_t onDeletedLine = addPartner(*w, "Törölt Sor Bt.");
        const int64_t unused = addPartner(*w, "Senki Zrt.");
        addJournalLine(*w, 1, settled, /*settled=*/true, /*deleted=*/false);
        addJournalLine(*w, 2, onDeletedLine, false, /*deleted=*/true);
        asked_.clear();

        QVERIFY(locateCode(*w, settled));
        // Button9 deletes. A partner on a live line is refused with one message and no question,
        // even when that line is settled.
        click(*w, "Button9");
        QCOMPARE(texts(), QStringList{" A partnerre könyvelve van, nem törölhető"});
        QCOMPARE(stored(settled, "nev"), QString("Kiegyenlített Kft."));

        // A deleted journal line names nobody: the question comes, No keeps the partner.
        asked_.clear();
        confirmAnswer_ = platform::dialogs::kNo;
        QVERIFY(locateCode(*w, onDeletedLine));
        click(*w, "Button9");
        // Exactly one dialog appears, the confirmation, and answering No keeps the partner.
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].kind, Request::Kind::Confirm);
        QCOMPARE(asked_[0].caption, QString("Törlés megerősítése"));
        QCOMPARE(asked_[0].text, QString("Törölhetem ?"));
        QCOMPARE(asked_[0].icon, platform::dialogs::Icon::Question);
        QCOMPARE(stored(onDeletedLine, "nev"), QString("Törölt Sor Bt."));

        confirmAnswer_ = platform::dialogs::kYes;
        // The same press with Yes deletes the partner, and the grid keeps the other two.
        click(*w, "Button9");
        QCOMPARE(stored(onDeletedLine, "nev"), QString("<none>"));
        QCOMPARE(grid(*w)->model()->rowCount(), 2);
        QVERIFY(stored(unused, "nev") != "<none>");
    }

    // Fields are typed in one window and checked in the file after that window is gone, then read
    // again in a new window, so what the edits show comes from the stored record.
    void nameAndAddressRoundTripThroughReopening() {
        const QString firstLine = QStringLiteral("Őszibarack Ültetvényező és Értékesítő Kf");  // 40 characters
        QCOMPARE(firstLine.size(), 40);
        // Blanks around the first and last parts and an empty seventh part test both the trimming
        // and that empty places are kept.
        const QStringList typed = {" 1051 ", "Budapest", "V.", "Fő", "utca", "1.", "", "2", " 3 "};
        int64_t code = 0;
        {
            auto w = openWindow();
            openScreen(*w);
            click(*w, "Button7");
            code = w->Table3.get("partnerkod").asInt();
            edit(*w, "Edit12")->setText(firstLine);
            // The first line is exactly forty characters, so the continuation is stored straight
            // after it with no blank.
            edit(*w, "Edit13")->setText("t. Győri Telephelye");
            for (int i = 0; i < 9; ++i) edit(*w, kAddressEdits[i])->setText(typed[i]);
            edit(*w, "Edit23")->setText("1");
            edit(*w, "Edit26")->setText("info@oszibarack.hu");
            edit(*w, "Edit27")->setText("11700000-12345678");
            edit(*w, "Edit28")->setText("911");
            w->findChild<QCheckBox*>("CheckBox_kata")->setChecked(true);
            click(*w, "Button8");
            QCOMPARE(texts(), QStringList{});
        }
        QCOMPARE(stored(code, "nev"), firstLine + "t. Győri Telephelye");
        // Every part is trimmed, and the empty seventh part keeps its place between separators.
        QCOMPARE(stored(code, "cim"), QString("1051|Budapest|V.|Fő|utca|1.||2|3"));
        QCOMPARE(stored(code, "kata"), QString("I"));

        auto w = openWindow();
        openScreen(*w);
        QVERIFY(locateCode(*w, code));
        QCOMPARE(edit(*w, "Edit12")->text(), firstLine);
        QCOMPARE(edit(*w, "Edit13")->text(), QString("t. Győri Telephelye"));
        // The edits show the trimmed parts.
        for (int i = 0; i < 9; ++i) QCOMPARE(edit(*w, kAddressEdits[i])->text(), typed[i].trimmed());
        QCOMPARE(edit(*w, "Edit23")->text(), QString("1"));
        QCOMPARE(edit(*w, "Edit26")->text(), QString("info@oszibarack.hu"));
        QCOMPARE(edit(*w, "Edit27")->text(), QString("11700000-12345678"));
        QCOMPARE(edit(*w, "Edit28")->text(), QString("911"));
        QVERIFY(w->findChild<QCheckBox*>("CheckBox_kata")->isChecked());
        // The grid shows the first line and the address with its parts.
        const int row = grid(*w)->currentIndex().row();
        QCOMPARE(grid(*w)->tableModel()->cellText(row, 0), firstLine);
        // The grid's address column joins the parts with single blanks, so the empty seventh part
        // leaves two blanks between "1." and "2".
        QCOMPARE(grid(*w)->tableModel()->cellText(row, 2), QString("1051 Budapest V. Fő utca 1.  2 3"));

        // Saved again unchanged, and once more with an empty continuation and a
        // shorter first line: that is stored padded to its 40 characters.
        click(*w, "Button8");
        // An unchanged save keeps the forty-character first line and its continuation exactly as
        // they were.
        QCOMPARE(stored(code, "nev"), firstLine + "t. Győri Telephelye");
        w->findChild<QCheckBox*>("CheckBox_kata")->setChecked(false);
        edit(*w, "Edit12")->setText("Őszibarack Kft.");
        edit(*w, "Edit13")->clear();
        // With every address edit empty, the stored address is the eight separators alone.
        for (const char* e : kAddressEdits) edit(*w, e)->clear();
        click(*w, "Button8");
        QCOMPARE(stored(code, "kata"), QString("N"));
        QCOMPARE(stored(code, "cim"), QString("||||||||"));
        edit(*w, "Edit13")->setText("Telephely");
        click(*w, "Button8");
        // A first line of 15 characters is padded to forty before the continuation is joined on.
        QCOMPARE(stored(code, "nev"), QString("Őszibarack Kft.").leftJustified(40) + "Telephely");
        // After the save the edit shows the padded first line, since it is read back from the
        // stored form.
        QCOMPARE(edit(*w, "Edit12")->text(), QString("Őszibarack Kft.").leftJustified(40));
        // A longer first line is cut at the save.
        edit(*w, "Edit12")->setText(firstLine + "t.");
        edit(*w, "Edit13")->clear();
        click(*w, "Button8");
        QCOMPARE(stored(code, "nev"), firstLine);
        QCOMPARE(edit(*w, "Edit12")->text(), firstLine);
    }

    // Opened from the menu, a save keeps the partners screen. Reached from the posting's partner
    // choice, a save hands the new partner back and returns to the posting screen.
    void saveStaysFromTheMenuAndReturnsDuringPosting() {
        auto w = openWindow();
        openScreen(*w);
        addPartner(*w, "Első Kft.");
        QVERIFY(w->partnerPanel().isVisible());
        QVERIFY(!w->postingPanel().isVisible());

        // The posting's partner choice: "Új partner" while the posting waits.
        auto* settlementPartner = w->findChild<QLineEdit*>("Edit30");
        // Edit30 receives the chosen partner's name. When the window has none, one is made on the
        // settlement panel so the result can be read.
        if (!settlementPartner) {
            settlementPartner = new QLineEdit(&w->settlementPanel());
            settlementPartner->setObjectName("Edit30");
        }
        w->panelki();
        w->postingPanel().show();
        // The mode is set the way the posting's partner choice sets it, and Button32Click is the
        // Új partner button pressed there.
        w->mode = modes::kChoosePartner;
        w->partnerPanel().Button32Click();
        // The mode is kept, and the new record gets the next code, 2, because the first partner
        // holds 1; its name starts empty.
        QCOMPARE(w->mode, modes::kChoosePartner);
        QVERIFY(w->partnerPanel().isVisible());
        QVERIFY(!w->postingPanel().isVisible());
        QCOMPARE(w->Table3.get("partnerkod").asInt(), 2);
        QCOMPARE(edit(*w, "Edit12")->text(), QString());
        // Blanks around both lines test that the name handed back is trimmed.
        edit(*w, "Edit12")->setText("  Második Bt. ");
        edit(*w, "Edit13")->setText(" Szegedi fiók ");
        click(*w, "Button8");
        QVERIFY(!w->partnerPanel().isVisible());
        QVERIFY(w->postingPanel().isVisible());
        // The save sets the journal filter to the partner's open items. value_or turns a missing
        // filter into an empty string for the comparison.
        QCOMPARE(QString::fromStdString(w->Table1.filter().value_or("")), QString("((partnerkod=2) and (kiegyenlit<>true))"));
        // The first line and the continuation, each trimmed, are joined with one blank.
        QCOMPARE(settlementPartner->text(), QString("Második Bt. Szegedi fiók"));

        // On the posting screen the partner goes into the item shown, the
        // buffer growing to reach it.
        w->mode = modes::kPosting;
        w->postingPanel().posting_lines.assign(2, posting::Row{});
        // current_line 3 lies past the two rows, so the buffer has to grow to four for row 3 to
        // exist.
        w->postingPanel().current_line = 3;
        QVERIFY(locateCode(*w, 1));
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t(4));
        QCOMPARE(w->postingPanel().posting_lines[3][posting::partner_code], QString("1"));
        QCOMPARE(w->postingPanel().posting_lines[3][posting::partner_name], QString("Első Kft."));
        // Other rows are left alone: row 1 still has no partner code.
        QCOMPARE(w->postingPanel().posting_lines[1][posting::partner_code], QString());
    }

    // Enter on "Új" adds one partner and takes the focus to its name; the
    // next Enter moves on instead of adding another.
    void enterAfterNewTypesIntoTheNewPartner() {
        auto w = openWindow();
        openScreen(*w);
        auto* add = w->findChild<QPushButton*>("Button7");
        add->setFocus();
        // Return on the focused Új button presses it once, adding one record and moving the focus
        // to the name edit.
        QTest::keyClick(add, Qt::Key_Return);
        QCOMPARE(w->Table3.table().recordCount(), 1u);
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit12"));
        // Return in the name edit moves the focus on to the continuation edit and adds no record.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->Table3.table().recordCount(), 1u);
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit13"));
    }

    void searchMovesTheGrid() {
        auto w = openWindow();
        openScreen(*w);
        // Five names are added out of alphabetical order: two start with B, and one starts with Á
        // beside one starting with A.
        for (const char* name : {"Ceglédi Kft.", "Béta Bt.", "Alfa Zrt.", "Bolt és Társa Kft.", "Ábel Kft."})
            addPartner(*w, name);
        QLineEdit* search = edit(*w, "Edit11");
        auto shown = [&] { return grid(*w)->tableModel()->cellText(grid(*w)->currentIndex().row(), 0); };

        // Search text goes into Edit11, and after each change the grid's current row is read in
        // column 0. The name edit follows the grid.
        search->setFocus();
        QTest::keyClicks(search, "b");
        search->insert(QStringLiteral("é"));  // typed; the test keyboard knows no accented keys
        // Two letters are enough to pick the Bé name over the other name that also starts with b.
        QCOMPARE(shown(), QString("Béta Bt."));
        QCOMPARE(edit(*w, "Edit12")->text(), QString("Béta Bt."));
        QTest::keyClicks(search, "x");  // nothing matches: no move
        QCOMPARE(shown(), QString("Béta Bt."));
        // Blanks around the text and upper case do not stop the match.
        search->setText("  BOLT ");
        QCOMPARE(shown(), QString("Bolt és Társa Kft."));
        // ÁB finds the name starting with Áb, not the one starting with Al.
        search->setText("ÁB");
        QCOMPARE(shown(), QString("Ábel Kft."));
        search->setText("c");
        QCOMPARE(shown(), QString("Ceglédi Kft."));
        // No search, whether it matched or not, raised a message.
        QCOMPARE(texts(), QStringList{});
    }
};

QTEST_MAIN(PartnersScreen)
#include "test_partners_screen.moc"
