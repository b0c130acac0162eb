// The correction screen (panel_szetvezetes): four pages of the page control
// Pagecontrol1, each a way of changing recorded postings: the settlements of
// a line undone, the partner of a posting's lines changed line by line (the
// partner-change stepper), the lines of an amount searched, and the last
// posting moved into an earlier number.  What changes the journal is in
// correction_logic.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

class DbGrid;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class Workspace;

namespace posting {

class CorrectionPanel : public QWidget {
    Q_OBJECT

public:
    explicit CorrectionPanel(Workspace& ws, QWidget* parent = nullptr);

    void Sztvezets1Click();  // menu "Könyvelés módosítása"
    void szetvezetes(int64_t posting, int64_t line);  // undoes the settlements of one line
    void Button45Click();  // "Szétvezetés"
    void Button46Click();  // "Kilépés"
    void Button47Click();  // "Csere": the line at which the stepper waits gets the partner
    void Button48Click();  // "Keres": the partner-change stepper
    void Button49Click();  // "Tovább"
    void Button50Click();  // "Keresés": amount search
    void Button51Click();  // "Törlés": the line loses its partner and its settlements
    void Button60Click();  // "Újraindítás"
    void Button61Click();  // "Csere": the last posting into an earlier number
    void Edit82Change();   // partner search
    void Pagecontrol1Change(int page);

    // The partner-change stepper.
    int partner_change_wait = 0;  // 1 while the stepper waits for the user
    std::optional<uint32_t> partner_change_line;  // the journal line at which it waits
    bool partner_change_running = false;
    bool partner_change_abort = false;  // "Kilépés" ends the stepper

    QTabWidget* Pagecontrol1 = nullptr;
    // TabSheet1 "Szétvezetés"
    DbGrid* DBGrid10 = nullptr;       // the settled lines
    QPushButton* Button45 = nullptr;  // "Szétvezetés"
    // TabSheet2 "Partner módosítás"
    QLineEdit* Edit78 = nullptr;      // "Iktatószám"
    QLineEdit* Edit81 = nullptr;      // "Aktuális partner", read-only
    QLineEdit* Edit83 = nullptr;      // "Összeg", read-only
    QLineEdit* Edit82 = nullptr;      // "Keresés"
    DbGrid* DBGrid11 = nullptr;       // the partners
    QPushButton* Button48 = nullptr;  // "Keres"
    QPushButton* Button47 = nullptr;  // "Csere"
    QPushButton* Button49 = nullptr;  // "Tovább"
    QPushButton* Button51 = nullptr;  // "Törlés"
    // TabSheet3 "Összeg keresése"
    QLineEdit* Edit84 = nullptr;      // "Keresendő összeg : "
    QPushButton* Button50 = nullptr;  // "Keresés"
    DbGrid* DBGrid12 = nullptr;       // the lines found
    // TabSheet4 "Könyvelés cseréje"
    QLineEdit* swap_original_edit = nullptr;  // Edit52 "Eredeti iktatószám "
    QLineEdit* swap_last_edit = nullptr;      // Edit53 "Új iktatószám", read-only
    QPushButton* Button61 = nullptr;  // "Csere"
    QPushButton* Button60 = nullptr;  // "Újraindítás"
    // Below the pages.
    QPushButton* Button46 = nullptr;  // "Kilépés"

private:
    // The pages, each with its handlers, and the row below them.
    QWidget* buildUnlinkPage();
    QWidget* buildPartnerPage();
    QWidget* buildAmountPage();
    QWidget* buildSwapPage();
    void buildExitRow(QVBoxLayout* outer);

    Workspace& ws_;
};

}  // namespace posting
