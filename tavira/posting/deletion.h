// Deletion of the last posting (Panel_torles): the journal's last line is
// shown, and "Törlés" deletes the trailing run of its posting after a
// question.  The rules and the writes are in books/deletion.
#pragma once

#include <QWidget>
#include <cstdint>

class QLineEdit;
class QPushButton;
class Workspace;

namespace posting {

class DeletionPanel : public QWidget {
    Q_OBJECT

public:
    explicit DeletionPanel(Workspace& ws, QWidget* parent = nullptr);

    void Knyvelstrlse1Click();  // menu "Könyvelés törlése"
    void Button24Click();       // "Törlés"

    // The posting the panel shows and the record of its last line (-1: none).
    int64_t deletion_posting = 0;
    int64_t deletion_last_recno = -1;

    // The fields of the last line, all read-only.
    QLineEdit* Edit43 = nullptr;  // "Iktatószám"
    QLineEdit* Edit44 = nullptr;  // "Megnevezés"
    QLineEdit* Edit45 = nullptr;  // "Összeg"
    QLineEdit* Edit46 = nullptr;  // "Bizonylatszám"
    QLineEdit* Edit47 = nullptr;  // "Dátum"
    QPushButton* Button24 = nullptr;  // "Törlés"

private:
    Workspace& ws_;
};

}  // namespace posting
