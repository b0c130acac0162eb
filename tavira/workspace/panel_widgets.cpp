#include "workspace/panel_widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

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
    b->setAutoDefault(false);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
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
    row->addWidget(search, 1);
    layout->addLayout(row);

    auto* grid = new DbGrid(panel);
    grid->setObjectName(gridName);
    layout->addWidget(grid, 1);
    return {search, grid};
}

}  // namespace panel_widgets
