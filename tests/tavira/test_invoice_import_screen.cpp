// The invoice road on the screen, offscreen: the menu item "Számlák
// átvétele", the list import, the coloured review grid edited in place, the
// invoice-items window, "Könyvelés" into the journal, and the download tool.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "company/chart_of_accounts.h"
#include "company_fixture.h"
#include "workspace/db_grid.h"
#include "invoice_screen_list.h"
#include "invoice_tables.h"
#include "posting/invoice_import_screen.h"
#include "posting/tetelek.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

namespace layout = tables::layout;
using company_fixture::Account;
using company_fixture::SettingsRow;


}  // namespace

class InvoiceImportScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(bool withPayableVat = true) {
        std::vector<SettingsRow> settings = {{"ált_vissza", "466"}};
        if (withPayableVat) settings.push_back({"ált_be", "467"});
        newCompanyFolder({.settings = settings,
                          .chart = {{"311", "Vevők"}, {"911", "Árbevétel"}, {"467", "Fizetendő ÁFA"}, {"466", "ÁFA"}},
                          .partners = {{7, "Hetes Partner"}}});
        invoice_tables::makeNavTables(company_->path().toStdString());
        invoice_tables::writeFile(company_->filePath("Export_lista.xml").toStdString(), kList);
        auto w = showWindow();
        // Clears what the setup may have recorded, so each test's message checks start empty.
        asked_.clear();
        return w;
    }

    static QCheckBox* box(TForm2& w, const char* name) { return widget<QCheckBox>(w, name); }
    // DBGrid9 is the review grid that the list import fills; every row and column helper below
    // reads this grid's model.
    static DbGrid* grid(TForm2& w) { return widget<DbGrid>(w, "DBGrid9"); }

    // Edit56, Edit57 and Edit58 take the cash invoices' debit account, credit account and text,
    // and Edit59, Edit60 and Edit61 take the same for transfer invoices. The stored settings
    // confirm the mapping, with kp_köv=311 coming from Edit56 and kp_tart=911 from Edit57. A wrong
    // Edit57 or Edit60 yields its own error message in theChecksOfTheImportAction.
    static void fillDefaults(TForm2& w) {
        edit(w, "Edit56")->setText("311");
        edit(w, "Edit57")->setText("911");
        edit(w, "Edit58")->setText("Készpénzes számla");
        edit(w, "Edit59")->setText("311");
        edit(w, "Edit60")->setText("911");
        edit(w, "Edit61")->setText("Átutalásos számla");
    }

    // The review grid's rows: each cell's text, and the row's colour.
    static QStringList rows(TForm2& w) {
        QStringList out;
        TableModel* m = grid(w)->tableModel();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) cells << m->cellText(r, c);
            const QVariant colour = m->data(m->index(r, 0), Qt::BackgroundRole);
            cells << (colour.isValid() ? colour.value<QColor>().name() : QStringLiteral("-"));
            out << cells.join('|');
        }
        return out;
    }
    static QStringList titles(TForm2& w) {
        QStringList out;
        TableModel* m = grid(w)->tableModel();
        for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    // Maps a table field name to its model column by searching the grid's column list. It gives -1
    // when the field is not shown.
    static int column(TForm2& w, const QString& field) {
        const auto& columns = grid(w)->tableModel()->columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].field == field) return static_cast<int>(i);
        return -1;
    }
    // Edits a cell as a user would, through setData with EditRole. The return value is false when
    // the model refuses the text, as with a non-number in vegosszeg.
    static bool type(TForm2& w, int row, const QString& field, const QString& text) {
        TableModel* m = grid(w)->tableModel();
        return m->setData(m->index(row, column(w, field)), text, Qt::EditRole);
    }
    // Reads the journal table back with these six fields per row. The expected strings join them
    // with tabs, in the order iktatoszam, al_iktato, szamlaszam, osszeg, biz_szam, tipus.
    QStringList journal() const {
        QStringList out;
        for (const std::string& row : invoice_tables::readBack(
                 file(layout::kJournal).toStdString(), {"iktatoszam", "al_iktato", "szamlaszam", "osszeg", "biz_szam", "tipus"}))
            out << QString::fromStdString(row);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }
    // Runs before every test. theItemsWindow switches the confirm answer to No, and this resets it
    // to Yes.
    void init() { confirmAnswer_ = platform::dialogs::kYes; }

    void fromTheMenuThroughTheListAndTheReviewToTheJournal() {
        auto w = makeWindow();
        trigger(*w, "Szmlktvtele1");
        QVERIFY(w->invoiceImportPanel().isVisible());
        // The list-file edit stays disabled until "Lista átvétele" is ticked. Ticking it fills in
        // the file name and disables CheckBox21 and the date picker.
        QVERIFY(!edit(*w, "Edit62")->isEnabled());
        fillDefaults(*w);
        box(*w, "CheckBox23")->click();  // "Lista átvétele"
        QCOMPARE(edit(*w, "Edit62")->text(), QStringLiteral("Export_lista.xml"));
        QVERIFY(edit(*w, "Edit62")->isEnabled());
        QVERIFY(!box(*w, "CheckBox21")->isEnabled());
        QVERIFY(!widget<QDateEdit>(*w, "DateTimePicker10")->isEnabled());
        click(*w, "Button27");
        // A successful import shows no message and swaps the import panel for the review panel.
        QCOMPARE(texts(), QStringList());
        QVERIFY(w->invoiceReviewPanel().isVisible());
        QVERIFY(!w->invoiceImportPanel().isVisible());
        QCOMPARE(titles(*w), (QStringList{"sz_kelte", "szamlaszam", "vegosszeg", "tartozik", "kovetel", "nev1"}));
        QCOMPARE(rows(*w), (QStringList{"2024.03.01.|L-1|1270|311|911|Első Vevő|-",
                                        "2024.03.02.|L-2|500|311|911|Második|-",
                                        "2024.03.03.|L-3|700|311|911|Harmadik|-"}));
        // The settings of the outgoing direction were stored, "köv" holding the debit account.
        {
            auto t = tables::Table::open(file(layout::kSettings).toStdString(), tables::OpenMode::ReadOnly);
            QStringList stored;
            for (uint32_t r = 0; r < t->recordCount(); ++r)
                stored << QString::fromStdString(t->getText(r, t->fieldIndex("szoveg")) + "=" +
                                                 t->getText(r, t->fieldIndex("megnevezes")));
            // Every setting that the import stores must appear as a key=value pair built from the
            // szoveg and megnevezes fields.
            for (const char* kv : {"kp_köv=311", "kp_tart=911", "kp_össz=N", "kp_szöveg=Készpénzes számla", "sz_köv=311",
                                   "sz_tart=911", "sz_szöveg=Átutalásos számla", "=aktuális hónap"})
                QVERIFY2(stored.contains(QString::fromUtf8(kv)), kv);
        }

        // Edited in place: L-2 never, L-3 later.
        QVERIFY(type(*w, 1, "tartozik", "-"));
        QVERIFY(type(*w, 2, "tartozik", ""));
        QVERIFY(!type(*w, 0, "vegosszeg", "sok"));  // not a number: refused with a message
        QCOMPARE(texts().size(), 1);
        // The refusal message is dropped here, so the next message check sees only what posting
        // reports.
        asked_.clear();
        QCOMPARE(rows(*w), (QStringList{"2024.03.01.|L-1|1270|311|911|Első Vevő|-",
                                        "2024.03.02.|L-2|500|-|911|Második|#ff0000",
                                        "2024.03.03.|L-3|700||911|Harmadik|#33ffff"}));

        click(*w, "Button40");  // "Könyvelés"
        QCOMPARE(texts(), (QStringList{"Adatátvétel befejezve. 1 számla könyvelve."}));
        QVERIFY(!w->invoiceReviewPanel().isVisible());
        // Only L-1 is posted, as three journal lines under iktatoszam 1. The full 1270 goes to
        // 311, 1000 goes to 911, and the remaining 270 goes to 467, the "ált_be" account.
        QCOMPARE(journal(), (QStringList{"1\t1\t311\t1270\tL-1\t9", "1\t2\t911\t1000\tL-1\t9", "1\t3\t467\t270\tL-1\t9"}));

        // Again: the same six columns; L-1 green though it gets the defaults again, L-2 keeps its "-",
        // L-3 gets the default accounts again; the list import only marks.
        asked_.clear();
        // A second import of the same list marks every row #00ff00. L-2's "-" survives it, while
        // L-3's empty tartozik is filled with 311 again.
        trigger(*w, "Szmlktvtele1");
        click(*w, "Button27");
        QCOMPARE(titles(*w), (QStringList{"sz_kelte", "szamlaszam", "vegosszeg", "tartozik", "kovetel", "nev1"}));
        QCOMPARE(rows(*w), (QStringList{"2024.03.01.|L-1|1270|311|911|Első Vevő|#00ff00",
                                        "2024.03.02.|L-2|500|-|911|Második|#00ff00",
                                        "2024.03.03.|L-3|700|311|911|Harmadik|#00ff00"}));
        click(*w, "Button41");  // "Kilépés"
        // Leaving the review keeps the close command enabled and closes Table4.
        QVERIFY(!w->close_command_greyed);
        QVERIFY(!w->Table4.isOpen());
    }

    void theItemsWindow() {
        auto w = makeWindow();
        trigger(*w, "Szmlktvtele1");
        fillDefaults(*w);
        box(*w, "CheckBox23")->click();
        click(*w, "Button27");
        DbGrid* g = grid(*w);
        TForm1* items = w->invoiceReviewPanel().Form1;
        QVERIFY(items);
        // Any column but the buyer: the invoice's lines.
        g->setCurrentIndex(g->tableModel()->index(0, column(*w, "szamlaszam")));
        w->invoiceReviewPanel().DBGrid9DblClick();
        QVERIFY(items->isVisible());
        QCOMPARE(items->windowTitle(), QStringLiteral("Számla tételek"));
        TableModel* m = items->DBGrid1->tableModel();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->cellText(1, 1), QStringLiteral("Körte"));
        // An invoice without lines: an empty grid, no message.
        g->setCurrentIndex(g->tableModel()->index(1, column(*w, "szamlaszam")));
        w->invoiceReviewPanel().DBGrid9DblClick();
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(m->columnCount(), 3);
        QCOMPARE(texts(), QStringList());
        // The buyer column asks first; No opens nothing new.
        items->Button1Click();
        QCOMPARE(w->mode, QStringLiteral("tetelek"));
        QVERIFY(!items->isVisible());
        // On the buyer column the double-click first asks whether to change the partner. With No
        // the question is recorded and the items window stays hidden.
        confirmAnswer_ = platform::dialogs::kNo;
        g->setCurrentIndex(g->tableModel()->index(1, column(*w, "nev1")));
        w->invoiceReviewPanel().DBGrid9DblClick();
        QVERIFY(!items->isVisible());
        QCOMPARE(texts(), QStringList{"Sszeretné a partnert megváltoztatni ?"});
        confirmAnswer_ = platform::dialogs::kYes;
        asked_.clear();
        w->invoiceReviewPanel().DBGrid9DblClick();
        QVERIFY(items->isVisible());
        QCOMPARE(items->items_mode, QStringLiteral("partnerek"));
        TableModel* partners = items->DBGrid1->tableModel();
        QCOMPARE(partners->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Parnerkód"));
        // Double-clicking the first partner row writes that partner's name, Hetes Partner, into
        // L-2's nev1 cell and reports "Partner módosítva".
        items->DBGrid1->setCurrentIndex(partners->index(0, 0));
        items->DBGrid1DblClick();
        QCOMPARE(texts(), (QStringList{"Sszeretné a partnert megváltoztatni ?", "Partner módosítva"}));
        QCOMPARE(rows(*w).at(1), QStringLiteral("2024.03.02.|L-2|500|311|911|Hetes Partner|-"));
        items->Button1Click();
        // A number ending in "*" shows its own lines, not those of every number it begins.
        QVERIFY(type(*w, 1, "szamlaszam", "L-*"));
        g->setCurrentIndex(g->tableModel()->index(1, column(*w, "szamlaszam")));
        w->invoiceReviewPanel().DBGrid9DblClick();
        QCOMPARE(items->DBGrid1->tableModel()->rowCount(), 0);
        items->Button1Click();
    }

    void theChecksOfTheImportAction() {
        // Without "ált_be", the import gets past both account checks and stops at the payable-VAT
        // check.
        auto w = makeWindow(false);
        trigger(*w, "Szmlktvtele1");
        fillDefaults(*w);
        edit(*w, "Edit60")->setText("999");
        click(*w, "Button27");
        QCOMPARE(texts(), QStringList{"Hibás/hiányos az egyéb számlák könyvelési számlaszáma"});
        // After the failed account check, close_command_greyed is true.
        QVERIFY(w->close_command_greyed);
        edit(*w, "Edit60")->setText("911");
        // The trailing space is kept, so "911 " does not match the chart entry and the
        // cash-account check fails.
        edit(*w, "Edit57")->setText("911 ");  // not trimmed
        click(*w, "Button27");
        QCOMPARE(texts().last(), QStringLiteral("Hibás/hiányos a készpénzes számlák könyvelési számlaszáma"));
        edit(*w, "Edit57")->setText("911");
        click(*w, "Button27");
        QCOMPARE(texts().last(), QStringLiteral("Hibás/hiányos a Befizetendő ÁFA könyvelési számlaszáma"));
        // A missing payable-VAT account also opens the general accounts panel.
        QVERIFY(w->generalAccountsPanel().isVisible());
        // Incoming invoices without their header table.
        trigger(*w, "Szmlktvtele1");
        // Ticking CheckBox21 (incoming) unticks CheckBox20. Removing nav/bszamla.dbf then leaves
        // the incoming invoices without their header table, which yields the path error.
        box(*w, "CheckBox21")->click();
        QVERIFY(!box(*w, "CheckBox20")->isChecked());
        QFile::remove(company_->filePath("nav/bszamla.dbf"));
        click(*w, "Button27");
        QCOMPARE(texts().last(), QStringLiteral("Hibás  a számlák elérési útja"));
    }

    void switchingTheDirectionReloadsTheDefaults() {
        auto w = makeWindow();
        // "kp_össz"="I" ticks CheckBox12. Only the incoming debit key "be_kp_köv" gets a row here.
        addSettings({{"kp_köv", "311"}, {"kp_tart", "911"}, {"kp_össz", "I"}, {"be_kp_köv", "454"}});
        trigger(*w, "Szmlktvtele1");
        QCOMPARE(edit(*w, "Edit56")->text(), QStringLiteral("311"));
        QVERIFY(box(*w, "CheckBox12")->isChecked());
        // Switching to incoming loads 454 into Edit56. With no row for the incoming credit key,
        // Edit57 keeps its 911.
        box(*w, "CheckBox21")->click();  // incoming: a key without a row keeps what the edit shows
        QVERIFY(!box(*w, "CheckBox20")->isChecked());
        QCOMPARE(edit(*w, "Edit56")->text(), QStringLiteral("454"));
        QCOMPARE(edit(*w, "Edit57")->text(), QStringLiteral("911"));
        // Switching back to outgoing reloads kp_köv, so Edit56 shows 311 again. No message is
        // raised along the way.
        box(*w, "CheckBox20")->click();
        QVERIFY(!box(*w, "CheckBox21")->isChecked());
        QCOMPARE(edit(*w, "Edit56")->text(), QStringLiteral("311"));
        QCOMPARE(texts(), QStringList());
    }

    void theDownloadTool() {
        auto w = makeWindow();
        QStringList started;
        // Replaces the program launcher, so starts are recorded instead of run. Each start appends
        // the program, its arguments and the folder.
        w->invoiceImportPanel().download_starter = [&](const QString& program, const QStringList& args, const QString& folder) {
            started << program << args << folder;
            return true;
        };
        trigger(*w, "NAVszmlkletltse1");
        // With no tool file in the program folder, the action names the tool in a message and
        // starts nothing.
        QVERIFY(texts().last().contains("vorkalin"));
        QVERIFY(started.isEmpty());
        QFile tool(w->program_folder + "vorkalin");
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.close();
        // Makes the empty tool file readable and executable by its owner, which lets the action
        // start it.
        tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        w->current_year = "2024";
        trigger(*w, "NAVszmlkletltse1");
        trigger(*w, "NAVszmlkletltse1");
        // Two triggers give 2 × 3 entries. The single argument "24" is the last two digits of
        // current_year "2024", and the folder is the company's nav folder.
        QCOMPARE(started.size(), 6);
        QCOMPARE(started.mid(0, 3), (QStringList{w->program_folder + "vorkalin", "24", company_->filePath("nav")}));
        QCOMPARE(started.mid(3, 3), started.mid(0, 3));
        // After starting the tool, the current folder equals the data folder again.
        QVERIFY(QDir(w->current_folder) == QDir(w->data_folder));
    }
};

QTEST_MAIN(InvoiceImportScreen)
#include "test_invoice_import_screen.moc"
