// The current-account list and its panel Panel_szall_vevo: the side
// (suppliers or customers), the date range, one partner or all, only the
// open items, and the target.  The rows come from current_account_logic;
// this file reads the panel, fills the report arrays and draws them through
// the report frame.
#include "current_account.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "books/journal.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/current_account_logic.h"
#include "reports/report_frame.h"
#include "tables/layouts.h"
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace reports {

namespace ca = current_account;

namespace {

// An index past the row's end reads as an empty text.
QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

}  // namespace

CurrentAccountPanel::CurrentAccountPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using namespace panel_widgets;
    setObjectName(QStringLiteral("Panel_szall_vevo"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    DateTimePicker7 = newDatePicker(this, "DateTimePicker7");
    DateTimePicker8 = newDatePicker(this, "DateTimePicker8");
    form->addRow(newLabel(this, QStringLiteral("Kezdő dátum"), DateTimePicker7), DateTimePicker7);
    form->addRow(newLabel(this, QStringLiteral("Végdátum"), DateTimePicker8), DateTimePicker8);
    outer->addLayout(form);

    auto* searchRow = new QHBoxLayout;
    Edit37 = newEdit(this, QStringLiteral("Edit37"));
    Label_kereses = newLabel(this, QStringLiteral("Keresés"), Edit37, QStringLiteral("Label_kereses"));
    searchRow->addWidget(Label_kereses);
    searchRow->addWidget(Edit37, 1);
    outer->addLayout(searchRow);
    DBGrid5 = new DbGrid(this);
    DBGrid5->setObjectName(QStringLiteral("DBGrid5"));
    outer->addWidget(DBGrid5, 1);

    CheckBox6 = newCheckBox(this, QStringLiteral("Száll.követelések"), "CheckBox6");
    CheckBox7 = newCheckBox(this, QStringLiteral("Vevő tartozások"), "CheckBox7");
    CheckBox8 = newCheckBox(this, QStringLiteral("Minden partner"), "CheckBox8");
    CheckBox9 = newCheckBox(this, QStringLiteral("Nyomtatóra"), "CheckBox9");
    CheckBox13 = newCheckBox(this, QStringLiteral("Csak rendezetlen tételek"), "CheckBox13");
    // The check boxes are stacked in this order, with CheckBox13 above CheckBox9, and the tab
    // order below follows the same order.
    for (QCheckBox* c : {CheckBox6, CheckBox7, CheckBox8, CheckBox13, CheckBox9}) outer->addWidget(c, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    Button21 = addButton(this, buttons, QStringLiteral("Lista készítése"), QStringLiteral("Button21"));
    buttons->addStretch();
    outer->addLayout(buttons);
    QWidget::setTabOrder(DateTimePicker7, DateTimePicker8);
    QWidget::setTabOrder(DateTimePicker8, Edit37);
    QWidget::setTabOrder(Edit37, DBGrid5);
    QWidget::setTabOrder(DBGrid5, CheckBox6);
    QWidget::setTabOrder(CheckBox6, CheckBox7);
    QWidget::setTabOrder(CheckBox7, CheckBox8);
    QWidget::setTabOrder(CheckBox8, CheckBox13);
    QWidget::setTabOrder(CheckBox13, CheckBox9);
    QWidget::setTabOrder(CheckBox9, Button21);

    // CheckBox6 and CheckBox7 react to clicked, which setChecked does not emit, so each setting of
    // the other box does not come back. CheckBox8 reacts to toggled, so setting it from code also
    // updates the partner picker.
    connect(CheckBox6, &QCheckBox::clicked, this, &CurrentAccountPanel::CheckBox6Click);
    connect(CheckBox7, &QCheckBox::clicked, this, &CurrentAccountPanel::CheckBox7Click);
    connect(CheckBox8, &QCheckBox::toggled, this, &CurrentAccountPanel::CheckBox8Click);
    connect(Edit37, &QLineEdit::textChanged, this, &CurrentAccountPanel::Edit37Change);
    connect(Button21, &QPushButton::clicked, this, &CurrentAccountPanel::Button21Click);
}

// CheckBox8Click is called directly because toggled does not fire when CheckBox8 was already
// unchecked. The date range is set from 1 January of the current year to today.
void CurrentAccountPanel::Szlltvelista1Click() {
    CheckBox6->setChecked(true);
    CheckBox7->setChecked(false);
    CheckBox8->setChecked(false);
    CheckBox8Click();
    DBGrid5->bind(&ws_.Table3, ws_.partner_grid_columns);
    const QDate today = QDate::currentDate();
    DateTimePicker7->setDate(QDate(today.year(), 1, 1));
    DateTimePicker8->setDate(today);
    show();
    DBGrid5->show();
}

// Exactly one side is chosen.
void CurrentAccountPanel::CheckBox6Click() { CheckBox7->setChecked(!CheckBox6->isChecked()); }

// This mirrors CheckBox6Click.
void CurrentAccountPanel::CheckBox7Click() { CheckBox6->setChecked(!CheckBox7->isChecked()); }

// With all partners chosen, the grid and the search field are hidden, because no single partner is
// picked.
void CurrentAccountPanel::CheckBox8Click() {
    const bool all = CheckBox8->isChecked();
    DBGrid5->setVisible(!all);
    Edit37->setVisible(!all);
    Label_kereses->setVisible(!all);
}

// The grid is moved to the first partner whose nev starts with the trimmed text.
void CurrentAccountPanel::Edit37Change() {
    if (!ws_.Table3.isOpen()) return;
    searchByPrefix(ws_.mainWindow(), DBGrid5, ws_.Table3, "nev", tables::Value(Edit37->text().trimmed().toStdString()));
}

// Every step, from the table checks to drawing, runs inside the try. Any std::exception only shows
// its message.
void CurrentAccountPanel::Button21Click() {
    try {
        if (!ws_.Table1.isOpen() || !ws_.Table3.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        // The header gets 6 rows of 5 cells, and the rows get one empty row of 9 cells.
        ws_.report_header.assign(6, std::vector<QString>(5));
        ws_.report_rows.assign(1, std::vector<QString>(9));

        // The control accounts as the settings hold them now; a missing row
        // keeps the account held before.
        ws_.Table4.openFile(ws_.companyFile(QString::fromUtf8(tables::layout::kSettings.data())), tables::OpenMode::Shared);
        const books::AccountPrefixes prefixes = books::accountPrefixes(ws_.Table4.table());
        // "--" means the settings hold no such row.
        if (prefixes.customer != QStringLiteral("--")) ws_.customer_account = prefixes.customer;
        if (prefixes.supplier != QStringLiteral("--")) ws_.supplier_account = prefixes.supplier;

        ca::Selection s;
        s.side = CheckBox6->isChecked() ? ca::Side::Suppliers : ca::Side::Customers;
        s.customerAccount = ws_.customer_account;
        s.supplierAccount = ws_.supplier_account;
        // This takes the partner code of the current Table3 record, or 0 when the table has no
        // record.
        if (!CheckBox8->isChecked()) s.partner = ws_.Table3.hasRecord() ? ws_.Table3.get("partnerkod").asInt() : int64_t{0};
        s.from = DateTimePicker7->date();
        s.to = DateTimePicker8->date();
        s.openOnly = CheckBox13->isChecked();

        ws_.Table1.reopen();  // with what other programs wrote since
        const ca::List list = ca::build(ws_.Table1.table(), s);
        // folyoszamla reads this title back as header cell (1, 1).
        ws_.report_header[1][1] = ca::title(s.side);
        folyoszamla(list);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

bool CurrentAccountPanel::folyoszamla(const ca::List& list) {
    const bool toPrinter = CheckBox9->isChecked();
    std::unique_ptr<ReportFrame> frame =
        beginReport(ws_, {QStringLiteral("Folyószámla"), Orientation::Portrait, 0.018, 7}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    // headerCell also checks the row index, so a missing header row reads as empty.
    auto headerCell = [this](size_t row, size_t i) {
        return row < ws_.report_header.size() ? cell(ws_.report_header[row], i) : QString();
    };
    const QString title = headerCell(1, 1).trimmed();
    const int x1 = g.x(0.0351), x2 = g.x(0.1524), x3 = g.x(0.1832), x4 = g.x(0.4741), x5 = g.x(0.6041),
              x6 = g.x(0.62), x7 = g.x(0.7841);

    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
        f.title(title);
        f.setStyle(false);
        f.setFontSize(7);
        f.text(x1, g.lineY(2), headerCell(3, 1));
        f.rule(g.lineY(3));
        f.setStyle(true);
        // The headings stand at their own fractions, not at the columns x1 to x7 of the data.
        const std::pair<double, const char*> headings[] = {
            {0.03, "Ikt.szám"},   {0.103, "Dátum"},     {0.1839, "Megnevezés"}, {0.4007, "Teljesítés"},
            {0.5376, "Összeg"},   {0.6739, "Biz.száma"}, {0.8007, "Partner"},
        };
        for (const auto& [x, text] : headings) f.text(g.x(x), g.lineY(4), QString::fromUtf8(text));
        f.rule(g.lineY(5));
        f.setBodyFont();
        f.y = g.lineY(6);
    });

    // Cells turns each entry into text cells, with dates in the platform's short format.
    ca::Cells cells(ws_.Table1.table(), ws_.Table3.table(), platform::registry::shortDateFormat());
    for (const ca::Entry& row : list.entries) {
        const std::vector<QString> c = cells.of(row);
        // An entry whose cell 1 is "0" starts a new page.
        frame->beforeRow(cell(c, 1).trimmed() == QStringLiteral("0"));
        ReportFrame& f = *frame;
        // A separator row prints the label and its amount, then leaves a blank line.
        if (row.kind == ca::Entry::Kind::Separator) {
            f.text(x1, f.y, QStringLiteral("Rendezetlen"));
            f.text(x5, f.y, QString::number(row.amount), Align::Right);
            f.down(2);
            continue;
        }
        f.text(x1, f.y, cell(c, 1).trimmed(), Align::Right);
        f.text(x2, f.y, cell(c, 2).trimmed(), Align::Right);
        f.text(x3, f.y, cell(c, 3).trimmed());
        f.text(x4, f.y, cell(c, 4).trimmed(), Align::Right);
        f.text(x5, f.y, cell(c, 5).trimmed(), Align::Right);
        f.text(x6, f.y, cell(c, 6).trimmed());
        f.text(x7, f.y, cell(c, 7).trimmed() + QLatin1Char(' ') + cell(c, 8).trimmed());
        f.down();
    }
    // An empty list still gives one page, so the closing total has a page to stand on.
    if (frame->page() == 0) frame->beforeRow();
    // The frame is asked for two lines of room before the rule and the total line.
    frame->ensureRoom(2);
    frame->rule(frame->y);
    frame->down();
    frame->text(x2, frame->y, QStringLiteral("Összes rendezetlen : "), Align::Right);
    frame->text(x5, frame->y, QString::number(list.total), Align::Right);
    frame->rule(frame->y);
    return finishReport(ws_, *frame);
}

}  // namespace reports
