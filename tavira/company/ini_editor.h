// The company's settings file tavira.ini: the INI editor (Panel_ini), which
// shows the file as text and saves it whole, and the printer of the lists,
// chosen by the user and kept in the file.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class Workspace;

namespace company {

class IniPanel : public QWidget {
public:
    explicit IniPanel(Workspace& ws, QWidget* parent = nullptr);

    void INIszerkeszts2Click();  // menu "INI szerkesztés"
    void Button12Click();        // "Mentés"
    void Button13Click();        // "Kilépés"
    // A company opened without its name (a new one) shows the INI editor
    // first, saying what to fill in.
    void askForMissingCompanyData();

    QLabel* Label_ini_hint = nullptr;    // what a new company fills in first
    QPlainTextEdit* Memo_ini = nullptr;  // the file's text
    QPushButton* Button12 = nullptr;     // "Mentés"
    QPushButton* Button13 = nullptr;     // "Kilépés"

private:
    Workspace& ws_;
};

// Menu "Nyomtatók": the printer of the lists chosen and kept in tavira.ini.
void nyomi_setup(Workspace& ws);
// The printer that tavira.ini names becomes current_printer when the system has it.
void nyomi_betolt(Workspace& ws);

}  // namespace company
