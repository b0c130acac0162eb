// The report lines of the balance sheet and the income statement: the
// formula editor (panel_merleg), the computation screen (panel_beszamolo) and
// the fill of the annual-report package.  The rules are in
// report_lines_logic and annual_report_package.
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
#include "tables/schema.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace rl = reports::report_lines;
namespace ar = reports::annual_report;

namespace {

const QString kEditor = QStringLiteral("panel_merleg");
const QString kComputation = QStringLiteral("panel_beszamolo");
const QString kRest = QStringLiteral("Módosítás");
const QString kEditing = QStringLiteral("Rögzítés");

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

template <typename T>
T* child(const TForm2& f, const char* name) {
    return f.findChild<T*>(QString::fromUtf8(name));
}
QCheckBox* box(const TForm2& f, const char* name) { return child<QCheckBox>(f, name); }
QPushButton* editButton(const TForm2& f) { return child<QPushButton>(f, "Panel1"); }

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

std::filesystem::path TForm2::reportLinesFile() const {
    const std::filesystem::path own = companyFile(QString::fromUtf8(tables::layout::kReportLines.data()));
    if (tables::resolvePath(own)) return own;
    return std::filesystem::path(current_folder.toStdString()) / std::string(tables::layout::kReportLines);
}

bool TForm2::onReportLines() const {
    if (!Table4.isOpen()) return false;
    const std::filesystem::path own = companyFile(QString::fromUtf8(tables::layout::kReportLines.data()));
    const std::filesystem::path program = std::filesystem::path(current_folder.toStdString()) / std::string(tables::layout::kReportLines);
    return Table4.pointsAt(own) || Table4.pointsAt(program);
}

void TForm2::buildReportLinePanels() {
    using panel_widgets::addButton;
    using panel_widgets::newButton;
    using panel_widgets::newLabel;

    // The formula editor.
    {
        QWidget* p = panel(kEditor);
        auto* layout = new QHBoxLayout(p);
        auto* left = new QVBoxLayout;
        left->addWidget(newLabel(p, QStringLiteral("Mérlegsorok számítása"), nullptr));
        auto* grid = new DbGrid(p);
        grid->setObjectName(QStringLiteral("DBGrid13"));
        left->addWidget(grid, 1);
        layout->addLayout(left, 1);
        grid->tableModel()->rowColour = [](const tables::Table& t, uint32_t r) -> std::optional<QColor> {
            const int i = t.fieldIndex("tipus");
            if (i < 0 || !t.hasField("sorszam")) return std::nullopt;  // the accounts
            const QString kind = QString::fromStdString(t.getText(r, i));
            if (kind == QLatin1String("M") || kind == QLatin1String("K")) return QColor(166, 202, 240);
            if (kind == QLatin1String("E") || kind == QLatin1String("Z")) return QColor(192, 220, 192);
            return std::nullopt;
        };

        auto* right = new QVBoxLayout;
        auto* active = new QLineEdit(p);
        active->setObjectName(QStringLiteral("Edit90"));
        active->setReadOnly(true);
        right->addWidget(newLabel(p, QStringLiteral("Aktív sor"), active));
        right->addWidget(active);
        auto* name = new QPlainTextEdit(p);
        name->setObjectName(QStringLiteral("Memo3"));
        name->setReadOnly(true);
        name->setMaximumHeight(60);
        right->addWidget(newLabel(p, QStringLiteral("Megnevezés"), name));
        right->addWidget(name);
        auto* signs = new QHBoxLayout;
        const std::pair<const char*, const char*> signBoxes[] = {
            {"CheckBox24", "+"}, {"CheckBox25", "-"}, {"CheckBox28", "(+)"}, {"CheckBox29", "(-)"}};
        for (const auto& [objectName, caption] : signBoxes)
            signs->addWidget(panel_widgets::newCheckBox(p, QString::fromUtf8(caption), objectName));
        right->addLayout(signs);
        auto* operands = new QHBoxLayout;
        QCheckBox* accounts = panel_widgets::newCheckBox(p, QStringLiteral("Számlaszám"), "CheckBox26");
        QCheckBox* lines = panel_widgets::newCheckBox(p, QStringLiteral("Mérlegsor"), "CheckBox27");
        operands->addWidget(accounts);
        operands->addWidget(lines);
        right->addLayout(operands);
        auto* terms = new QPlainTextEdit(p);
        terms->setObjectName(QStringLiteral("Memo4"));
        terms->setReadOnly(true);
        right->addWidget(newLabel(p, QStringLiteral("Számítás"), terms));
        right->addWidget(terms, 1);
        auto* buttons = new QHBoxLayout;
        QPushButton* edit = addButton(p, buttons, kRest, QStringLiteral("Panel1"));
        QPushButton* cancel = addButton(p, buttons, QStringLiteral("Megszakítás"), QStringLiteral("Button56"));
        QPushButton* clear = addButton(p, buttons, QStringLiteral("Törlés"), QStringLiteral("Button26"));
        QPushButton* leave = addButton(p, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button55"));
        right->addLayout(buttons);
        layout->addLayout(right);

        box(*this, "CheckBox24")->setChecked(true);
        lines->setChecked(true);
        connect(edit, &QPushButton::clicked, this, &TForm2::Panel1Click);
        connect(cancel, &QPushButton::clicked, this, &TForm2::Button56Click);
        connect(clear, &QPushButton::clicked, this, &TForm2::Button26Click);
        connect(leave, &QPushButton::clicked, this, &TForm2::Button55Click);
        connect(box(*this, "CheckBox24"), &QCheckBox::clicked, this, &TForm2::CheckBox24Click);
        connect(box(*this, "CheckBox25"), &QCheckBox::clicked, this, &TForm2::CheckBox25Click);
        connect(box(*this, "CheckBox28"), &QCheckBox::clicked, this, &TForm2::CheckBox28Click);
        connect(box(*this, "CheckBox29"), &QCheckBox::clicked, this, &TForm2::CheckBox29Click);
        connect(accounts, &QCheckBox::clicked, this, &TForm2::CheckBox26Click);
        connect(lines, &QCheckBox::clicked, this, &TForm2::CheckBox27Click);
    }

    // The computation screen.
    {
        QWidget* p = panel(kComputation);
        auto* layout = new QVBoxLayout(p);
        auto* grid = new DbGrid(p);
        grid->setObjectName(QStringLiteral("DBGrid14"));
        layout->addWidget(grid, 1);
        grid->bind(nullptr, computationColumns());
        grid->tableModel()->rowColour = [](const tables::Table& t, uint32_t r) -> std::optional<QColor> {
            const QString state = text(t, r, "allapot");
            if (state == QLatin1String("3")) return QColor(Qt::red);
            if (state == QLatin1String("4")) return QColor(0, 128, 0);
            return std::nullopt;
        };
        connect(grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { DBGrid14DblClick(i.column()); });

        auto* lists = new QGridLayout;
        auto* balanceTypes = new QComboBox(p);
        balanceTypes->setObjectName(QStringLiteral("ComboBox13"));
        auto* incomeTypes = new QComboBox(p);
        incomeTypes->setObjectName(QStringLiteral("ComboBox14"));
        lists->addWidget(newLabel(p, QStringLiteral("Mérleg tipusa"), balanceTypes), 0, 0);
        lists->addWidget(balanceTypes, 0, 1);
        lists->addWidget(newLabel(p, QStringLiteral("Eredmeny.kim. tipusa"), incomeTypes), 1, 0);
        lists->addWidget(incomeTypes, 1, 1);
        layout->addLayout(lists);
        auto* buttons = new QHBoxLayout;
        QPushButton* compute = addButton(p, buttons, QStringLiteral("Számítás"), QStringLiteral("Button57"));
        QPushButton* fill = addButton(p, buttons, QStringLiteral("E-Beszámoló kitöltése"), QStringLiteral("Button54"));
        QPushButton* site = addButton(p, buttons, QStringLiteral("E-Beszámoló beküldése"), QStringLiteral("Button58"));
        QPushButton* leave = addButton(p, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button59"));
        buttons->addStretch();
        layout->addLayout(buttons);
        fill->setEnabled(false);
        connect(compute, &QPushButton::clicked, this, &TForm2::Button57Click);
        connect(fill, &QPushButton::clicked, this, &TForm2::Button54Click);
        connect(site, &QPushButton::clicked, this, &TForm2::Button58Click);
        connect(leave, &QPushButton::clicked, this, &TForm2::Button59Click);
        connect(balanceTypes, &QComboBox::activated, this, &TForm2::ComboBox13Change);
    }
}

// ---------------------------------------------------------------- the formula editor

void TForm2::Mrlegszmtsokmeghatrozsa1Click() {
    panelki();
    platform::dialogs::showingErrors(this, [this] {
        Table4.openFile(reportLinesFile(), tables::OpenMode::Shared, "sorszam", tables::layout::reportLineTags());
        Table4.setFilter("SORSZAM <> ''");
        Table4.first();
    });
    child<DbGrid>(*this, "DBGrid13")->bind(&Table4, editorLineColumns());
    setEditLook(editButton(*this), false);
    box(*this, "CheckBox26")->setChecked(false);
    box(*this, "CheckBox27")->setChecked(true);
    Table4AfterScroll();
    panel(kEditor)->show();
}

// The report-line screens' part of the scroll handler: the edited line's
// number, text and terms, while the editor is not recording a term.
void TForm2::showReportLine() {
    if (!onReportLines() || editButton(*this)->text() != kRest) return;
    const bool on = Table4.hasRecord();
    child<QLineEdit>(*this, "Edit90")->setText(on ? Table4.text("sorszam") : QString());
    child<QPlainTextEdit>(*this, "Memo3")->setPlainText(on ? Table4.text("szoveg") : QString());
    child<QPlainTextEdit>(*this, "Memo4")->setPlainText(on ? rl::editorLines(Table4.text("szamitas")).join('\n') : QString());
}

void TForm2::Panel1Click() {
    QPushButton* b = editButton(*this);
    if (b->text() == kEditing) {
        // The term: the chosen sign and the current report line or account.
        rl::Sign sign = rl::Sign::Plus;
        if (box(*this, "CheckBox25")->isChecked()) sign = rl::Sign::Minus;
        if (box(*this, "CheckBox28")->isChecked()) sign = rl::Sign::PlusIfPositive;
        if (box(*this, "CheckBox29")->isChecked()) sign = rl::Sign::MinusIfNegative;
        QString token;
        if (box(*this, "CheckBox27")->isChecked())
            token = Table4.hasRecord() ? Table4.text("sorszam") : QString();
        else
            token = Table2.hasRecord() ? Table2.text("szamlaszam").trimmed() : QString();
        const rl::Term term{sign, token};
        const QString number = child<QLineEdit>(*this, "Edit90")->text().trimmed();
        const QString termText = rl::signText(sign) + token;
        if (!token.isEmpty() &&
            platform::dialogs::confirm(this, QStringLiteral("Számítás módosítása"),
                                       QStringLiteral("Rögzíthetem az ") + number + QStringLiteral(" mérlegsorhoz a ") +
                                           termText + QStringLiteral(" adatot ?"),
                                       platform::dialogs::Icon::Question)) {
            platform::dialogs::showingErrors(this, [&] {
                // The edited line, found by its number among every report line.
                tables::Table& t = Table4.table();
                const int numberField = t.requireField("sorszam");
                const int formulaField = t.requireField("szamitas");
                for (uint32_t r = 0; r < t.recordCount(); ++r) {
                    if (t.isDeleted(r) || QString::fromStdString(t.getText(r, numberField)).trimmed() != number) continue;
                    tables::Record rec = t.record(r);
                    rec.set(formulaField, tables::Value(
                                              rl::withTerm(QString::fromStdString(t.getText(r, formulaField)), term).toStdString()));
                    t.update(r, rec);
                    break;
                }
                Table4.refresh();
            });
        }
        setEditLook(b, false);
    } else {
        setEditLook(b, true);
    }
    returnToLine();
}

// Back on the report lines, on the first line of the eazon that was current.
void TForm2::returnToLine() {
    const QString eazon = onReportLines() && Table4.hasRecord() ? Table4.text("eazon").trimmed() : QString();
    box(*this, "CheckBox26")->setChecked(false);
    box(*this, "CheckBox27")->setChecked(true);
    CheckBox27Click();
    platform::dialogs::showingErrors(this, [&] {
        if (onReportLines()) Table4.locate({{"eazon", tables::Value(eazon.toStdString())}});
    });
    showReportLine();
}

void TForm2::Button56Click() {
    setEditLook(editButton(*this), false);
    returnToLine();
}

void TForm2::Button26Click() { child<QPlainTextEdit>(*this, "Memo4")->clear(); }

void TForm2::Button55Click() { panelki(); }

// Exactly one sign is chosen: checking one unchecks the others, and none
// checked means "+".
void TForm2::chooseSign(const char* name) {
    const char* const all[] = {"CheckBox24", "CheckBox25", "CheckBox28", "CheckBox29"};
    if (box(*this, name)->isChecked()) {
        for (const char* other : all)
            if (std::string_view(other) != name) box(*this, other)->setChecked(false);
        return;
    }
    for (const char* other : all)
        if (box(*this, other)->isChecked()) return;
    box(*this, "CheckBox24")->setChecked(true);
}

void TForm2::CheckBox24Click() { chooseSign("CheckBox24"); }
void TForm2::CheckBox25Click() { chooseSign("CheckBox25"); }
void TForm2::CheckBox28Click() { chooseSign("CheckBox28"); }
void TForm2::CheckBox29Click() { chooseSign("CheckBox29"); }

void TForm2::CheckBox26Click() {
    if (!box(*this, "CheckBox26")->isChecked()) return;
    box(*this, "CheckBox27")->setChecked(false);
    platform::dialogs::showingErrors(this, [this] {
        Table2.reopen();
        Table2.first();
    });
    child<DbGrid>(*this, "DBGrid13")->bind(&Table2, accountColumns());
}

void TForm2::CheckBox27Click() {
    if (!box(*this, "CheckBox27")->isChecked()) return;
    box(*this, "CheckBox26")->setChecked(false);
    platform::dialogs::showingErrors(this, [this] {
        if (!onReportLines()) return;
        Table4.reopen();
        Table4.first();
    });
    child<DbGrid>(*this, "DBGrid13")->bind(&Table4, operandLineColumns());
}

// ---------------------------------------------------------------- the computation screen

void TForm2::MrlegEredmnykim1Click() {
    panelki();
    child<QPushButton>(*this, "Button54")->setEnabled(false);
    panel(kComputation)->show();
    auto* grid = child<DbGrid>(*this, "DBGrid14");
    platform::dialogs::showingErrors(this, [this] {
        Table4.openFile(reportLinesFile(), tables::OpenMode::Shared);
        // Every line starts again uncomputed.
        tables::Table& t = Table4.table();
        const int amount = t.requireField("osszeg");
        const int state = t.requireField("allapot");
        for (uint32_t r = 0; r < t.recordCount(); ++r) {
            if (t.isDeleted(r)) continue;
            tables::Record rec = t.record(r);
            rec.set(amount, tables::Value(0));
            rec.set(state, tables::Value("0"));
            t.update(r, rec);
        }
        Table4.refresh();
        Table4.first();
    });
    grid->bind(&Table4, computationColumns());
    auto fillList = [this](const char* name, const QStringList& items) {
        auto* list = child<QComboBox>(*this, name);
        const QString chosen = list->currentText();
        list->clear();
        list->addItems(items);
        list->setCurrentIndex(items.indexOf(chosen));
    };
    fillList("ComboBox13", balance_sheet_types);
    fillList("ComboBox14", income_statement_types);
}

void TForm2::DBGrid14DblClick(int column) {
    if (!onReportLines() || !Table4.hasRecord()) return;
    const auto& columns = computationColumns();
    const auto& fields = Table4.table().fields();
    if (column < 0 || static_cast<size_t>(column) >= columns.size() || fields.size() < 7 ||
        columns[static_cast<size_t>(column)].field.compare(QString::fromStdString(fields[6].name), Qt::CaseInsensitive) != 0)
        return;
    platform::dialogs::showingErrors(this, [this] {
        tables::Record rec = Table4.table().record(Table4.recno());
        rec.set("allapot", tables::Value(Table4.text("allapot") == QLatin1String("4") ? "2" : "4"));
        Table4.update(rec);
    });
}

void TForm2::ComboBox13Change() {
    platform::dialogs::showingErrors(this, [this] {
        if (onReportLines()) Table4.setFilter("(EAZON = '-')");
    });
}

void TForm2::Button57Click() {
    auto* grid = child<DbGrid>(*this, "DBGrid14");
    bool done = false;
    platform::dialogs::showingErrors(this, [&] {
        Table4.openFile(reportLinesFile(), tables::OpenMode::Shared);
        Table4.setFilter("SORSZAM <> ''");
        grid->bind(&Table4, computationColumns());
        if (!Table1.isOpen() || !Table2.isOpen())
            throw std::runtime_error("A könyvelés vagy a számlatükör nincs megnyitva.");
        rl::compute(Table4.table(), Table1.table(), Table2.table());
        Table2.refresh();
        Table4.refresh();
        Table4.first();
        done = true;
    });
    child<QPushButton>(*this, "Button54")->setEnabled(done);
}

void TForm2::Button59Click() { panelki(); }

// ---------------------------------------------------------------- the annual-report package

void TForm2::Button54Click() {
    const QString package = ar::findPackage(current_folder);
    if (package.isEmpty()) {
        platform::dialogs::error(this, QStringLiteral("Nem található e-beszámoló (*.obr) a ") +
                                           QDir::toNativeSeparators(current_folder) + QStringLiteral(" könyvtárban."));
        return;
    }
    const QString name = QFileInfo(package).fileName();
    try {
        Table4.clearFilter();
        std::vector<ar::Field> fields;
        tables::Table& t = Table4.table();
        const int eazon = t.requireField("eazon");
        const int amount = t.requireField("osszeg");
        for (uint32_t r = 0; r < t.recordCount(); ++r) {
            if (t.isDeleted(r)) continue;
            const QString e = QString::fromStdString(t.getText(r, eazon));
            if (ar::hasField(e)) fields.push_back({e, t.get(r, amount).asInt()});
        }
        const QByteArray form = ar::readFormData(package);
        const QByteArray filled = ar::fillForm(form, fields, ar::typeCode(child<QComboBox>(*this, "ComboBox13")->currentText(), 4),
                                               ar::typeCode(child<QComboBox>(*this, "ComboBox14")->currentText(), 5));
        ar::writeCopy(package, QFileInfo(package).dir().filePath(QStringLiteral("_") + name), filled);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    platform::dialogs::message(this, QStringLiteral("E-beszámoló (") + name + QStringLiteral(") módosítva"));
}

void TForm2::Button58Click() {
    const QUrl page(ar::kSubmissionPage);
    if (!(e_report_site_opener ? e_report_site_opener(page) : QDesktopServices::openUrl(page)))
        platform::dialogs::error(this, QStringLiteral("A böngésző nem indítható: ") + ar::kSubmissionPage);
}
