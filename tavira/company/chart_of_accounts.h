// The chart-of-accounts screen (Panel_szamlarend): the company's accounts,
// Table2, in a grid ordered by number or by name, with the edits that rename
// the current account or, in new-account mode, make a new one; and the
// general accounts (panel_szamlaszamok): the VAT, customer, supplier and
// class-8 transfer accounts of the settings table.  The rules are in
// chart_logic.
//
// The chart screen has two modes.  Showing mode: the number edit is read-only
// and the chart's scroll signal keeps the three edits on the current account;
// "Rögzít" renames.  New-account mode ("Új számlaszám" ticked): the scroll
// signal is unlinked, the number edit writable; "Rögzít" creates.
#pragma once

#include <QWidget>
#include <array>
#include <string>

class DbGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class Workspace;

namespace company {

class ChartPanel : public QWidget {
    Q_OBJECT

public:
    explicit ChartPanel(Workspace& ws, QWidget* parent = nullptr);

    void Szmlarend1Click();  // menu Adatok / "Számlarend"; the posting record's new account
    void CheckBox11Click();  // "Új számlaszám"
    void Table2AfterScroll();
    void DBGrid6TitleClick(int column);
    void Edit51Change();  // search
    void Button25Click();  // "Rögzít"
    void Button43Click();  // "Kilépés"

    QLineEdit* Edit51 = nullptr;  // "Keresés"
    DbGrid* DBGrid6 = nullptr;
    QLineEdit* Edit48 = nullptr;  // "Számlaszám"
    QLineEdit* Edit49 = nullptr;  // "Számlanév"
    QLineEdit* Edit50 = nullptr;  // "Hosszú név"
    QCheckBox* CheckBox11 = nullptr;  // "Új számlaszám"
    QPushButton* Button25 = nullptr;  // "Rögzít"
    QPushButton* Button43 = nullptr;  // "Kilépés"

protected:
    // The posting record shows the panel itself, without the menu item: the
    // grid takes the columns of the table opening whenever it is shown.
    void showEvent(QShowEvent* event) override;

private:
    void bindChartGrid();
    int columnOf(const std::string& field) const;
    void markOrderColumn(const std::string& order);
    // The end of the screen: a posting that opened it for a new account goes on.
    void leave();

    Workspace& ws_;
};

class GeneralAccountsPanel : public QWidget {
    Q_OBJECT

public:
    explicit GeneralAccountsPanel(Workspace& ws, QWidget* parent = nullptr);

    void ltszmlaszmok1Click();  // menu "Ált. számlaszámok"
    void Button22Click();  // "Rögzítés"

    QLineEdit* Edit_vevoszamla = nullptr;  // customers' control account
    QLineEdit* Edit_alt_be = nullptr;  // payable VAT
    QLineEdit* Edit_szallitosz = nullptr;  // suppliers' control account
    QLineEdit* Edit_alt_vissza = nullptr;  // reclaimable VAT
    QLineEdit* Edit_atvez58 = nullptr;  // the class-8 account of the 5-to-8 transfer
    QPushButton* Button22 = nullptr;  // "Rögzítés"

private:
    // The edits in the order of chart::GeneralAccount.
    std::array<QLineEdit*, 5> edits() const;

    Workspace& ws_;
};

}  // namespace company
