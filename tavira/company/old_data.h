// The old-data conversion (Panel_regi): the books of the earlier DOS-era
// program are taken over from the folder typed into Edit_regi, and the
// program starts itself again.  No menu item shows the panel.  The rules are
// in old_data_logic.
#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;
class Workspace;

namespace company {

class OldDataPanel : public QWidget {
public:
    explicit OldDataPanel(Workspace& ws, QWidget* parent = nullptr);

    void Button33Click();  // "Adat átvétel"

    // How the conversion starts the program again (program, argument list);
    // unset: platform::programs::start.  Tests put their own here.
    std::function<bool(const QString&, const QStringList&)> restart_starter;

    QLineEdit* Edit_regi = nullptr;   // "Régi  könyvelés helye "
    QPushButton* Button33 = nullptr;  // "Adat átvétel"; the conversion's progress while it runs

private:
    Workspace& ws_;
    QMetaObject::Connection old_data_click_;  // Button33's click; cut while the conversion runs
};

}  // namespace company
