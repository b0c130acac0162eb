// The users of a company (panel_felhasz: the users' list, a new user, the
// deletion and change of one's own row) and the log-in (Panel_bejel), which
// the table opening shows when the company has users.  The rules are in
// users_logic; both panels work on Table4, open on the company's settings
// table.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class Workspace;

namespace company {

class UsersPanel : public QWidget {
public:
    explicit UsersPanel(Workspace& ws, QWidget* parent = nullptr);

    void Fehasznlk1Click();  // menu "Fehasználók"
    void ListBox2Click();
    void Button35Click();  // "Új felhasználó"
    void Button36Click();  // "Felhasználó törlése"
    void Button37Click();  // "Módosítás"

    QListWidget* ListBox2 = nullptr;      // the users
    QLineEdit* Edit_felh_nev = nullptr;    // "Felhasználó neve "
    QLineEdit* Edit_felh_jelszo = nullptr; // "Fehasználó jelszava"
    QPushButton* Button35 = nullptr;       // "Új felhasználó"
    QPushButton* Button36 = nullptr;       // "Felhasználó törlése"
    QPushButton* Button37 = nullptr;       // "Módosítás"

private:
    Workspace& ws_;
};

class LogInPanel : public QWidget {
public:
    explicit LogInPanel(Workspace& ws, QWidget* parent = nullptr);

    // "Bejelentkezés": the user logged in, or the program ends; either way
    // the table opening's wait (mode kLogIn) ends.
    void Button38Click();

    QLineEdit* Edit_bejel_nev = nullptr;     // "Felhasználó neve "
    QLineEdit* Edit_bejel_jelszo = nullptr;  // "Felhasználó jelszava"
    QPushButton* Button38 = nullptr;         // "Bejelentkezés"

private:
    Workspace& ws_;
};

}  // namespace company
