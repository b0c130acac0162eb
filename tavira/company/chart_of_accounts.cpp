// The chart-of-accounts screen (Panel_szamlarend) and the general accounts
// (panel_szamlaszamok).  The chart is Table2; the rules are in chart_logic.
//
// The chart screen has two modes.  Showing mode: the number edit is read-only
// and the chart's scroll signal keeps the three edits on the current account;
// "Rögzít" renames.  New-account mode ("Új számlaszám" ticked): the scroll
// signal is unlinked, the number edit writable; "Rögzít" creates.
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
#include "workspace/panel_widgets.h"
#include "tavira1.h"

namespace {

const QString kChartPanel = QStringLiteral("Panel_szamlarend");
const QString kGeneralPanel = QStringLiteral("panel_szamlaszamok");
const QString kPostingPanel = QStringLiteral("Panel_konyveles");
const QString kSearch = QStringLiteral("Edit51");
const QString kGrid = QStringLiteral("DBGrid6");
const QString kNumber = QStringLiteral("Edit48");
const QString kName = QStringLiteral("Edit49");
const QString kLongName = QStringLiteral("Edit50");
const QString kNewAccount = QStringLiteral("CheckBox11");

// The general accounts' edits, by chart::GeneralAccount.
const QString kGeneralEdits[] = {
    QStringLiteral("Edit_vevoszamla"),  // "vevőszámla"
    QStringLiteral("Edit_alt_be"),  // "ált_be"
    QStringLiteral("Edit_szallitosz"),  // "szállítósz"
    QStringLiteral("Edit_alt_vissza"),  // "ált_vissza"
    QStringLiteral("Edit_atvez58"),  // "átvez 5-8"
};

const std::string kNumberOrder = "szamlaszam";
const std::string kNameOrder = "szamlanev";

// The title of the ordering column, and the edit colours of the two modes.
const QColor kOrderTitle(166, 202, 240);        // sky blue
const QColor kReadOnlyNumber(191, 205, 219);    // inactive caption

using platform::qs;

// A grid title bar whose sections can be given a background colour.
class ColouredHeader : public QHeaderView {
public:
    explicit ColouredHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    void setColours(std::map<int, QColor> colours) {
        colours_ = std::move(colours);
        viewport()->update();
    }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        auto it = colours_.find(logicalIndex);
        if (it == colours_.end()) return;
        option->palette.setColor(QPalette::Button, it->second);
        option->palette.setColor(QPalette::Window, it->second);
    }

private:
    std::map<int, QColor> colours_;
};

// Runs an action whenever the watched widget is shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* watched, std::function<void()> onShow) : QObject(watched), onShow_(std::move(onShow)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) onShow_();
        return false;
    }

private:
    std::function<void()> onShow_;
};

QLineEdit* lineEdit(const TForm2& f, const QString& name) { return f.findChild<QLineEdit*>(name); }
QCheckBox* newAccountBox(const TForm2& f) { return f.findChild<QCheckBox*>(kNewAccount); }
DbGrid* chartGrid(const TForm2& f) { return f.findChild<DbGrid*>(kGrid); }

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

void setBackground(QLineEdit* edit, const QColor& colour) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
}

// The grid shows the columns that the table opening set up.
void bindChartGrid(TForm2& f) {
    DbGrid* grid = chartGrid(f);
    const auto& have = grid->tableModel()->columns();
    const auto& want = f.chart_grid_columns;
    const bool same = grid->tableModel()->component() == &f.Table2 && have.size() == want.size() &&
                      std::equal(have.begin(), have.end(), want.begin(), [](const GridColumn& a, const GridColumn& b) {
                          return a.title == b.title && a.field == b.field;
                      });
    if (!same) grid->bind(&f.Table2, want);
}

int columnOf(const TForm2& f, const std::string& field) {
    const auto& columns = chartGrid(f)->tableModel()->columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field.compare(qs(field), Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// The ordering column's title sky blue, the other ordering column's grey.
void markOrderColumn(const TForm2& f, const std::string& order) {
    const std::string other = order == kNumberOrder ? kNameOrder : kNumberOrder;
    std::map<int, QColor> colours;
    if (int c = columnOf(f, other); c >= 0) colours[c] = QApplication::palette().color(QPalette::Button);
    if (int c = columnOf(f, order); c >= 0) colours[c] = kOrderTitle;
    static_cast<ColouredHeader*>(chartGrid(f)->horizontalHeader())->setColours(std::move(colours));
}

// Works on the company's settings table through Table4, then leaves Table4
// closed and pointed at nothing; a failure is shown and gives false.
bool onSettingsTable(TForm2& f, const std::function<void(tables::Table&)>& work) {
    try {
        f.Table4.openFile(f.companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        work(f.Table4.table());
    } catch (const std::exception& e) {
        f.Table4.close();
        f.Table4.clearFile();
        platform::dialogs::error(&f, QString::fromUtf8(e.what()));
        return false;
    }
    f.Table4.close();
    f.Table4.clearFile();
    return true;
}

}  // namespace

void TForm2::buildChartPanels() {
    // The chart of accounts.
    QWidget* chart = panel(kChartPanel);
    auto* layout = new QVBoxLayout(chart);
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Keresés"), chart);
    auto* search = new QLineEdit(chart);
    search->setObjectName(kSearch);
    searchLabel->setBuddy(search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(search);
    searchRow->addStretch();
    layout->addLayout(searchRow);

    auto* row = new QHBoxLayout;
    auto* grid = new DbGrid(chart);
    grid->setObjectName(kGrid);
    auto* header = new ColouredHeader(grid);
    grid->setHorizontalHeader(header);
    connect(header, &QHeaderView::sectionClicked, grid, &DbGrid::titleClicked);
    row->addWidget(grid, 1);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    QLineEdit* number = addEdit(chart, form, QStringLiteral("Számlaszám"), kNumber);
    QLineEdit* name = addEdit(chart, form, QStringLiteral("Számlanév"), kName);
    QLineEdit* longName = addEdit(chart, form, QStringLiteral("Hosszú név"), kLongName);
    right->addLayout(form);
    auto* newAccount = new QCheckBox(QStringLiteral("Új számlaszám"), chart);
    newAccount->setObjectName(kNewAccount);
    right->addWidget(newAccount);
    auto* buttons = new QHBoxLayout;
    QPushButton* save = addButton(chart, buttons, QStringLiteral("Rögzít"), QStringLiteral("Button25"));
    QPushButton* leave = addButton(chart, buttons, QStringLiteral("Kilépés"), QStringLiteral("Button43"));
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row);
    number->setReadOnly(true);  // showing mode
    setBackground(number, kReadOnlyNumber);
    QWidget::setTabOrder(search, grid);
    QWidget::setTabOrder(grid, number);
    QWidget::setTabOrder(number, name);
    QWidget::setTabOrder(name, longName);
    QWidget::setTabOrder(longName, newAccount);
    QWidget::setTabOrder(newAccount, save);
    QWidget::setTabOrder(save, leave);
    connect(grid, &DbGrid::titleClicked, this, &TForm2::DBGrid6TitleClick);
    connect(search, &QLineEdit::textChanged, this, &TForm2::Edit51Change);
    connect(newAccount, &QCheckBox::toggled, this, &TForm2::CheckBox11Click);
    connect(save, &QPushButton::clicked, this, &TForm2::Button25Click);
    connect(leave, &QPushButton::clicked, this, &TForm2::Button43Click);
    // The posting record shows the panel itself, without the menu item.
    new ShowWatcher(chart, [this] { bindChartGrid(*this); });

    // The general accounts.
    QWidget* general = panel(kGeneralPanel);
    auto* outer = new QVBoxLayout(general);
    addHeading(general, outer, QStringLiteral("Általános számlához tartzó  számlaszámok"), QStringLiteral("Label_szamlaszamok"));
    auto* accounts = new QFormLayout;
    QLineEdit* payable = addEdit(general, accounts, QStringLiteral("Befizetendő ÁfFA számlaszáma"), kGeneralEdits[chart::kPayableVat]);
    QLineEdit* reclaimable =
        addEdit(general, accounts, QStringLiteral("Visszaigényelhető ÁFA számlaszáma :"), kGeneralEdits[chart::kReclaimableVat]);
    QLineEdit* customers =
        addEdit(general, accounts, QStringLiteral("Vevőszámlák főkönyvi számlaszáma"), kGeneralEdits[chart::kCustomerAccount]);
    QLineEdit* suppliers =
        addEdit(general, accounts, QStringLiteral("Szállító számlák főkönyvi számlaszáma"), kGeneralEdits[chart::kSupplierAccount]);
    outer->addLayout(accounts);
    addHeading(general, outer, QStringLiteral("5-ösről 8-ra átvezetés számlaszáma"), QStringLiteral("Label_atvezetes"));
    auto* transfer = new QFormLayout;
    QLineEdit* class8 = addEdit(general, transfer, QStringLiteral("8-as számlászám"), kGeneralEdits[chart::kTransfer58]);
    outer->addLayout(transfer);
    auto* generalButtons = new QHBoxLayout;
    QPushButton* store = addButton(general, generalButtons, QStringLiteral("Rögzítés"), QStringLiteral("Button22"));
    generalButtons->addStretch();
    outer->addLayout(generalButtons);
    outer->addStretch();
    for (QFormLayout* f : {accounts, transfer}) f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (QLineEdit* e : {payable, reclaimable, customers, suppliers, class8}) useWholeNumberKeys(e);
    QWidget::setTabOrder(payable, reclaimable);
    QWidget::setTabOrder(reclaimable, customers);
    QWidget::setTabOrder(customers, suppliers);
    QWidget::setTabOrder(suppliers, class8);
    QWidget::setTabOrder(class8, store);
    connect(store, &QPushButton::clicked, this, &TForm2::Button22Click);
}

void TForm2::Szmlarend1Click() {
    newAccountBox(*this)->setChecked(false);  // leaves new-account mode
    connect(&Table2, &TableComponent::scrolled, this, &TForm2::Table2AfterScroll, Qt::UniqueConnection);
    bindChartGrid(*this);
    Table2.setTag(kNumberOrder);
    markOrderColumn(*this, kNumberOrder);
    Table2AfterScroll();
    QWidget* chart = panel(kChartPanel);
    for (QWidget* p : panels())
        if (p != chart) p->hide();
    chart->show();
    chartGrid(*this)->setFocus();
}

void TForm2::CheckBox11Click() {
    QLineEdit* number = lineEdit(*this, kNumber);
    if (newAccountBox(*this)->isChecked()) {
        disconnect(&Table2, &TableComponent::scrolled, this, &TForm2::Table2AfterScroll);
        number->clear();
        lineEdit(*this, kName)->clear();
        lineEdit(*this, kLongName)->clear();
        number->setReadOnly(false);
        setBackground(number, QApplication::palette().color(QPalette::Base));
        number->setFocus();
    } else {
        connect(&Table2, &TableComponent::scrolled, this, &TForm2::Table2AfterScroll, Qt::UniqueConnection);
        number->setReadOnly(true);
        setBackground(number, kReadOnlyNumber);
        Table2AfterScroll();
    }
}

void TForm2::Table2AfterScroll() {
    // Without a current account (or an open chart) the edits are emptied.
    lineEdit(*this, kNumber)->setText(Table2.isOpen() ? Table2.text("szamlaszam") : QString());
    lineEdit(*this, kName)->setText(Table2.isOpen() ? Table2.text("szamlanev") : QString());
    lineEdit(*this, kLongName)->setText(Table2.isOpen() ? Table2.text("hosszunev") : QString());
}

void TForm2::DBGrid6TitleClick(int column) {
    const auto& columns = chartGrid(*this)->tableModel()->columns();
    if (column >= 0 && static_cast<size_t>(column) < columns.size()) {
        const QString field = columns[static_cast<size_t>(column)].field;
        for (const std::string& order : {kNumberOrder, kNameOrder}) {
            if (field.compare(qs(order), Qt::CaseInsensitive) != 0) continue;
            try {
                Table2.setTag(order);
            } catch (const std::exception& e) {
                platform::dialogs::error(this, QString::fromUtf8(e.what()));
                return;
            }
            markOrderColumn(*this, order);
        }
    }
    lineEdit(*this, kSearch)->clear();
}

void TForm2::Edit51Change() {
    if (!Table2.isOpen()) return;
    const std::string field = Table2.tag() == kNameOrder ? kNameOrder : kNumberOrder;
    const std::string text = lineEdit(*this, kSearch)->text().trimmed().toStdString();
    searchByPrefix(this, chartGrid(*this), Table2, field, text);  // not found: the cursor stays
}

void TForm2::Button25Click() {
    QLineEdit* number = lineEdit(*this, kNumber);
    QLineEdit* name = lineEdit(*this, kName);
    QLineEdit* longName = lineEdit(*this, kLongName);
    QCheckBox* newAccount = newAccountBox(*this);
    try {
        if (newAccount->isChecked()) {
            // The parent's balance is taken over the whole journal, lines that
            // other workplaces appended included.
            std::unique_ptr<tables::Table> ownJournal;
            const tables::Table* journal = nullptr;
            const auto journalFile = companyFile(qs(tables::layout::kJournal));
            if (Table1.isOpen() && Table1.pointsAt(journalFile)) {
                Table1.table().refresh();
                journal = &Table1.table();
            } else if (auto path = tables::resolvePath(journalFile)) {
                ownJournal = tables::Table::open(*path, tables::OpenMode::ReadOnly);
                journal = ownJournal.get();
            }
            const chart::NewAccountResult r =
                chart::addAccount(Table2.table(), journal, number->text(), name->text(), longName->text());
            using Outcome = chart::NewAccountResult::Outcome;
            if (r.outcome == Outcome::NotDigits) {
                platform::dialogs::message(this, QStringLiteral("A számlaszám csak számjegyekből állhat: ") + r.number);
            } else if (r.outcome == Outcome::Refused) {
                platform::dialogs::message(this, chart::refusalText(r));
            } else if (r.outcome == Outcome::ParentHasBalance) {
                platform::dialogs::message(this, QStringLiteral("A ") + r.parent + QStringLiteral(" számlaszám egyenlege nem 0 Ft"));
            } else {
                Table2.refresh();
                Table2.moveTo(r.recno);
            }
        } else if (Table2.hasRecord()) {
            chart::renameAccount(Table2.table(), Table2.recno(), name->text(), longName->text());
            Table2.refresh();
        }
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep what was typed.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    number->clear();
    name->clear();
    longName->clear();
    newAccount->setChecked(false);  // back to showing mode
    Table2AfterScroll();
    if (mode == modes::kPosting) {
        panel(kChartPanel)->hide();
        panel(kPostingPanel)->show();
    }
}

void TForm2::Button43Click() {
    panel(kChartPanel)->hide();
    if (mode == modes::kPosting) panel(kPostingPanel)->show();
}

void TForm2::ltszmlaszmok1Click() {
    chart::GeneralAccounts values;
    if (!onSettingsTable(*this, [&](tables::Table& t) { values = chart::loadGeneralAccounts(t); })) return;
    for (size_t i = 0; i < values.size(); ++i) lineEdit(*this, kGeneralEdits[i])->setText(values[i]);
    panelki();
    panel(kGeneralPanel)->show();
    lineEdit(*this, kGeneralEdits[chart::kPayableVat])->setFocus();
}

void TForm2::Button22Click() {
    chart::GeneralAccounts typed;
    for (size_t i = 0; i < typed.size(); ++i) typed[i] = lineEdit(*this, kGeneralEdits[i])->text();
    // Only accounts of the chart are taken; nothing is stored while one is not.
    if (Table2.isOpen()) {
        for (size_t i = 0; i < typed.size(); ++i) {
            const QString problem =
                chart::generalAccountProblem(Table2.table(), static_cast<chart::GeneralAccount>(i), typed[i]);
            if (problem.isEmpty()) continue;
            platform::dialogs::message(this, problem);
            lineEdit(*this, kGeneralEdits[i])->setFocus();
            return;
        }
    }
    const bool saved = onSettingsTable(*this, [&](tables::Table& t) {
        // Each row reaches the memory as soon as it is stored.
        chart::storeGeneralAccounts(t, typed, [this, &typed](chart::GeneralAccount which, const QString& stored) {
            switch (which) {
            case chart::kCustomerAccount: vat_account_table[0][0] = stored; break;
            case chart::kPayableVat: vat_account_table[0][1] = stored; break;
            case chart::kSupplierAccount: vat_account_table[1][0] = stored; break;
            case chart::kReclaimableVat: vat_account_table[1][1] = stored; break;
            case chart::kTransfer58: transfer_account_8 = typed[chart::kTransfer58].trimmed(); break;
            }
        });
    });
    if (saved) panelki();  // else the panel stays, with what was typed
}
