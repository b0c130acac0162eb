/*
 * Builds two Qt panels over the workspace. The first shows the chart of accounts (Table2) in a
 * grid that can be searched and reordered by clicking a title, and renames or adds accounts
 * through chart logic. The second loads five general account numbers from the settings table and
 * stores them back. The chart panel's edits follow the current record through Table2's scrolled
 * signal, which is connected in showing mode and disconnected while the new-account box is ticked.
 * Settings work goes through onSettingsTable, which opens Table4, runs a callback, then closes and
 * clears Table4 after success and after a caught exception alike.
 */
#include "company/chart_of_accounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionHeader>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <map>

#include "platform/quoted_text.h"
#include "chart_logic.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

// Ordering tags of Table2 and also the field names of the number and name columns. Grid fields are
// compared with them case-insensitively, so "SZAMLASZAM" matches too.
const std::string kNumberOrder = "szamlaszam";
const std::string kNameOrder = "szamlanev";

// The title of the ordering column, and the edit colours of the two modes.
const QColor kOrderTitle(166, 202, 240);        // sky blue
const QColor kReadOnlyNumber(191, 205, 219);    // inactive caption

using platform::qs;

// A grid title bar whose sections can be given a background colour.
class ColouredHeader : public QHeaderView {
public:
    // Clickable sections are what let a title click reach DbGrid::titleClicked and so change the
    // ordering.
    explicit ColouredHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    // The whole map is replaced, so a column left out of the new map goes back to the default
    // style. The update repaints the titles at once.
    void setColours(std::map<int, QColor> colours) {
        colours_ = std::move(colours);
        viewport()->update();
    }

protected:
    // Sections without an entry keep the style's colours. Both the Button and the Window roles are
    // set, so the colour shows whichever of them the style paints the section with.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        auto it = colours_.find(logicalIndex);
        if (it == colours_.end()) return;
        option->palette.setColor(QPalette::Button, it->second);
        option->palette.setColor(QPalette::Window, it->second);
    }

private:
    // Keyed by logical column index of the grid's model.
    std::map<int, QColor> colours_;
};

using panel_widgets::addButton;
using panel_widgets::addEdit;

QLabel* addHeading(QWidget* panel, QLayout* layout, const QString& text, const QString& name) {
    auto* heading = new QLabel(text, panel);
    heading->setObjectName(name);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    return heading;
}

// Only the Base role, the field's background, is changed. The palette is copied first, so its
// other roles stay as they were.
void setBackground(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

// Works on the company's settings table through Table4, then leaves Table4
// closed and pointed at nothing; a failure is shown and gives false.
bool onSettingsTable(Workspace& ws, const std::function<void(tables::Table&)>& work) {
    try {
        ws.Table4.openFile(ws.companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        // An exception thrown by the callback lands in the same catch as a failed opening, so
        // Table4 is closed and cleared in both cases.
        work(ws.Table4.table());
    } catch (const std::exception& e) {
        ws.Table4.close();
        ws.Table4.clearFile();
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
    ws.Table4.close();
    ws.Table4.clearFile();
    return true;
}

}  // namespace

namespace company {

// ---------------------------------------------------------------- the chart

ChartPanel::ChartPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_szamlarend"));
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Keresés"), this);
    Edit51 = new QLineEdit(this);
    Edit51->setObjectName(QStringLiteral("Edit51"));
    searchLabel->setBuddy(Edit51);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(Edit51);
    searchRow->addStretch();
    layout->addLayout(searchRow);

    auto* row = new QHBoxLayout;
    DBGrid6 = new DbGrid(this);
    DBGrid6->setObjectName(QStringLiteral("DBGrid6"));
    // The header has to be a ColouredHeader because markOrderColumn static_casts the grid's
    // horizontal header to that type.
    auto* header = new ColouredHeader(DBGrid6);
    DBGrid6->setHorizontalHeader(header);
    // Section clicks are forwarded to the grid's titleClicked signal, which is connected to
    // DBGrid6TitleClick further down.
    connect(header, &QHeaderView::sectionClicked, DBGrid6, &DbGrid::titleClicked);
    row->addWidget(DBGrid6, 1);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    Edit48 = addEdit(this, form, QStringLiteral("Számlaszám"), QStringLiteral("Edit48"));
    Edit49 = addEdit(this, form, QStringLiteral("Számlanév"), QStringLiteral("Edit49"));
    Edit50 = addEdit(this, form, QStringLiteral("Hosszú név"), QStringLiteral("Edit50"));
    right->addLayout(form);
    CheckBox11 = new QCheckBox(QStringLiteral("Új számlaszám"), this);
    CheckBox11->setObjectName(QStringLiteral("CheckBox11"));
    right->addWidget(CheckBox11);
    auto* buttons = new QHBoxLayout;
    Button25 = addButton(this, buttons, QStringLiteral("Rögzít"), QStringLiteral("Button25"));
    Button43 = addButton(this, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button43"));
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row);
    // Starts in showing mode to match the unticked box, and the grey background marks the number
    // as not editable.
    Edit48->setReadOnly(true);  // showing mode
    setBackground(Edit48, kReadOnlyNumber);
    QWidget::setTabOrder(Edit51, DBGrid6);
    QWidget::setTabOrder(DBGrid6, Edit48);
    QWidget::setTabOrder(Edit48, Edit49);
    QWidget::setTabOrder(Edit49, Edit50);
    QWidget::setTabOrder(Edit50, CheckBox11);
    QWidget::setTabOrder(CheckBox11, Button25);
    QWidget::setTabOrder(Button25, Button43);
    connect(DBGrid6, &DbGrid::titleClicked, this, &ChartPanel::DBGrid6TitleClick);
    connect(Edit51, &QLineEdit::textChanged, this, &ChartPanel::Edit51Change);
    connect(CheckBox11, &QCheckBox::toggled, this, &ChartPanel::CheckBox11Click);
    connect(Button25, &QPushButton::clicked, this, &ChartPanel::Button25Click);
    connect(Button43, &QPushButton::clicked, this, &ChartPanel::Button43Click);
}

// Binds before the base call so the grid has its columns when it first paints. This covers the
// posting record, which shows the panel without going through Szmlarend1Click.
void ChartPanel::showEvent(QShowEvent* event) {
    bindChartGrid();
    QWidget::showEvent(event);
}

// The grid shows the columns that the table opening set up.
void ChartPanel::bindChartGrid() {
    // Rebinds only when something differs: the bound component, the column count, or any column's
    // title or field. For example, the same Table2 with two columns whose titles and fields all
    // match gives same == true, and bind is skipped.
    const auto& have = DBGrid6->tableModel()->columns();
    const auto& want = ws_.chart_grid_columns;
    const bool same = DBGrid6->tableModel()->component() == &ws_.Table2 && have.size() == want.size() &&
                      std::equal(have.begin(), have.end(), want.begin(), [](const GridColumn& a, const GridColumn& b) {
                          return a.title == b.title && a.field == b.field;
                      });
    if (!same) DBGrid6->bind(&ws_.Table2, want);
}

// Returns the model index of the first column whose field matches case-insensitively, or -1 when
// the grid has no such column.
int ChartPanel::columnOf(const std::string& field) const {
    const auto& columns = DBGrid6->tableModel()->columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(qs(field), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// The ordering column's title sky blue, the other ordering column's grey.
void ChartPanel::markOrderColumn(const std::string& order) {
    // For example, order "szamlanev" makes other "szamlaszam". The name column turns sky blue and
    // the number column gets the plain button colour.
    const std::string other = order == kNumberOrder ? kNameOrder : kNumberOrder;
    std::map<int, QColor> colours;
    if (int c = columnOf(other); c >= 0) colours[c] = QApplication::palette().color(QPalette::Button);
    if (int c = columnOf(order); c >= 0) colours[c] = kOrderTitle;
    // This static_cast relies on the constructor having installed a ColouredHeader.
    static_cast<ColouredHeader*>(DBGrid6->horizontalHeader())->setColours(std::move(colours));
}

// If the box was ticked, unticking it goes through CheckBox11Click, which reconnects the scroll
// signal. UniqueConnection keeps the connect here from adding a second connection. Every entry
// resets the ordering to number and fills the edits before the panel is shown.
void ChartPanel::Szmlarend1Click() {
    CheckBox11->setChecked(false);  // leaves new-account mode
    connect(&ws_.Table2, &TableComponent::scrolled, this, &ChartPanel::Table2AfterScroll, Qt::UniqueConnection);
    bindChartGrid();
    ws_.Table2.setTag(kNumberOrder);
    markOrderColumn(kNumberOrder);
    Table2AfterScroll();
    ws_.showOnly(this);
    DBGrid6->setFocus();
}

// Ticking disconnects the scroll signal, so moving in the grid cannot overwrite a new account
// being typed. Unticking reconnects it and refills the edits from the current record, discarding
// what was typed.
void ChartPanel::CheckBox11Click() {
    if (CheckBox11->isChecked()) {
        disconnect(&ws_.Table2, &TableComponent::scrolled, this, &ChartPanel::Table2AfterScroll);
        Edit48->clear();
        Edit49->clear();
        Edit50->clear();
        Edit48->setReadOnly(false);
        setBackground(Edit48, QApplication::palette().color(QPalette::Base));
        Edit48->setFocus();
    } else {
        connect(&ws_.Table2, &TableComponent::scrolled, this, &ChartPanel::Table2AfterScroll, Qt::UniqueConnection);
        Edit48->setReadOnly(true);
        setBackground(Edit48, kReadOnlyNumber);
        Table2AfterScroll();
    }
}

void ChartPanel::Table2AfterScroll() {
    // Without a current account (or an open chart) the edits are emptied.
    const TableComponent& chart = ws_.Table2;
    Edit48->setText(chart.isOpen() ? chart.text("szamlaszam") : QString());
    Edit49->setText(chart.isOpen() ? chart.text("szamlanev") : QString());
    Edit50->setText(chart.isOpen() ? chart.text("hosszunev") : QString());
}

// Only the number and name columns change the ordering. Other titles and out-of-range indexes only
// clear the search. If setTag throws, the function returns before the colours change and before
// the search is cleared.
void ChartPanel::DBGrid6TitleClick(int column) {
    const auto& columns = DBGrid6->tableModel()->columns();
    if (column >= 0 && static_cast<size_t>(column) < columns.size()) {
        const QString field = columns[static_cast<size_t>(column)].field;
        for (const std::string& order : {kNumberOrder, kNameOrder}) {
            if (field.compare(qs(order), Qt::CaseInsensitive) != 0) continue;
            try {
                ws_.Table2.setTag(order);
            } catch (const std::exception& e) {
                platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
                return;
            }
            markOrderColumn(order);
        }
    }
    // If the search held text, clearing it emits textChanged, so Edit51Change runs once with empty
    // text.
    Edit51->clear();
}

void ChartPanel::Edit51Change() {
    if (!ws_.Table2.isOpen()) return;
    // Searches the field the grid is ordered by. Any tag other than the name order, including an
    // unset tag, searches by number. For example, tag "szamlanev" with typed " Pén " searches
    // names by the prefix "Pén".
    const std::string field = ws_.Table2.tag() == kNameOrder ? kNameOrder : kNumberOrder;
    const std::string text = Edit51->text().trimmed().toStdString();
    searchByPrefix(ws_.mainWindow(), DBGrid6, ws_.Table2, field, text);  // not found: the cursor stays
}

void ChartPanel::Button25Click() {
    TableComponent& chart = ws_.Table2;
    QWidget* parent = ws_.mainWindow();
    try {
        if (CheckBox11->isChecked()) {
            // The parent's balance is taken over the whole journal, lines that
            // other workplaces appended included.
            std::unique_ptr<tables::Table> ownJournal;
            const tables::Table* journal = nullptr;
            const auto journalFile = ws_.companyFile(qs(tables::layout::kJournal));
            // An open Table1 that holds the journal is refreshed and reused. Otherwise the journal
            // is opened read-only here. If the path does not resolve, journal stays null and
            // addAccount gets nullptr.
            if (ws_.Table1.isOpen() && ws_.Table1.pointsAt(journalFile)) {
                ws_.Table1.table().refresh();
                journal = &ws_.Table1.table();
            } else if (auto path = tables::resolvePath(journalFile)) {
                // ownJournal keeps this table alive until addAccount has returned.
                ownJournal = tables::Table::open(*path, tables::OpenMode::ReadOnly);
                journal = ownJournal.get();
            }
            const chart::NewAccountResult r =
                chart::addAccount(chart.table(), journal, Edit48->text(), Edit49->text(), Edit50->text());
            using Outcome = chart::NewAccountResult::Outcome;
            // After any of the three refusal messages, the code still continues below: the edits
            // are cleared and new-account mode ends, as after a success.
            if (r.outcome == Outcome::NotDigits) {
                platform::dialogs::message(parent, QStringLiteral("A számlaszám csak számjegyekből állhat: ") + r.number);
            } else if (r.outcome == Outcome::Refused) {
                platform::dialogs::message(parent, chart::refusalText(r));
            } else if (r.outcome == Outcome::ParentHasBalance) {
                platform::dialogs::message(parent, QStringLiteral("A ") + r.parent + QStringLiteral(" számlaszám egyenlege nem 0 Ft"));
            } else {
                // Refreshes first so the new record exists in the view before the cursor moves to
                // r.recno.
                chart.refresh();
                chart.moveTo(r.recno);
            }
        } else if (chart.hasRecord()) {
            // Only the name and the long name are written; the number stays. With no current
            // record nothing is written, but the edits are still cleared below.
            chart::renameAccount(chart.table(), chart.recno(), Edit49->text(), Edit50->text());
            chart.refresh();
        }
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep what was typed.
        platform::dialogs::error(parent, QString::fromUtf8(e.what()));
        return;
    }
    // When the box was ticked, unticking it refills the edits through CheckBox11Click. The
    // explicit Table2AfterScroll covers the rename path, where the box was already unticked.
    Edit48->clear();
    Edit49->clear();
    Edit50->clear();
    CheckBox11->setChecked(false);  // back to showing mode
    Table2AfterScroll();
    // In posting mode a save ends the screen, so the posting that asked for the account carries
    // on.
    if (ws_.mode == modes::kPosting) leave();
}

void ChartPanel::Button43Click() { leave(); }

void ChartPanel::leave() {
    hide();
    // back_to_posting is called only when it has been set.
    if (ws_.mode == modes::kPosting && ws_.back_to_posting) ws_.back_to_posting();
}

// ---------------------------------------------------------------- the general accounts

GeneralAccountsPanel::GeneralAccountsPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("panel_szamlaszamok"));
    auto* outer = new QVBoxLayout(this);
    addHeading(this, outer, QStringLiteral("Általános számlához tartzó  számlaszámok"), QStringLiteral("Label_szamlaszamok"));
    auto* accounts = new QFormLayout;
    Edit_alt_be = addEdit(this, accounts, QStringLiteral("Befizetendő ÁfFA számlaszáma"), QStringLiteral("Edit_alt_be"));
    Edit_alt_vissza =
        addEdit(this, accounts, QStringLiteral("Visszaigényelhető ÁFA számlaszáma :"), QStringLiteral("Edit_alt_vissza"));
    Edit_vevoszamla =
        addEdit(this, accounts, QStringLiteral("Vevőszámlák főkönyvi számlaszáma"), QStringLiteral("Edit_vevoszamla"));
    Edit_szallitosz =
        addEdit(this, accounts, QStringLiteral("Szállító számlák főkönyvi számlaszáma"), QStringLiteral("Edit_szallitosz"));
    outer->addLayout(accounts);
    addHeading(this, outer, QStringLiteral("5-ösről 8-ra átvezetés számlaszáma"), QStringLiteral("Label_atvezetes"));
    auto* transfer = new QFormLayout;
    Edit_atvez58 = addEdit(this, transfer, QStringLiteral("8-as számlászám"), QStringLiteral("Edit_atvez58"));
    outer->addLayout(transfer);
    auto* buttons = new QHBoxLayout;
    Button22 = addButton(this, buttons, QStringLiteral("Rögzítés"), QStringLiteral("Button22"));
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    // Keeps the number edits at their natural width instead of stretching them across the panel.
    for (QFormLayout* f : {accounts, transfer}) f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Every one of the five edits gets the workspace's whole-number key handling.
    for (QLineEdit* e : edits()) ws_.useWholeNumberKeys(e);
    QWidget::setTabOrder(Edit_alt_be, Edit_alt_vissza);
    QWidget::setTabOrder(Edit_alt_vissza, Edit_vevoszamla);
    QWidget::setTabOrder(Edit_vevoszamla, Edit_szallitosz);
    QWidget::setTabOrder(Edit_szallitosz, Edit_atvez58);
    QWidget::setTabOrder(Edit_atvez58, Button22);
    connect(Button22, &QPushButton::clicked, this, &GeneralAccountsPanel::Button22Click);
}

// Indexed by the chart::GeneralAccount values, so position i pairs the same edit with values[i] on
// load and typed[i] on store.
std::array<QLineEdit*, 5> GeneralAccountsPanel::edits() const {
    std::array<QLineEdit*, 5> e{};
    e[chart::kCustomerAccount] = Edit_vevoszamla;
    e[chart::kPayableVat] = Edit_alt_be;
    e[chart::kSupplierAccount] = Edit_szallitosz;
    e[chart::kReclaimableVat] = Edit_alt_vissza;
    e[chart::kTransfer58] = Edit_atvez58;
    return e;
}

void GeneralAccountsPanel::ltszmlaszmok1Click() {
    chart::GeneralAccounts values;
    // If the settings table cannot be read, the error is shown and the panel is not shown, and the
    // edits keep their old text.
    if (!onSettingsTable(ws_, [&](tables::Table& t) { values = chart::loadGeneralAccounts(t); })) return;
    const auto fields = edits();
    for (size_t i = 0; i < values.size(); ++i) fields[i]->setText(values[i]);
    ws_.panelki();
    show();
    Edit_alt_be->setFocus();
}

void GeneralAccountsPanel::Button22Click() {
    const auto fields = edits();
    chart::GeneralAccounts typed;
    for (size_t i = 0; i < typed.size(); ++i) typed[i] = fields[i]->text();
    // Only accounts of the chart are taken; nothing is stored while one is not.
    if (ws_.Table2.isOpen()) {
        for (size_t i = 0; i < typed.size(); ++i) {
            const QString problem =
                chart::generalAccountProblem(ws_.Table2.table(), static_cast<chart::GeneralAccount>(i), typed[i]);
            if (problem.isEmpty()) continue;
            platform::dialogs::message(ws_.mainWindow(), problem);
            fields[i]->setFocus();
            return;
        }
    }
    // The layout here: customer account at [0][0], payable VAT at [0][1], supplier account at
    // [1][0] and reclaimable VAT at [1][1].
    auto& vat = ws_.vat_account_table;
    const bool saved = onSettingsTable(ws_, [&](tables::Table& t) {
        // Each row reaches the memory as soon as it is stored.
        chart::storeGeneralAccounts(t, typed, [&](chart::GeneralAccount which, const QString& stored) {
            switch (which) {
            case chart::kCustomerAccount: vat[0][0] = stored; break;
            case chart::kPayableVat: vat[0][1] = stored; break;
            case chart::kSupplierAccount: vat[1][0] = stored; break;
            case chart::kReclaimableVat: vat[1][1] = stored; break;
            // The transfer account is taken from the typed text, trimmed, rather than from the
            // stored string.
            case chart::kTransfer58: ws_.transfer_account_8 = typed[chart::kTransfer58].trimmed(); break;
            }
        });
    });
    // The callback runs for each stored row, so a failure partway leaves memory holding the rows
    // stored before it.
    if (saved) ws_.panelki();  // else the panel stays, with what was typed
}

}  // namespace company
