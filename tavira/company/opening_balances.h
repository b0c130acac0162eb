// The opening-balance transfer (panel_nyitoadatok): the open company's
// opening entries appended to the journal of another folder (normally the
// same company in the next year's program folder).  The entries are computed
// by the books layer, as the year-change program computes them.
#pragma once

#include <QWidget>

class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class Workspace;

namespace company {

class OpeningBalancePanel : public QWidget {
public:
    explicit OpeningBalancePanel(Workspace& ws, QWidget* parent = nullptr);

    void NyitoAdatokShow();            // menu "Nyitó egyenlegek átadása"
    void Nyitegyenlegektadsa1Click();  // "Start"

    QLineEdit* Edit86 = nullptr;            // "2023-as tavira könyvtár neve": the target folder
    QLineEdit* Edit89 = nullptr;            // "Nyitó számlaszám"
    QDateEdit* DateTimePicker1 = nullptr;   // "Nyitás dátuma"
    QProgressBar* ProgressBar6 = nullptr;
    QPushButton* Button52 = nullptr;        // "Start"
    QPushButton* Button53 = nullptr;        // "kilépés"

private:
    Workspace& ws_;
};

}  // namespace company
