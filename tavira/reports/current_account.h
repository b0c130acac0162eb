// The current-account list ("Szállító/vevő lista", Panel_szall_vevo): the
// open and settled items of the suppliers or the customers, one partner or
// all, over a date range, on the printer or into a PDF.  The rows come from
// current_account_logic; the panel reads its widgets and draws them through
// the report frame.
#pragma once

#include <QWidget>

class DbGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class Workspace;

namespace reports {
namespace current_account {
struct List;
}  // namespace current_account

class CurrentAccountPanel : public QWidget {
    Q_OBJECT

public:
    explicit CurrentAccountPanel(Workspace& ws, QWidget* parent = nullptr);

    void Szlltvelista1Click();  // menu "Szállító/vevő lista"
    void CheckBox6Click();      // "Száll.követelések"
    void CheckBox7Click();      // "Vevő tartozások"
    void CheckBox8Click();      // "Minden partner"
    void Edit37Change();        // partner search
    void Button21Click();       // "Lista készítése"
    // Draws the current-account list, the texts of each row read from the
    // journal as it is drawn; false when the document failed.
    bool folyoszamla(const current_account::List& list);

private:
    Workspace& ws_;
    QDateEdit* DateTimePicker7 = nullptr;  // "Kezdő dátum"
    QDateEdit* DateTimePicker8 = nullptr;  // "Végdátum"
    QLineEdit* Edit37 = nullptr;           // "Keresés"
    QLabel* Label_kereses = nullptr;
    DbGrid* DBGrid5 = nullptr;             // the partners
    QCheckBox* CheckBox6 = nullptr;        // "Száll.követelések"
    QCheckBox* CheckBox7 = nullptr;        // "Vevő tartozások"
    QCheckBox* CheckBox8 = nullptr;        // "Minden partner"
    QCheckBox* CheckBox9 = nullptr;        // "Nyomtatóra"
    QCheckBox* CheckBox13 = nullptr;       // "Csak rendezetlen tételek"
    QPushButton* Button21 = nullptr;       // "Lista készítése"
};

}  // namespace reports
