// Users of a company and the log-in: the users screen (panel_felhasz) and the
// log-in panel (Panel_bejel).  The rules are in users_logic; the handlers work
// on Table4, open on the company's settings table.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "tavira1.h"
#include "users_logic.h"

namespace {

const QString kUsersPanel = QStringLiteral("panel_felhasz");
const QString kLogInPanel = QStringLiteral("Panel_bejel");
const QString kUserList = QStringLiteral("ListBox2");
const QString kUserName = QStringLiteral("Edit_felh_nev");
const QString kUserPassword = QStringLiteral("Edit_felh_jelszo");
const QString kLogInName = QStringLiteral("Edit_bejel_nev");
const QString kLogInPassword = QStringLiteral("Edit_bejel_jelszo");

const QString kNotAllowedToAdd = QStringLiteral("Ön nem rögzíthet új felhasználót");
const QString kNotAllowedToDelete = QStringLiteral("Ön nem törölhet felhasználót");
const QString kPasswordTooShort = QStringLiteral("A jelszónak minimum 5 karaktern kell lenni");
// Refused names: in "Új felhasználó" a name that a user row already bears; in
// "Módosítás" a new name that a row of another user bears (keeping one's own
// name is fine).  Names compare without blanks around them, letter case
// counting, as the log-in compares them.
const QString kUnsuitableName = QStringLiteral("Nem megfelelő felhasználónév");

// Each list entry remembers the row it shows.
constexpr int kRecnoRole = Qt::UserRole;

QLineEdit* lineEdit(const TForm2& f, const QString& name) { return f.findChild<QLineEdit*>(name); }
QListWidget* userList(const TForm2& f) { return f.findChild<QListWidget*>(kUserList); }

using panel_widgets::addButton;
using panel_widgets::addEdit;

// A password edit shows no character as typed.
QLineEdit* addPasswordEdit(QWidget* panel, QFormLayout* form, const QString& label, const QString& name) {
    QLineEdit* edit = addEdit(panel, form, label, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// A name or password refused: said, and the edit that holds it emptied
// (the other keeps its text, so that it can be mended).
bool refusedNameOrPassword(QWidget* parent, users::Refusal refusal, QLineEdit* name, QLineEdit* password) {
    switch (refusal) {
    case users::Refusal::NameTaken:
        platform::dialogs::message(parent, kUnsuitableName);
        name->clear();
        return true;
    case users::Refusal::PasswordTooShort:
        platform::dialogs::message(parent, kPasswordTooShort);
        password->clear();
        return true;
    case users::Refusal::NotAllowed:
    case users::Refusal::None:
        return false;
    }
    return false;
}

void addEntry(QListWidget* list, const QString& name, uint32_t recno) {
    auto* item = new QListWidgetItem(name, list);
    item->setData(kRecnoRole, static_cast<qulonglong>(recno));
}

QListWidgetItem* entryOf(QListWidget* list, uint32_t recno) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(kRecnoRole).toULongLong() == recno) return list->item(i);
    return nullptr;
}

}  // namespace

void TForm2::buildUserPanels() {
    // The users screen.
    QWidget* users = panel(kUsersPanel);
    auto* layout = new QVBoxLayout(users);
    auto* heading = new QLabel(QStringLiteral("Felhasználó adatok"), users);
    heading->setObjectName(QStringLiteral("Label_felhasz"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* row = new QHBoxLayout;
    auto* list = new QListWidget(users);
    list->setObjectName(kUserList);
    row->addWidget(list);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    QLineEdit* name = addEdit(users, form, QStringLiteral("Felhasználó neve "), kUserName);
    QLineEdit* password = addPasswordEdit(users, form, QStringLiteral("Fehasználó jelszava"), kUserPassword);
    right->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = addButton(users, buttons, QStringLiteral("Új felhasználó"), QStringLiteral("Button35"));
    QPushButton* remove = addButton(users, buttons, QStringLiteral("Felhasználó törlése"), QStringLiteral("Button36"));
    QPushButton* change = addButton(users, buttons, QStringLiteral("Módosítás"), QStringLiteral("Button37"));
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row);
    QWidget::setTabOrder(list, name);
    QWidget::setTabOrder(name, password);
    QWidget::setTabOrder(password, add);
    QWidget::setTabOrder(add, remove);
    QWidget::setTabOrder(remove, change);
    connect(list, &QListWidget::itemClicked, this, &TForm2::ListBox2Click);
    connect(add, &QPushButton::clicked, this, &TForm2::Button35Click);
    connect(remove, &QPushButton::clicked, this, &TForm2::Button36Click);
    connect(change, &QPushButton::clicked, this, &TForm2::Button37Click);

    // The log-in panel.
    QWidget* logIn = panel(kLogInPanel);
    auto* outer = new QVBoxLayout(logIn);
    outer->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    auto* box = new QVBoxLayout;
    auto* logInForm = new QFormLayout;
    QLineEdit* logInName = addEdit(logIn, logInForm, QStringLiteral("Felhasználó neve "), kLogInName);
    QLineEdit* logInPassword = addPasswordEdit(logIn, logInForm, QStringLiteral("Felhasználó jelszava"), kLogInPassword);
    box->addLayout(logInForm);
    QPushButton* enter = addButton(logIn, box, QStringLiteral("Bejelentkezés"), QStringLiteral("Button38"));
    centre->addLayout(box);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
    QWidget::setTabOrder(logInName, logInPassword);
    QWidget::setTabOrder(logInPassword, enter);
    connect(enter, &QPushButton::clicked, this, &TForm2::Button38Click);
}

void TForm2::Fehasznlk1Click() {
    panelki();
    panel(kUsersPanel)->show();
    QListWidget* list = userList(*this);
    list->clear();
    lineEdit(*this, kUserName)->clear();
    lineEdit(*this, kUserPassword)->clear();
    try {
        Table4.openFile(companyFile(QString::fromUtf8(tables::layout::kSettings.data(), tables::layout::kSettings.size())),
                        tables::OpenMode::Exclusive);
        holdWhileShown(Table4);
        for (const users::UserRow& row : users::userRows(Table4.table())) addEntry(list, row.name, row.recno);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    lineEdit(*this, kUserName)->setFocus();
}

void TForm2::ListBox2Click() {
    if (QListWidgetItem* item = userList(*this)->currentItem()) lineEdit(*this, kUserName)->setText(item->text());
}

void TForm2::Button35Click() {
    QLineEdit* name = lineEdit(*this, kUserName);
    QLineEdit* password = lineEdit(*this, kUserPassword);
    try {
        const users::AddResult r = users::addUser(Table4.table(), current_user, name->text(), password->text());
        if (refusedNameOrPassword(this, r.refusal, name, password)) return;
        if (r.refusal == users::Refusal::NotAllowed) platform::dialogs::message(this, kNotAllowedToAdd);
        else addEntry(userList(*this), r.storedName, r.recno);
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep the text so that it can be mended.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    name->clear();
    password->clear();
}

void TForm2::Button36Click() {
    QListWidget* list = userList(*this);
    try {
        if (!list->selectedItems().isEmpty()) {
            if (users::rowsNamed(Table4.table(), current_user).empty()) {
                platform::dialogs::message(this, kNotAllowedToDelete);
            } else if (platform::dialogs::confirm(this, QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                                  platform::dialogs::Icon::Question)) {
                // Always the logged-in user's own row, whichever entry is selected.
                if (std::optional<uint32_t> deleted = users::deleteOwnRow(Table4.table(), current_user))
                    delete entryOf(list, *deleted);
            }
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    lineEdit(*this, kUserName)->clear();
    lineEdit(*this, kUserPassword)->clear();
}

void TForm2::Button37Click() {
    QLineEdit* name = lineEdit(*this, kUserName);
    QLineEdit* password = lineEdit(*this, kUserPassword);
    try {
        const users::ChangeResult r = users::changeOwnRows(Table4.table(), current_user, name->text(), password->text());
        if (refusedNameOrPassword(this, r.refusal, name, password)) return;
        for (uint32_t recno : r.changed)
            if (QListWidgetItem* item = entryOf(userList(*this), recno)) item->setText(r.storedName);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    name->clear();
    password->clear();
}

void TForm2::Button38Click() {
    current_user.clear();
    QLineEdit* password = lineEdit(*this, kLogInPassword);
    std::optional<QString> user;
    try {
        user = users::logIn(Table4.table(), lineEdit(*this, kLogInName)->text(), password->text());
    } catch (const std::exception& e) {
        // The users could not be read: that is no log-in either.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    password->clear();
    if (user)
        current_user = *user;
    else
        close();  // a failed log-in ends the program, without a message
    mode = QString();  // ends the table opening's wait
}
