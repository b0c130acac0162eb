// The report lines of the balance sheet and the income statement: the
// formula editor (panel_merleg), the computation screen (panel_beszamolo) and
// the fill of the annual-report package.  The rules are in
// report_lines_logic and annual_report_package.
#include "report_lines.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QComboBox>

#include "annual_report_package.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "report_lines_logic.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "tables/schema.h"
#include "workspace/db_grid.h"
#include "workspace/workspace.h"

namespace rl = reports::report_lines;
namespace ar = reports::annual_report;

namespace {

// The object names of the two panels; each constructor sets its own.
const QString kEditor = QStringLiteral("panel_merleg");
const QString kComputation = QStringLiteral("panel_beszamolo");
// Panel1's text doubles as the editor's mode: showReportLine and Panel1Click compare the button
// text with these two strings, so the button must only be relabelled through setEditing.
const QString kRest = QStringLiteral("Módosítás");
const QString kEditing = QStringLiteral("Rögzítés");

// Grid columns for the editor's own list of report lines; its first column shows the "merleg"
// field, while operandLineColumns shows "tipus" when a line is picked as a term. Each list is a
// function-local static, so the reference handed to bind stays valid for the program's life.
const std::vector<GridColumn>& editorLineColumns() {
    static const std::vector<GridColumn> c = {
        {QStringLiteral("Tipus"), QStringLiteral("merleg"), 40},
        {QStringLiteral("Sorszám"), QStringLiteral("sorszam"), 40},
        {QStringLiteral("Megnevezés"), QStringLiteral("szoveg"), 200},
    };
    return c;
}
const std::vector<GridColumn>& operandLineColumns() {
    static const std::vector<GridColumn> c = {
        {QStringLiteral("Tipus"), QStringLiteral("tipus"), 20},
        {QStringLiteral("Sorszám"), QStringLiteral("sorszam"), 20},
        {QStringLiteral("Megnevezés"), QStringLiteral("szoveg"), 260},
    };
    return c;
}
const std::vector<GridColumn>& accountColumns() {
    static const std::vector<GridColumn> c = {
        {QStringLiteral("Számlaszám"), QStringLiteral("szamlaszam"), 50},
        {QStringLiteral("Megnevezés"), QStringLiteral("hosszunev"), 235},
    };
    return c;
}
const std::vector<GridColumn>& computationColumns() {
    static const std::vector<GridColumn> c = {
        {QStringLiteral("Tipus"), QStringLiteral("tipus"), 50},
        {QStringLiteral("Megnevezés"), QStringLiteral("szoveg"), 450},
        {QStringLiteral("Összeg"), QStringLiteral("osszeg"), 80},
    };
    return c;
}

// Yields an empty string when the table has no such field, so the computation grid's row colouring
// also works on a table without "allapot".
QString text(const tables::Table& t, uint32_t r, std::string_view field) {
    const int i = t.fieldIndex(field);
    return i < 0 ? QString() : QString::fromStdString(t.getText(r, i));
}

// The rest look of the editor's panel button, or its lime green edit look.
void setEditLook(QPushButton* b, bool editing) {
    b->setText(editing ? kEditing : kRest);
    b->setStyleSheet(editing ? QStringLiteral("background-color: lime;") : QString());
}

}  // namespace


namespace reports {

// Uses the company's file only when resolvePath finds it. Otherwise it returns the template path
// in the program folder without checking that it exists, and a failed open then surfaces through
// openFile's error.
std::filesystem::path reportLinesFile(const Workspace& ws) {
    const std::filesystem::path own = ws.companyFile(QString::fromUtf8(tables::layout::kReportLines.data()));
    if (tables::resolvePath(own)) return own;
    return std::filesystem::path(ws.current_folder.toStdString()) / std::string(tables::layout::kReportLines);
}

// Both candidate paths are checked, not just the one reportLinesFile would pick, so this is true
// whichever of the two files Table4 has open. Table4 is shared with other screens, and every
// handler here that touches it first checks this.
bool onReportLines(const Workspace& ws) {
    if (!ws.Table4.isOpen()) return false;
    const std::filesystem::path own = ws.companyFile(QString::fromUtf8(tables::layout::kReportLines.data()));
    const std::filesystem::path program =
        std::filesystem::path(ws.current_folder.toStdString()) / std::string(tables::layout::kReportLines);
    return ws.Table4.pointsAt(own) || ws.Table4.pointsAt(program);
}

// ---------------------------------------------------------------- the formula editor

ReportLineEditorPanel::ReportLineEditorPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using panel_widgets::addButton;
    using panel_widgets::newCheckBox;
    using panel_widgets::newLabel;
    setObjectName(kEditor);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(newLabel(this, QStringLiteral("Mérlegsorok számítása"), nullptr));
    DBGrid13 = new DbGrid(this);
    DBGrid13->setObjectName(QStringLiteral("DBGrid13"));
    left->addWidget(DBGrid13, 1);
    layout->addLayout(left, 1);
    // Light blue for kinds "M" and "K" and light green for "E" and "Z"; rows of any other kind
    // keep the grid's default colour.
    DBGrid13->tableModel()->rowColour = [](const tables::Table& t, uint32_t r) -> std::optional<QColor> {
        const int i = t.fieldIndex("tipus");
        if (i < 0 || !t.hasField("sorszam")) return std::nullopt;  // the accounts
        const QString kind = QString::fromStdString(t.getText(r, i));
        if (kind == QLatin1String("M") || kind == QLatin1String("K")) return QColor(166, 202, 240);
        if (kind == QLatin1String("E") || kind == QLatin1String("Z")) return QColor(192, 220, 192);
        return std::nullopt;
    };

    auto* right = new QVBoxLayout;
    Edit90 = new QLineEdit(this);
    Edit90->setObjectName(QStringLiteral("Edit90"));
    Edit90->setReadOnly(true);
    right->addWidget(newLabel(this, QStringLiteral("Aktív sor"), Edit90));
    right->addWidget(Edit90);
    Memo3 = new QPlainTextEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setMaximumHeight(60);
    right->addWidget(newLabel(this, QStringLiteral("Megnevezés"), Memo3));
    right->addWidget(Memo3);
    auto* signs = new QHBoxLayout;
    CheckBox24 = newCheckBox(this, QStringLiteral("+"), "CheckBox24");
    CheckBox25 = newCheckBox(this, QStringLiteral("-"), "CheckBox25");
    CheckBox28 = newCheckBox(this, QStringLiteral("(+)"), "CheckBox28");
    CheckBox29 = newCheckBox(this, QStringLiteral("(-)"), "CheckBox29");
    for (QCheckBox* sign : {CheckBox24, CheckBox25, CheckBox28, CheckBox29}) signs->addWidget(sign);
    right->addLayout(signs);
    auto* operands = new QHBoxLayout;
    CheckBox26 = newCheckBox(this, QStringLiteral("Számlaszám"), "CheckBox26");
    CheckBox27 = newCheckBox(this, QStringLiteral("Mérlegsor"), "CheckBox27");
    operands->addWidget(CheckBox26);
    operands->addWidget(CheckBox27);
    right->addLayout(operands);
    Memo4 = new QPlainTextEdit(this);
    Memo4->setObjectName(QStringLiteral("Memo4"));
    Memo4->setReadOnly(true);
    right->addWidget(newLabel(this, QStringLiteral("Számítás"), Memo4));
    right->addWidget(Memo4, 1);
    auto* buttons = new QHBoxLayout;
    Panel1 = addButton(this, buttons, kRest, QStringLiteral("Panel1"));
    Button56 = addButton(this, buttons, QStringLiteral("Megszakítás"), QStringLiteral("Button56"));
    Button26 = addButton(this, buttons, QStringLiteral("Törlés"), QStringLiteral("Button26"));
    Button55 = addButton(this, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button55"));
    right->addLayout(buttons);
    layout->addLayout(right);

    // Default choices: the "+" sign and a report line as the operand.
    // Mrlegszmtsokmeghatrozsa1Click and returnToLine restore the same operand choice.
    CheckBox24->setChecked(true);
    CheckBox27->setChecked(true);
    connect(Panel1, &QPushButton::clicked, this, &ReportLineEditorPanel::Panel1Click);
    connect(Button56, &QPushButton::clicked, this, &ReportLineEditorPanel::Button56Click);
    connect(Button26, &QPushButton::clicked, this, &ReportLineEditorPanel::Button26Click);
    connect(Button55, &QPushButton::clicked, this, &ReportLineEditorPanel::Button55Click);
    connect(CheckBox24, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox24Click);
    connect(CheckBox25, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox25Click);
    connect(CheckBox28, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox28Click);
    connect(CheckBox29, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox29Click);
    connect(CheckBox26, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox26Click);
    connect(CheckBox27, &QCheckBox::clicked, this, &ReportLineEditorPanel::CheckBox27Click);
    // Table4 holds the report lines only while this screen is shown; the
    // handler tells that itself.
    connect(&ws_.Table4, &TableComponent::scrolled, this, &ReportLineEditorPanel::showReportLine);
}

void ReportLineEditorPanel::setEditing(bool editing) { setEditLook(Panel1, editing); }

// The filter keeps only numbered lines, and "sorszam" is the index it opens with. An error from
// opening is shown in a dialog, and the grid is still bound to Table4 afterwards.
void ReportLineEditorPanel::Mrlegszmtsokmeghatrozsa1Click() {
    ws_.panelki();
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] {
        ws_.Table4.openFile(reportLinesFile(ws_), tables::OpenMode::Shared, "sorszam", tables::layout::reportLineTags());
        ws_.Table4.setFilter("SORSZAM <> ''");
        ws_.Table4.first();
    });
    DBGrid13->bind(&ws_.Table4, editorLineColumns());
    setEditing(false);
    CheckBox26->setChecked(false);
    CheckBox27->setChecked(true);
    // Fills the fields from the first line before the panel appears, because the scrolled signal
    // only fires on later moves.
    showReportLine();
    show();
}

// The edited line's number, text and terms, while the editor is not
// recording a term.
void ReportLineEditorPanel::showReportLine() {
    // While recording (the button reads "Rögzítés") the user scrolls Table4 to pick an operand
    // line. The fields must keep showing the line being edited, because Panel1Click takes the
    // target line's number from Edit90.
    if (!onReportLines(ws_) || Panel1->text() != kRest) return;
    const TableComponent& lines = ws_.Table4;
    const bool on = lines.hasRecord();
    Edit90->setText(on ? lines.text("sorszam") : QString());
    Memo3->setPlainText(on ? lines.text("szoveg") : QString());
    // One term per row, e.g. "+12-3(+)45" shows as "+12", "-3" and "(+)45".
    Memo4->setPlainText(on ? rl::editorLines(lines.text("szamitas")).join('\n') : QString());
}

// Two clicks. The first enters recording and shows the lime "Rögzítés". The second builds the term
// from the sign, the operand kind and the grid's current row, asks for confirmation, and adds the
// term to the line whose number is in Edit90. chooseSign keeps one sign checked, so only one of
// the if lines below takes effect.
void ReportLineEditorPanel::Panel1Click() {
    if (Panel1->text() == kEditing) {
        // The term: the chosen sign and the current report line or account.
        rl::Sign sign = rl::Sign::Plus;
        if (CheckBox25->isChecked()) sign = rl::Sign::Minus;
        if (CheckBox28->isChecked()) sign = rl::Sign::PlusIfPositive;
        if (CheckBox29->isChecked()) sign = rl::Sign::MinusIfNegative;
        QString token;
        // If neither operand box is checked, the term is an account from Table2's current record.
        if (CheckBox27->isChecked())
            token = ws_.Table4.hasRecord() ? ws_.Table4.text("sorszam") : QString();
        else
            token = ws_.Table2.hasRecord() ? ws_.Table2.text("szamlaszam").trimmed() : QString();
        const rl::Term term{sign, token};
        const QString number = Edit90->text().trimmed();
        const QString termText = rl::signText(sign) + token;
        // An empty token means there is nothing to record: there is no question and no write, but
        // the editor still leaves recording.
        if (!token.isEmpty() &&
            platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("Számítás módosítása"),
                                       QStringLiteral("Rögzíthetem az ") + number + QStringLiteral(" mérlegsorhoz a ") +
                                           termText + QStringLiteral(" adatot ?"),
                                       platform::dialogs::Icon::Question)) {
            platform::dialogs::showingErrors(ws_.mainWindow(), [&] {
                // withTerm either removes the opposite term with the same token or appends the new
                // one. If no live line has that number, nothing is written.
                rl::addTermToLine(ws_.Table4.table(), number, term);
                ws_.Table4.refresh();
            });
        }
        setEditing(false);
    } else {
        setEditing(true);
    }
    // Runs after both branches, so entering recording also switches the grid back to report lines.
    returnToLine();
}

// Back on the report lines, on the first line of the eazon that was current.
void ReportLineEditorPanel::returnToLine() {
    // The eazon is read before CheckBox27Click, because reopening Table4 moves to its first
    // record. If Table4 is not the report lines, the eazon stays empty and the locate is skipped.
    const QString eazon = onReportLines(ws_) && ws_.Table4.hasRecord() ? ws_.Table4.text("eazon").trimmed() : QString();
    CheckBox26->setChecked(false);
    CheckBox27->setChecked(true);
    CheckBox27Click();
    platform::dialogs::showingErrors(ws_.mainWindow(), [&] {
        if (onReportLines(ws_)) ws_.Table4.locate({{"eazon", tables::Value(eazon.toStdString())}});
    });
    showReportLine();
}

void ReportLineEditorPanel::Button56Click() {
    setEditing(false);
    returnToLine();
}

// Only clears the display. The stored formula is unchanged, and the next showReportLine fills the
// field again.
void ReportLineEditorPanel::Button26Click() { Memo4->clear(); }

void ReportLineEditorPanel::Button55Click() { ws_.panelki(); }

// The clicked box has already toggled when this runs. For example, unchecking the only checked "-"
// leaves none checked, so "+" is checked again.
void ReportLineEditorPanel::chooseSign(QCheckBox* clicked) {
    QCheckBox* const all[] = {CheckBox24, CheckBox25, CheckBox28, CheckBox29};
    if (clicked->isChecked()) {
        for (QCheckBox* other : all)
            if (other != clicked) other->setChecked(false);
        return;
    }
    for (QCheckBox* other : all)
        if (other->isChecked()) return;
    CheckBox24->setChecked(true);
}

void ReportLineEditorPanel::CheckBox24Click() { chooseSign(CheckBox24); }
void ReportLineEditorPanel::CheckBox25Click() { chooseSign(CheckBox25); }
void ReportLineEditorPanel::CheckBox28Click() { chooseSign(CheckBox28); }
void ReportLineEditorPanel::CheckBox29Click() { chooseSign(CheckBox29); }

// Unchecking does nothing, so both operand boxes can end up unchecked. Table2 is reopened and
// moved to its first record before the grid switches to the chart's columns.
void ReportLineEditorPanel::CheckBox26Click() {
    if (!CheckBox26->isChecked()) return;
    CheckBox27->setChecked(false);
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] {
        ws_.Table2.reopen();
        ws_.Table2.first();
    });
    DBGrid13->bind(&ws_.Table2, accountColumns());
}

// Table4 is reopened only while it still holds the report lines. The grid switches to the operand
// columns, which show "tipus" rather than "merleg".
void ReportLineEditorPanel::CheckBox27Click() {
    if (!CheckBox27->isChecked()) return;
    CheckBox26->setChecked(false);
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] {
        if (!onReportLines(ws_)) return;
        ws_.Table4.reopen();
        ws_.Table4.first();
    });
    DBGrid13->bind(&ws_.Table4, operandLineColumns());
}

// ---------------------------------------------------------------- the computation screen

AnnualReportPanel::AnnualReportPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using panel_widgets::addButton;
    using panel_widgets::newLabel;
    setObjectName(kComputation);

    auto* layout = new QVBoxLayout(this);
    DBGrid14 = new DbGrid(this);
    DBGrid14->setObjectName(QStringLiteral("DBGrid14"));
    layout->addWidget(DBGrid14, 1);
    // The grid gets its columns before any table exists; MrlegEredmnykim1Click binds Table4 later.
    DBGrid14->bind(nullptr, computationColumns());
    // State "3" is shown red: computeLines sets it when a term's account or line is not found.
    // State "4" is shown dark green: an excluded line.
    DBGrid14->tableModel()->rowColour = [](const tables::Table& t, uint32_t r) -> std::optional<QColor> {
        const QString state = text(t, r, "allapot");
        if (state == QLatin1String("3")) return QColor(Qt::red);
        if (state == QLatin1String("4")) return QColor(0, 128, 0);
        return std::nullopt;
    };
    // Only the column is passed on; the row acted on is Table4's current record.
    connect(DBGrid14, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid14DblClick(i.column()); });

    auto* lists = new QGridLayout;
    ComboBox13 = new QComboBox(this);
    ComboBox13->setObjectName(QStringLiteral("ComboBox13"));
    ComboBox14 = new QComboBox(this);
    ComboBox14->setObjectName(QStringLiteral("ComboBox14"));
    lists->addWidget(newLabel(this, QStringLiteral("Mérleg tipusa"), ComboBox13), 0, 0);
    lists->addWidget(ComboBox13, 0, 1);
    lists->addWidget(newLabel(this, QStringLiteral("Eredmeny.kim. tipusa"), ComboBox14), 1, 0);
    lists->addWidget(ComboBox14, 1, 1);
    layout->addLayout(lists);
    auto* buttons = new QHBoxLayout;
    Button57 = addButton(this, buttons, QStringLiteral("Számítás"), QStringLiteral("Button57"));
    Button54 = addButton(this, buttons, QStringLiteral("E-Beszámoló kitöltése"), QStringLiteral("Button54"));
    Button58 = addButton(this, buttons, QStringLiteral("E-Beszámoló beküldése"), QStringLiteral("Button58"));
    Button59 = addButton(this, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button59"));
    buttons->addStretch();
    layout->addLayout(buttons);
    // Stays disabled until a "Számítás" succeeds, and MrlegEredmnykim1Click disables it again each
    // time the screen opens.
    Button54->setEnabled(false);
    connect(Button57, &QPushButton::clicked, this, &AnnualReportPanel::Button57Click);
    connect(Button54, &QPushButton::clicked, this, &AnnualReportPanel::Button54Click);
    connect(Button58, &QPushButton::clicked, this, &AnnualReportPanel::Button58Click);
    connect(Button59, &QPushButton::clicked, this, &AnnualReportPanel::Button59Click);
    // Only the balance-sheet list has a handler; a choice in ComboBox14 is only read by
    // Button54Click.
    connect(ComboBox13, &QComboBox::activated, this, &AnnualReportPanel::ComboBox13Change);
}

// Opening the screen writes amount 0 and state "0" into every live line, including excluded ones,
// so exclusions made by double-click do not survive reopening. Unlike the editor, the file is
// opened with no index and no filter.
void AnnualReportPanel::MrlegEredmnykim1Click() {
    ws_.panelki();
    Button54->setEnabled(false);
    show();
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] {
        ws_.Table4.openFile(reportLinesFile(ws_), tables::OpenMode::Shared);
        rl::clearComputation(ws_.Table4.table());
        ws_.Table4.refresh();
        ws_.Table4.first();
    });
    DBGrid14->bind(&ws_.Table4, computationColumns());
    // Keeps the earlier choice when it is still in the new list. Otherwise indexOf gives -1, which
    // leaves no item selected, as on the first showing.
    auto fillList = [](QComboBox* list, const QStringList& items) {
        const QString chosen = list->currentText();
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(items.indexOf(chosen));
    };
    fillList(ComboBox13, ws_.balance_sheet_types);
    fillList(ComboBox14, ws_.income_statement_types);
}

// Acts only on a double-click in the grid column whose field matches, ignoring case, the name of
// the table's seventh field. It then flips the current line between "4" (excluded) and "2".
void AnnualReportPanel::DBGrid14DblClick(int column) {
    TableComponent& lines = ws_.Table4;
    if (!onReportLines(ws_) || !lines.hasRecord()) return;
    const auto& columns = computationColumns();
    const auto& fields = lines.table().fields();
    if (column < 0 || static_cast<size_t>(column) >= columns.size() || fields.size() < 7 ||
        columns[static_cast<size_t>(column)].field.compare(QString::fromStdString(fields[6].name), Qt::CaseInsensitive) != 0)
        return;
    platform::dialogs::showingErrors(ws_.mainWindow(), [&] {
        rl::toggleExclusion(lines.table(), lines.recno());
        lines.refresh();
    });
}

// Filters Table4 to lines whose eazon is "-".
void AnnualReportPanel::ComboBox13Change() {
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] {
        if (onReportLines(ws_)) ws_.Table4.setFilter("(EAZON = '-')");
    });
}

// Reopens the lines, keeps only numbered ones, and computes them over the journal (Table1) and the
// chart (Table2). compute writes the chart's amounts as well as each line's amount and state. Any
// exception skips the remaining steps, so done stays false and Button54 stays disabled.
void AnnualReportPanel::Button57Click() {
    bool done = false;
    platform::dialogs::showingErrors(ws_.mainWindow(), [&] {
        ws_.Table4.openFile(reportLinesFile(ws_), tables::OpenMode::Shared);
        ws_.Table4.setFilter("SORSZAM <> ''");
        DBGrid14->bind(&ws_.Table4, computationColumns());
        if (!ws_.Table1.isOpen() || !ws_.Table2.isOpen())
            throw std::runtime_error("A könyvelés vagy a számlatükör nincs megnyitva.");
        rl::compute(ws_.Table4.table(), ws_.Table1.table(), ws_.Table2.table());
        ws_.Table2.refresh();
        ws_.Table4.refresh();
        ws_.Table4.first();
        done = true;
    });
    Button54->setEnabled(done);
}

void AnnualReportPanel::Button59Click() { ws_.panelki(); }

// ---------------------------------------------------------------- the annual-report package

void AnnualReportPanel::Button54Click() {
    // An empty result means no package was found in the current folder.
    const QString package = ar::findPackage(ws_.current_folder);
    if (package.isEmpty()) {
        platform::dialogs::error(ws_.mainWindow(), QStringLiteral("Nem található e-beszámoló (*.obr) a ") +
                                                       QDir::toNativeSeparators(ws_.current_folder) +
                                                       QStringLiteral(" könyvtárban."));
        return;
    }
    const QString name = QFileInfo(package).fileName();
    try {
        // Drops the filter left by "Számítás" or the type list before the fields are collected.
        ws_.Table4.clearFilter();
        const std::vector<ar::Field> fields = ar::fieldsOf(ws_.Table4.table());
        const QByteArray form = ar::readFormData(package);
        const QByteArray filled = ar::fillForm(form, fields, ar::typeCode(ComboBox13->currentText(), 4),
                                               ar::typeCode(ComboBox14->currentText(), 5));
        // The filled form is written beside the package under the same name with a leading
        // underscore, e.g. "x.obr" becomes "_x.obr".
        ar::writeCopy(package, QFileInfo(package).dir().filePath(QStringLiteral("_") + name), filled);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    platform::dialogs::message(ws_.mainWindow(), QStringLiteral("E-beszámoló (") + name + QStringLiteral(") módosítva"));
}

void AnnualReportPanel::Button58Click() {
    // A set e_report_site_opener replaces the desktop browser; either way, a false result is
    // reported as a browser that could not be started.
    const QUrl page(ar::kSubmissionPage);
    if (!(e_report_site_opener ? e_report_site_opener(page) : QDesktopServices::openUrl(page)))
        platform::dialogs::error(ws_.mainWindow(), QStringLiteral("A böngésző nem indítható: ") + ar::kSubmissionPage);
}

}  // namespace reports
