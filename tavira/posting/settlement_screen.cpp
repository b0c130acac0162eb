// Settlement by hand (Panel_osszevez); the widgets are named in
// settlement_screen.h.
#include "posting/settlement_screen.h"

#include <QDate>
#include <QGridLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "books/journal.h"
#include "books/links.h"
#include "books/settlement_note.h"
#include "company/partners.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "posting/manual_settlement.h"
#include "posting/posting_logic.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

// Shown by Edit34Change when the amount exceeds a remainder; the field is then reset to "0".
const QString kWrongAmount = QStringLiteral("Hibás összeg");
const QString kSameLine = QStringLiteral("Egy tétel önmagával nem vezethető össze.");
// Shown by Button10Click whenever the screen is not in the second-pick mode or the journal has no
// current line.
const QString kNoFirstLine =
    QStringLiteral("Nincs kiválasztott tétel: dupla kattintással válassza ki előbb a rendezendő tételt, majd a párját.");

// The fields that show the first line are read-only, since they are filled from the picked journal
// line and not typed.
QLineEdit* newEdit(QWidget* parent, const QString& name, bool readOnly = false) {
    QLineEdit* e = panel_widgets::newEdit(parent, name);
    e->setReadOnly(readOnly);
    return e;
}

using panel_widgets::newButton;
using panel_widgets::newLabel;

std::filesystem::path settingsFile(const Workspace& ws) {
    // The layout name is a string_view, so it is converted with its explicit size rather than read
    // up to a terminating null.
    return ws.companyFile(QString::fromUtf8(tables::layout::kSettings.data(), tables::layout::kSettings.size()));
}

// A date field in the user's short date format.
QString shortDate(const tables::Value& v) {
    // A null or invalid date gives empty text, so the field is left blank instead of showing a
    // meaningless date.
    const auto d = v.isNull() ? std::nullopt : v.asDate();
    if (!d || !d->valid()) return {};
    return QDate(d->year, d->month, d->day).toString(platform::registry::shortDateFormat());
}

// With no current partner no line is listed.
const std::string kNoLine = "iktatoszam<0";

}  // namespace

namespace posting {

QString SettlementPanel::BoolToStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

SettlementPanel::SettlementPanel(Workspace& ws, company::PartnerPanel& partners, QWidget* parent)
    : QWidget(parent), ws_(ws), partners_(partners) {
    setObjectName(QStringLiteral("Panel_osszevez"));
    auto* outer = new QVBoxLayout(this);

    auto searched = panel_widgets::addSearchedGrid(this, outer, QStringLiteral("Edit29"), QStringLiteral("DBGrid3"));
    Edit29 = searched.search;
    DBGrid3 = searched.grid;

    auto* fields = new QGridLayout;
    Edit30 = newEdit(this, QStringLiteral("Edit30"), true);
    Edit31 = newEdit(this, QStringLiteral("Edit31"), true);
    Edit69 = newEdit(this, QStringLiteral("Edit69"), true);
    Edit32 = newEdit(this, QStringLiteral("Edit32"), true);
    Edit33 = newEdit(this, QStringLiteral("Edit33"), true);
    fields->addWidget(newLabel(this, QStringLiteral("Partner"), Edit30), 0, 0);
    fields->addWidget(Edit30, 0, 1, 1, 3);
    fields->addWidget(newLabel(this, QStringLiteral("Megnevezés"), Edit31), 1, 0);
    fields->addWidget(Edit31, 1, 1);
    fields->addWidget(newLabel(this, QStringLiteral("Dátum"), Edit69), 1, 2);
    fields->addWidget(Edit69, 1, 3);
    fields->addWidget(newLabel(this, QStringLiteral("Összeg :"), Edit32), 2, 0);
    fields->addWidget(Edit32, 2, 1);
    fields->addWidget(newLabel(this, QStringLiteral("Rendezve :"), Edit33), 2, 2);
    fields->addWidget(Edit33, 2, 3);
    outer->addLayout(fields);

    DBGrid4 = new DbGrid(this);
    DBGrid4->setObjectName(QStringLiteral("DBGrid4"));
    outer->addWidget(DBGrid4, 2);

    auto* bottom = new QHBoxLayout;
    Edit34 = newEdit(this, QStringLiteral("Edit34"));
    bottom->addWidget(newLabel(this, QStringLiteral("Rendezendő összeg"), Edit34));
    bottom->addWidget(Edit34);
    Button10 = newButton(this, QStringLiteral("Rögzít"), QStringLiteral("Button10"));
    Button11 = newButton(this, QStringLiteral("Kilép"), QStringLiteral("Button11"));
    bottom->addWidget(Button10);
    bottom->addWidget(Button11);
    bottom->addStretch();
    outer->addLayout(bottom);

    // Each widget is chained to the next, so Tab follows the order of the layout.
    const std::vector<QWidget*> order{Edit29, DBGrid3, Edit30, Edit31, Edit69, Edit32, Edit33, DBGrid4, Edit34, Button10, Button11};
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(Edit29, &QLineEdit::textChanged, this, &SettlementPanel::Edit29Change);
    connect(DBGrid3, &QAbstractItemView::clicked, this, [this] { DBGrid3CellClick(); });
    connect(DBGrid4, &DbGrid::rowDoubleClicked, this, [this](int row) {
        // The double-clicked row is the line picked, whatever the cursor was on.
        if (row >= 0 && row < DBGrid4->tableModel()->rowCount()) ws_.Table1.moveTo(DBGrid4->tableModel()->recnoAt(row));
        // An out-of-range row leaves the cursor where it was, and the pick is made on that current
        // line.
        DBGrid4DblClick();
    });
    connect(Edit34, &QLineEdit::textChanged, this, &SettlementPanel::Edit34Change);
    connect(Button10, &QPushButton::clicked, this, &SettlementPanel::Button10Click);
    connect(Button11, &QPushButton::clicked, this, &SettlementPanel::Button11Click);
}

void SettlementPanel::hideEvent(QHideEvent* event) {
    // Only a hide the program makes, such as panelki or the menu, ends the pick modes. A
    // spontaneous hide from the window system keeps them, so the pick can resume.
    if (!event->spontaneous() && (ws_.mode == modes::kChoosePartner || ws_.mode == modes::kChooseOpenItem))
        ws_.mode = modes::kIdle;
    QWidget::hideEvent(event);
}

// The first line's remainder as the screen shows it: gross less settled.
int64_t SettlementPanel::shownRemainder() const { return amountOf(Edit32->text()) - amountOf(Edit33->text()); }

void SettlementPanel::clearFirstLine() {
    // Edit30 is left alone, because the partners' scroll handler keeps it naming the current
    // partner.
    for (QLineEdit* e : {Edit31, Edit69, Edit32, Edit33}) e->clear();
}

// Mode "osszevez1": the journal lists the current partner's lines that are
// not fully settled (the partners' scroll handler does it for a partner).
void SettlementPanel::waitForFirstPick() {
    // The mode is set before the partners' handler runs, because that handler filters the journal
    // only while the first pick waits.
    ws_.mode = modes::kChoosePartner;
    clearFirstLine();
    // With no current partner, the filter iktatoszam<0 leaves the journal grid empty; a closed
    // journal is left untouched.
    if (ws_.Table3.isOpen() && ws_.Table3.hasRecord()) partners_.Table3AfterScroll();
    else if (ws_.Table1.isOpen()) ws_.Table1.setFilter(kNoLine);
}

void SettlementPanel::sszevezets1Click() {
    // panelki hides this panel as well, so hideEvent has already reset any pick mode before the
    // screen is rebuilt.
    ws_.panelki();  // as the menu does: every panel hidden, the journal unfiltered
    QWidget* main = ws_.mainWindow();
    // An interrupted settlement is completed before anything is listed; an error here is shown and
    // the screen still opens.
    platform::dialogs::showingErrors(main, [this] {
        if (ws_.Table1.isOpen()) books::completeInterruptedSettlement(ws_.Table1.table());
    });
    DBGrid3->bind(&ws_.Table3, ws_.partner_grid_columns);
    DBGrid4->bind(&ws_.Table1, ws_.open_item_grid_columns);
    Edit34->clear();
    platform::dialogs::showingErrors(main, [this] { waitForFirstPick(); });
    show();
    Edit29->setFocus();
}

// Runs on each keystroke and searches the partners' nev by the trimmed text.
void SettlementPanel::Edit29Change() {
    if (!ws_.Table3.isOpen()) return;
    // No match leaves the current partner.
    searchByPrefix(ws_.mainWindow(), DBGrid3, ws_.Table3, "nev", tables::Value(Edit29->text().trimmed().toStdString()));
}

void SettlementPanel::DBGrid3CellClick() {
    // The click has moved the partner; the pick starts again on its lines.
    platform::dialogs::showingErrors(ws_.mainWindow(), [this] { waitForFirstPick(); });
}

void SettlementPanel::DBGrid4DblClick() {
    TableComponent& Table1 = ws_.Table1;
    if (!Table1.isOpen() || !Table1.hasRecord()) return;
    platform::dialogs::showingErrors(ws_.mainWindow(), [this, &Table1] {
        tables::Table& journal = Table1.table();
        // The record number of the double-clicked line, which the grid has already made current.
        const uint32_t line = Table1.recno();
        if (ws_.mode == modes::kChooseOpenItem) {
            // The second pick: the proposal, the first line's remainder capped by this line's.
            // (The picked line's own remainder used to be left out, so it could be
            // settled beyond its gross amount.)
            const auto first = books::findLine(journal, anchor_entry_no.toLongLong(), anchor_line_no.toLongLong());
            if (first && *first == line) {
                platform::dialogs::message(ws_.mainWindow(), kSameLine);
                Edit34->setText(QStringLiteral("0"));
                return;
            }
            Edit34->setText(
                QString::number(settlement::proposal(shownRemainder(), books::remainderOf(journal, line))));
            return;
        }
        // In any other mode, such as idle after Kilép, a double click does nothing.
        if (ws_.mode != modes::kChoosePartner) return;
        // The first pick.
        std::optional<books::AccountPrefixes> prefixes;
        {
            // The settings table is opened read-only in its own scope, so it stays open only while
            // the account prefixes are read.
            auto settings = tables::Table::open(settingsFile(ws_), tables::OpenMode::ReadOnly);
            prefixes = books::accountPrefixes(*settings);
        }
        ws_.customer_account = prefixes->customer;
        ws_.supplier_account = prefixes->supplier;
        // These numbers identify the first line until the pair is recorded or the pick restarts.
        anchor_entry_no = QString::number(Table1.get("iktatoszam").asInt());
        anchor_line_no = QString::number(Table1.get("al_iktato").asInt());
        Edit31->setText(Table1.text("megnevezes").trimmed());
        Edit32->setText(QString::number(books::grossOf(journal, line)));
        Edit33->setText(QString::number(Table1.get("rendezve").asInt()));
        Edit69->setText(shortDate(Table1.get("sz_datum")));
        // The mode is switched before the filter and the recursive call below, so that call takes
        // the second-pick branch.
        ws_.mode = modes::kChooseOpenItem;
        const QString account = Table1.text("szamlaszam").trimmed();
        // The first line's side is derived from its debit flag, account, amount and the account
        // prefixes. The filter then lists only this partner's lines that fit against it.
        settlement_side = openItemSide(Table1.get("tartozik").asBool(), account, Table1.get("osszeg").asInt(),
                                                ws_.customer_account, ws_.supplier_account);
        Table1.setFilter(openItemFilter(Table1.get("partnerkod").asInt(), settlement_side, account,
                                                 ws_.customer_account, ws_.supplier_account)
                             .toStdString());
        Table1.first();
        // If the filter lists nothing, the recursive call returns at once because there is no
        // current record.
        DBGrid4DblClick();  // the proposal for the first line of the list
    });
}

void SettlementPanel::Edit34Change() {
    TableComponent& Table1 = ws_.Table1;
    QLineEdit* field = Edit34;
    const int64_t amount = amountOf(field->text());
    // "0" is what a refused amount becomes; 0 writes nothing anyway.
    if (amount == 0) return;
    const auto gross = parseAmount(Edit32->text());
    // With no first line picked, Edit32 is empty or zero, so any nonzero amount is refused.
    // Example: Összeg 1000, Rendezve 300, typing 800 gives 800 > 700, so the amount is refused.
    bool wrong = !gross || *gross == 0 || amount > shownRemainder();
    // Nor may the amount take the second line beyond its gross amount.
    if (!wrong && ws_.mode == modes::kChooseOpenItem && Table1.isOpen() && Table1.hasRecord())
        wrong = amount > books::remainderOf(Table1.table(), Table1.recno());
    if (!wrong) return;
    platform::dialogs::message(ws_.mainWindow(), kWrongAmount);
    field->setText(QStringLiteral("0"));
}

void SettlementPanel::Button10Click() {
    TableComponent& Table1 = ws_.Table1;
    const int64_t amount = parseAmount(Edit34->text().trimmed()).value_or(0);
    // The trimmed text is parsed here, and an amount that cannot be read counts as 0.
    if (amount == 0) return;  // nothing to record
    // Only a pair picked since the last recording is recorded, so a second
    // press never records the same pair twice.
    if (ws_.mode != modes::kChooseOpenItem || !Table1.isOpen() || !Table1.hasRecord()) {
        platform::dialogs::message(ws_.mainWindow(), kNoFirstLine);
        return;
    }
    platform::dialogs::showingErrors(ws_.mainWindow(), [&] {
        tables::Table& journal = Table1.table();
        const auto first = books::findLine(journal, anchor_entry_no.toLongLong(), anchor_line_no.toLongLong());
        if (!first) {
            platform::dialogs::message(ws_.mainWindow(), QStringLiteral("A kiválasztott tétel időközben törlődött a naplóból."));
            waitForFirstPick();
            return;
        }
        // settlePair performs the checks and the writes for the pair.
        const settlement::Result r = settlement::settlePair(journal, *first, Table1.recno(), amount);
        if (r.outcome != settlement::Outcome::Recorded) {
            platform::dialogs::message(ws_.mainWindow(), r.message);
            // Only a vanished line restarts the pick. Any other refusal keeps both picks, so the
            // amount can be changed and recorded again.
            if (r.outcome == settlement::Outcome::LineGone) {
                Table1.refresh();
                waitForFirstPick();
            }
            return;
        }
        // The refresh shows the new settled sums. waitForFirstPick puts the mode back to the first
        // pick, so a second press finds no pair.
        Table1.clearFilter();
        Table1.refresh();
        waitForFirstPick();
        // Cleared after waitForFirstPick, so the partner name that the scroll handler has just
        // written is emptied as well.
        Edit30->clear();
    });
}

// panelki hides this panel, and hideEvent then ends the pick modes.
void SettlementPanel::Button11Click() { ws_.panelki(); }

}  // namespace posting
