// The invoice import and review screens; the widgets are named in
// invoice_import_screen.h.
#include "posting/invoice_import_screen.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "books/journal.h"
#include "platform/dialogs.h"
#include "platform/programs.h"
#include "platform/qt_texts.h"
#include "posting/invoice_import_logic.h"
#include "posting/invoice_list.h"
#include "posting/invoice_posting.h"
#include "posting/tetelek.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using panel_widgets::newButton;
using panel_widgets::newEdit;
using panel_widgets::newLabel;

// Restored by CheckBox23Click when list mode is turned on. A name without a folder is resolved
// against current_folder in xml_sortores.
const QString kDefaultList = QStringLiteral("Export_lista.xml");

// The named table inside the company's nav folder.
fs::path navFile(const Workspace& w, std::string_view name) {
    return w.companyFile(QString::fromUtf8(layout::kNavFolder.data()) + QLatin1Char('/') +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

// Existence is judged by whether resolvePath finds the table; nothing is opened.
bool tableExists(const fs::path& p) { return tables::resolvePath(p).has_value(); }

// The counterpart of showDefaults: reads the seven default widgets into a Defaults value.
invoice_import::Defaults defaultsShown(const posting::InvoiceImportPanel& p) {
    invoice_import::Defaults d;
    d.cashDebit = p.Edit56->text();
    d.cashCredit = p.Edit57->text();
    d.dailySummary = p.CheckBox12->isChecked();
    d.cashText = p.Edit58->text();
    d.otherDebit = p.Edit59->text();
    d.otherCredit = p.Edit60->text();
    d.otherText = p.Edit61->text();
    return d;
}

void showDefaults(posting::InvoiceImportPanel& p, const invoice_import::Defaults& d) {
    p.Edit56->setText(d.cashDebit);
    p.Edit57->setText(d.cashCredit);
    p.CheckBox12->setChecked(d.dailySummary);
    p.Edit58->setText(d.cashText);
    p.Edit59->setText(d.otherDebit);
    p.Edit60->setText(d.otherCredit);
    p.Edit61->setText(d.otherText);
}

// The row colour callback of DBGrid9. A missing tartozik field counts as empty (cyan), and a
// missing konyvelt field counts as not posted.
std::optional<QColor> colourOf(const tables::Table& t, uint32_t r) {
    const int debit = t.fieldIndex("tartozik");
    const int posted = t.fieldIndex("konyvelt");
    const auto c = invoice_import::reviewColour(debit >= 0 ? QString::fromStdString(t.getText(r, debit)) : QString(),
                                                posted >= 0 && t.get(r, posted).asBool());
    if (!c) return std::nullopt;
    switch (*c) {
    case invoice_import::RowColour::Red: return QColor(255, 0, 0);
    case invoice_import::RowColour::Cyan: return QColor(0x33, 0xFF, 0xFF);
    case invoice_import::RowColour::Green: return QColor(0, 255, 0);
    }
    // Reached only for a value outside the three enum cases.
    return std::nullopt;
}

}  // namespace

namespace posting {

InvoiceImportPanel::InvoiceImportPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_szamlaimport"));
    QWidget* p = this;
    auto* layout = new QVBoxLayout(p);
    auto* top = new QFormLayout;
    // Edit62 starts disabled even though it holds the list name; CheckBox23Click later sets both
    // its text and its enabled state.
    Edit62 = newEdit(p, QStringLiteral("Edit62"));
    Edit62->setText(kDefaultList);
    Edit62->setEnabled(false);
    top->addRow(newLabel(p, QStringLiteral("Számlák listája (xml)"), Edit62), Edit62);
    DateTimePicker10 = new QDateEdit(QDate::currentDate(), p);
    DateTimePicker10->setObjectName(QStringLiteral("DateTimePicker10"));
    DateTimePicker10->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    DateTimePicker10->setCalendarPopup(true);
    platform::useHungarianCalendar(DateTimePicker10);
    top->addRow(newLabel(p, QStringLiteral("Utolsó könyvelési dátum"), DateTimePicker10), DateTimePicker10);
    layout->addLayout(top);

    // A group of a debit and a credit account and a journal text.
    const auto group = [&](const QString& title, QLineEdit*& debit, const char* debitName, QLineEdit*& credit,
                           const char* creditName, QLineEdit*& text, const char* textName) {
        // Returns the form as well as the box, so the caller can insert CheckBox12 into the cash
        // group.
        auto* box = new QGroupBox(title, p);
        auto* form = new QFormLayout(box);
        debit = newEdit(box, QString::fromUtf8(debitName));
        credit = newEdit(box, QString::fromUtf8(creditName));
        text = newEdit(box, QString::fromUtf8(textName));
        form->addRow(newLabel(box, QStringLiteral("Tartozik"), debit), debit);
        form->addRow(newLabel(box, QStringLiteral("Követel"), credit), credit);
        form->addRow(newLabel(box, QStringLiteral("Szöveg"), text), text);
        return std::pair{box, form};
    };
    auto [cash, cashForm] =
        group(QStringLiteral("Készpénzes számlák"), Edit56, "Edit56", Edit57, "Edit57", Edit58, "Edit58");
    CheckBox12 = panel_widgets::newCheckBox(cash, QStringLiteral("Napi összesítés"), "CheckBox12");
    // Row 0 puts the summary box above the cash group's three account rows.
    cashForm->insertRow(0, CheckBox12);
    auto [other, otherForm] =
        group(QStringLiteral("Egyéb számlák"), Edit59, "Edit59", Edit60, "Edit60", Edit61, "Edit61");
    auto* groups = new QHBoxLayout;
    groups->addWidget(cash);
    groups->addWidget(other);
    layout->addLayout(groups);

    auto* boxes = new QHBoxLayout;
    CheckBox23 = panel_widgets::newCheckBox(p, QStringLiteral("Lista átvétele"), "CheckBox23");
    CheckBox20 = panel_widgets::newCheckBox(p, QStringLiteral("Kimenő számlák"), "CheckBox20");
    // The outgoing direction is chosen at start; CheckBox20Click and CheckBox21Click keep the two
    // boxes opposite.
    CheckBox20->setChecked(true);
    CheckBox21 = panel_widgets::newCheckBox(p, QStringLiteral("Beérkező számlák"), "CheckBox21");
    // CheckBox30 has no text of its own; the label added after it carries its caption.
    CheckBox30 = panel_widgets::newCheckBox(p, QString(), "CheckBox30");
    for (QCheckBox* b : {CheckBox23, CheckBox20, CheckBox21, CheckBox30}) boxes->addWidget(b);
    boxes->addWidget(newLabel(p, QStringLiteral("Partner nélküli (magánszemély)"), CheckBox30));
    boxes->addStretch();
    layout->addLayout(boxes);
    ProgressBar2 = new QProgressBar(p);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setValue(0);
    layout->addWidget(ProgressBar2);
    auto* buttons = new QHBoxLayout;
    Button27 = newButton(p, QStringLiteral("Számlák átvétele"), QStringLiteral("Button27"));
    buttons->addWidget(Button27);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    // clicked is emitted for user clicks, not for setChecked. So the handlers that set the other
    // box's state do not set off each other.
    connect(CheckBox20, &QCheckBox::clicked, this, &InvoiceImportPanel::CheckBox20Click);
    connect(CheckBox21, &QCheckBox::clicked, this, &InvoiceImportPanel::CheckBox21Click);
    connect(CheckBox23, &QCheckBox::clicked, this, &InvoiceImportPanel::CheckBox23Click);
    connect(Button27, &QPushButton::clicked, this, &InvoiceImportPanel::Button27Click);
}

// Keeps a reference to the import panel, whose widgets supply the direction and posting texts for
// DBGrid9DblClick and Button40Click.
InvoiceReviewPanel::InvoiceReviewPanel(Workspace& ws, InvoiceImportPanel& import, QWidget* parent)
    : QWidget(parent), ws_(ws), import_(import) {
    setObjectName(QStringLiteral("Panel_kontir"));
    QWidget* r = this;
    auto* review = new QVBoxLayout(r);
    auto* legend = new QHBoxLayout;
    Label105 = new QLabel(QStringLiteral("Tartozik mező='-'    Nem könyvelendő"), r);
    Label105->setObjectName(QStringLiteral("Label105"));
    Label110 = new QLabel(QStringLiteral("Tartozik mező üres  Később könyvelendő"), r);
    Label110->setObjectName(QStringLiteral("Label110"));
    legend->addWidget(Label105);
    legend->addWidget(Label110);
    legend->addStretch();
    review->addLayout(legend);
    DBGrid9 = new DbGrid(r);
    DBGrid9->setObjectName(QStringLiteral("DBGrid9"));
    DBGrid9->setEditable(true);
    // Each row of the grid is coloured by colourOf from its own tartozik and konyvelt values.
    DBGrid9->tableModel()->rowColour = colourOf;
    review->addWidget(DBGrid9, 1);
    auto* reviewButtons = new QHBoxLayout;
    Button40 = newButton(r, QStringLiteral("Könyvelés"), QStringLiteral("Button40"));
    Button41 = newButton(r, QStringLiteral("Kilépés"), QStringLiteral("Button41"));
    reviewButtons->addWidget(Button40);
    reviewButtons->addWidget(Button41);
    reviewButtons->addStretch();
    review->addLayout(reviewButtons);
    connect(DBGrid9, &DbGrid::rowDoubleClicked, this, [this] { DBGrid9DblClick(); });
    connect(Button40, &QPushButton::clicked, this, &InvoiceReviewPanel::Button40Click);
    connect(Button41, &QPushButton::clicked, this, &InvoiceReviewPanel::Button41Click);
    // Form1 is owned by this panel and deleted in its destructor.
    Form1 = new TForm1(ws_);  // hidden until the review shows it
}

InvoiceReviewPanel::~InvoiceReviewPanel() { delete Form1; }

// ---------------------------------------------------------------- the download tool

void InvoiceImportPanel::NAvszmlaletlts1Click() {
    // Plain concatenation, so program_folder must already end with a separator.
    const QString program = ws_.program_folder + QStringLiteral("vorkalin");
    if (!QFileInfo(program).isExecutable()) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("A NAV számlák letöltő programja (vorkalin) nincs telepítve a "
                                                        "program mappájában."));
        return;
    }
    const QString nav = ws_.companyPath(QString::fromUtf8(layout::kNavFolder.data()));
    if (!QFileInfo(nav).isDir()) {
        platform::dialogs::error(ws_.mainWindow(), QStringLiteral("A cég nav mappája nem található: ") + nav);
        return;
    }
    // The last two characters of current_year are passed; a four-digit year gives its final two
    // digits.
    const QString year = ws_.current_year.right(2);
    // When download_starter is set, it replaces the platform starter, with the same program,
    // arguments and working folder.
    const bool started = download_starter ? download_starter(program, {year}, nav)
                                          : platform::programs::start(program, {year}, nav);
    if (!started) {
        platform::dialogs::error(ws_.mainWindow(), QStringLiteral("A NAV számlák letöltő programja nem indítható: ") + program);
        return;
    }
    // Files named without a folder belong to the company folder from now on.
    ws_.current_folder = ws_.data_folder.endsWith('/') ? ws_.data_folder : ws_.data_folder + QLatin1Char('/');
}

// ---------------------------------------------------------------- the import screen

void InvoiceImportPanel::Szmlktvtele1Click() {
    TableComponent& Table4 = ws_.Table4;
    // The shown values are the starting point, so keys without a settings row keep what the screen
    // already holds.
    invoice_import::Defaults d = defaultsShown(*this);
    try {
        Table4.openFile(ws_.companyFile(QString::fromUtf8(layout::kSettings.data())), tables::OpenMode::Shared);
        DateTimePicker10->setDate(QDate::currentDate());
        invoice_import::loadDefaults(Table4.table(), CheckBox20->isChecked(), d);
    } catch (const std::exception& e) {
        // Table4 is closed and its file cleared on both paths, because Button27Click reuses it for
        // the settings and then for the invoice headers.
        Table4.close();
        Table4.clearFile();
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    Table4.close();
    Table4.clearFile();
    showDefaults(*this, d);
    // Panels are hidden only when this panel is not yet showing, so calls from the direction boxes
    // just reload the defaults.
    if (!isVisible()) {
        ws_.panelki();
        show();
    }
}

// Keeps the two direction boxes opposite and mirrors them into the workspace flags, then reloads
// the defaults of the new direction. Clicking the already-checked box unchecks it, which selects
// the other direction.
void InvoiceImportPanel::CheckBox20Click() {
    CheckBox21->setChecked(!CheckBox20->isChecked());
    ws_.import_outgoing = CheckBox20->isChecked();
    ws_.import_incoming = !ws_.import_outgoing;
    Szmlktvtele1Click();
}

void InvoiceImportPanel::CheckBox21Click() {
    CheckBox20->setChecked(!CheckBox21->isChecked());
    ws_.import_incoming = CheckBox21->isChecked();
    ws_.import_outgoing = !ws_.import_incoming;
    Szmlktvtele1Click();
}

// List mode forces the outgoing direction, today's date, and locks the direction and date widgets.
// Leaving list mode unlocks them and shows "NAV" in the disabled name field.
void InvoiceImportPanel::CheckBox23Click() {
    const bool fromList = CheckBox23->isChecked();
    QLineEdit* listFile = Edit62;
    QDateEdit* lastDate = DateTimePicker10;
    listFile->setText(fromList ? kDefaultList : QStringLiteral("NAV"));
    listFile->setEnabled(fromList);
    if (fromList) {
        // The list fills the outgoing tables only.
        CheckBox20->setChecked(true);
        CheckBox21->setChecked(false);
        ws_.import_outgoing = true;
        ws_.import_incoming = false;
        lastDate->setDate(QDate::currentDate());
    }
    CheckBox20->setEnabled(!fromList);
    CheckBox21->setEnabled(!fromList);
    lastDate->setEnabled(!fromList);
}

void InvoiceImportPanel::Button27Click() {
    TableComponent& Table4 = ws_.Table4;
    TableComponent& Table5 = ws_.Table5;
    // Set before validation; Button41Click clears it again.
    ws_.close_command_greyed = true;
    const bool outgoing = CheckBox20->isChecked();
    const invoice_import::Defaults d = defaultsShown(*this);
    // Runs the checks in order and returns the first failure text, or an empty string when every
    // check passes. The order is: the headers table exists, the cash accounts, the other accounts,
    // the payable VAT key. Defaults are stored and the current month row is ensured only after all
    // checks pass.
    const QString message = [&]() -> QString {
        try {
            Table4.openFile(ws_.companyFile(QString::fromUtf8(layout::kSettings.data())), tables::OpenMode::Shared);
            if (!tableExists(navFile(ws_, outgoing ? layout::kOutgoingHeaders : layout::kIncomingHeaders)))
                return QStringLiteral("Hibás  a számlák elérési útja");
            const tables::Table& chart = ws_.Table2.table();
            // The credit edit is checked before the debit, and focus goes to the first edit that
            // fails.
            for (QLineEdit* account : {Edit57, Edit56})
                if (!invoice_import::accountExists(chart, account->text())) {
                    account->setFocus();
                    return QStringLiteral("Hibás/hiányos a készpénzes számlák könyvelési számlaszáma");
                }
            for (QLineEdit* account : {Edit60, Edit59})
                if (!invoice_import::accountExists(chart, account->text())) {
                    account->setFocus();
                    return QStringLiteral("Hibás/hiányos az egyéb számlák könyvelési számlaszáma");
                }
            if (!invoice_import::hasSettingsKey(Table4.table(), QString::fromUtf8(layout::settings::kPayableVat.data())))
                return QStringLiteral("Hibás/hiányos a Befizetendő ÁFA könyvelési számlaszáma");
            invoice_import::storeDefaults(Table4.table(), outgoing, d);
            books::currentMonth(Table4.table());  // the row "aktuális hónap" is made when missing
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }();
    if (!message.isEmpty()) {
        Table4.close();
        platform::dialogs::message(ws_.mainWindow(), message);
        // Only the missing payable VAT key leads to the general accounts, and only when that hook
        // is set.
        if (message.startsWith(QStringLiteral("Hibás/hiányos a Befizetendő")) && showGeneralAccounts) showGeneralAccounts();
        return;
    }
    try {
        // Table4 is reopened on the direction's headers and Table5 on its lines, replacing the
        // settings table used above.
        Table4.close();
        Table5.close();
        Table4.openFile(navFile(ws_, outgoing ? layout::kOutgoingHeaders : layout::kIncomingHeaders),
                        tables::OpenMode::Shared);
        Table5.openFile(navFile(ws_, outgoing ? layout::kOutgoingLines : layout::kIncomingLines),
                        tables::OpenMode::Shared);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // A list import that should not go on leaves the tables open and the review unshown.
    if (CheckBox23->isChecked() && !xml_sortores()) return;
    ws_.panelki();
    DbGrid* grid = review_->DBGrid9;
    const QString partner = outgoing ? QStringLiteral("nev1") : QStringLiteral("e_nev1");
    std::vector<GridColumn> columns;
    // The partner column depends on direction and is 250 wide; the other columns are 100.
    for (const QString& f : {QStringLiteral("sz_kelte"), QStringLiteral("szamlaszam"), QStringLiteral("vegosszeg"),
                             QStringLiteral("tartozik"), QStringLiteral("kovetel"), partner})
        columns.push_back({f, f, f == partner ? 250 : 100});
    try {
        // Every header that does not start with "-" gets the shown defaults before the review. A
        // failure is reported, but the review still opens.
        invoice_import::applyDefaultAccounts(Table4.table(), d);
        Table4.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    grid->bind(&Table4, columns);
    review_->show();
    grid->setFocus();
}

// Returns whether the review should go on: true on success, true for a missing list file (with
// focus on Edit62), true for kNotAList, and false for any other list error or other exception.
bool InvoiceImportPanel::xml_sortores() {
    TableComponent& Table4 = ws_.Table4;
    TableComponent& Table5 = ws_.Table5;
    QString name = Edit62->text().trimmed();
    // A name without a folder belongs to the current folder.
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(ws_.current_folder).filePath(name);
    try {
        invoice_list::importList(fs::path(path.toStdString()), Table4.table(), Table5.table());
        Table4.refresh();
        Table5.refresh();
    } catch (const invoice_list::ListError& e) {
        const QString text = QString::fromUtf8(e.what());
        platform::dialogs::message(ws_.mainWindow(), text);
        if (text == QString::fromUtf8(invoice_list::kMissingFile.data())) {
            Edit62->setFocus();
            return true;  // the review goes on without the list
        }
        return text == QString::fromUtf8(invoice_list::kNotAList.data());
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the review screen

void InvoiceReviewPanel::DBGrid9DblClick() {
    // items_mode defaults to the items view. Only a double-click in a column named NEV1 (in any
    // case) asks to switch to partners, so the incoming grid's e_nev1 column never does.
    if (!Form1) return;
    Form1->items_mode = QStringLiteral("tetelek");
    DbGrid* grid = DBGrid9;
    const int column = grid->currentIndex().column();
    const auto& columns = grid->tableModel()->columns();
    if (column >= 0 && static_cast<size_t>(column) < columns.size() &&
        columns[static_cast<size_t>(column)].field.toUpper() == QStringLiteral("NEV1")) {
        if (!platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("partner csere"),
                                        QStringLiteral("Sszeretné a partnert megváltoztatni ?")))
            return;
        Form1->items_mode = QStringLiteral("partnerek");
    }
    Form1->items_folder = ws_.data_folder;
    Form1->items_outgoing = import_.CheckBox20->isChecked();
    Form1->showItems();
}

void InvoiceReviewPanel::Button40Click() {
    TableComponent& Table1 = ws_.Table1;
    TableComponent& Table3 = ws_.Table3;
    TableComponent& Table4 = ws_.Table4;
    invoice_posting::Settings s;
    s.outgoing = import_.CheckBox20->isChecked();
    // The last issue date comes from DateTimePicker10, converted field by field.
    s.lastIssueDate = [&] {
        const QDate d = import_.DateTimePicker10->date();
        return tables::Date{d.year(), d.month(), d.day()};
    }();
    s.privatePersons = import_.CheckBox30->isChecked();
    s.cashText = import_.Edit58->text();
    s.otherText = import_.Edit61->text();
    s.payableVat = ws_.payable_vat_account;
    s.reclaimableVat = ws_.reclaimable_vat_account;
    QProgressBar* bar = import_.ProgressBar2;
    invoice_posting::Result result;
    try {
        // Thrown so that a closed header table takes the same error path as posting failures.
        if (!Table4.isOpen()) throw tables::TableError("A számlák táblája nincs megnyitva.");
        // The journal in physical order; the month from the settings.
        const fs::path journalFile = ws_.companyFile(QString::fromUtf8(layout::kJournal.data()));
        // When Table1 already points at the journal, it is reused with no tag and no filter;
        // otherwise it is opened with the journal's tags.
        if (Table1.pointsAt(journalFile)) {
            Table1.setTag({});
            Table1.clearFilter();
            Table1.reopen();
        } else {
            Table1.openFile(journalFile, tables::OpenMode::Shared, {}, layout::journalTags());
        }
        {
            // The settings table is opened in its own scope, so it is closed again before posting
            // starts.
            auto settings = tables::Table::open(ws_.companyFile(QString::fromUtf8(layout::kSettings.data())),
                                                tables::OpenMode::Shared);
            s.month = books::currentMonth(*settings);
        }
        Table4.table().refresh();
        // The bar's range is the header table's record count, and each callback from postInvoices
        // advances it by one.
        bar->setRange(0, static_cast<int>(Table4.table().recordCount()));
        bar->setValue(0);
        result = invoice_posting::postInvoices(Table4.table(), Table1.table(), Table3.table(), s,
                                               [bar] { bar->setValue(bar->value() + 1); });
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    // All three tables are refreshed even after an error, so the grids show whatever was written
    // before it.
    Table1.refresh();
    Table3.refresh();
    Table4.refresh();
    if (!result.error.isEmpty()) {
        platform::dialogs::error(ws_.mainWindow(), result.error);
        return;
    }
    // Table4 is closed only on success; after an error the review stays on the open headers.
    Table4.close();
    platform::dialogs::message(ws_.mainWindow(), invoice_posting::closingMessage(result));
    ws_.panelki();
}

void InvoiceReviewPanel::Button41Click() {
    // Undoes the flag set in Button27Click, then closes the headers and hides the panels.
    ws_.close_command_greyed = false;
    ws_.Table4.close();
    ws_.panelki();
}

}  // namespace posting
