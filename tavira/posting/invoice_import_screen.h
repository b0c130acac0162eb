// The invoice import: the import screen (Panel_szamlaimport) takes the
// invoices of one direction from the company's nav tables (or from an
// exported list) with the default accounts of the settings; the review
// screen (Panel_kontir) shows them coloured by what will become of them,
// edited in place, with the invoice-items window for a row, and posts them.
// The menu item "NAV számlák letöltése" starts the download tool that fills
// the nav tables.  The rules are in invoice_import_logic, invoice_list and
// invoice_posting.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class DbGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TForm1;
class Workspace;

namespace posting {

class InvoiceReviewPanel;

class InvoiceImportPanel : public QWidget {
    Q_OBJECT

public:
    explicit InvoiceImportPanel(Workspace& ws, QWidget* parent = nullptr);
    // The review screen that "Számlák átvétele" shows.
    void setReviewPanel(InvoiceReviewPanel* review) { review_ = review; }

    void NAvszmlaletlts1Click();  // menu "NAV számlák letöltése"
    void Szmlktvtele1Click();     // menu "Számlák átvétele"; the settings of the chosen direction
    void CheckBox20Click();       // "Kimenő számlák"
    void CheckBox21Click();       // "Beérkező számlák"
    void CheckBox23Click();       // "Lista átvétele"
    void Button27Click();         // "Számlák átvétele": the import action
    // The invoice list import into Table4 and Table5; false when the import
    // action must end (a list that could not be read; shown).
    bool xml_sortores();

    // How the download tool is started (program, arguments, working folder);
    // unset: platform::programs::start.  Tests put their own here.
    std::function<bool(const QString&, const QStringList&, const QString&)> download_starter;
    // Shows the general accounts' screen, where a missing payable-VAT
    // account is set; the main window sets it.
    std::function<void()> showGeneralAccounts;

    QLineEdit* Edit62 = nullptr;              // "Számlák listája (xml)"
    QDateEdit* DateTimePicker10 = nullptr;    // "Utolsó könyvelési dátum"
    // "Készpénzes számlák"
    QCheckBox* CheckBox12 = nullptr;  // "Napi összesítés"
    QLineEdit* Edit56 = nullptr;      // "Tartozik"
    QLineEdit* Edit57 = nullptr;      // "Követel"
    QLineEdit* Edit58 = nullptr;      // "Szöveg"
    // "Egyéb számlák"
    QLineEdit* Edit59 = nullptr;      // "Tartozik"
    QLineEdit* Edit60 = nullptr;      // "Követel"
    QLineEdit* Edit61 = nullptr;      // "Szöveg"
    QCheckBox* CheckBox23 = nullptr;  // "Lista átvétele"
    QCheckBox* CheckBox20 = nullptr;  // "Kimenő számlák"
    QCheckBox* CheckBox21 = nullptr;  // "Beérkező számlák"
    QCheckBox* CheckBox30 = nullptr;  // "Partner nélküli (magánszemély)"
    QProgressBar* ProgressBar2 = nullptr;
    QPushButton* Button27 = nullptr;  // "Számlák átvétele"

private:
    Workspace& ws_;
    InvoiceReviewPanel* review_ = nullptr;
};

class InvoiceReviewPanel : public QWidget {
    Q_OBJECT

public:
    // import: the import screen whose choices the posting takes.
    InvoiceReviewPanel(Workspace& ws, InvoiceImportPanel& import, QWidget* parent = nullptr);
    ~InvoiceReviewPanel() override;

    void DBGrid9DblClick();  // the invoice-items window for the current row
    void Button40Click();    // "Könyvelés"
    void Button41Click();    // "Kilépés" of the review

    // The invoice-items window, a window of its own for the panel's life.
    TForm1* Form1 = nullptr;

    QLabel* Label105 = nullptr;  // "Tartozik mező='-'    Nem könyvelendő"
    QLabel* Label110 = nullptr;  // "Tartozik mező üres  Később könyvelendő"
    DbGrid* DBGrid9 = nullptr;   // the invoice headers (Table4), edited in place
    QPushButton* Button40 = nullptr;  // "Könyvelés"
    QPushButton* Button41 = nullptr;  // "Kilépés"

private:
    Workspace& ws_;
    InvoiceImportPanel& import_;
};

}  // namespace posting
