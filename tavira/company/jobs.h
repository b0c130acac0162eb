// The jobs screen (Panel_munkaszam): the company's jobs and allocation keys
// in munkak.dbf, worked on through Table4, which the screen holds while it is
// shown.  The rules are in job_logic.
//
// The screen keeps beside its widgets the row that "Új" appended and
// "Rögzít" has not stored yet: moving to another row, leaving the screen or
// closing the window drops that row.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

class DbGrid;
class QComboBox;
class QHideEvent;
class QLineEdit;
class QPushButton;
class Workspace;

namespace company {

class JobPanel : public QWidget {
    Q_OBJECT

public:
    explicit JobPanel(Workspace& ws, QWidget* parent = nullptr);

    void Munkaszmok1Click();  // menu "Munkaszámok"
    void Button28Click();  // "Új"
    void Button29Click();  // "Rögzít"
    void Button30Click();  // "Töröl"
    void ComboBox7Change();
    // Table4's scroll while it holds the jobs: the screen shows the current row.
    void Table4AfterScroll();

    DbGrid* DBGrid7 = nullptr;
    QLineEdit* Edit63 = nullptr;  // " Munka kódja"
    QLineEdit* Edit64 = nullptr;  // "Megnevezés"
    QLineEdit* Edit65 = nullptr;  // "Könyv. számlaszám"
    QComboBox* ComboBox7 = nullptr;  // "Tipus"
    QPushButton* Button28 = nullptr;  // "Új"
    QPushButton* Button29 = nullptr;  // "Rögzít"
    QPushButton* Button30 = nullptr;  // "Töröl"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::filesystem::path jobsFile() const;
    bool onJobs() const;  // Table4 holds the jobs, open
    // The key handler of the job code edit: true (the key is swallowed) when
    // the current row already has a job code, so that a stored code is never
    // typed over; a new row's code can be typed until it is saved.
    bool Edit63KeyPress(class QKeyEvent* key) const;
    // The edits take no more characters than their fields hold.
    void fitEditsToFields();
    // Deletes the unsaved new row now.
    void dropNewRow();
    // Deletes it once the move that left it is over (the grid that moved the
    // table then follows the shorter table).
    void dropNewRowLater();
    void guarded(const std::function<void()>& action);

    Workspace& ws_;
    // The parent of the screen's messages, whose close drops the new row;
    // kept, since the window's hide events reach the panel while the
    // window is taken down.
    QWidget* main_window_;
    std::optional<uint32_t> new_row_;  // appended by "Új", not stored yet
};

}  // namespace company
