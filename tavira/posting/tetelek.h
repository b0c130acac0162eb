// The invoice-items window: the lines of the invoice selected in the review
// grid, or the partners to pick one for it.  One instance lives as long as
// the review screen; it is not modal and is left only by "Bezár".  It reads
// the review's invoice headers (the workspace's Table4) and nothing else of
// the main window.
#pragma once

#include <QString>
#include <QWidget>

#include "workspace/table_component.h"

class DbGrid;
class QPushButton;
class Workspace;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(Workspace& ws);

    QString items_folder;  // the company folder the window opens its tables under
    QString items_mode;    // "tetelek": the invoice's lines; "partnerek": the partner choice
    bool items_outgoing = true;  // the direction of the review: "Kimenő számlák"

    DbGrid* DBGrid1 = nullptr;
    QPushButton* Button1 = nullptr;  // "Bezár"
    TableComponent Table1;  // the line table of the chosen direction
    TableComponent Table2;  // the header table of the chosen direction
    TableComponent Table3;  // the partners

    // Sets the window up for items_mode; the review screen runs it each time
    // it shows the window.
    void FormActivate();
    // Shows the window set up for items_mode.
    void showItems();
    void DBGrid1DblClick();  // partner mode: the partner goes into the invoice
    void Button1Click();     // "Bezár"

protected:
    // The window's own close box is out of use: only "Bezár" leaves it.
    void closeEvent(QCloseEvent* event) override;

private:
    // The invoice number of the review grid's current row.
    QString currentInvoice() const;
    Workspace& ws_;
    bool closing_by_button_ = false;
};
