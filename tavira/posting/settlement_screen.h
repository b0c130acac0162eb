// Settlement by hand (Panel_osszevez): two lines of one partner settled
// against each other.  The user picks the first line (mode "osszevez1"), the
// journal then lists the partner's open lines on the other side, the user
// picks the second (mode "osszevez2"), confirms or changes the proposed
// amount and records it.  No handler waits: each double click moves the
// screen on.  The rules and the writes are in manual_settlement.
#pragma once

#include <QString>
#include <QWidget>

class DbGrid;
class QHideEvent;
class QLineEdit;
class QPushButton;
class Workspace;
namespace company {
class PartnerPanel;
}  // namespace company

namespace posting {

class SettlementPanel : public QWidget {
    Q_OBJECT

public:
    // partners: the partners screen, whose scroll handler filters the
    // journal on the current partner's open lines while the first pick waits.
    SettlementPanel(Workspace& ws, company::PartnerPanel& partners, QWidget* parent = nullptr);

    void sszevezets1Click();  // menu "Összevezetés"
    void Edit29Change();      // partner search
    void DBGrid3CellClick();  // a click in the partner grid starts the pick again
    void DBGrid4DblClick();   // the first pick, or the second pick and its proposal
    void Edit34Change();      // the amount's check
    void Button10Click();     // "Rögzít"
    void Button11Click();     // "Kilép"
    static QString BoolToStr(bool value);  // "True" or "False", as filter texts write them

    // The first line picked: its posting and line number, and its side flag.
    QString anchor_entry_no;
    QString anchor_line_no;
    bool settlement_side = false;

    // The widgets in tab order.
    QLineEdit* Edit29 = nullptr;  // "Keresés" in the partners' nev
    DbGrid* DBGrid3 = nullptr;    // the partners (Table3)
    QLineEdit* Edit30 = nullptr;  // "Partner": the partners' scroll handler names the current partner
    // The first line, read-only.
    QLineEdit* Edit31 = nullptr;  // "Megnevezés"
    QLineEdit* Edit69 = nullptr;  // "Dátum"
    QLineEdit* Edit32 = nullptr;  // "Összeg :"
    QLineEdit* Edit33 = nullptr;  // "Rendezve :"
    DbGrid* DBGrid4 = nullptr;    // the journal (Table1); a double click picks
    QLineEdit* Edit34 = nullptr;  // "Rendezendő összeg"
    QPushButton* Button10 = nullptr;  // "Rögzít"
    QPushButton* Button11 = nullptr;  // "Kilép"

protected:
    // Leaving the screen (by "Kilép" or by a menu) ends its modes, so that
    // the partners' scroll handler no longer filters the journal for it
    // elsewhere.
    void hideEvent(QHideEvent* event) override;

private:
    void clearFirstLine();     // the pick starts again
    void waitForFirstPick();   // mode "osszevez1" on the current partner's lines
    int64_t shownRemainder() const;

    Workspace& ws_;
    company::PartnerPanel& partners_;
};

}  // namespace posting
