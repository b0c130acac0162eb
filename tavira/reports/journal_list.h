// The panel of the journal list ("Főkönyvi napló"), Panel_naplo: the range of
// posting numbers, the one-partner choice and the target.  The lines are
// chosen by journal_list_logic; the panel draws each of them through the
// report frame as the journal is read.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Workspace;

namespace reports {
namespace journal_list {
struct Selection;
}

class JournalListPanel : public QWidget {
public:
    explicit JournalListPanel(Workspace& ws, QWidget* parent = nullptr);

    QLineEdit* Edit35 = nullptr;          // "Sorszámtól"
    QLineEdit* Edit36 = nullptr;          // "Sorszámig"
    QCheckBox* CheckBox4 = nullptr;       // "Egy partner"
    QComboBox* DBLookupCombo6 = nullptr;  // the partner
    QCheckBox* CheckBox5 = nullptr;       // "Nyomtatás"
    QPushButton* Button20 = nullptr;      // "Napló készítése"

    void Napl1Click();     // menu "Napló"
    void Button20Click();  // "Napló készítése"
    // Draws the journal list of the selected postings, each line as the
    // journal is read; false when the document failed.
    bool naplo(const journal_list::Selection& selection);

private:
    Workspace& ws_;
};

}  // namespace reports
