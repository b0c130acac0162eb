// The widgets that the work panels are built of, each named after its
// component so that the code and the tests find it by objectName.
#pragma once

#include <QString>

class DbGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QBoxLayout;
class QFormLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace panel_widgets {

QLineEdit* newEdit(QWidget* parent, const QString& name);
// A button that Enter presses only while it has the focus; a tip when given.
QPushButton* newButton(QWidget* parent, const QString& caption, const QString& name, const QString& tip = {});
// The caption of buddy (none when null); named when a name is given.
QLabel* newLabel(QWidget* parent, const QString& caption, QWidget* buddy, const QString& name = {});

// A date field showing today, "yyyy.MM.dd." with the Hungarian calendar.
QDateEdit* newDatePicker(QWidget* parent, const char* name);

// A lookup box over the chart: the list shows "number name", a choice puts
// the number into the edit; a typed number is never completed to another
// account.  minimumLength: the characters the box is wide enough for.
QComboBox* newAccountBox(QWidget* parent, const char* name, int minimumLength);

// A check box with its caption.
QCheckBox* newCheckBox(QWidget* parent, const QString& caption, const char* name);

// An edit with its caption, added as a row of form.
QLineEdit* addEdit(QWidget* panel, QFormLayout* form, const QString& label, const QString& name);
// A button added at the end of layout.
QPushButton* addButton(QWidget* panel, QLayout* layout, const QString& caption, const QString& name);

// A "Keresés" edit on a row of its own and the grid it searches below it,
// both added to layout.
struct SearchedGrid {
    QLineEdit* search;
    DbGrid* grid;
};
SearchedGrid addSearchedGrid(QWidget* panel, QBoxLayout* layout, const QString& searchName, const QString& gridName);

}  // namespace panel_widgets
