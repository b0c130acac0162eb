// The current-account list and its panel Panel_szall_vevo: the side
// (suppliers or customers), the date range, one partner or all, only the
// open items, and the target.  The rows come from current_account_logic;
// this file reads the panel, fills the report arrays and draws them through
// the report frame.
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/qt_texts.h"
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "books/journal.h"
#include "reports/current_account_logic.h"
#include "reports/report_frame.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace ca = reports::current_account;
using reports::Align;
using reports::ReportFrame;

namespace {

const QString kPanel = QStringLiteral("Panel_szall_vevo");


QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

}  // namespace

void TForm2::buildCurrentAccountPanel() {
    using namespace panel_widgets;
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    QDateEdit* from = panel_widgets::newDatePicker(p, "DateTimePicker7");
    QDateEdit* to = panel_widgets::newDatePicker(p, "DateTimePicker8");
    form->addRow(newLabel(p, QStringLiteral("Kezdő dátum"), from), from);
    form->addRow(newLabel(p, QStringLiteral("Végdátum"), to), to);
    outer->addLayout(form);

    auto* searchRow = new QHBoxLayout;
    QLineEdit* search = newEdit(p, QStringLiteral("Edit37"));
    searchRow->addWidget(newLabel(p, QStringLiteral("Keresés"), search, QStringLiteral("Label_kereses")));
    searchRow->addWidget(search, 1);
    outer->addLayout(searchRow);
    auto* grid = new DbGrid(p);
    grid->setObjectName(QStringLiteral("DBGrid5"));
    outer->addWidget(grid, 1);

    QCheckBox* suppliers = panel_widgets::newCheckBox(p, QStringLiteral("Száll.követelések"), "CheckBox6");
    QCheckBox* customers = panel_widgets::newCheckBox(p, QStringLiteral("Vevő tartozások"), "CheckBox7");
    QCheckBox* all = panel_widgets::newCheckBox(p, QStringLiteral("Minden partner"), "CheckBox8");
    QCheckBox* print = panel_widgets::newCheckBox(p, QStringLiteral("Nyomtatóra"), "CheckBox9");
    QCheckBox* openOnly = panel_widgets::newCheckBox(p, QStringLiteral("Csak rendezetlen tételek"), "CheckBox13");
    for (QCheckBox* c : {suppliers, customers, all, openOnly, print}) outer->addWidget(c, 0, Qt::AlignLeft);
    auto* buttons = new QHBoxLayout;
    QPushButton* make = addButton(p, buttons, QStringLiteral("Lista készítése"), QStringLiteral("Button21"));
    buttons->addStretch();
    outer->addLayout(buttons);
    QWidget::setTabOrder(from, to);
    QWidget::setTabOrder(to, search);
    QWidget::setTabOrder(search, grid);
    QWidget::setTabOrder(grid, suppliers);
    QWidget::setTabOrder(suppliers, customers);
    QWidget::setTabOrder(customers, all);
    QWidget::setTabOrder(all, openOnly);
    QWidget::setTabOrder(openOnly, print);
    QWidget::setTabOrder(print, make);

    connect(suppliers, &QCheckBox::clicked, this, &TForm2::CheckBox6Click);
    connect(customers, &QCheckBox::clicked, this, &TForm2::CheckBox7Click);
    connect(all, &QCheckBox::toggled, this, &TForm2::CheckBox8Click);
    connect(search, &QLineEdit::textChanged, this, &TForm2::Edit37Change);
    connect(make, &QPushButton::clicked, this, &TForm2::Button21Click);
}

void TForm2::Szlltvelista1Click() {
    widget<QCheckBox>("CheckBox6")->setChecked(true);
    widget<QCheckBox>("CheckBox7")->setChecked(false);
    widget<QCheckBox>("CheckBox8")->setChecked(false);
    CheckBox8Click();
    widget<DbGrid>("DBGrid5")->bind(&Table3, partner_grid_columns);
    const QDate today = QDate::currentDate();
    widget<QDateEdit>("DateTimePicker7")->setDate(QDate(today.year(), 1, 1));
    widget<QDateEdit>("DateTimePicker8")->setDate(today);
    panel(kPanel)->show();
    widget<DbGrid>("DBGrid5")->show();
}

// Exactly one side is chosen.
void TForm2::CheckBox6Click() {
    widget<QCheckBox>("CheckBox7")->setChecked(!widget<QCheckBox>("CheckBox6")->isChecked());
}

void TForm2::CheckBox7Click() {
    widget<QCheckBox>("CheckBox6")->setChecked(!widget<QCheckBox>("CheckBox7")->isChecked());
}

void TForm2::CheckBox8Click() {
    const bool all = widget<QCheckBox>("CheckBox8")->isChecked();
    widget<QWidget>("DBGrid5")->setVisible(!all);
    widget<QWidget>("Edit37")->setVisible(!all);
    widget<QWidget>("Label_kereses")->setVisible(!all);
}

void TForm2::Edit37Change() {
    if (!Table3.isOpen()) return;
    searchByPrefix(this, widget<DbGrid>("DBGrid5"), Table3, "nev",
                   tables::Value(widget<QLineEdit>("Edit37")->text().trimmed().toStdString()));
}

void TForm2::Button21Click() {
    try {
        if (!Table1.isOpen() || !Table3.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        report_header.assign(6, std::vector<QString>(5));
        report_rows.assign(1, std::vector<QString>(9));

        // The control accounts as the settings hold them now; a missing row
        // keeps the account held before.
        Table4.openFile(companyFile(QString::fromUtf8(tables::layout::kSettings.data())), tables::OpenMode::Shared);
        const books::AccountPrefixes prefixes = books::accountPrefixes(Table4.table());
        if (prefixes.customer != QStringLiteral("--")) customer_account = prefixes.customer;
        if (prefixes.supplier != QStringLiteral("--")) supplier_account = prefixes.supplier;

        ca::Selection s;
        s.side = widget<QCheckBox>("CheckBox6")->isChecked() ? ca::Side::Suppliers : ca::Side::Customers;
        s.customerAccount = customer_account;
        s.supplierAccount = supplier_account;
        if (!widget<QCheckBox>("CheckBox8")->isChecked())
            s.partner = Table3.hasRecord() ? Table3.get("partnerkod").asInt() : int64_t{0};
        s.from = widget<QDateEdit>("DateTimePicker7")->date();
        s.to = widget<QDateEdit>("DateTimePicker8")->date();
        s.openOnly = widget<QCheckBox>("CheckBox13")->isChecked();

        Table1.reopen();  // with what other programs wrote since
        const ca::List list = ca::build(Table1.table(), s);
        report_header[1][1] = ca::title(s.side);
        folyoszamla(list);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

bool TForm2::folyoszamla(const ca::List& list) {
    const bool toPrinter = widget<QCheckBox>("CheckBox9")->isChecked();
    std::unique_ptr<ReportFrame> frame =
        reports::beginReport(*this, {QStringLiteral("Folyószámla"), reports::Orientation::Portrait, 0.018, 7}, toPrinter);
    if (!frame) return false;
    const reports::PageGeometry& g = frame->geometry();
    auto headerCell = [this](size_t row, size_t i) {
        return row < report_header.size() ? cell(report_header[row], i) : QString();
    };
    const QString title = headerCell(1, 1).trimmed();
    const int x1 = g.x(0.0351), x2 = g.x(0.1524), x3 = g.x(0.1832), x4 = g.x(0.4741), x5 = g.x(0.6041),
              x6 = g.x(0.62), x7 = g.x(0.7841);

    frame->setPageHeader([&](ReportFrame& f) {
        reports::Cegnev(*this, f, g.companyY(), g.companyX());
        f.title(title);
        f.setStyle(false);
        f.setFontSize(7);
        f.text(x1, g.lineY(2), headerCell(3, 1));
        f.rule(g.lineY(3));
        f.setStyle(true);
        const std::pair<double, const char*> headings[] = {
            {0.03, "Ikt.szám"},   {0.103, "Dátum"},     {0.1839, "Megnevezés"}, {0.4007, "Teljesítés"},
            {0.5376, "Összeg"},   {0.6739, "Biz.száma"}, {0.8007, "Partner"},
        };
        for (const auto& [x, text] : headings) f.text(g.x(x), g.lineY(4), QString::fromUtf8(text));
        f.rule(g.lineY(5));
        f.setBodyFont();
        f.y = g.lineY(6);
    });

    ca::Cells cells(Table1.table(), Table3.table(), platform::registry::shortDateFormat());
    for (const ca::Entry& row : list.entries) {
        const std::vector<QString> c = cells.of(row);
        frame->beforeRow(cell(c, 1).trimmed() == QStringLiteral("0"));
        ReportFrame& f = *frame;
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
    if (frame->page() == 0) frame->beforeRow();
    frame->ensureRoom(2);
    frame->rule(frame->y);
    frame->down();
    frame->text(x2, frame->y, QStringLiteral("Összes rendezetlen : "), Align::Right);
    frame->text(x5, frame->y, QString::number(list.total), Align::Right);
    frame->rule(frame->y);
    return reports::finishReport(*this, *frame);
}
