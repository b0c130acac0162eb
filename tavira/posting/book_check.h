// The book check (Panel_ellenorzes): four passes over the company's books,
// each shown by a status panel that turns lime green when it is done.  The
// rules are in book_check_logic.
#pragma once

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Workspace;

namespace posting {

class BookCheckPanel : public QWidget {
    Q_OBJECT

public:
    explicit BookCheckPanel(Workspace& ws, QWidget* parent = nullptr);

    void Knyvelsellenrzse1Click();  // menu "Könyvelés ellenőrzése"
    void Button34Click();           // "ellenörzés"
    void resetBookCheckStatus();    // the four status panels in the menu colour
    // Phase 3: the reference chart fetched when the update server answers,
    // and the chart completed from it when the folder holds one.
    void checkChartAgainstReference();

    QLineEdit* Edit70 = nullptr;       // "Iktatószám :", read-only: the posting being read
    QCheckBox* CheckBox17 = nullptr;   // "Hibás összevezetés szétbontása"
    QPushButton* Button34 = nullptr;   // "ellenörzés"
    // The status panels in the order of the phases: Panel2 "Összegek
    // ellenőrzése", Panel3 "Összevezetések ellenőrzése", Panel5
    // "Számlatükör ellenőrzése", Panel4 "ÁFA ellenőrzése".
    std::array<QLabel*, 4> status{};

private:
    Workspace& ws_;
};

}  // namespace posting
