// The report lines through the main window, offscreen: the formula editor
// adding and taking away terms, and the road from "Mérleg/Eredménykim."
// through "Számítás" and the exclusion of a line to the filled package,
// read back by python3's zipfile.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include "annual_report_packages.h"
#include "company_fixture.h"
#include "workspace/db_grid.h"
#include "report_books.h"
#include "reports/report_lines.h"
#include "tavira1.h"

namespace {

using company_fixture::Account;
namespace packages = annual_report_packages;

// One report-line record as the screen tests seed it: number, eazon, tipus and formula.
struct ReportLine {
    const char* number;
    const char* eazon;
    const char* kind;
    const char* formula;
};

// Two balance-sheet lines and an income-statement line over a sale and its payment.
const std::vector<ReportLine> kLines = {
    {"A", "Msor1", "M", "+311"},
    {"B", "Msor2", "M", "+384"},
    {"C", "-", "M", "+A+B"},
    {"D", "Eksor1", "E", "-911"},
};

// Account 311 ends at 769 500 after the payment moves 500 500 to 384, and 911 carries a credit of
// 1 000 000; the line values checked later follow from these.
const std::vector<report_books::Line> kJournal = {
    {1, "311", "", true, 1270000, 1},  {1, "911", "311", false, 1000000, 1}, {1, "467", "311", false, 270000, 1},
    {2, "384", "", true, 500500, 2},   {2, "311", "384", false, 500500, 2},
};

// Every line ends in CRLF, the last one too, so the expected form is built exactly as the seeded
// form is built.
QByteArray formLines(std::initializer_list<const char*> ls) {
    QByteArray out;
    for (const char* l : ls) out += QByteArray(l) + "\r\n";
    return out;
}

}  // namespace

// Each test builds its own window through makeWindow. The journal goes into Table1 only after the
// window is shown, so Table1 is refreshed afterwards. asked_ is then cleared, so only messages
// from the test's own steps are counted.
class ReportLinesScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> makeWindow() {
        newCompanyFolder({.chart = {Account{"311", "Vevők"}, Account{"384", "Bank"}, Account{"467", "Fizetendő ÁFA"},
                                    Account{"911", "Árbevétel"}, Account{"3", "Követelések", false}}});
        company_fixture::fill(file(tables::layout::kReportLines).toStdString(), [](tables::Table& t) {
            for (const ReportLine& l : kLines) {
                tables::Record r = t.blankRecord();
                r.set("sorszam", l.number);
                r.set("eazon", l.eazon);
                r.set("tipus", l.kind);
                r.set("szamitas", l.formula);
                t.append(r);
            }
        });
        auto w = showWindow();
        report_books::write(w->Table1.table(), kJournal);
        w->Table1.refresh();
        asked_.clear();
        return w;
    }
    // Reopens the report-lines file in shared mode on every call, so it reads what the window has
    // written so far. The first record with the number wins, and an empty Value comes back when no
    // record has it.
    tables::Value lineField(const char* number, const char* field) {
        auto t = tables::Table::open(file(tables::layout::kReportLines).toStdString(), tables::OpenMode::Shared);
        for (uint32_t r = 0; r < t->recordCount(); ++r)
            if (t->get(r, "sorszam").asText() == number) return t->get(r, field);
        return {};
    }
    static DbGrid* grid(TForm2& w, const char* name) { return widget<DbGrid>(w, name); }

private slots:
    // The configuration must be switched over before any test case runs.
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    void theEditorAddsATermAndTakesItsOppositeAway() {
        auto w = makeWindow();
        w->findChild<QAction*>("Mrlegszmtsok1")->trigger();
        QVERIFY(w->reportLineEditorPanel().isVisible());
        QCOMPARE(edit(*w, "Edit90")->text(), QString("A"));
        QCOMPARE(widget<QPlainTextEdit>(*w, "Memo4")->toPlainText(), QString("+311"));
        auto* edit_ = button(*w, "Panel1");
        QCOMPARE(edit_->text(), QString("Módosítás"));

        // Line C: "+A+B"; the edit mode freezes the display on it.
        QVERIFY(w->Table4.locate({{"sorszam", tables::Value("C")}}));
        QCOMPARE(widget<QPlainTextEdit>(*w, "Memo4")->toPlainText(), QString("+A\n+B"));
        edit_->click();
        QCOMPARE(edit_->text(), QString("Rögzítés"));
        // The operand: account 384 with the sign "-".
        widget<QCheckBox>(*w, "CheckBox26")->click();
        QVERIFY(!widget<QCheckBox>(*w, "CheckBox27")->isChecked());
        widget<QCheckBox>(*w, "CheckBox25")->click();
        QVERIFY(!widget<QCheckBox>(*w, "CheckBox24")->isChecked());
        QVERIFY(w->Table2.locate({{"szamlaszam", tables::Value("384")}}));
        QCOMPARE(edit(*w, "Edit90")->text(), QString("C"));
        edit_->click();
        // Recording asks exactly once, then appends -384 and resets the sign boxes so CheckBox27
        // is checked again.
        QCOMPARE(texts(), QStringList{"Rögzíthetem az C mérlegsorhoz a -384 adatot ?"});
        QCOMPARE(QString::fromStdString(lineField("C", "szamitas").asText()), QString("+A+B-384"));
        QCOMPARE(edit_->text(), QString("Módosítás"));
        QVERIFY(widget<QCheckBox>(*w, "CheckBox27")->isChecked());

        // Line B named with "-" on line C: its "+B" goes, nothing is added.
        QVERIFY(w->Table4.locate({{"sorszam", tables::Value("C")}}));
        edit_->click();
        // Moving Table4 to line B during editing makes B the operand. With "-" it is the opposite
        // of C's "+B", so withTerm removes that term and adds nothing.
        QVERIFY(w->Table4.locate({{"sorszam", tables::Value("B")}}));
        QCOMPARE(edit(*w, "Edit90")->text(), QString("C"));
        edit_->click();
        QCOMPARE(QString::fromStdString(lineField("C", "szamitas").asText()), QString("+A-384"));

        // "Megszakítás" records nothing; unchecking the only sign checks "+".
        edit_->click();
        widget<QCheckBox>(*w, "CheckBox25")->click();
        QVERIFY(widget<QCheckBox>(*w, "CheckBox24")->isChecked());
        button(*w, "Button56")->click();
        QCOMPARE(edit_->text(), QString("Módosítás"));
        QCOMPARE(QString::fromStdString(lineField("C", "szamitas").asText()), QString("+A-384"));
    }

    // The package's form lists three fields whose names start with the eazon of A, B and D. Line C
    // has eazon "-" and matches no field.
    void szamitasFillsThePackage() {
        auto w = makeWindow();
        w->current_folder = company_->path() + QLatin1Char('/');
        const packages::Entries package = {
            {"balanceForm.xml", formLines({"<mezok>", "<mezo eazon=\"Msor1_3_2_0\"/>", "<mezo eazon=\"Msor2_3_2_0\"/>",
                                           "<mezo eazon=\"Eksor1_3_2_0\"/>", "</mezok>"})},
            {"CEGINFO_EB/ceg.xml", "<ceg/>"},
        };
        QVERIFY(packages::write(file("beszamolo.obr"), package));

        w->findChild<QAction*>("MrlegEredmnykim1")->trigger();
        QVERIFY(w->annualReportPanel().isVisible());
        QVERIFY(!button(*w, "Button54")->isEnabled());
        combo(*w, "ComboBox13")->setCurrentText("M_02 - Éves");
        // The chosen codes prefix the filled field names: "M_02_" for the M lines and "Ek_01_" for
        // the E line, as the expected form shows.
        combo(*w, "ComboBox14")->setCurrentText("Ek_01 - Összköltség A");

        // Line B excluded by a double click on the amount.
        QVERIFY(w->Table4.locate({{"sorszam", tables::Value("B")}}));
        // Only a double click on column 2, the amount, switches the exclusion.
        w->annualReportPanel().DBGrid14DblClick(1);  // the text column: no change
        QCOMPARE(QString::fromStdString(lineField("B", "allapot").asText()), QString("0"));
        w->annualReportPanel().DBGrid14DblClick(2);
        QCOMPARE(QString::fromStdString(lineField("B", "allapot").asText()), QString("4"));

        // Button57 computes. A = 770, B stays 0 because it is excluded, C = A + B = 770, and D =
        // -(-1 000 000) in thousands = 1000. Button54 is enabled only after this step.
        button(*w, "Button57")->click();
        QVERIFY(button(*w, "Button54")->isEnabled());
        QCOMPARE(lineField("A", "osszeg").asInt(), int64_t{770});  // 769 500: the half to the even 770
        QCOMPARE(lineField("B", "osszeg").asInt(), int64_t{0});
        QCOMPARE(QString::fromStdString(lineField("B", "allapot").asText()), QString("4"));
        QCOMPARE(lineField("C", "osszeg").asInt(), int64_t{770});
        QCOMPARE(lineField("D", "osszeg").asInt(), int64_t{1000});
        QCOMPARE(grid(*w, "DBGrid14")->tableModel()->rowCount(), 4);

        // The filled copy goes to "_beszamolo.obr". Its other entries are kept unchanged, and each
        // field is renamed with its prefix and gets its line's value.
        button(*w, "Button54")->click();
        QCOMPARE(texts(), QStringList{"E-beszámoló (beszamolo.obr) módosítva"});
        packages::Entries filled = package;
        filled["balanceForm.xml"] = formLines({"<mezok>", "<mezo eazon=\"M_02_Msor1_3_2_0\">770</mezo>",
                                               "<mezo eazon=\"M_02_Msor2_3_2_0\">0</mezo>",
                                               "<mezo eazon=\"Ek_01_Eksor1_3_2_0\">1000</mezo>", "</mezok>"});
        QCOMPARE(packages::read(file("_beszamolo.obr")), filled);

        // Without a package the user is told so.
        QFile::remove(file("beszamolo.obr"));
        QFile::remove(file("_beszamolo.obr"));
        asked_.clear();
        button(*w, "Button54")->click();
        QCOMPARE(asked_.size(), 1);
        QVERIFY(texts().first().startsWith("Nem található e-beszámoló (*.obr)"));
    }

    void theSiteButtonOpensTheSubmissionPage() {
        auto w = makeWindow();
        QList<QUrl> opened;
        // The opener is replaced so the test only records the URL; exactly one https URL with the
        // path /ebekuldes is expected.
        w->annualReportPanel().e_report_site_opener = [&](const QUrl& url) {
            opened << url;
            return true;
        };
        w->findChild<QAction*>("MrlegEredmnykim1")->trigger();
        button(*w, "Button58")->click();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].scheme(), QString("https"));
        QCOMPARE(opened[0].path(), QString("/ebekuldes"));
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(ReportLinesScreen)
#include "test_report_lines_screen.moc"
