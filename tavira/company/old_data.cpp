// The old-data conversion (Panel_regi): the books of the earlier DOS-era
// program are taken over from the folder typed into Edit_regi, and the
// program starts itself again.  No menu item shows the panel.  The rules are
// in old_data_logic.
//
// Widgets of the panel: the four lines of warning, Edit_regi "Régi
// könyvelés helye " and Button33 "Adat átvétel".
#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/old_data_logic.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/programs.h"
#include "tavira1.h"

namespace {

const QString kPanel = QStringLiteral("Panel_regi");
const QString kCaption = QStringLiteral("Adat átvétel");

}  // namespace

void TForm2::buildOldDataPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    for (const char* text : {"A menüpont a korábbi (DOS) könyvelések átalakítását végzi.",
                             "Ebben a programban tárolt, jelenlegi, összes könyvelési adat törlődik",
                             "és csak az átvett adatok maradnak meg.",
                             "Amennyiben szüksége van a jelenlegi könyvelésu adatokra, a könyvtárról készítsen másolatot."})
        outer->addWidget(new QLabel(QString::fromUtf8(text), p));
    auto* form = new QFormLayout;
    panel_widgets::addEdit(p, form, QStringLiteral("Régi  könyvelés helye "), QStringLiteral("Edit_regi"));
    outer->addLayout(form);
    QPushButton* run = panel_widgets::newButton(p, kCaption, QStringLiteral("Button33"));
    outer->addWidget(run, 0, Qt::AlignLeft);
    outer->addStretch();
    old_data_click_ = connect(run, &QPushButton::clicked, this, &TForm2::Button33Click);
}

void TForm2::Button33Click() {
    const QString folder = widget<QLineEdit>("Edit_regi")->text().trimmed();
    const std::filesystem::path old = folder.toStdString();
    if (folder.isEmpty() || olddata::missingOldTable(old)) {
        platform::dialogs::message(this, QStringLiteral("Hibás könyvtárnév"));
        return;
    }
    if (!platform::dialogs::confirm(this, QStringLiteral("Törlés megerősítése"),
                                    QStringLiteral("Indulhat az átalakítás ?")))
        return;
    for (TableComponent* t : {&Table1, &Table2, &Table3, &Table4, &Table5}) t->close();
    // A second click does nothing while the conversion runs.
    auto* button = widget<QPushButton>("Button33");
    disconnect(old_data_click_);
    button->setText(QStringLiteral("könyvelés átalakítása"));
    olddata::Progress progress;
    progress.row = [button](uint32_t row) { button->setText(QString::number(row)); };
    progress.phase = [button](const QString& caption) { button->setText(caption); };
    try {
        olddata::convert(old, std::filesystem::path(data_folder.toStdString()), progress);
    } catch (const std::exception& e) {
        // Nothing of the company changed: it is opened again as it was.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        button->setText(kCaption);
        old_data_click_ = connect(button, &QPushButton::clicked, this, &TForm2::Button33Click);
        file_nyitasok();
        return;
    }
    // The program starts again on the converted tables, and this one ends.
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (restart_starter)
        restart_starter(program, arguments);
    else
        platform::programs::start(program, arguments, current_folder);
    // The new program opens the converted tables at once: no automatic backup
    // of this one may hold them meanwhile.
    backup_checked_ = true;
    close();
}
