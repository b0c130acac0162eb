// The report lines of the balance sheet and the income statement: the
// formula editor (panel_merleg), where each line's formula is made of the
// chart's accounts and other report lines, and the computation screen
// (panel_beszamolo), which works the lines out over the journal and fills
// the annual-report package for the government e-report service.  The rules
// and the writes are in report_lines_logic and annual_report_package.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>

class DbGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class Workspace;

namespace reports {

// The company's report-line table, or the program's template when the
// company has none.
std::filesystem::path reportLinesFile(const Workspace& ws);
// Whether Table4 holds the report lines (the company's or the template).
bool onReportLines(const Workspace& ws);

// "Mérleg számítások": the formula editor.
class ReportLineEditorPanel : public QWidget {
    Q_OBJECT

public:
    explicit ReportLineEditorPanel(Workspace& ws, QWidget* parent = nullptr);

    void Mrlegszmtsokmeghatrozsa1Click();  // menu "Mérleg számítások"
    void showReportLine();  // Table4's scroll on the report lines
    void Panel1Click();     // "Módosítás" / "Rögzítés"
    void Button56Click();   // "Megszakítás"
    void Button26Click();   // "Törlés"
    void Button55Click();   // "Kilépés"
    void CheckBox24Click();  // the signs "+", "-", "(+)", "(-)"
    void CheckBox25Click();
    void CheckBox28Click();
    void CheckBox29Click();
    void CheckBox26Click();  // operand "Számlaszám"
    void CheckBox27Click();  // operand "Mérlegsor"

private:
    // Exactly one sign is chosen: checking one unchecks the others, and none
    // checked means "+".
    void chooseSign(QCheckBox* clicked);
    void returnToLine();
    void setEditing(bool editing);

    Workspace& ws_;
    DbGrid* DBGrid13 = nullptr;        // the report lines, or the chart when an account is the operand
    QLineEdit* Edit90 = nullptr;       // "Aktív sor"
    QPlainTextEdit* Memo3 = nullptr;   // "Megnevezés"
    QPlainTextEdit* Memo4 = nullptr;   // "Számítás"
    QCheckBox* CheckBox24 = nullptr;   // "+"
    QCheckBox* CheckBox25 = nullptr;   // "-"
    QCheckBox* CheckBox28 = nullptr;   // "(+)"
    QCheckBox* CheckBox29 = nullptr;   // "(-)"
    QCheckBox* CheckBox26 = nullptr;   // "Számlaszám"
    QCheckBox* CheckBox27 = nullptr;   // "Mérlegsor"
    QPushButton* Panel1 = nullptr;     // "Módosítás", lime "Rögzítés" while a term is chosen
    QPushButton* Button56 = nullptr;   // "Megszakítás"
    QPushButton* Button26 = nullptr;   // "Törlés"
    QPushButton* Button55 = nullptr;   // "Kilépés"
};

// "Mérleg/Eredménykim.": the computation and the annual-report package.
class AnnualReportPanel : public QWidget {
    Q_OBJECT

public:
    explicit AnnualReportPanel(Workspace& ws, QWidget* parent = nullptr);

    void MrlegEredmnykim1Click();  // menu "Mérleg/Eredménykim."
    void Button57Click();    // "Számítás"
    void Button59Click();    // "Kilépés"
    void DBGrid14DblClick(int column);
    void ComboBox13Change();
    void Button54Click();    // "E-Beszámoló kitöltése"
    void Button58Click();    // "E-Beszámoló beküldése": the e-report site
    // How Button58Click opens the site; unset: the desktop's browser.
    std::function<bool(const QUrl&)> e_report_site_opener;

private:
    Workspace& ws_;
    DbGrid* DBGrid14 = nullptr;
    QComboBox* ComboBox13 = nullptr;  // "Mérleg tipusa"
    QComboBox* ComboBox14 = nullptr;  // "Eredmeny.kim. tipusa"
    QPushButton* Button57 = nullptr;  // "Számítás"
    QPushButton* Button54 = nullptr;  // "E-Beszámoló kitöltése"
    QPushButton* Button58 = nullptr;  // "E-Beszámoló beküldése"
    QPushButton* Button59 = nullptr;  // "Kilépés"
};

}  // namespace reports
