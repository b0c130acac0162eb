// The partners screen (Panel_partner): the partner list with its search, a
// new partner with the next free code, saving and deleting a partner.  The
// partner component's scroll handler also serves the settlement and the
// posting screen, which it reaches through the Workspace's hooks; the
// posting's "Új partner" shows this screen during a posting.  The rules are
// in partner_logic.
#pragma once

#include <QString>
#include <QWidget>
#include <array>

class DbGrid;
class QCheckBox;
class QLineEdit;
class QPushButton;
class Workspace;

namespace company {

class PartnerPanel : public QWidget {
public:
    explicit PartnerPanel(Workspace& ws, QWidget* parent = nullptr);

    void Partnerek1Click();    // menu "Partnerek"
    void Edit11Change();       // search
    void Button7Click();       // "Új"
    void Button8Click();       // "Rögzítés"
    void Button9Click();       // "Törlés"
    void Table3AfterScroll();  // the partner component moved
    void Button32Click();      // "Új partner" during a posting
    static int adoszam(const QString& taxNumber);  // 0 valid, 1 empty, 3 invalid
    static QString cim_osszerak(const QString& address);

    // The widgets, in tab order.
    QLineEdit* Edit11 = nullptr;  // "Keresés" (search in nev)
    DbGrid* DBGrid2 = nullptr;    // the partners on Table3
    QLineEdit* Edit12 = nullptr;  // "Partner neve": first line
    QLineEdit* Edit13 = nullptr;  //   continuation
    QLineEdit* Edit14 = nullptr;  // "Irsz/város/ker.": postcode
    QLineEdit* Edit15 = nullptr;  //   town
    QLineEdit* Edit16 = nullptr;  //   district
    QLineEdit* Edit17 = nullptr;  // "Közterület neve/jellege": street name
    QLineEdit* Edit18 = nullptr;  //   street kind
    QLineEdit* Edit19 = nullptr;  // "Házszám/épület/emelet/ajtó": house number
    QLineEdit* Edit20 = nullptr;  //   building
    QLineEdit* Edit21 = nullptr;  //   floor
    QLineEdit* Edit22 = nullptr;  //   door
    QLineEdit* Edit23 = nullptr;  // "Adójel"
    QLineEdit* Edit24 = nullptr;  // "Adószám"
    QLineEdit* Edit25 = nullptr;  // "Telefon"
    QLineEdit* Edit26 = nullptr;  // "E-mail"
    QLineEdit* Edit27 = nullptr;  // "Bankszámla"
    QLineEdit* Edit28 = nullptr;  // "Árbevétel számlaszáma"
    QCheckBox* CheckBox_kata = nullptr;  // "KATA"
    QPushButton* Button7 = nullptr;  // "Új"
    QPushButton* Button8 = nullptr;  // "Rögzítés"
    QPushButton* Button9 = nullptr;  // "Törlés"

private:
    // Edit14 .. Edit22, the address parts in order.
    std::array<QLineEdit*, 9> addressEdits() const;
    // Shows the screen with its grid on the partner component.
    void showWithGrid();

    Workspace& ws_;
};

}  // namespace company
