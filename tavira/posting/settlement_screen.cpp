// Settlement by hand (Panel_osszevez): two lines of one partner settled
// against each other.  The user picks the first line (mode "osszevez1"), the
// journal then lists the partner's open lines on the other side, the user
// picks the second (mode "osszevez2"), confirms or changes the proposed
// amount and records it.  No handler waits: each double click moves the
// screen on.  The rules and the writes are in manual_settlement.
//
// Widgets of the panel, in tab order:
//   Edit29   "Keresés" (search in the partners' nev)
//   DBGrid3  the partner grid on Table3; a click starts the pick again
//   Edit30   "Partner" (filled by the partners' scroll handler)
//   Edit31   "Megnevezés", Edit69 "Dátum", Edit32 "Összeg :", Edit33 "Rendezve :"
//            of the first line, read-only
//   DBGrid4  the journal grid on Table1; a double click picks
//   Edit34   "Rendezendő összeg"
//   Button10 "Rögzít", Button11 "Kilép"
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/panel_widgets.h"
#include "books/journal.h"
#include "books/links.h"
#include "books/settlement_note.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "posting/manual_settlement.h"
#include "posting/posting_logic.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

const QString kPanel = QStringLiteral("Panel_osszevez");
const QString kSearch = QStringLiteral("Edit29");
const QString kPartnerGrid = QStringLiteral("DBGrid3");
const QString kPartner = QStringLiteral("Edit30");
const QString kText = QStringLiteral("Edit31");
const QString kDate = QStringLiteral("Edit69");
const QString kGross = QStringLiteral("Edit32");
const QString kSettled = QStringLiteral("Edit33");
const QString kJournalGrid = QStringLiteral("DBGrid4");
const QString kAmount = QStringLiteral("Edit34");
const QString kRecord = QStringLiteral("Button10");
const QString kLeave = QStringLiteral("Button11");

const QString kWrongAmount = QStringLiteral("Hibás összeg");
const QString kSameLine = QStringLiteral("Egy tétel önmagával nem vezethető össze.");
const QString kNoFirstLine =
    QStringLiteral("Nincs kiválasztott tétel: dupla kattintással válassza ki előbb a rendezendő tételt, majd a párját.");

QLineEdit* lineEdit(const TForm2& f, const QString& name) { return f.findChild<QLineEdit*>(name); }

QLineEdit* newEdit(QWidget* parent, const QString& name, bool readOnly = false) {
    QLineEdit* e = panel_widgets::newEdit(parent, name);
    e->setReadOnly(readOnly);
    return e;
}

using panel_widgets::newButton;
using panel_widgets::newLabel;

std::filesystem::path settingsFile(const TForm2& f) {
    return f.companyFile(QString::fromUtf8(tables::layout::kSettings.data(), tables::layout::kSettings.size()));
}

// A date field in the user's short date format.
QString shortDate(const tables::Value& v) {
    const auto d = v.isNull() ? std::nullopt : v.asDate();
    if (!d || !d->valid()) return {};
    return QDate(d->year, d->month, d->day).toString(platform::registry::shortDateFormat());
}

// The first line's remainder as the screen shows it: gross less settled.
int64_t shownRemainder(const TForm2& f) {
    return posting::amountOf(lineEdit(f, kGross)->text()) - posting::amountOf(lineEdit(f, kSettled)->text());
}

// With no current partner no line is listed.
const std::string kNoLine = "iktatoszam<0";

}  // namespace

namespace {

// Leaving the screen (by "Kilép" or by a menu) ends its modes, so that the
// partners' scroll handler no longer filters the journal for it elsewhere.
class LeaveWatch : public QObject {
public:
    LeaveWatch(TForm2& form, QWidget* panel) : QObject(panel), form_(form) { panel->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !e->spontaneous() &&
            (form_.mode == modes::kChoosePartner || form_.mode == modes::kChooseOpenItem))
            form_.mode = modes::kIdle;
        return false;
    }

private:
    TForm2& form_;
};

}  // namespace

QString TForm2::BoolToStr(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

void TForm2::buildSettlementPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);

    auto [search, partners] = panel_widgets::addSearchedGrid(p, outer, kSearch, kPartnerGrid);

    auto* fields = new QGridLayout;
    QLineEdit* partner = newEdit(p, kPartner, true);
    QLineEdit* text = newEdit(p, kText, true);
    QLineEdit* date = newEdit(p, kDate, true);
    QLineEdit* gross = newEdit(p, kGross, true);
    QLineEdit* settled = newEdit(p, kSettled, true);
    fields->addWidget(newLabel(p, QStringLiteral("Partner"), partner), 0, 0);
    fields->addWidget(partner, 0, 1, 1, 3);
    fields->addWidget(newLabel(p, QStringLiteral("Megnevezés"), text), 1, 0);
    fields->addWidget(text, 1, 1);
    fields->addWidget(newLabel(p, QStringLiteral("Dátum"), date), 1, 2);
    fields->addWidget(date, 1, 3);
    fields->addWidget(newLabel(p, QStringLiteral("Összeg :"), gross), 2, 0);
    fields->addWidget(gross, 2, 1);
    fields->addWidget(newLabel(p, QStringLiteral("Rendezve :"), settled), 2, 2);
    fields->addWidget(settled, 2, 3);
    outer->addLayout(fields);

    auto* journal = new DbGrid(p);
    journal->setObjectName(kJournalGrid);
    outer->addWidget(journal, 2);

    auto* bottom = new QHBoxLayout;
    QLineEdit* amount = newEdit(p, kAmount);
    bottom->addWidget(newLabel(p, QStringLiteral("Rendezendő összeg"), amount));
    bottom->addWidget(amount);
    QPushButton* record = newButton(p, QStringLiteral("Rögzít"), kRecord);
    QPushButton* leave = newButton(p, QStringLiteral("Kilép"), kLeave);
    bottom->addWidget(record);
    bottom->addWidget(leave);
    bottom->addStretch();
    outer->addLayout(bottom);

    const std::vector<QWidget*> order{search, partners, partner, text, date, gross, settled, journal, amount, record, leave};
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(search, &QLineEdit::textChanged, this, &TForm2::Edit29Change);
    connect(partners, &QAbstractItemView::clicked, this, [this] { DBGrid3CellClick(); });
    connect(journal, &DbGrid::rowDoubleClicked, this, [this, journal](int row) {
        // The double-clicked row is the line picked, whatever the cursor was on.
        if (row >= 0 && row < journal->tableModel()->rowCount()) Table1.moveTo(journal->tableModel()->recnoAt(row));
        DBGrid4DblClick();
    });
    connect(amount, &QLineEdit::textChanged, this, &TForm2::Edit34Change);
    connect(record, &QPushButton::clicked, this, &TForm2::Button10Click);
    connect(leave, &QPushButton::clicked, this, &TForm2::Button11Click);
    new LeaveWatch(*this, p);
}

namespace {

// Empties the first line's fields (the pick starts again).
void clearFirstLine(TForm2& f) {
    for (const QString& name : {kText, kDate, kGross, kSettled}) lineEdit(f, name)->clear();
}

// Mode "osszevez1": the journal lists the current partner's lines that are
// not fully settled (the partners' scroll handler does it for a partner).
void waitForFirstPick(TForm2& f) {
    f.mode = modes::kChoosePartner;
    clearFirstLine(f);
    if (f.Table3.isOpen() && f.Table3.hasRecord()) f.Table3AfterScroll();
    else if (f.Table1.isOpen()) f.Table1.setFilter(kNoLine);
}

}  // namespace

void TForm2::sszevezets1Click() {
    panelki();  // as the menu does: every panel hidden, the journal unfiltered
    platform::dialogs::showingErrors(this, [this] {
        if (Table1.isOpen()) books::completeInterruptedSettlement(Table1.table());
    });
    widget<DbGrid>("DBGrid3")->bind(&Table3, partner_grid_columns);
    widget<DbGrid>("DBGrid4")->bind(&Table1, open_item_grid_columns);
    lineEdit(*this, kAmount)->clear();
    platform::dialogs::showingErrors(this, [this] { waitForFirstPick(*this); });
    QWidget* p = panel(kPanel);
    p->show();
    lineEdit(*this, kSearch)->setFocus();
}

void TForm2::Edit29Change() {
    if (!Table3.isOpen()) return;
    // No match leaves the current partner.
    searchByPrefix(this, widget<DbGrid>("DBGrid3"), Table3, "nev",
                   tables::Value(lineEdit(*this, kSearch)->text().trimmed().toStdString()));
}

void TForm2::DBGrid3CellClick() {
    // The click has moved the partner; the pick starts again on its lines.
    platform::dialogs::showingErrors(this, [this] { waitForFirstPick(*this); });
}

void TForm2::DBGrid4DblClick() {
    if (!Table1.isOpen() || !Table1.hasRecord()) return;
    platform::dialogs::showingErrors(this, [this] {
        tables::Table& journal = Table1.table();
        const uint32_t line = Table1.recno();
        if (mode == modes::kChooseOpenItem) {
            // The second pick: the proposal, the first line's remainder capped by this line's.
            // (The picked line's own remainder used to be left out, so it could be
            // settled beyond its gross amount.)
            const auto first = books::findLine(journal, anchor_entry_no.toLongLong(), anchor_line_no.toLongLong());
            if (first && *first == line) {
                platform::dialogs::message(this, kSameLine);
                lineEdit(*this, kAmount)->setText(QStringLiteral("0"));
                return;
            }
            lineEdit(*this, kAmount)->setText(
                QString::number(settlement::proposal(shownRemainder(*this), books::remainderOf(journal, line))));
            return;
        }
        if (mode != modes::kChoosePartner) return;
        // The first pick.
        std::optional<books::AccountPrefixes> prefixes;
        {
            auto settings = tables::Table::open(settingsFile(*this), tables::OpenMode::ReadOnly);
            prefixes = books::accountPrefixes(*settings);
        }
        customer_account = prefixes->customer;
        supplier_account = prefixes->supplier;
        anchor_entry_no = QString::number(Table1.get("iktatoszam").asInt());
        anchor_line_no = QString::number(Table1.get("al_iktato").asInt());
        lineEdit(*this, kText)->setText(Table1.text("megnevezes").trimmed());
        lineEdit(*this, kGross)->setText(QString::number(books::grossOf(journal, line)));
        lineEdit(*this, kSettled)->setText(QString::number(Table1.get("rendezve").asInt()));
        lineEdit(*this, kDate)->setText(shortDate(Table1.get("sz_datum")));
        mode = modes::kChooseOpenItem;
        const QString account = Table1.text("szamlaszam").trimmed();
        settlement_side = posting::openItemSide(Table1.get("tartozik").asBool(), account, Table1.get("osszeg").asInt(),
                                                customer_account, supplier_account);
        Table1.setFilter(posting::openItemFilter(Table1.get("partnerkod").asInt(), settlement_side, account,
                                                 customer_account, supplier_account)
                             .toStdString());
        Table1.first();
        DBGrid4DblClick();  // the proposal for the first line of the list
    });
}

void TForm2::Edit34Change() {
    QLineEdit* field = lineEdit(*this, kAmount);
    const int64_t amount = posting::amountOf(field->text());
    // "0" is what a refused amount becomes; 0 writes nothing anyway.
    if (amount == 0) return;
    const auto gross = posting::parseAmount(lineEdit(*this, kGross)->text());
    bool wrong = !gross || *gross == 0 || amount > shownRemainder(*this);
    // Nor may the amount take the second line beyond its gross amount.
    if (!wrong && mode == modes::kChooseOpenItem && Table1.isOpen() && Table1.hasRecord())
        wrong = amount > books::remainderOf(Table1.table(), Table1.recno());
    if (!wrong) return;
    platform::dialogs::message(this, kWrongAmount);
    field->setText(QStringLiteral("0"));
}

void TForm2::Button10Click() {
    const int64_t amount = posting::parseAmount(lineEdit(*this, kAmount)->text().trimmed()).value_or(0);
    if (amount == 0) return;  // nothing to record
    // Only a pair picked since the last recording is recorded, so a second
    // press never records the same pair twice.
    if (mode != modes::kChooseOpenItem || !Table1.isOpen() || !Table1.hasRecord()) {
        platform::dialogs::message(this, kNoFirstLine);
        return;
    }
    platform::dialogs::showingErrors(this, [&] {
        tables::Table& journal = Table1.table();
        const auto first = books::findLine(journal, anchor_entry_no.toLongLong(), anchor_line_no.toLongLong());
        if (!first) {
            platform::dialogs::message(this, QStringLiteral("A kiválasztott tétel időközben törlődött a naplóból."));
            waitForFirstPick(*this);
            return;
        }
        const settlement::Result r = settlement::settlePair(journal, *first, Table1.recno(), amount);
        if (r.outcome != settlement::Outcome::Recorded) {
            platform::dialogs::message(this, r.message);
            if (r.outcome == settlement::Outcome::LineGone) {
                Table1.refresh();
                waitForFirstPick(*this);
            }
            return;
        }
        Table1.clearFilter();
        Table1.refresh();
        waitForFirstPick(*this);
        lineEdit(*this, kPartner)->clear();
    });
}

void TForm2::Button11Click() { panelki(); }
