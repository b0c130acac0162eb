// The VAT table ("ÁFA tábla", Panel_afa): the kind, the months, the side and
// the account prefix are chosen, the lines are selected by vat_table_logic
// and afatabla draws them in landscape through the report frame, with the
// column sums and the two VAT accounts' totals.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class Workspace;

namespace reports {
namespace vat_table {
struct Selection;
struct VatAccounts;
}  // namespace vat_table

class VatTablePanel : public QWidget {
    Q_OBJECT

public:
    explicit VatTablePanel(Workspace& ws, QWidget* parent = nullptr);

    void FAtbla1Click();     // menu "ÁFA tábla"
    void ComboBox1Change();  // the kind: "Fordítottan adózó" takes the reclaimable side and hides the choice
    void Button23Click();    // "Lista készítés": report_header, then afatabla
    // Draws the VAT table of the selection, each line as the journal is
    // read, then the column sums and the two VAT accounts' totals; false when
    // the document failed (shown).
    bool afatabla(const vat_table::Selection& selection, const vat_table::VatAccounts& accounts);

private:
    Workspace& ws_;
    QComboBox* ComboBox1 = nullptr;   // "ÁFA tipus"
    QComboBox* ComboBox2 = nullptr;   // "Kezdő hónap"
    QComboBox* ComboBox4 = nullptr;   // "Hónapok száma"
    QComboBox* ComboBox5 = nullptr;   // "Lista tipusa"
    QComboBox* ComboBox6 = nullptr;   // "Számlaszám"
    QCheckBox* CheckBox10 = nullptr;  // "Nyomtatóra"
    QPushButton* Button23 = nullptr;  // "Lista készítés"
};

}  // namespace reports
