// The VAT table ("ÁFA tábla") and its panel Panel_afa: the kind, the months,
// the side and the account prefix are chosen, the lines are selected by
// vat_table_logic into the report arrays, and afatabla draws them in
// landscape through the report frame.
#include "vat_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/report_frame.h"
#include "reports/vat_table_logic.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace reports {

namespace vt = vat_table;

namespace {

// Every list is editable, but typed text stays in the edit field and is never added as an item.
// With no completer, typing is not filled out to the nearest item, so Button23Click reads exactly
// what was typed.
QComboBox* newList(QWidget* panel, const char* name) {
    auto* box = new QComboBox(panel);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);  // every list takes typed text too
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMinimumContentsLength(16);
    return box;
}

// The box's items from the list, the first one chosen; no change is reported.
void fillList(QComboBox* box, const QStringList& items) {
    // The blocker is what keeps the menu's reset from firing ComboBox1Change. It lifts when the
    // function returns, after the new items and choice are in place.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    // An empty list leaves no item chosen and the edit field blank, as the account list ComboBox6
    // is left on each opening.
    box->setCurrentIndex(items.isEmpty() ? -1 : 0);
    if (items.isEmpty()) box->setEditText(QString());
}

// Chooses the item of that text, or types it when the list lacks it.
void choose(QComboBox* box, const QString& text) {
    // findText matches the whole text exactly and case-sensitively, so a near match is typed in
    // rather than chosen. Signals are not blocked here, so choosing on ComboBox1 would run
    // ComboBox1Change.
    const int i = box->findText(text);
    if (i >= 0) box->setCurrentIndex(i);
    else box->setEditText(text);
}

// A row shorter than the index gives an empty cell, so a short row draws blanks instead of
// failing.
QString cellOf(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

// The header's second cell (index 1) of the given row. A missing row or cell gives empty text, so
// a heading slot stays blank.
QString headerCell(const std::vector<std::vector<QString>>& header, size_t row) {
    return row < header.size() ? cellOf(header[row], 1) : QString();
}

}  // namespace

VatTablePanel::VatTablePanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using namespace panel_widgets;
    setObjectName(QStringLiteral("Panel_afa"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox1 = newList(this, "ComboBox1");
    ComboBox2 = newList(this, "ComboBox2");
    ComboBox4 = newList(this, "ComboBox4");
    ComboBox5 = newList(this, "ComboBox5");
    ComboBox6 = newList(this, "ComboBox6");
    form->addRow(newLabel(this, QStringLiteral("ÁFA tipus"), ComboBox1), ComboBox1);
    form->addRow(newLabel(this, QStringLiteral("Kezdő hónap"), ComboBox2), ComboBox2);
    form->addRow(newLabel(this, QStringLiteral("Hónapok száma"), ComboBox4), ComboBox4);
    form->addRow(newLabel(this, QStringLiteral("Lista tipusa"), ComboBox5), ComboBox5);
    form->addRow(newLabel(this, QStringLiteral("Számlaszám"), ComboBox6), ComboBox6);
    outer->addLayout(form);

    CheckBox10 = new QCheckBox(QStringLiteral("Nyomtatóra"), this);
    CheckBox10->setObjectName(QStringLiteral("CheckBox10"));
    outer->addWidget(CheckBox10);
    auto* buttons = new QHBoxLayout;
    Button23 = addButton(this, buttons, QStringLiteral("Lista készítés"), QStringLiteral("Button23"));
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    // Tab order follows the form from top to bottom, then the printer box, then the button.
    QWidget::setTabOrder(ComboBox1, ComboBox2);
    QWidget::setTabOrder(ComboBox2, ComboBox4);
    QWidget::setTabOrder(ComboBox4, ComboBox5);
    QWidget::setTabOrder(ComboBox5, ComboBox6);
    QWidget::setTabOrder(ComboBox6, CheckBox10);
    QWidget::setTabOrder(CheckBox10, Button23);
    // A kind chosen or typed by the user; the menu's reset is not one.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &VatTablePanel::ComboBox1Change);
    connect(Button23, &QPushButton::clicked, this, &VatTablePanel::Button23Click);
}

void VatTablePanel::FAtbla1Click() {
    // The lists as the company's opening set them; each on its first item.
    // The side list keeps its visibility: only a change of kind sets it.
    fillList(ComboBox1, ws_.vat_screen_lists.kinds);
    fillList(ComboBox2, ws_.vat_screen_lists.startMonths);
    fillList(ComboBox4, ws_.vat_screen_lists.monthCounts);
    fillList(ComboBox5, ws_.vat_screen_lists.listKinds);
    // The account list gets no items and no text; whatever is typed there is passed on as the
    // account prefix.
    fillList(ComboBox6, {});
    CheckBox10->setChecked(false);
    show();
}

void VatTablePanel::ComboBox1Change() {
    // Reverse charge forces the side to reclaimable and hides the list. The hidden box still holds
    // that text, and Button23Click reads it like any other choice.
    if (ComboBox1->currentText() == vt::kReverseCharge) {
        choose(ComboBox5, vt::kReclaimable);
        ComboBox5->hide();
    } else {
        ComboBox5->show();
    }
}

void VatTablePanel::Button23Click() {
    // The five choices are read before any table is opened, so the report uses what the panel
    // showed when the button was pressed.
    const vt::Choice choice{ComboBox1->currentText(), ComboBox2->currentText(), ComboBox4->currentText(),
                            ComboBox5->currentText(), ComboBox6->currentText()};

    // The two VAT accounts as the settings table holds them now.
    TableComponent& settings = ws_.Table4;
    vt::VatAccounts accounts;
    try {
        const auto& name = tables::layout::kSettings;
        settings.openFile(ws_.companyFile(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))),
                          tables::OpenMode::Shared);
        accounts = vt::readVatAccounts(settings.table());
        // The settings table is closed and its file cleared on success and on failure alike, so
        // Table4 never stays bound to the settings file. A failure shows its message and stops
        // before the journal is touched.
        settings.close();
        settings.clearFile();
    } catch (const std::exception& e) {
        settings.close();
        settings.clearFile();
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }

    try {
        if (!ws_.Table1.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        // With what other users posted since.
        ws_.Table1.refresh();
        // The header must be set before afatabla runs, because the page header reads its cells 1,
        // 2, 3, 5, 7 and 9.
        ws_.report_header = vt::header(choice);
        // The rows go to the pages as they are made; report_rows keeps none.
        ws_.report_rows.clear();
        // afatabla's result is not checked; a report that never began or did not finish ends this
        // click silently.
        afatabla(vt::selection(choice), accounts);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
}

bool VatTablePanel::afatabla(const vt::Selection& selection, const vt::VatAccounts& accounts) {
    const bool toPrinter = CheckBox10->isChecked();
    std::unique_ptr<ReportFrame> frame =
        beginReport(ws_, {QStringLiteral("Áfa tábla"), Orientation::Landscape, 0.028, 5}, toPrinter);
    // With no frame, nothing is drawn and false is returned.
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    const int halfLine = roundHalfEven(g.lineHeight / 2.0);
    const QString title = headerCell(ws_.report_header, 1);
    const QString period = headerCell(ws_.report_header, 2);

    // x is a fraction of the page width, turned into a position by g.x. The lowered headings
    // (client name, description, amount) have no second-row word beneath them, so they sit half a
    // line down, between the two heading lines.
    struct Heading {
        QString text;
        double x;
        bool lower = false;  // half a line lower
    };
    // Cells 3, 5, 7 and 9 of the header come from vt::header(choice) and head the rate column
    // groups; the "alap"/"áfa" pairs of the second row stand under them.
    const std::vector<Heading> first = {
        {QStringLiteral("Ikt."), 0.03},
        {QStringLiteral("Bizonylat"), 0.133},
        {QStringLiteral("Fök.száml."), 0.26},
        {QStringLiteral("Ügyfél neve"), 0.3507, true},
        {QStringLiteral("Telj."), 0.4376},
        {QStringLiteral("Megnevezés"), 0.5276, true},
        {QStringLiteral("Összeg"), 0.61, true},
        {headerCell(ws_.report_header, 3), 0.68},
        {headerCell(ws_.report_header, 5), 0.76},
        {headerCell(ws_.report_header, 7), 0.84},
        {QStringLiteral("ÁFA"), 0.9},
        {headerCell(ws_.report_header, 9), 0.96},
    };
    const std::vector<Heading> second = {
        {QStringLiteral("szám"), 0.03},   {QStringLiteral("száma"), 0.093}, {QStringLiteral("kelte"), 0.1739},
        {QStringLiteral("kelte"), 0.2376}, {QStringLiteral("száma"), 0.2739}, {QStringLiteral("dátuma"), 0.4376},
        {QStringLiteral("alap"), 0.66},   {QStringLiteral("áfa"), 0.7},     {QStringLiteral("alap"), 0.74},
        {QStringLiteral("áfa"), 0.78},    {QStringLiteral("alap"), 0.82},   {QStringLiteral("áfa"), 0.86},
        {QStringLiteral("mentes"), 0.9},  {QStringLiteral("alap"), 0.94},   {QStringLiteral("áfa"), 0.98},
    };

    // The page header refers to this function's locals (title, period, the heading lists, g,
    // halfLine), so it may only be run while afatabla is running.
    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
        f.title(title);  // bold from here to the column headings
        f.setFontSize(5);
        f.text(g.x(0.0186), g.lineY(3), period);
        f.rule(g.lineY(4));
        for (const Heading& h : first) f.text(g.x(h.x), g.lineY(5) + (h.lower ? halfLine : 0), h.text, Align::Center);
        for (const Heading& h : second) f.text(g.x(h.x), g.lineY(6), h.text, Align::Center);
        f.rule(g.lineY(7));
        f.setBodyFont();
        f.y = g.lineY(8);
    });

    // The amount columns' right edges.
    const std::array<double, vt::kAmountColumns> amountFractions = {0.63, 0.67, 0.71, 0.75, 0.79,
                                                                     0.83, 0.87, 0.91, 0.95, 0.99};
    // Ten right edges spaced 0.04 of the width apart, from 0.63 to 0.99, are turned into page
    // positions once instead of for every row.
    std::array<int, vt::kAmountColumns> amountX{};
    for (size_t c = 0; c < amountX.size(); ++c) amountX[c] = g.x(amountFractions[c]);

    auto draw = [&](const std::vector<QString>& r) {
        // The flag tells the frame whether the row's cell 1 reads "0".
        frame->beforeRow(cellOf(r, 1).trimmed() == QLatin1String("0"));
        ReportFrame& f = *frame;
        f.text(g.x(0.0451), f.y, cellOf(r, 1).trimmed(), Align::Right);
        const QString document = cellOf(r, 2).trimmed();
        // A document number longer than 20 characters is drawn in size 4 so that it fits its
        // column; the body font is restored right after. Cell 4 is not drawn.
        if (document.size() > 20) f.setFontSize(4);
        f.text(g.x(0.1504), f.y, document, Align::Right);
        f.setBodyFont();
        f.text(g.x(0.2032), f.y, cellOf(r, 3), Align::Right);
        f.text(g.x(0.2541), f.y, cellOf(r, 5).trimmed(), Align::Right);
        f.text(g.x(0.3032), f.y, cellOf(r, 6), Align::Right);
        f.text(g.x(0.3141), f.y, cellOf(r, 7).trimmed());
        f.text(g.x(0.4241), f.y, cellOf(r, 8).trimmed());
        f.setFontSize(4);
        // Cell 9 is cut to 20 characters and drawn small, then the body font is restored before
        // the amounts.
        f.text(g.x(0.48), f.y, cellOf(r, 9).trimmed().left(20));
        f.setBodyFont();
        for (size_t c = 0; c < amountX.size(); ++c)
            f.text(amountX[c], f.y, cellOf(r, vt::cell::kFirstAmount + c).trimmed(), Align::Right);
        f.down();
    };

    // The totals block: six lines kept together on a page, so that none of
    // them falls below the page's edge.
    const vt::Totals sums =
        vt::forEachRow(ws_.Table1.table(), selection, accounts, platform::registry::shortDateFormat(), draw);
    const std::vector<QString> totals = vt::totalsRow(sums);
    frame->beforeRow(cellOf(totals, 1).trimmed() == QLatin1String("0"));
    frame->ensureRoom(6);
    ReportFrame& f = *frame;
    f.setBodyFont();
    f.rule(f.y);
    f.down();
    f.text(g.x(0.2241), f.y, QStringLiteral("Ö  S  S  Z  E  S  E  N"));
    // The total line is printed from the numeric sums, not from the totals row's strings; cells 2
    // and 3 of that row fill the two account lines below.
    for (size_t c = 0; c < amountX.size(); ++c) f.text(amountX[c], f.y, QString::number(sums.columns[c]), Align::Right);
    f.down();
    f.rule(f.y);
    f.down(2);
    f.text(g.x(0.1504), f.y, QStringLiteral("Befizetendő Áfa számlaszámra könyvelt tételek       :"));
    f.text(g.x(0.4241), f.y, cellOf(totals, 2), Align::Right);
    f.down();
    f.text(g.x(0.1504), f.y, QStringLiteral("Visszaigényelhető Áfa számlaszámra könyvelt tételek :"));
    f.text(g.x(0.4241), f.y, cellOf(totals, 3), Align::Right);
    f.down();
    // The report's outcome is whatever finishReport returns.
    return finishReport(ws_, *frame);
}

}  // namespace reports
