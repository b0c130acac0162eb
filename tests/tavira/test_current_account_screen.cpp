// The current-account list through the main window, offscreen: the panel
// that the menu item opens, its check boxes, the partner search, and the PDF
// that "Lista készítése" makes, read back with pdftotext.
#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

#include "reports/current_account.h"
#include "workspace/db_grid.h"
#include "journal_lines.h"
#include "report_screen.h"
#include "tavira1.h"

namespace {

// The heading row of the list as the PDF text shows it on one line. Each test passes it to
// bodyUnder to mark where the list's body starts, so the expected bodies leave the headings out.
const QString kHeadings = QStringLiteral("Ikt.szám Dátum Megnevezés Teljesítés Összeg Biz.száma Partner");

void writeLine(tables::Table& journal, int64_t posting, int64_t line, const char* account, const char* contra,
               bool debit, int64_t amount, int64_t vat, int64_t partner, const char* links, const char* text) {
    journal.append(journal_lines::record(
        journal, {.posting = posting,
                  .line = line,
                  .account = account,
                  .contra = contra,
                  .amount = amount,
                  .vat = vat,
                  .links = links,
                  // A line with a link is wholly settled here.
                  .settled = *links ? std::optional<long long>(amount + vat) : std::nullopt,
                  .covered = std::nullopt,
                  .debit = debit,
                  .partner = partner,
                  .date = tables::Date{QDate::currentDate().year(), 1, 15},
                  .text = text,
                  .document = "SZ-1"}));
}

}  // namespace

// Drives the current-account panel of the main window by object names. Each test builds a fresh
// company and window with makeWindow.
class CurrentAccountScreen : public report_screen::ReportScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow(std::vector<company_fixture::SettingsRow> settings = {{"vevőszámla", "311"}, {"szállítósz", "454"}}) {
        // Partners 5 and 6 are the two that the grid and the search can choose. By default the
        // settings rows name 311 as the customers' control account and 454 as the suppliers'.
        newCompanyFolder({.settings = std::move(settings),
                          .partners = {{5, "Vevő Kft."}, {6, "Bolt Bt."}}});
        auto w = showWindow();
        tables::Table& j = w->Table1.table();
        writeLine(j, 1, 1, "311", "", true, 127, 27, 0, "", "Eladás");
        writeLine(j, 1, 2, "911", "311", false, 100, 27, 5, "2;2;127;", "Eladás");
        writeLine(j, 2, 1, "384", "", true, 127, 0, 0, "", "Befizetés");
        writeLine(j, 2, 2, "311", "384", false, 127, 0, 5, "1;2;127;", "Befizetés");
        writeLine(j, 3, 2, "911", "311", false, 300, 0, 6, "", "Bolti eladás");
        // The lines were appended to the table directly, so the window's view is refreshed before
        // the panel reads them.
        w->Table1.refresh();
        readyForLists(*w);
        return w;
    }
    static QCheckBox* check(TForm2& w, const char* name) { return widget<QCheckBox>(w, name); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        recordViewerStarts();
    }
    void cleanupTestCase() { stopRecordingViewerStarts(); }

    // The menu action resets the panel: CheckBox8 is ticked before the panel opens, yet it opens
    // with CheckBox6 on and CheckBox7 and CheckBox8 off. The grid is shown, and the dates run from
    // 1 January of this year to today.
    void thePanelAndItsChoices() {
        auto w = makeWindow();
        check(*w, "CheckBox8")->setChecked(true);
        w->findChild<QAction*>("Szlltvevlista1")->trigger();
        QVERIFY(w->currentAccountPanel().isVisible());
        QVERIFY(check(*w, "CheckBox6")->isChecked());
        QVERIFY(!check(*w, "CheckBox7")->isChecked());
        QVERIFY(!check(*w, "CheckBox8")->isChecked());
        QVERIFY(widget<DbGrid>(*w, "DBGrid5")->isVisible());
        QCOMPARE(widget<QDateEdit>(*w, "DateTimePicker7")->date(), QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(widget<QDateEdit>(*w, "DateTimePicker8")->date(), QDate::currentDate());
        // Exactly one side.
        check(*w, "CheckBox7")->click();
        QVERIFY(!check(*w, "CheckBox6")->isChecked());
        // Clicking CheckBox7 a second time turns CheckBox6 back on, so the two sides are never
        // both off.
        check(*w, "CheckBox7")->click();
        QVERIFY(check(*w, "CheckBox6")->isChecked());
        // All partners hide the grid and its search.
        check(*w, "CheckBox8")->click();
        QVERIFY(!widget<DbGrid>(*w, "DBGrid5")->isVisible());
        QVERIFY(!edit(*w, "Edit37")->isVisible());
        check(*w, "CheckBox8")->click();
        QVERIFY(edit(*w, "Edit37")->isVisible());
        // The search moves to the first name that begins with the text.
        edit(*w, "Edit37")->setText(" bolt");
        QCOMPARE(w->Table3.text("nev"), QString("Bolt Bt."));
    }

    // With the customer side and partner 5 chosen, the list is one PDF page under "Vevő
    // tartozások", and the customer account stays 311.
    void theCustomersOfOnePartnerAsAPdf() {
        auto w = makeWindow();
        w->findChild<QAction*>("Szlltvevlista1")->trigger();
        check(*w, "CheckBox7")->click();
        edit(*w, "Edit37")->setText("Vevő");
        click(*w, "Button21");
        QCOMPARE(texts(), QStringList());
        QCOMPARE(w->customer_account, QString("311"));
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(pages[0].lines().contains("Vevő tartozások"));
        const QString y = QString::number(QDate::currentDate().year());
        // The sale shows 127, its amount 100 plus VAT 27. Each line is followed by the line it is
        // linked to, printed without its document number, and then a zero subtotal. Both pairs
        // settle 127 against 127, so the total is 0.
        QCOMPARE(bodyUnder(pages[0], kHeadings), (QStringList{
                                                      "1 " + y + ".01.15. Eladás 127 SZ-1 Vevő Kft.",
                                                      "2 " + y + ".01.15. Befizetés 127 Vevő Kft.",
                                                      "Rendezetlen 0",
                                                      "2 " + y + ".01.15. Befizetés 127 SZ-1 Vevő Kft.",
                                                      "1 " + y + ".01.15. Eladás 127 Vevő Kft.",
                                                      "Rendezetlen 0",
                                                      "Összes rendezetlen : 0",
                                                  }));
        // All partners, only what is open: the other partner's sale.
        check(*w, "CheckBox8")->click();
        check(*w, "CheckBox13")->click();
        click(*w, "Button21");
        // Only posting 3 remains, because it has no link. Its 300 is both the subtotal and the
        // total.
        QCOMPARE(bodyUnder(lastPdf().at(0), kHeadings),
                 (QStringList{"3 " + y + ".01.15. Bolti eladás 300 SZ-1 Bolt Bt.", "Rendezetlen 300",
                              "Összes rendezetlen : 300"}));
    }

    // Opened without a side chosen, the list is of suppliers. No line is on 454, yet one page is
    // made with the zero subtotal and the zero total.
    void noLineGivesAPageWithTheTotal() {
        auto w = makeWindow();
        w->findChild<QAction*>("Szlltvevlista1")->trigger();  // suppliers: none
        click(*w, "Button21");
        const auto pages = lastPdf();
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(pages[0].lines().contains("Szállítói követelések"));
        QCOMPARE(bodyUnder(pages[0], kHeadings), (QStringList{"Rendezetlen 0", "Összes rendezetlen : 0"}));
    }

    // Without the settings row of a side, that side's control account is
    // "--": no line is on it, so the list is empty (not every partner line).
    void aMissingControlAccountRowListsNothing() {
        // Only the customer row is given, so supplier_account is "--" as soon as the window
        // exists, and it is still "--" after the list is made.
        auto w = makeWindow({{"vevőszámla", "311"}});
        QCOMPARE(w->supplier_account, QString("--"));
        w->findChild<QAction*>("Szlltvevlista1")->trigger();  // suppliers
        check(*w, "CheckBox8")->click();                      // every partner
        click(*w, "Button21");
        QCOMPARE(w->supplier_account, QString("--"));
        QCOMPARE(bodyUnder(lastPdf().at(0), kHeadings), (QStringList{"Rendezetlen 0", "Összes rendezetlen : 0"}));
    }
};

QTEST_MAIN(CurrentAccountScreen)
#include "test_current_account_screen.moc"
