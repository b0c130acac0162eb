/*
 * Creates the panels' widgets with a parent and an objectName and, in the add helpers, places them
 * into a layout. The add helpers build on newEdit, newLabel and newButton, so the label that
 * addEdit or addSearchedGrid creates is its edit's buddy.
 */
#include "workspace/panel_widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/qt_texts.h"
#include "workspace/db_grid.h"

namespace panel_widgets {

QLineEdit* newEdit(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton* newButton(QWidget* parent, const QString& caption, const QString& name, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // With auto-default off, a dialog does not make this button its default button when it
    // receives focus.
    b->setAutoDefault(false);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

QDateEdit* newDatePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(QString::fromUtf8(name));
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    d->setCalendarPopup(true);
    platform::useHungarianCalendar(d);
    return d;
}

QComboBox* newAccountBox(QWidget* parent, const char* name, int minimumLength) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setEditable(true);
    // NoInsert keeps typed text out of the list, and without a completer a typed number is left as
    // typed.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->setMaxVisibleItems(20);
    c->setMinimumContentsLength(minimumLength);
    // activated gives the chosen row, and the edit then shows that row's item data, so each item's
    // data must hold the number while its text holds the longer label.
    QObject::connect(c, &QComboBox::activated, c, [c](int index) {
        // Index -1 means no row was chosen, so the edit text is left alone.
        if (index >= 0) c->setEditText(c->itemData(index).toString());
    });
    return c;
}

QCheckBox* newCheckBox(QWidget* parent, const QString& caption, const char* name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

QLabel* newLabel(QWidget* parent, const QString& caption, QWidget* buddy, const QString& name) {
    auto* l = new QLabel(caption, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    if (buddy) l->setBuddy(buddy);
    return l;
}

QLineEdit* addEdit(QWidget* panel, QFormLayout* form, const QString& label, const QString& name) {
    QLineEdit* edit = newEdit(panel, name);
    form->addRow(newLabel(panel, label, edit), edit);
    return edit;
}

QPushButton* addButton(QWidget* panel, QLayout* layout, const QString& caption, const QString& name) {
    QPushButton* button = newButton(panel, caption, name);
    layout->addWidget(button);
    return button;
}

SearchedGrid addSearchedGrid(QWidget* panel, QBoxLayout* layout, const QString& searchName, const QString& gridName) {
    auto* row = new QHBoxLayout;
    QLineEdit* search = newEdit(panel, searchName);
    row->addWidget(newLabel(panel, QStringLiteral("Keresés"), search));
    // Stretch 1 gives the search edit the row's spare width; the grid's stretch 1 below gives it
    // the layout's spare room.
    row->addWidget(search, 1);
    layout->addLayout(row);

    auto* grid = new DbGrid(panel);
    grid->setObjectName(gridName);
    layout->addWidget(grid, 1);
    return {search, grid};
}

}  // namespace panel_widgets
