// The VAT return ("ÁFA bevallás", panel_afabevallas): the period is chosen,
// the figures are gathered from the journal (vat_return_logic), written as
// afa.xml into the company folder (vat_return_file) and handed to the
// government form program's import launcher.  Nothing is printed and no
// table is changed.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class Workspace;

namespace reports {

class VatReturnPanel : public QWidget {
    Q_OBJECT

public:
    explicit VatReturnPanel(Workspace& ws, QWidget* parent = nullptr);

    void FAbevalls1Click();  // menu "ÁFA bevallás"
    void Button39Click();    // "Bevallás készítése"
    // The VAT return: the figures of the chosen period, afa.xml in the
    // company folder, then the form program's import launcher on it.
    void afa_bevallas();
    // How afa_bevallas starts the import launcher (program, argument list);
    // unset: platform::programs::start.  Tests put their own here.
    std::function<bool(const QString&, const QStringList&)> vat_import_starter;

private:
    Workspace& ws_;
    QComboBox* ComboBox11 = nullptr;  // "Bevallási időszak kezdete"
    QComboBox* ComboBox12 = nullptr;  // "Gyakoriság"
    QLineEdit* Edit79 = nullptr;      // "Befizetendő ÁFA számlaszáma", shown only
    QLineEdit* Edit80 = nullptr;      // "Visszaigényelhető ÁFA számlaszáma", shown only
    QPushButton* Button39 = nullptr;  // "Bevallás készítése"
};

}  // namespace reports
