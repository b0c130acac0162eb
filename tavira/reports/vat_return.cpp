// The VAT-return screen (panel_afabevallas): the period is chosen, the
// figures are gathered from the journal (vat_return_logic), written as afa.xml
// into the company folder (vat_return_file) and handed to the government form
// program's import launcher.  Nothing is printed and no table is changed.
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
#include "tavira1.h"

namespace {

QComboBox* newList(QWidget* panel, const char* name, const QStringList& items) {
    auto* box = new QComboBox(panel);
    box->setObjectName(QString::fromUtf8(name));
    box->setEditable(true);  // the lists take typed text too
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    return box;
}

QLineEdit* newEdit(QWidget* panel, const char* name) {
    auto* edit = new QLineEdit(panel);
    edit->setObjectName(QString::fromUtf8(name));
    return edit;
}

}  // namespace

void TForm2::buildVatReturnPanel() {
    QWidget* p = panel(QStringLiteral("panel_afabevallas"));
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    QComboBox* months = newList(p, "ComboBox11", vat_return::startMonthItems());
    QComboBox* frequency = newList(p, "ComboBox12", vat_return::frequencyItems());
    QLineEdit* payable = newEdit(p, "Edit79");
    QLineEdit* reclaimable = newEdit(p, "Edit80");
    form->addRow(QStringLiteral("Bevallási időszak kezdete"), months);
    form->addRow(QStringLiteral("Gyakoriság"), frequency);
    // The two accounts are only shown: the run takes them from the settings.
    form->addRow(QStringLiteral("Befizetendő ÁFA számlaszáma"), payable);
    form->addRow(QStringLiteral("Visszaigényelhető ÁFA számlaszáma"), reclaimable);
    useWholeNumberKeys(payable);
    useWholeNumberKeys(reclaimable);
    auto* run = new QPushButton(QStringLiteral("Bevallás készítése"), p);
    run->setObjectName(QStringLiteral("Button39"));
    run->setAutoDefault(false);
    outer->addWidget(run, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(run, &QPushButton::clicked, this, &TForm2::Button39Click);
}

void TForm2::FAbevalls1Click() {
    panelki();
    widget<QComboBox>("ComboBox11")->setCurrentIndex(0);  // "Január"
    widget<QComboBox>("ComboBox12")->setCurrentIndex(0);  // "H - Havi"
    widget<QLineEdit>("Edit79")->setText(payable_vat_account);
    widget<QLineEdit>("Edit80")->setText(reclaimable_vat_account);
    QWidget* p = panel(QStringLiteral("panel_afabevallas"));
    p->show();
    widget<QComboBox>("ComboBox11")->setFocus();
}

void TForm2::Button39Click() { afa_bevallas(); }

void TForm2::afa_bevallas() {
    if (!vat_return::taxNumberComplete(company_data[7])) {
        platform::dialogs::message(this, vat_return::kTaxNumberMissing);
        return;
    }
    vat_return::Period period;
    try {
        period = vat_return::period(current_year, widget<QComboBox>("ComboBox11")->currentText(),
                                    widget<QComboBox>("ComboBox12")->currentText());
    } catch (const vat_return::PeriodError& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }

    // The journal is read as it stands on the disk now, other users' postings included.
    auto backToPostingOrder = [this] {
        if (!Table1.isOpen()) return;
        Table1.setTag({});
        Table1.first();
    };
    vat_return::Result result;
    try {
        Table1.refresh();
        vat_return::PartnerLookup partners;
        if (Table3.isOpen()) partners = vat_return::partnerTableLookup(Table3.table());
        result = vat_return::compute(Table1.table(), partners, period, payable_vat_account, reclaimable_vat_account);
    } catch (const std::exception& e) {
        backToPostingOrder();
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    backToPostingOrder();

    vat_return::Taxpayer taxpayer;
    taxpayer.year = current_year;
    taxpayer.name = company_data[1];
    taxpayer.taxNumber = company_data[7];
    taxpayer.personalTaxId = ini_beolvas(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel"));
    taxpayer.familyName = ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Családnév"));
    taxpayer.givenName = ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Keresztnév"));
    taxpayer.telephone = ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Telefonszám"));
    taxpayer.town = ini_beolvas(QStringLiteral("[ADATOK]"), QStringLiteral("város"));
    taxpayer.today = QDate::currentDate();

    const QString path = companyPath(vat_return::kFileName);
    try {
        vat_return::writeFile(path, result, taxpayer);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }

    const vat_return::Starter start = vat_import_starter
                                          ? vat_return::Starter(vat_import_starter)
                                          : vat_return::Starter([](const QString& program, const QStringList& args) {
                                                return platform::programs::start(program, args);
                                            });
    const QString message = vat_return::launchImport(vat_return::importLauncher(), path, start);
    if (!message.isEmpty()) platform::dialogs::message(this, message, {}, platform::dialogs::Icon::Information);
}
