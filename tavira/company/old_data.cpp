// The old-data conversion panel; see old_data.h.
#include "company/old_data.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "company/old_data_logic.h"
#include "platform/dialogs.h"
#include "platform/programs.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace company {

namespace {
const QString kCaption = QStringLiteral("Adat átvétel");
}  // namespace

OldDataPanel::OldDataPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_regi"));
    auto* outer = new QVBoxLayout(this);
    for (const char* text : {"A menüpont a korábbi (DOS) könyvelések átalakítását végzi.",
                             "Ebben a programban tárolt, jelenlegi, összes könyvelési adat törlődik",
                             "és csak az átvett adatok maradnak meg.",
                             "Amennyiben szüksége van a jelenlegi könyvelésu adatokra, a könyvtárról készítsen másolatot."})
        outer->addWidget(new QLabel(QString::fromUtf8(text), this));
    auto* form = new QFormLayout;
    Edit_regi = panel_widgets::addEdit(this, form, QStringLiteral("Régi  könyvelés helye "), QStringLiteral("Edit_regi"));
    outer->addLayout(form);
    Button33 = panel_widgets::newButton(this, kCaption, QStringLiteral("Button33"));
    outer->addWidget(Button33, 0, Qt::AlignLeft);
    outer->addStretch();
    // The connection is kept so that Button33Click can cut it and make it again.
    old_data_click_ = connect(Button33, &QPushButton::clicked, this, &OldDataPanel::Button33Click);
}

void OldDataPanel::Button33Click() {
    QWidget* parent = ws_.mainWindow();
    const QString folder = Edit_regi->text().trimmed();
    const std::filesystem::path old = folder.toStdString();
    // missingOldTable names the first old table not found, so an empty or wrong folder is refused
    // before any table is closed.
    if (folder.isEmpty() || olddata::missingOldTable(old)) {
        platform::dialogs::message(parent, QStringLiteral("Hibás könyvtárnév"));
        return;
    }
    if (!platform::dialogs::confirm(parent, QStringLiteral("Törlés megerősítése"), QStringLiteral("Indulhat az átalakítás ?")))
        return;
    // All five tables are closed first, since the conversion opens the company's tables for
    // exclusive use.
    for (TableComponent* t : {&ws_.Table1, &ws_.Table2, &ws_.Table3, &ws_.Table4, &ws_.Table5}) t->close();
    // A second click does nothing while the conversion runs.
    QPushButton* button = Button33;
    disconnect(old_data_click_);
    button->setText(QStringLiteral("könyvelés átalakítása"));
    olddata::Progress progress;
    // While the conversion runs, the button shows the row being reached every so often, then each
    // phase's caption.
    progress.row = [button](uint32_t row) { button->setText(QString::number(row)); };
    progress.phase = [button](const QString& caption) { button->setText(caption); };
    try {
        olddata::convert(old, std::filesystem::path(ws_.data_folder.toStdString()), progress);
    } catch (const std::exception& e) {
        // Nothing of the company changed: it is opened again as it was.
        platform::dialogs::error(parent, QString::fromUtf8(e.what()));
        button->setText(kCaption);
        old_data_click_ = connect(button, &QPushButton::clicked, this, &OldDataPanel::Button33Click);
        // When open_company_tables is unset, the tables stay closed.
        if (ws_.open_company_tables) ws_.open_company_tables();
        return;
    }
    // The program starts again on the converted tables, and this one ends.
    const QString program = QCoreApplication::applicationFilePath();
    // mid(1) drops the program's own path, so the new run gets the same arguments.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // A set restart_starter takes the place of the real start; the bool it gives back is not
    // looked at.
    if (restart_starter)
        restart_starter(program, arguments);
    else
        platform::programs::start(program, arguments, ws_.current_folder);
    // The new program opens the converted tables at once: no automatic backup
    // of this one may hold them meanwhile.
    ws_.closeWithoutBackup();
}

}  // namespace company
