// The jobs screen (Panel_munkaszam): the company's jobs and allocation keys in
// munkak.dbf, worked on through Table4.  The rules are in job_logic.
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>

#include "job_logic.h"
#include "platform/dialogs.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "tavira1.h"

namespace {

const QString kPanel = QStringLiteral("Panel_munkaszam");
const QString kGrid = QStringLiteral("DBGrid7");
const QString kJobCode = QStringLiteral("Edit63");
const QString kName = QStringLiteral("Edit64");
const QString kAccount = QStringLiteral("Edit65");
const QString kTypeList = QStringLiteral("ComboBox7");
const QString kScreen = QStringLiteral("jobScreen");

QLineEdit* lineEdit(const TForm2& f, const QString& name) { return f.findChild<QLineEdit*>(name); }
QComboBox* typeList(const TForm2& f) { return f.findChild<QComboBox*>(kTypeList); }

std::filesystem::path jobsFile(const TForm2& f) {
    return f.companyFile(QString::fromUtf8(tables::layout::kJobs.data(), tables::layout::kJobs.size()));
}

bool onJobs(const TForm2& f) { return f.Table4.pointsAt(jobsFile(f)) && f.Table4.isOpen(); }

// An edit that takes no typing is light grey, one that does is white.
void setLocked(QLineEdit* edit, bool locked) {
    edit->setReadOnly(locked);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, locked ? QColor(Qt::lightGray) : QColor(Qt::white));
    edit->setPalette(p);
}

// A key that would change an edit's text when typed.
bool editsText(QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return false;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    for (QKeySequence::StandardKey k : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
                                        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                                        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
        if (key->matches(k)) return true;
    return !key->text().isEmpty();
}

// The key handler of the job code edit: a key is swallowed when the current
// row already has a job code, so that a stored code is never typed over; a
// new row's code can be typed until it is saved.
bool Edit63KeyPress(const TForm2& f, QKeyEvent* key) {
    if (!editsText(key)) return false;
    return onJobs(f) && f.Table4.hasRecord() && !f.Table4.text("m_szam").isEmpty();
}

// What the screen keeps beside its widgets: the row that "Új" appended and
// "Rögzít" has not stored yet.  Moving to another row, leaving the screen or
// closing the window drops that row.
class JobScreen : public QObject {
public:
    JobScreen(TForm2& form, QWidget* panel) : QObject(panel), form_(form), panel_(panel) {
        setObjectName(kScreen);
    }

    std::optional<uint32_t> newRow;

    // Deletes the unsaved new row now.
    void dropNewRow() {
        if (!newRow) return;
        const uint32_t r = *newRow;
        newRow.reset();
        if (!onJobs(form_)) return;
        tables::Table& t = form_.Table4.table();
        if (r >= t.recordCount() || t.isDeleted(r)) return;
        t.remove(r);
        form_.Table4.refresh();
    }

    // Deletes it once the move that left it is over (the grid that moved
    // the table then follows the shorter table).
    void dropNewRowLater() {
        QTimer::singleShot(0, this, [this] {
            if (!newRow) return;
            if (onJobs(form_) && form_.Table4.hasRecord() && form_.Table4.recno() == *newRow) return;  // back on it
            guarded([this] { dropNewRow(); });
        });
    }

    void guarded(const std::function<void()>& action) { platform::dialogs::showingErrors(&form_, action); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->objectName() == kJobCode)
            return Edit63KeyPress(form_, static_cast<QKeyEvent*>(event));
        // Leaving the screen hides the panel; a minimised window is not left.
        if (event->type() == QEvent::Hide && watched == panel_ && !event->spontaneous()) guarded([this] { dropNewRow(); });
        // Before the window closes its tables.
        if (event->type() == QEvent::Close && watched == &form_) guarded([this] { dropNewRow(); });
        return false;
    }

private:
    TForm2& form_;
    QWidget* panel_;
};

JobScreen* jobScreen(const TForm2& f) {
    QWidget* p = f.panel(kPanel);
    return p ? dynamic_cast<JobScreen*>(p->findChild<QObject*>(kScreen, Qt::FindDirectChildrenOnly)) : nullptr;
}

using panel_widgets::addButton;
using panel_widgets::addEdit;

// The edits take no more characters than their fields hold.
void fitEditsToFields(const TForm2& f, tables::Table& t) {
    const std::pair<const QString*, std::string_view> edits[] = {
        {&kJobCode, "m_szam"}, {&kName, "megnevezes"}, {&kAccount, "szamlaszam"}};
    for (const auto& [name, field] : edits) {
        const int i = t.fieldIndex(field);
        lineEdit(f, *name)->setMaxLength(i >= 0 ? t.fields()[static_cast<size_t>(i)].length : 32767);
    }
}

// The scroll handler's jobs branch: the screen shows the current row.
void showCurrentJob(TForm2& f) {
    JobScreen* screen = jobScreen(f);
    if (screen && screen->newRow && (!f.Table4.hasRecord() || f.Table4.recno() != *screen->newRow))
        screen->dropNewRowLater();
    QLineEdit* code = lineEdit(f, kJobCode);
    const QString rowCode = f.Table4.text("m_szam");
    code->setText(rowCode);
    lineEdit(f, kName)->setText(f.Table4.text("megnevezes"));
    lineEdit(f, kAccount)->setText(f.Table4.text("szamlaszam"));
    // A row of no known type (an empty new row) leaves the list as it is.
    const int item = jobs::itemOfType(f.Table4.get("tipus_kod"));
    if (item >= 0) typeList(f)->setCurrentIndex(item);
    setLocked(code, !rowCode.isEmpty());
    f.ComboBox7Change();
}

}  // namespace

void TForm2::buildJobPanel() {
    QWidget* p = panel(kPanel);
    auto* layout = new QVBoxLayout(p);
    auto* grid = new DbGrid(p);
    grid->setObjectName(kGrid);
    layout->addWidget(grid, 1);
    auto* form = new QFormLayout;
    QLineEdit* code = addEdit(p, form, QStringLiteral(" Munka kódja"), kJobCode);
    QLineEdit* name = addEdit(p, form, QStringLiteral("Megnevezés"), kName);
    QLineEdit* account = addEdit(p, form, QStringLiteral("Könyv. számlaszám"), kAccount);
    auto* list = new QComboBox(p);
    list->setObjectName(kTypeList);
    list->addItems(jobs::typeItems());
    auto* listCaption = new QLabel(QStringLiteral("Tipus"), p);
    listCaption->setBuddy(list);
    form->addRow(listCaption, list);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = addButton(p, buttons, QStringLiteral("Új"), QStringLiteral("Button28"));
    QPushButton* save = addButton(p, buttons, QStringLiteral("Rögzít"), QStringLiteral("Button29"));
    QPushButton* remove = addButton(p, buttons, QStringLiteral("Töröl"), QStringLiteral("Button30"));
    buttons->addStretch();
    layout->addLayout(buttons);
    QWidget::setTabOrder(grid, list);
    QWidget::setTabOrder(list, code);
    QWidget::setTabOrder(code, account);
    QWidget::setTabOrder(account, name);
    QWidget::setTabOrder(name, save);
    QWidget::setTabOrder(save, add);
    QWidget::setTabOrder(add, remove);
    setLocked(code, false);
    setLocked(name, false);
    setLocked(account, true);

    auto* screen = new JobScreen(*this, p);
    code->installEventFilter(screen);
    p->installEventFilter(screen);
    installEventFilter(screen);

    connect(list, &QComboBox::currentIndexChanged, this, &TForm2::ComboBox7Change);
    connect(add, &QPushButton::clicked, this, &TForm2::Button28Click);
    connect(save, &QPushButton::clicked, this, &TForm2::Button29Click);
    connect(remove, &QPushButton::clicked, this, &TForm2::Button30Click);
    connect(&Table4, &TableComponent::scrolled, this, &TForm2::Table4AfterScroll);
}

void TForm2::Munkaszmok1Click() {
    panelki();
    QLineEdit* code = lineEdit(*this, kJobCode);
    QLineEdit* account = lineEdit(*this, kAccount);
    try {
        findChild<DbGrid*>(kGrid)->bind(&Table4, job_grid_columns);
        Table4.openFile(jobsFile(*this), tables::OpenMode::Exclusive);
        holdWhileShown(Table4);  // leaving the screen gives the job table back
        fitEditsToFields(*this, Table4.table());
        typeList(*this)->setCurrentIndex(0);
        setLocked(code, false);
        setLocked(lineEdit(*this, kName), false);
        account->clear();
        setLocked(account, true);
        // The working figures of the job costing go; the screen then shows
        // the current row (the first one left).
        jobs::clearWorkingFigures(Table4.table());
        Table4.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    panel(kPanel)->show();
    code->setFocus();
}

void TForm2::Table4AfterScroll() {
    if (Table4.pointsAt(jobsFile(*this))) {
        showCurrentJob(*this);
        return;
    }
}

void TForm2::ComboBox7Change() {
    QLineEdit* code = lineEdit(*this, kJobCode);
    QLineEdit* account = lineEdit(*this, kAccount);
    const QComboBox* list = typeList(*this);
    const int type = list->currentIndex() < 0 ? 0 : jobs::typeCode(list->currentText());
    if (type == 3 || type == 4) {
        code->clear();
        setLocked(code, true);
        setLocked(account, false);
    } else if (type == 1) {
        account->clear();
        setLocked(account, true);
        if (code->text().isEmpty()) setLocked(code, false);
    }
}

void TForm2::Button28Click() {
    JobScreen* screen = jobScreen(*this);
    if (!screen || !onJobs(*this)) return;
    screen->guarded([&] {
        screen->dropNewRow();  // one unsaved new row at a time
        screen->newRow = Table4.append(Table4.table().blankRecord());
        // The new row is a job until another type is chosen.
        typeList(*this)->setCurrentIndex(0);
        ComboBox7Change();
        lineEdit(*this, kJobCode)->setFocus();
    });
}

void TForm2::Button29Click() {
    JobScreen* screen = jobScreen(*this);
    if (!screen || !onJobs(*this)) return;
    const QComboBox* list = typeList(*this);
    const jobs::JobEntry entry{lineEdit(*this, kJobCode)->text(), lineEdit(*this, kName)->text(),
                               lineEdit(*this, kAccount)->text(), list->currentIndex() < 0 ? QString() : list->currentText()};
    screen->guarded([&] {
        // An empty table gets its first row.
        const bool none = !Table4.hasRecord();
        const tables::Record row = jobs::withEntry(none ? Table4.table().blankRecord() : Table4.table().record(Table4.recno()), entry);
        screen->newRow.reset();  // stored now
        if (none)
            Table4.append(row);
        else
            Table4.update(row);
    });
}

void TForm2::Button30Click() {
    if (!platform::dialogs::confirm(this, QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                    platform::dialogs::Icon::Question))
        return;
    // Postings that name the job keep their job code.
    JobScreen* screen = jobScreen(*this);
    if (!screen || !onJobs(*this) || !Table4.hasRecord()) return;
    screen->guarded([&] {
        if (screen->newRow == Table4.recno()) screen->newRow.reset();
        Table4.removeCurrent();
    });
}
