// The invoice import screen (Panel_szamlaimport), the review screen
// (Panel_kontir) and the start of the invoice download tool.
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
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/programs.h"
#include "platform/qt_texts.h"
#include "posting/invoice_import_logic.h"
#include "posting/invoice_list.h"
#include "posting/invoice_posting.h"
#include "posting/tetelek.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "tavira1.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using panel_widgets::newButton;
using panel_widgets::newEdit;
using panel_widgets::newLabel;

const QString kImportPanel = QStringLiteral("Panel_szamlaimport");
const QString kReviewPanel = QStringLiteral("Panel_kontir");
const QString kDefaultList = QStringLiteral("Export_lista.xml");

fs::path navFile(const TForm2& w, std::string_view name) {
    return w.companyFile(QString::fromUtf8(layout::kNavFolder.data()) + QLatin1Char('/') +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

bool tableExists(const fs::path& p) { return tables::resolvePath(p).has_value(); }

QLineEdit* edit(const TForm2& w, const char* name) { return w.widget<QLineEdit>(name); }

bool outgoingChosen(const TForm2& w) { return w.widget<QCheckBox>("CheckBox20")->isChecked(); }

invoice_import::Defaults defaultsShown(const TForm2& w) {
    invoice_import::Defaults d;
    d.cashDebit = edit(w, "Edit56")->text();
    d.cashCredit = edit(w, "Edit57")->text();
    d.dailySummary = w.widget<QCheckBox>("CheckBox12")->isChecked();
    d.cashText = edit(w, "Edit58")->text();
    d.otherDebit = edit(w, "Edit59")->text();
    d.otherCredit = edit(w, "Edit60")->text();
    d.otherText = edit(w, "Edit61")->text();
    return d;
}

void showDefaults(TForm2& w, const invoice_import::Defaults& d) {
    edit(w, "Edit56")->setText(d.cashDebit);
    edit(w, "Edit57")->setText(d.cashCredit);
    w.widget<QCheckBox>("CheckBox12")->setChecked(d.dailySummary);
    edit(w, "Edit58")->setText(d.cashText);
    edit(w, "Edit59")->setText(d.otherDebit);
    edit(w, "Edit60")->setText(d.otherCredit);
    edit(w, "Edit61")->setText(d.otherText);
}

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
    return std::nullopt;
}

}  // namespace

void TForm2::buildInvoiceImportPanels() {
    // ---- the import screen
    QWidget* p = panel(kImportPanel);
    auto* layout = new QVBoxLayout(p);
    auto* top = new QFormLayout;
    QLineEdit* listFile = newEdit(p, QStringLiteral("Edit62"));
    listFile->setText(kDefaultList);
    listFile->setEnabled(false);
    top->addRow(newLabel(p, QStringLiteral("Számlák listája (xml)"), listFile), listFile);
    auto* lastDate = new QDateEdit(QDate::currentDate(), p);
    lastDate->setObjectName(QStringLiteral("DateTimePicker10"));
    lastDate->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    lastDate->setCalendarPopup(true);
    platform::useHungarianCalendar(lastDate);
    top->addRow(newLabel(p, QStringLiteral("Utolsó könyvelési dátum"), lastDate), lastDate);
    layout->addLayout(top);

    const auto group = [&](const QString& title, const char* debit, const char* credit, const char* text) {
        auto* box = new QGroupBox(title, p);
        auto* form = new QFormLayout(box);
        QLineEdit* d = newEdit(box, QString::fromUtf8(debit));
        QLineEdit* c = newEdit(box, QString::fromUtf8(credit));
        QLineEdit* t = newEdit(box, QString::fromUtf8(text));
        form->addRow(newLabel(box, QStringLiteral("Tartozik"), d), d);
        form->addRow(newLabel(box, QStringLiteral("Követel"), c), c);
        form->addRow(newLabel(box, QStringLiteral("Szöveg"), t), t);
        return std::pair{box, form};
    };
    auto [cash, cashForm] = group(QStringLiteral("Készpénzes számlák"), "Edit56", "Edit57", "Edit58");
    cashForm->insertRow(0, panel_widgets::newCheckBox(cash, QStringLiteral("Napi összesítés"), "CheckBox12"));
    auto [other, otherForm] = group(QStringLiteral("Egyéb számlák"), "Edit59", "Edit60", "Edit61");
    auto* groups = new QHBoxLayout;
    groups->addWidget(cash);
    groups->addWidget(other);
    layout->addLayout(groups);

    auto* boxes = new QHBoxLayout;
    QCheckBox* fromList = panel_widgets::newCheckBox(p, QStringLiteral("Lista átvétele"), "CheckBox23");
    QCheckBox* outgoing = panel_widgets::newCheckBox(p, QStringLiteral("Kimenő számlák"), "CheckBox20");
    outgoing->setChecked(true);
    QCheckBox* incoming = panel_widgets::newCheckBox(p, QStringLiteral("Beérkező számlák"), "CheckBox21");
    QCheckBox* privatePersons = panel_widgets::newCheckBox(p, QString(), "CheckBox30");
    for (QWidget* w : {static_cast<QWidget*>(fromList), static_cast<QWidget*>(outgoing),
                       static_cast<QWidget*>(incoming), static_cast<QWidget*>(privatePersons)})
        boxes->addWidget(w);
    boxes->addWidget(newLabel(p, QStringLiteral("Partner nélküli (magánszemély)"), privatePersons));
    boxes->addStretch();
    layout->addLayout(boxes);
    auto* bar = new QProgressBar(p);
    bar->setObjectName(QStringLiteral("ProgressBar2"));
    bar->setValue(0);
    layout->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    QPushButton* start = newButton(p, QStringLiteral("Számlák átvétele"), QStringLiteral("Button27"));
    buttons->addWidget(start);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(outgoing, &QCheckBox::clicked, this, &TForm2::CheckBox20Click);
    connect(incoming, &QCheckBox::clicked, this, &TForm2::CheckBox21Click);
    connect(fromList, &QCheckBox::clicked, this, &TForm2::CheckBox23Click);
    connect(start, &QPushButton::clicked, this, &TForm2::Button27Click);

    // ---- the review screen
    QWidget* r = panel(kReviewPanel);
    auto* review = new QVBoxLayout(r);
    auto* legend = new QHBoxLayout;
    auto* never = new QLabel(QStringLiteral("Tartozik mező='-'    Nem könyvelendő"), r);
    never->setObjectName(QStringLiteral("Label105"));
    auto* later = new QLabel(QStringLiteral("Tartozik mező üres  Később könyvelendő"), r);
    later->setObjectName(QStringLiteral("Label110"));
    legend->addWidget(never);
    legend->addWidget(later);
    legend->addStretch();
    review->addLayout(legend);
    auto* grid = new DbGrid(r);
    grid->setObjectName(QStringLiteral("DBGrid9"));
    grid->setEditable(true);
    grid->tableModel()->rowColour = colourOf;
    review->addWidget(grid, 1);
    auto* reviewButtons = new QHBoxLayout;
    QPushButton* post = newButton(r, QStringLiteral("Könyvelés"), QStringLiteral("Button40"));
    QPushButton* leave = newButton(r, QStringLiteral("Kilépés"), QStringLiteral("Button41"));
    reviewButtons->addWidget(post);
    reviewButtons->addWidget(leave);
    reviewButtons->addStretch();
    review->addLayout(reviewButtons);
    connect(grid, &DbGrid::rowDoubleClicked, this, [this] { DBGrid9DblClick(); });
    connect(post, &QPushButton::clicked, this, &TForm2::Button40Click);
    connect(leave, &QPushButton::clicked, this, &TForm2::Button41Click);
}

// ---------------------------------------------------------------- the download tool

void TForm2::NAvszmlaletlts1Click() {
    const QString program = program_folder + QStringLiteral("vorkalin");
    if (!QFileInfo(program).isExecutable()) {
        platform::dialogs::message(this, QStringLiteral("A NAV számlák letöltő programja (vorkalin) nincs telepítve a "
                                                        "program mappájában."));
        return;
    }
    const QString nav = companyPath(QString::fromUtf8(layout::kNavFolder.data()));
    if (!QFileInfo(nav).isDir()) {
        platform::dialogs::error(this, QStringLiteral("A cég nav mappája nem található: ") + nav);
        return;
    }
    const QString year = current_year.right(2);
    const bool started = download_starter ? download_starter(program, {year}, nav)
                                          : platform::programs::start(program, {year}, nav);
    if (!started) {
        platform::dialogs::error(this, QStringLiteral("A NAV számlák letöltő programja nem indítható: ") + program);
        return;
    }
    // Files named without a folder belong to the company folder from now on.
    current_folder = data_folder.endsWith('/') ? data_folder : data_folder + QLatin1Char('/');
}

// ---------------------------------------------------------------- the import screen

void TForm2::Szmlktvtele1Click() {
    invoice_import::Defaults d = defaultsShown(*this);
    try {
        Table4.openFile(companyFile(QString::fromUtf8(layout::kSettings.data())), tables::OpenMode::Shared);
        widget<QDateEdit>("DateTimePicker10")->setDate(QDate::currentDate());
        invoice_import::loadDefaults(Table4.table(), outgoingChosen(*this), d);
    } catch (const std::exception& e) {
        Table4.close();
        Table4.clearFile();
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    Table4.close();
    Table4.clearFile();
    showDefaults(*this, d);
    QWidget* p = panel(kImportPanel);
    if (!p->isVisible()) {
        panelki();
        p->show();
    }
}

void TForm2::CheckBox20Click() {
    auto* outgoing = widget<QCheckBox>("CheckBox20");
    widget<QCheckBox>("CheckBox21")->setChecked(!outgoing->isChecked());
    import_outgoing = outgoing->isChecked();
    import_incoming = !import_outgoing;
    Szmlktvtele1Click();
}

void TForm2::CheckBox21Click() {
    auto* incoming = widget<QCheckBox>("CheckBox21");
    widget<QCheckBox>("CheckBox20")->setChecked(!incoming->isChecked());
    import_incoming = incoming->isChecked();
    import_outgoing = !import_incoming;
    Szmlktvtele1Click();
}

void TForm2::CheckBox23Click() {
    const bool fromList = widget<QCheckBox>("CheckBox23")->isChecked();
    QLineEdit* listFile = edit(*this, "Edit62");
    auto* lastDate = widget<QDateEdit>("DateTimePicker10");
    listFile->setText(fromList ? kDefaultList : QStringLiteral("NAV"));
    listFile->setEnabled(fromList);
    if (fromList) {
        // The list fills the outgoing tables only.
        widget<QCheckBox>("CheckBox20")->setChecked(true);
        widget<QCheckBox>("CheckBox21")->setChecked(false);
        import_outgoing = true;
        import_incoming = false;
        lastDate->setDate(QDate::currentDate());
    }
    widget<QCheckBox>("CheckBox20")->setEnabled(!fromList);
    widget<QCheckBox>("CheckBox21")->setEnabled(!fromList);
    lastDate->setEnabled(!fromList);
}

void TForm2::Button27Click() {
    close_command_greyed = true;
    const bool outgoing = outgoingChosen(*this);
    const invoice_import::Defaults d = defaultsShown(*this);
    const QString message = [&]() -> QString {
        try {
            Table4.openFile(companyFile(QString::fromUtf8(layout::kSettings.data())), tables::OpenMode::Shared);
            if (!tableExists(navFile(*this, outgoing ? layout::kOutgoingHeaders : layout::kIncomingHeaders)))
                return QStringLiteral("Hibás  a számlák elérési útja");
            const tables::Table& chart = Table2.table();
            for (const char* name : {"Edit57", "Edit56"})
                if (!invoice_import::accountExists(chart, edit(*this, name)->text())) {
                    edit(*this, name)->setFocus();
                    return QStringLiteral("Hibás/hiányos a készpénzes számlák könyvelési számlaszáma");
                }
            for (const char* name : {"Edit60", "Edit59"})
                if (!invoice_import::accountExists(chart, edit(*this, name)->text())) {
                    edit(*this, name)->setFocus();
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
        platform::dialogs::message(this, message);
        if (message.startsWith(QStringLiteral("Hibás/hiányos a Befizetendő"))) ltszmlaszmok1Click();
        return;
    }
    try {
        Table4.close();
        Table5.close();
        Table4.openFile(navFile(*this, outgoing ? layout::kOutgoingHeaders : layout::kIncomingHeaders),
                        tables::OpenMode::Shared);
        Table5.openFile(navFile(*this, outgoing ? layout::kOutgoingLines : layout::kIncomingLines),
                        tables::OpenMode::Shared);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    if (widget<QCheckBox>("CheckBox23")->isChecked() && !xml_sortores()) return;
    panelki();
    auto* grid = widget<DbGrid>("DBGrid9");
    const QString partner = outgoing ? QStringLiteral("nev1") : QStringLiteral("e_nev1");
    std::vector<GridColumn> columns;
    for (const QString& f : {QStringLiteral("sz_kelte"), QStringLiteral("szamlaszam"), QStringLiteral("vegosszeg"),
                             QStringLiteral("tartozik"), QStringLiteral("kovetel"), partner})
        columns.push_back({f, f, f == partner ? 250 : 100});
    try {
        invoice_import::applyDefaultAccounts(Table4.table(), d);
        Table4.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    grid->bind(&Table4, columns);
    panel(kReviewPanel)->show();
    grid->setFocus();
}

bool TForm2::xml_sortores() {
    QString name = edit(*this, "Edit62")->text().trimmed();
    // A name without a folder belongs to the current folder.
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(current_folder).filePath(name);
    try {
        invoice_list::importList(fs::path(path.toStdString()), Table4.table(), Table5.table());
        Table4.refresh();
        Table5.refresh();
    } catch (const invoice_list::ListError& e) {
        const QString text = QString::fromUtf8(e.what());
        platform::dialogs::message(this, text);
        if (text == QString::fromUtf8(invoice_list::kMissingFile.data())) {
            edit(*this, "Edit62")->setFocus();
            return true;  // the review goes on without the list
        }
        return text == QString::fromUtf8(invoice_list::kNotAList.data());
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the review screen

void TForm2::DBGrid9DblClick() {
    if (!Form1) return;
    Form1->items_mode = QStringLiteral("tetelek");
    auto* grid = widget<DbGrid>("DBGrid9");
    const int column = grid->currentIndex().column();
    const auto& columns = grid->tableModel()->columns();
    if (column >= 0 && static_cast<size_t>(column) < columns.size() &&
        columns[static_cast<size_t>(column)].field.toUpper() == QStringLiteral("NEV1")) {
        if (!platform::dialogs::confirm(this, QStringLiteral("partner csere"),
                                        QStringLiteral("Sszeretné a partnert megváltoztatni ?")))
            return;
        Form1->items_mode = QStringLiteral("partnerek");
    }
    Form1->items_folder = data_folder;
    Form1->showItems();
}

void TForm2::Button40Click() {
    invoice_posting::Settings s;
    s.outgoing = outgoingChosen(*this);
    s.lastIssueDate = [&] {
        const QDate d = widget<QDateEdit>("DateTimePicker10")->date();
        return tables::Date{d.year(), d.month(), d.day()};
    }();
    s.privatePersons = widget<QCheckBox>("CheckBox30")->isChecked();
    s.cashText = edit(*this, "Edit58")->text();
    s.otherText = edit(*this, "Edit61")->text();
    s.payableVat = payable_vat_account;
    s.reclaimableVat = reclaimable_vat_account;
    auto* bar = widget<QProgressBar>("ProgressBar2");
    invoice_posting::Result result;
    try {
        if (!Table4.isOpen()) throw tables::TableError("A számlák táblája nincs megnyitva.");
        // The journal in physical order; the month from the settings.
        const fs::path journalFile = companyFile(QString::fromUtf8(layout::kJournal.data()));
        if (Table1.pointsAt(journalFile)) {
            Table1.setTag({});
            Table1.clearFilter();
            Table1.reopen();
        } else {
            Table1.openFile(journalFile, tables::OpenMode::Shared, {}, layout::journalTags());
        }
        {
            auto settings = tables::Table::open(companyFile(QString::fromUtf8(layout::kSettings.data())),
                                                tables::OpenMode::Shared);
            current_month = books::currentMonth(*settings);
        }
        s.month = current_month;
        Table4.table().refresh();
        bar->setRange(0, static_cast<int>(Table4.table().recordCount()));
        bar->setValue(0);
        result = invoice_posting::postInvoices(Table4.table(), Table1.table(), Table3.table(), s,
                                               [bar] { bar->setValue(bar->value() + 1); });
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
    }
    Table1.refresh();
    Table3.refresh();
    Table4.refresh();
    if (!result.error.isEmpty()) {
        platform::dialogs::error(this, result.error);
        return;
    }
    Table4.close();
    platform::dialogs::message(this, invoice_posting::closingMessage(result));
    panelki();
}

void TForm2::Button41Click() {
    close_command_greyed = false;
    Table4.close();
    panelki();
}
