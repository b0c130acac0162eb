// Job costing ("Utókalkuláció", Panel_kalk_lista): the cost summary of
// every job ("Költség összesítés") or the costing sheet of the job chosen in
// the list ("Kalkulációs lap"), on the printer or into a PDF.  The figures
// come from job_costing_logic; the panel reads its widgets, resets the job
// table and draws the lists through the report frame.
#pragma once

#include <QWidget>

class DbGrid;
class QCheckBox;
class QProgressBar;
class QPushButton;
class Workspace;

namespace reports {

class JobCostingPanel : public QWidget {
    Q_OBJECT

public:
    explicit JobCostingPanel(Workspace& ws, QWidget* parent = nullptr);

    void Utkalkulci1Click();  // menu "Utókalkuláció"
    void CheckBox14Click();   // "Költség összesítés"
    void CheckBox15Click();   // "Kalkulációs lap"
    void Button31Click();     // "Lista készítés"
    bool kalkulacios_lista();  // draws report_rows as the cost summary
    bool utokalkulacio();      // draws report_rows as the costing sheet

private:
    Workspace& ws_;
    DbGrid* DBGrid8 = nullptr;            // the jobs, shown for the costing sheet
    QCheckBox* CheckBox14 = nullptr;      // "Költség összesítés"
    QCheckBox* CheckBox15 = nullptr;      // "Kalkulációs lap"
    QCheckBox* CheckBox16 = nullptr;      // "Nyomtatóra"
    QProgressBar* ProgressBar3 = nullptr;
    QPushButton* Button31 = nullptr;      // "Lista készítés"
};

}  // namespace reports
