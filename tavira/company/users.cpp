// Users of a company and the log-in: the users screen (panel_felhasz) and the
// log-in panel (Panel_bejel).  The rules are in users_logic; the handlers work
// on Table4, open on the company's settings table.
#include "company/users.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/users_logic.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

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

namespace company {

UsersPanel::UsersPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("panel_felhasz"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Felhasználó adatok"), this);
    heading->setObjectName(QStringLiteral("Label_felhasz"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* row = new QHBoxLayout;
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    row->addWidget(ListBox2);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    Edit_felh_nev = addEdit(this, form, QStringLiteral("Felhasználó neve "), QStringLiteral("Edit_felh_nev"));
    Edit_felh_jelszo = addPasswordEdit(this, form, QStringLiteral("Fehasználó jelszava"), QStringLiteral("Edit_felh_jelszo"));
    right->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Button35 = addButton(this, buttons, QStringLiteral("Új felhasználó"), QStringLiteral("Button35"));
    Button36 = addButton(this, buttons, QStringLiteral("Felhasználó törlése"), QStringLiteral("Button36"));
    Button37 = addButton(this, buttons, QStringLiteral("Módosítás"), QStringLiteral("Button37"));
    buttons->addStretch();
    right->addLayout(buttons);
    right->addStretch();
    row->addLayout(right, 1);
    layout->addLayout(row);
    QWidget::setTabOrder(ListBox2, Edit_felh_nev);
    QWidget::setTabOrder(Edit_felh_nev, Edit_felh_jelszo);
    QWidget::setTabOrder(Edit_felh_jelszo, Button35);
    QWidget::setTabOrder(Button35, Button36);
    QWidget::setTabOrder(Button36, Button37);
    connect(ListBox2, &QListWidget::itemClicked, this, &UsersPanel::ListBox2Click);
    connect(Button35, &QPushButton::clicked, this, &UsersPanel::Button35Click);
    connect(Button36, &QPushButton::clicked, this, &UsersPanel::Button36Click);
    connect(Button37, &QPushButton::clicked, this, &UsersPanel::Button37Click);
}

LogInPanel::LogInPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_bejel"));
    auto* outer = new QVBoxLayout(this);
    outer->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    auto* box = new QVBoxLayout;
    auto* logInForm = new QFormLayout;
    Edit_bejel_nev = addEdit(this, logInForm, QStringLiteral("Felhasználó neve "), QStringLiteral("Edit_bejel_nev"));
    Edit_bejel_jelszo =
        addPasswordEdit(this, logInForm, QStringLiteral("Felhasználó jelszava"), QStringLiteral("Edit_bejel_jelszo"));
    box->addLayout(logInForm);
    Button38 = addButton(this, box, QStringLiteral("Bejelentkezés"), QStringLiteral("Button38"));
    centre->addLayout(box);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch();
    QWidget::setTabOrder(Edit_bejel_nev, Edit_bejel_jelszo);
    QWidget::setTabOrder(Edit_bejel_jelszo, Button38);
    connect(Button38, &QPushButton::clicked, this, &LogInPanel::Button38Click);
}

void UsersPanel::Fehasznlk1Click() {
    ws_.panelki();
    show();
    ListBox2->clear();
    Edit_felh_nev->clear();
    Edit_felh_jelszo->clear();
    try {
        ws_.Table4.openFile(ws_.companyFile(QString::fromUtf8(tables::layout::kSettings.data(), tables::layout::kSettings.size())),
                            tables::OpenMode::Exclusive);
        ws_.holdWhileShown(ws_.Table4);
        for (const users::UserRow& row : users::userRows(ws_.Table4.table())) addEntry(ListBox2, row.name, row.recno);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    Edit_felh_nev->setFocus();
}

void UsersPanel::ListBox2Click() {
    if (QListWidgetItem* item = ListBox2->currentItem()) Edit_felh_nev->setText(item->text());
}

void UsersPanel::Button35Click() {
    try {
        const users::AddResult r =
            users::addUser(ws_.Table4.table(), ws_.current_user, Edit_felh_nev->text(), Edit_felh_jelszo->text());
        if (refusedNameOrPassword(ws_.mainWindow(), r.refusal, Edit_felh_nev, Edit_felh_jelszo)) return;
        if (r.refusal == users::Refusal::NotAllowed) platform::dialogs::message(ws_.mainWindow(), kNotAllowedToAdd);
        else addEntry(ListBox2, r.storedName, r.recno);
    } catch (const std::exception& e) {
        // Nothing was written; the edits keep the text so that it can be mended.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    Edit_felh_nev->clear();
    Edit_felh_jelszo->clear();
}

void UsersPanel::Button36Click() {
    QWidget* parent = ws_.mainWindow();
    try {
        if (!ListBox2->selectedItems().isEmpty()) {
            if (users::rowsNamed(ws_.Table4.table(), ws_.current_user).empty()) {
                platform::dialogs::message(parent, kNotAllowedToDelete);
            } else if (platform::dialogs::confirm(parent, QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                                  platform::dialogs::Icon::Question)) {
                // Always the logged-in user's own row, whichever entry is selected.
                if (std::optional<uint32_t> deleted = users::deleteOwnRow(ws_.Table4.table(), ws_.current_user))
                    delete entryOf(ListBox2, *deleted);
            }
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(parent, QString::fromUtf8(e.what()));
    }
    Edit_felh_nev->clear();
    Edit_felh_jelszo->clear();
}

void UsersPanel::Button37Click() {
    try {
        const users::ChangeResult r =
            users::changeOwnRows(ws_.Table4.table(), ws_.current_user, Edit_felh_nev->text(), Edit_felh_jelszo->text());
        if (refusedNameOrPassword(ws_.mainWindow(), r.refusal, Edit_felh_nev, Edit_felh_jelszo)) return;
        for (uint32_t recno : r.changed)
            if (QListWidgetItem* item = entryOf(ListBox2, recno)) item->setText(r.storedName);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    Edit_felh_nev->clear();
    Edit_felh_jelszo->clear();
}

void LogInPanel::Button38Click() {
    ws_.current_user.clear();
    std::optional<QString> user;
    try {
        user = users::logIn(ws_.Table4.table(), Edit_bejel_nev->text(), Edit_bejel_jelszo->text());
    } catch (const std::exception& e) {
        // The users could not be read: that is no log-in either.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    Edit_bejel_jelszo->clear();
    if (user)
        ws_.current_user = *user;
    else
        ws_.mainWindow()->close();  // a failed log-in ends the program, without a message
    ws_.mode = QString();  // ends the table opening's wait
}

}  // namespace company
