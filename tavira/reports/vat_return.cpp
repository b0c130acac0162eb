// The VAT-return screen (panel_afabevallas): the period is chosen, the
// figures are gathered from the journal (vat_return_logic), written as afa.xml
// into the company folder (vat_return_file) and handed to the government form
// program's import launcher.  Nothing is printed and no table is changed.
#include "vat_return.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/programs.h"
#include "reports/vat_return_file.h"
#include "reports/vat_return_logic.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace reports {

namespace {

// Builds an editable list whose typed text is never added to its items, so period() later gets
// whatever text stands in the box, whether it is one of the items or not.
QComboBox* newList(QWidget* panel, const char* name, const QStringList& items) {
    auto* box = new QComboBox(panel);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);  // the lists take typed text too
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    return box;
}

}  // namespace

// Lays out the period start and frequency lists, the two account edits and the button, and wires
// the button to Button39Click, which only runs afa_bevallas.
VatReturnPanel::VatReturnPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("panel_afabevallas"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    ComboBox11 = newList(this, "ComboBox11", vat_return::startMonthItems());
    ComboBox12 = newList(this, "ComboBox12", vat_return::frequencyItems());
    Edit79 = panel_widgets::newEdit(this, QStringLiteral("Edit79"));
    Edit80 = panel_widgets::newEdit(this, QStringLiteral("Edit80"));
    form->addRow(QStringLiteral("Bevallási időszak kezdete"), ComboBox11);
    form->addRow(QStringLiteral("Gyakoriság"), ComboBox12);
    // The two accounts are only shown: the run takes them from the settings.
    form->addRow(QStringLiteral("Befizetendő ÁFA számlaszáma"), Edit79);
    form->addRow(QStringLiteral("Visszaigényelhető ÁFA számlaszáma"), Edit80);
    ws_.useWholeNumberKeys(Edit79);
    ws_.useWholeNumberKeys(Edit80);
    Button39 = new QPushButton(QStringLiteral("Bevallás készítése"), this);
    Button39->setObjectName(QStringLiteral("Button39"));
    Button39->setAutoDefault(false);
    outer->addWidget(Button39, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(Button39, &QPushButton::clicked, this, &VatReturnPanel::Button39Click);
}

// Each time the menu opens the panel, both lists go back to their first item and the edits are
// refilled from the workspace's current account settings. This means a choice from an earlier
// visit is never kept.
void VatReturnPanel::FAbevalls1Click() {
    ws_.panelki();
    ComboBox11->setCurrentIndex(0);  // "Január"
    ComboBox12->setCurrentIndex(0);  // "H - Havi"
    Edit79->setText(ws_.payable_vat_account);
    Edit80->setText(ws_.reclaimable_vat_account);
    show();
    ComboBox11->setFocus();
}

void VatReturnPanel::Button39Click() { afa_bevallas(); }

void VatReturnPanel::afa_bevallas() {
    QWidget* window = ws_.mainWindow();
    // The tax number is checked before anything is computed. It passes only with exactly 11 digits
    // and nothing but hyphens or blanks between them, so "12345678-1-42" passes and "1234567-1-42"
    // stops here with a message.
    if (!vat_return::taxNumberComplete(ws_.company_data[7])) {
        platform::dialogs::message(window, vat_return::kTaxNumberMissing);
        return;
    }
    vat_return::Period period;
    // period() throws PeriodError for list texts it cannot turn into a period, and the run ends
    // with the error shown before the journal is touched.
    try {
        period = vat_return::period(ws_.current_year, ComboBox11->currentText(), ComboBox12->currentText());
    } catch (const vat_return::PeriodError& e) {
        platform::dialogs::error(window, QString::fromUtf8(e.what()));
        return;
    }

    // The journal is read as it stands on the disk now, other users' postings included.
    TableComponent& journal = ws_.Table1;
    // Runs on both the failing and the succeeding path, so the journal is left without a tag and
    // at its first record whether compute returned or threw; a closed journal is left alone.
    auto backToPostingOrder = [&journal] {
        if (!journal.isOpen()) return;
        journal.setTag({});
        journal.first();
    };
    vat_return::Result result;
    try {
        journal.refresh();
        vat_return::PartnerLookup partners;
        // With the partner table closed the lookup stays default-constructed and compute gets it
        // as it is.
        if (ws_.Table3.isOpen()) partners = vat_return::partnerTableLookup(ws_.Table3.table());
        result = vat_return::compute(journal.table(), partners, period, ws_.payable_vat_account, ws_.reclaimable_vat_account);
    } catch (const std::exception& e) {
        backToPostingOrder();
        platform::dialogs::error(window, QString::fromUtf8(e.what()));
        return;
    }
    backToPostingOrder();

    // The contact, personal tax id and town come from the ini sections at the moment of the run.
    // The date of today is written into the file as the date of the return.
    vat_return::Taxpayer taxpayer;
    taxpayer.year = ws_.current_year;
    taxpayer.name = ws_.company_data[1];
    taxpayer.taxNumber = ws_.company_data[7];
    taxpayer.personalTaxId = ws_.ini_beolvas(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel"));
    taxpayer.familyName = ws_.ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Családnév"));
    taxpayer.givenName = ws_.ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Keresztnév"));
    taxpayer.telephone = ws_.ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Telefonszám"));
    taxpayer.town = ws_.ini_beolvas(QStringLiteral("[ADATOK]"), QStringLiteral("város"));
    taxpayer.today = QDate::currentDate();

    const QString path = ws_.companyPath(vat_return::kFileName);
    // Any failure while writing shows the error and returns, so the import launcher is only
    // started on a file that was written in full.
    try {
        vat_return::writeFile(path, result, taxpayer);
    } catch (const std::exception& e) {
        platform::dialogs::error(window, QString::fromUtf8(e.what()));
        return;
    }

    // A starter set in vat_import_starter takes the place of platform::programs::start.
    const vat_return::Starter start = vat_import_starter
                                          ? vat_return::Starter(vat_import_starter)
                                          : vat_return::Starter([](const QString& program, const QStringList& args) {
                                                return platform::programs::start(program, args);
                                            });
    // An empty message means the launcher was found and started. Otherwise the message names the
    // launcher, the file and where the launcher's place can be set, and it is shown as information
    // rather than as an error.
    const QString message = vat_return::launchImport(vat_return::importLauncher(), path, start);
    if (!message.isEmpty()) platform::dialogs::message(window, message, {}, platform::dialogs::Icon::Information);
}

}  // namespace reports
