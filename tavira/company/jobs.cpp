/*
 * Builds the jobs screen and ties it to Table4. Munkaszmok1Click opens the jobs file exclusively,
 * clears the working figures and shows the panel. Table4AfterScroll copies the current row into
 * the edits and the type list, and ComboBox7Change locks or unlocks the code and account edits by
 * type. "Új" appends a blank row whose number new_row_ keeps until "Rögzít" stores it or "Töröl"
 * deletes it; scrolling away, hiding the panel or closing the main window drops it. Table steps in
 * the handlers run through guarded, which shows what they throw.
 */
#include "company/jobs.h"

#include <QComboBox>
#include <QEvent>
#include <QHideEvent>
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
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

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
        // Navigation and dialog keys pass through, so a locked code edit can still be left with
        // Tab or Enter.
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
    // Any other key counts when it produces text, as a letter or digit does; arrows and bare
    // modifiers produce none and pass.
    return !key->text().isEmpty();
}

using panel_widgets::addButton;
using panel_widgets::addEdit;

}  // namespace

namespace company {

JobPanel::JobPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws), main_window_(ws.mainWindow()) {
    setObjectName(QStringLiteral("Panel_munkaszam"));
    auto* layout = new QVBoxLayout(this);
    DBGrid7 = new DbGrid(this);
    DBGrid7->setObjectName(QStringLiteral("DBGrid7"));
    layout->addWidget(DBGrid7, 1);
    auto* form = new QFormLayout;
    Edit63 = addEdit(this, form, QStringLiteral(" Munka kódja"), QStringLiteral("Edit63"));
    Edit64 = addEdit(this, form, QStringLiteral("Megnevezés"), QStringLiteral("Edit64"));
    Edit65 = addEdit(this, form, QStringLiteral("Könyv. számlaszám"), QStringLiteral("Edit65"));
    ComboBox7 = new QComboBox(this);
    ComboBox7->setObjectName(QStringLiteral("ComboBox7"));
    ComboBox7->addItems(jobs::typeItems());
    auto* listCaption = new QLabel(QStringLiteral("Tipus"), this);
    listCaption->setBuddy(ComboBox7);
    form->addRow(listCaption, ComboBox7);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Button28 = addButton(this, buttons, QStringLiteral("Új"), QStringLiteral("Button28"));
    Button29 = addButton(this, buttons, QStringLiteral("Rögzít"), QStringLiteral("Button29"));
    Button30 = addButton(this, buttons, QStringLiteral("Töröl"), QStringLiteral("Button30"));
    buttons->addStretch();
    layout->addLayout(buttons);
    // The type list comes before the code and the account, since the chosen type decides which of
    // the two can be typed.
    QWidget::setTabOrder(DBGrid7, ComboBox7);
    QWidget::setTabOrder(ComboBox7, Edit63);
    QWidget::setTabOrder(Edit63, Edit65);
    QWidget::setTabOrder(Edit65, Edit64);
    QWidget::setTabOrder(Edit64, Button29);
    QWidget::setTabOrder(Button29, Button28);
    QWidget::setTabOrder(Button28, Button30);
    // A fresh panel starts as for a job: code and name open, account locked.
    setLocked(Edit63, false);
    setLocked(Edit64, false);
    setLocked(Edit65, true);

    // Keys typed into Edit63 reach eventFilter, which hands them to Edit63KeyPress.
    Edit63->installEventFilter(this);
    // Before the window closes its tables.
    main_window_->installEventFilter(this);

    connect(ComboBox7, &QComboBox::currentIndexChanged, this, &JobPanel::ComboBox7Change);
    connect(Button28, &QPushButton::clicked, this, &JobPanel::Button28Click);
    connect(Button29, &QPushButton::clicked, this, &JobPanel::Button29Click);
    connect(Button30, &QPushButton::clicked, this, &JobPanel::Button30Click);
    // Every scroll of Table4 arrives here, also while Table4 holds another file; Table4AfterScroll
    // checks the file first.
    connect(&ws_.Table4, &TableComponent::scrolled, this, &JobPanel::Table4AfterScroll);
}

std::filesystem::path JobPanel::jobsFile() const {
    // kJobs is passed by data and size, so no terminating zero is needed.
    return ws_.companyFile(QString::fromUtf8(tables::layout::kJobs.data(), tables::layout::kJobs.size()));
}

// Both tests are needed: Table4 can point at the jobs file while closed, or be open on another
// file.
bool JobPanel::onJobs() const { return ws_.Table4.pointsAt(jobsFile()) && ws_.Table4.isOpen(); }

bool JobPanel::Edit63KeyPress(QKeyEvent* key) const {
    if (!editsText(key)) return false;
    // On a row whose stored m_szam is "M01" a typed letter is swallowed; on a blank new row it
    // reaches the edit.
    return onJobs() && ws_.Table4.hasRecord() && !ws_.Table4.text("m_szam").isEmpty();
}

bool JobPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == Edit63) return Edit63KeyPress(static_cast<QKeyEvent*>(event));
    // The close event is not consumed here: after the drop it still goes on to the base filter.
    if (event->type() == QEvent::Close && watched == main_window_) guarded([this] { dropNewRow(); });
    return QWidget::eventFilter(watched, event);
}

// Leaving the screen hides the panel; a minimised window is not left.
void JobPanel::hideEvent(QHideEvent* event) {
    if (new_row_ && !event->spontaneous()) guarded([this] { dropNewRow(); });
    QWidget::hideEvent(event);
}

void JobPanel::dropNewRow() {
    if (!new_row_) return;
    const uint32_t r = *new_row_;
    // Cleared before the table is touched, so a failing removal leaves no stale number and a
    // second call does nothing.
    new_row_.reset();
    if (!onJobs()) return;
    tables::Table& t = ws_.Table4.table();
    // A number past the end or already deleted is left alone instead of removed again.
    if (r >= t.recordCount() || t.isDeleted(r)) return;
    t.remove(r);
    ws_.Table4.refresh();
}

void JobPanel::dropNewRowLater() {
    QTimer::singleShot(0, this, [this] {
        // "Rögzít" or an earlier drop may have cleared the row before the timer fires.
        if (!new_row_) return;
        if (onJobs() && ws_.Table4.hasRecord() && ws_.Table4.recno() == *new_row_) return;  // back on it
        guarded([this] { dropNewRow(); });
    });
}

void JobPanel::guarded(const std::function<void()>& action) { platform::dialogs::showingErrors(main_window_, action); }

void JobPanel::fitEditsToFields() {
    const tables::Table& t = ws_.Table4.table();
    const std::pair<QLineEdit*, std::string_view> edits[] = {{Edit63, "m_szam"}, {Edit64, "megnevezes"}, {Edit65, "szamlaszam"}};
    for (const auto& [edit, field] : edits) {
        const int i = t.fieldIndex(field);
        // A field the table lacks leaves the edit at 32767, QLineEdit's default maximum length.
        edit->setMaxLength(i >= 0 ? t.fields()[static_cast<size_t>(i)].length : 32767);
    }
}

void JobPanel::Munkaszmok1Click() {
    ws_.panelki();
    TableComponent& table = ws_.Table4;
    try {
        DBGrid7->bind(&table, ws_.job_grid_columns);
        table.openFile(jobsFile(), tables::OpenMode::Exclusive);
        ws_.holdWhileShown(table);  // leaving the screen gives the job table back
        fitEditsToFields();
        // Index 0 is the job item, so the screen starts as for type 1.
        ComboBox7->setCurrentIndex(0);
        setLocked(Edit63, false);
        setLocked(Edit64, false);
        Edit65->clear();
        setLocked(Edit65, true);
        // The working figures of the job costing go; the screen then shows
        // the current row (the first one left).
        jobs::clearWorkingFigures(table.table());
        table.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        // On any error the panel stays hidden and the focus is not moved.
        return;
    }
    show();
    Edit63->setFocus();
}

void JobPanel::Table4AfterScroll() {
    if (!ws_.Table4.pointsAt(jobsFile())) return;  // the report lines' scroll
    const TableComponent& table = ws_.Table4;
    // Moving off the unsaved row, or an empty table, schedules its removal rather than shortening
    // the table during the move.
    if (new_row_ && (!table.hasRecord() || table.recno() != *new_row_)) dropNewRowLater();
    const QString rowCode = table.text("m_szam");
    Edit63->setText(rowCode);
    Edit64->setText(table.text("megnevezes"));
    Edit65->setText(table.text("szamlaszam"));
    // A row of no known type (an empty new row) leaves the list as it is.
    const int item = jobs::itemOfType(table.get("tipus_kod"));
    if (item >= 0) ComboBox7->setCurrentIndex(item);
    // A row with a stored code locks the code edit; an empty code, as on a new row, opens it.
    setLocked(Edit63, !rowCode.isEmpty());
    // Called directly because setting the same index again emits no currentIndexChanged, yet the
    // locks must follow the row's type.
    ComboBox7Change();
}

void JobPanel::ComboBox7Change() {
    // Nothing chosen counts as type 0, which changes no lock.
    const int type = ComboBox7->currentIndex() < 0 ? 0 : jobs::typeCode(ComboBox7->currentText());
    // Choosing "3 - …" on a job row empties the code edit only; the row's m_szam stays, since
    // withEntry does not overwrite it for types 3 and 4.
    if (type == 3 || type == 4) {
        Edit63->clear();
        setLocked(Edit63, true);
        setLocked(Edit65, false);
    } else if (type == 1) {
        Edit65->clear();
        setLocked(Edit65, true);
        // The code edit reopens only when empty, so a shown job code stays locked.
        if (Edit63->text().isEmpty()) setLocked(Edit63, false);
    }
}

void JobPanel::Button28Click() {
    if (!onJobs()) return;
    guarded([&] {
        dropNewRow();  // one unsaved new row at a time
        // The record number append returns is what marks the row as unsaved.
        new_row_ = ws_.Table4.append(ws_.Table4.table().blankRecord());
        // The new row is a job until another type is chosen.
        ComboBox7->setCurrentIndex(0);
        // Called directly because the index may already be 0, and then no signal fires.
        ComboBox7Change();
        Edit63->setFocus();
    });
}

void JobPanel::Button29Click() {
    if (!onJobs()) return;
    const jobs::JobEntry entry{Edit63->text(), Edit64->text(), Edit65->text(),
                               ComboBox7->currentIndex() < 0 ? QString() : ComboBox7->currentText()};
    TableComponent& table = ws_.Table4;
    guarded([&] {
        // An empty table gets its first row.
        const bool none = !table.hasRecord();
        // On a table with rows, the current row is overwritten, whichever row that is.
        const tables::Record row = jobs::withEntry(none ? table.table().blankRecord() : table.table().record(table.recno()), entry);
        new_row_.reset();  // stored now
        if (none)
            table.append(row);
        else
            table.update(row);
    });
}

void JobPanel::Button30Click() {
    // The question comes before the table check, so it is asked even when there is nothing to
    // delete.
    if (!platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"),
                                    platform::dialogs::Icon::Question))
        return;
    // Postings that name the job keep their job code.
    if (!onJobs() || !ws_.Table4.hasRecord()) return;
    guarded([&] {
        // True only when a new row is pending and is the current one, so deleting it also forgets
        // it.
        if (new_row_ == ws_.Table4.recno()) new_row_.reset();
        ws_.Table4.removeCurrent();
    });
}

}  // namespace company
