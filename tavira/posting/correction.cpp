// The correction screen (panel_szetvezetes); the widgets are named in
// correction.h.
#include "posting/correction.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "posting/correction_logic.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

namespace layout = tables::layout;
using panel_widgets::addButton;
using panel_widgets::addEdit;
using panel_widgets::newLabel;

// Index of the "Könyvelés cseréje" tab, which is the fourth page added in the constructor.
// Pagecontrol1Change compares against it, so it must change if the pages are reordered.
constexpr int kSwapPage = 3;

// Shown in the partner field when stepperLines finds no posting with the typed number.
const QString kUnknownPosting = QStringLiteral("Ismeretlen iktatószám");
// Shown in the partner field for a stepper line whose noPartner is set.
const QString kNoPartner = QStringLiteral("Nincs partner");
// Used both when the journal file cannot be resolved in Button61Click and for the NoJournal
// outcome of a swap.
const QString kNoTable = QStringLiteral("Nincs ilyen adattábla");
const QString kDone = QStringLiteral("kész");

// Builds a grid that cannot be edited in place and carries the given object name. The caller adds
// it to a layout and binds it to a table later.
DbGrid* newGrid(QWidget* parent, const char* name) {
    auto* g = new DbGrid(parent);
    g->setObjectName(QString::fromUtf8(name));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Turns a swap outcome into the text shown to the user. The two not-found outcomes name the number
// that failed, original or last. The return after the switch covers a value outside the
// enumeration.
QString swapMessage(correction::SwapResult::Outcome outcome, int64_t original, int64_t last) {
    using O = correction::SwapResult::Outcome;
    switch (outcome) {
    case O::Done: return kDone;
    case O::NoJournal: return kNoTable;
    case O::SamePosting: return QStringLiteral("Az eredeti és az új iktatószám azonos: nincs mit cserélni.");
    case O::OriginalNotFound: return QStringLiteral("Nincs %1 iktatószámú könyvelés.").arg(original);
    case O::LastNotFound: return QStringLiteral("Nincs %1 iktatószámú könyvelés.").arg(last);
    case O::LastNotLast:
        return QStringLiteral("A(z) %1 iktatószámú könyvelés már nem az utolsó: válassza újra a lapot.").arg(last);
    }
    return {};
}

}  // namespace

namespace posting {

// Adds the pages in the order that kSwapPage and setCurrentIndex(0) rely on, then the exit row
// below them.
CorrectionPanel::CorrectionPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("panel_szetvezetes"));
    auto* outer = new QVBoxLayout(this);
    Pagecontrol1 = new QTabWidget(this);
    Pagecontrol1->setObjectName(QStringLiteral("Pagecontrol1"));
    outer->addWidget(Pagecontrol1, 1);
    Pagecontrol1->addTab(buildUnlinkPage(), QStringLiteral("Szétvezetés"));
    Pagecontrol1->addTab(buildPartnerPage(), QStringLiteral("Partner módosítás"));
    Pagecontrol1->addTab(buildAmountPage(), QStringLiteral("Összeg keresése"));
    Pagecontrol1->addTab(buildSwapPage(), QStringLiteral("Könyvelés cseréje"));
    Pagecontrol1->setCurrentIndex(0);
    // The handler is connected only after the pages exist and page 0 is current, so building the
    // tabs never raises the swap confirmation.
    connect(Pagecontrol1, &QTabWidget::currentChanged, this, &CorrectionPanel::Pagecontrol1Change);
    buildExitRow(outer);
}

// "Szétvezetés"
QWidget* CorrectionPanel::buildUnlinkPage() {
    auto* unlinkPage = new QWidget(Pagecontrol1);
    unlinkPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* l = new QVBoxLayout(unlinkPage);
    DBGrid10 = newGrid(unlinkPage, "DBGrid10");
    l->addWidget(DBGrid10, 1);
    auto* row = new QHBoxLayout;
    Button45 = addButton(unlinkPage, row, QStringLiteral("Szétvezetés"), QStringLiteral("Button45"));
    row->addStretch();
    l->addLayout(row);
    connect(Button45, &QPushButton::clicked, this, &CorrectionPanel::Button45Click);
    return unlinkPage;
}

// "Partner módosítás"
QWidget* CorrectionPanel::buildPartnerPage() {
    auto* partnerPage = new QWidget(Pagecontrol1);
    partnerPage->setObjectName(QStringLiteral("TabSheet2"));
    auto* l = new QVBoxLayout(partnerPage);
    auto* form = new QFormLayout;
    Edit78 = addEdit(partnerPage, form, QStringLiteral("Iktatószám"), QStringLiteral("Edit78"));
    Edit81 = addEdit(partnerPage, form, QStringLiteral("Aktuális partner"), QStringLiteral("Edit81"));
    Edit83 = addEdit(partnerPage, form, QStringLiteral("Összeg"), QStringLiteral("Edit83"));
    Edit82 = addEdit(partnerPage, form, QStringLiteral("Keresés"), QStringLiteral("Edit82"));
    // The partner and amount fields are written by the stepper in Button48Click, not by the user.
    Edit81->setReadOnly(true);
    Edit83->setReadOnly(true);
    l->addLayout(form);
    DBGrid11 = newGrid(partnerPage, "DBGrid11");
    l->addWidget(DBGrid11, 1);
    auto* row = new QHBoxLayout;
    Button48 = addButton(partnerPage, row, QStringLiteral("Keres"), QStringLiteral("Button48"));
    Button47 = addButton(partnerPage, row, QStringLiteral("Csere"), QStringLiteral("Button47"));
    Button49 = addButton(partnerPage, row, QStringLiteral("Tovább"), QStringLiteral("Button49"));
    Button51 = addButton(partnerPage, row, QStringLiteral("Törlés"), QStringLiteral("Button51"));
    row->addStretch();
    l->addLayout(row);
    // Csere, Tovább and Törlés act on the line at which the stepper waits.
    for (QPushButton* b : {Button47, Button49, Button51}) b->setEnabled(false);
    ws_.useWholeNumberKeys(Edit78);
    // Keeps keyboard order in the sequence of use: posting number, Keres, name search, partner
    // grid, then the three stepper buttons.
    QWidget::setTabOrder(Edit78, Button48);
    QWidget::setTabOrder(Button48, Edit82);
    QWidget::setTabOrder(Edit82, DBGrid11);
    QWidget::setTabOrder(DBGrid11, Button47);
    QWidget::setTabOrder(Button47, Button49);
    QWidget::setTabOrder(Button49, Button51);
    connect(Edit82, &QLineEdit::textChanged, this, &CorrectionPanel::Edit82Change);
    connect(Button48, &QPushButton::clicked, this, &CorrectionPanel::Button48Click);
    connect(Button47, &QPushButton::clicked, this, &CorrectionPanel::Button47Click);
    connect(Button49, &QPushButton::clicked, this, &CorrectionPanel::Button49Click);
    connect(Button51, &QPushButton::clicked, this, &CorrectionPanel::Button51Click);
    return partnerPage;
}

// "Összeg keresése"
QWidget* CorrectionPanel::buildAmountPage() {
    auto* amountPage = new QWidget(Pagecontrol1);
    amountPage->setObjectName(QStringLiteral("TabSheet3"));
    auto* l = new QVBoxLayout(amountPage);
    auto* row = new QHBoxLayout;
    // Created with newEdit rather than addEdit because it sits in a row with its label instead of
    // in a form.
    Edit84 = panel_widgets::newEdit(amountPage, QStringLiteral("Edit84"));
    row->addWidget(newLabel(amountPage, QStringLiteral("Keresendő összeg : "), Edit84));
    row->addWidget(Edit84);
    Button50 = addButton(amountPage, row, QStringLiteral("Keresés"), QStringLiteral("Button50"));
    row->addStretch();
    l->addLayout(row);
    DBGrid12 = newGrid(amountPage, "DBGrid12");
    // Stays hidden until the first amount search binds and shows it in Button50Click.
    DBGrid12->hide();
    l->addWidget(DBGrid12, 1);
    ws_.useWholeNumberKeys(Edit84);
    connect(Button50, &QPushButton::clicked, this, &CorrectionPanel::Button50Click);
    return amountPage;
}

// "Könyvelés cseréje"
QWidget* CorrectionPanel::buildSwapPage() {
    auto* swapPage = new QWidget(Pagecontrol1);
    swapPage->setObjectName(QStringLiteral("TabSheet4"));
    auto* l = new QVBoxLayout(swapPage);
    auto* form = new QFormLayout;
    swap_original_edit = addEdit(swapPage, form, QStringLiteral("Eredeti iktatószám "), QStringLiteral("Edit52"));
    swap_last_edit = addEdit(swapPage, form, QStringLiteral("Új iktatószám"), QStringLiteral("Edit53"));
    // Filled from lastPostingNumber when the swap page is entered and again after a successful
    // swap. The user types only the original number.
    swap_last_edit->setReadOnly(true);
    l->addLayout(form);
    auto* row = new QHBoxLayout;
    Button61 = addButton(swapPage, row, QStringLiteral("Csere"), QStringLiteral("Button61"));
    row->addStretch();
    l->addLayout(row);
    l->addWidget(newLabel(swapPage, QStringLiteral("FIGYELEM"), nullptr, QStringLiteral("Label_figyelem")));
    for (const char* text : {"A könyvelés cseréje az utlolsóként könyvelt tételt (Új iktatószám) ",
                             "az Eredeti iktatószámban megadott tétel helyére teszi.",
                             "A helyes működéshez először le kell könyvelnie a tételt helyesen majd ",
                             "végrehajtani a cserét.", "Csere után a programot újra kell indítani!"})
        l->addWidget(newLabel(swapPage, QString::fromUtf8(text), nullptr));
    auto* restartRow = new QHBoxLayout;
    // Button60 closes the main window; the warning labels above ask for a restart after a swap.
    Button60 = addButton(swapPage, restartRow, QStringLiteral("Újraindítás"), QStringLiteral("Button60"));
    restartRow->addStretch();
    l->addLayout(restartRow);
    l->addStretch();
    ws_.useWholeNumberKeys(swap_original_edit);
    connect(Button61, &QPushButton::clicked, this, &CorrectionPanel::Button61Click);
    connect(Button60, &QPushButton::clicked, this, &CorrectionPanel::Button60Click);
    return swapPage;
}

// "Kilépés", below the pages.
void CorrectionPanel::buildExitRow(QVBoxLayout* outer) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    Button46 = addButton(this, row, QStringLiteral("Kilépés"), QStringLiteral("Button46"));
    outer->addLayout(row);
    connect(Button46, &QPushButton::clicked, this, &CorrectionPanel::Button46Click);
}

// Opens the panel on the unlink page. It filters Table1 to lines with nonzero rendezve for
// DBGrid10 and binds the partner grid to Table3. Grids are bound here rather than in the
// constructor, so each opening rebinds them.
void CorrectionPanel::Sztvezets1Click() {
    ws_.panelki();
    Pagecontrol1->setCurrentIndex(0);
    // This filter holds until Button48Click clears it or Button50Click replaces it with an amount
    // filter.
    ws_.Table1.setFilter("rendezve<>0");
    DBGrid10->bind(&ws_.Table1, ws_.open_item_grid_columns);
    DBGrid11->bind(&ws_.Table3, ws_.partner_grid_columns);
    show();
}

// ---------------------------------------------------------------- unlinking

void CorrectionPanel::Button45Click() {
    const TableComponent& Table1 = ws_.Table1;
    // With no current record there is nothing to unlink, so the click does nothing.
    if (!Table1.hasRecord()) return;
    szetvezetes(Table1.get("iktatoszam").asInt(), Table1.get("al_iktato").asInt());
}

// Unlinks the given posting and line through correction::unlinkLine. The grid is refreshed only if
// that succeeds; any exception is shown as an error dialog and the table is left as the call left
// it.
void CorrectionPanel::szetvezetes(int64_t posting, int64_t line) {
    try {
        correction::unlinkLine(ws_.Table1.table(), posting, line);
        ws_.Table1.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- partner change

void CorrectionPanel::Button48Click() {
    // One stepper at a time: a second one would act on the same line.
    if (partner_change_running) return;
    TableComponent& Table1 = ws_.Table1;
    QLineEdit* posting = Edit78;
    QLineEdit* partner = Edit81;
    QLineEdit* amount = Edit83;
    // INT64_MIN marks text that is not a whole number. Text that parses to exactly INT64_MIN is
    // rejected the same way.
    const int64_t number = correction::wholeNumberOr(posting->text(), INT64_MIN);
    if (number == INT64_MIN) {
        platform::dialogs::error(ws_.mainWindow(), QStringLiteral("'%1' nem érvényes egész szám").arg(posting->text()));
        return;
    }
    // Set before the lines are read; each early return below puts it back to 0.
    partner_change_wait = 1;
    // Drops any filter left by the unlink page or the amount search before the stepper starts
    // moving Table1 to lines.
    Table1.clearFilter();
    std::optional<std::vector<correction::StepperLine>> steps;
    try {
        steps = correction::stepperLines(Table1.table(), number);
    } catch (const std::exception& e) {
        partner_change_wait = 0;
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // No value means the posting number is unknown. The message goes into the partner field and
    // nothing is stepped.
    if (!steps) {
        partner->setText(kUnknownPosting);
        partner_change_wait = 0;
        return;
    }

    // While the stepper runs, only this page and the exit can be used.
    partner_change_running = true;
    partner_change_abort = false;
    QTabWidget* pages = Pagecontrol1;
    // Only the page now showing stays enabled. The tabs are enabled again after the loop unless
    // the workspace is closing.
    for (int i = 0; i < pages->count(); ++i) pages->setTabEnabled(i, i == pages->currentIndex());
    Button48->setEnabled(false);
    posting->setReadOnly(true);
    ws_.restrictTo({this});
    // Csere, Tovább and Törlés are usable only while a line is waiting.
    auto setWaiting = [this](bool on) {
        for (QPushButton* b : {Button47, Button49, Button51}) b->setEnabled(on);
    };

    // Only the first re-read is passed first == true.
    bool first = true;
    for (const correction::StepperLine& planned : *steps) {
        if (ws_.closing() || partner_change_abort) break;
        // Starts from the planned copy and is replaced by a fresh read of the same record number.
        correction::StepperLine s = planned;
        try {
            // The line as it is now: an earlier "Csere" or "Törlés" may have changed another line only.
            s = correction::stepperLine(Table1.table(), planned.recno, first);
        } catch (const std::exception& e) {
            platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
            // A read error ends the stepping; the code after the loop still restores the page.
            break;
        }
        first = false;
        // The partner of the line shown; empty when it has none.
        QString shown;
        if (s.noPartner) {
            shown = kNoPartner;
        } else if (s.code > 0) {
            // A failed lookup leaves the field empty, and so does a code with no name, through
            // value_or.
            try {
                shown = QString::fromStdString(correction::partnerName(ws_.Table3.table(), s.code).value_or(std::string()));
            } catch (const std::exception&) {
            }
        }
        partner->setText(shown);
        amount->setText(QString::number(s.gross));
        // Lines that do not wait are only shown, so their partner and amount flash by before the
        // next line overwrites them.
        if (!s.waits) continue;
        // Table1's cursor goes to the waiting line so the user sees it, and partner_change_line
        // records it for Button47Click and Button51Click.
        Table1.moveTo(s.recno);
        partner_change_line = s.recno;
        partner_change_wait = 1;
        setWaiting(true);
        // A nested event loop that blocks until events arrive. It ends when Tovább, Törlés or
        // Kilépés sets partner_change_wait to 0, when Kilépés sets the abort flag, or when the
        // workspace closes. Csere leaves the wait at 1, so it can be pressed several times on one
        // line.
        while (partner_change_wait == 1 && !ws_.closing() && !partner_change_abort)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        setWaiting(false);
        // Clearing it makes Csere and Törlés return early until the next line waits.
        partner_change_line.reset();
    }
    partner_change_wait = 0;
    partner_change_running = false;
    // When the workspace is closing, the widgets are left as they are: tabs, Button48, the posting
    // field and the restriction are not restored.
    if (ws_.closing()) return;
    partner->clear();
    posting->clear();
    posting->setReadOnly(false);
    Button48->setEnabled(true);
    for (int i = 0; i < pages->count(); ++i) pages->setTabEnabled(i, true);
    ws_.liftRestriction();
}

void CorrectionPanel::Button47Click() {
    TableComponent& Table1 = ws_.Table1;
    TableComponent& Table3 = ws_.Table3;
    // Acts only while a line waits and a partner row is current in Table3. It writes Table3's
    // partnerkod to the waiting line and does not advance the stepper; Tovább does that.
    if (partner_change_wait != 1 || !partner_change_line || !Table3.hasRecord()) return;
    try {
        correction::setPartner(Table1.table(), *partner_change_line, Table3.get("partnerkod").asInt());
        Table1.refresh();
        Edit81->setText(Table3.text("nev").trimmed());
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

// Removes the partner and settlements of the waiting line.
void CorrectionPanel::Button51Click() {
    TableComponent& Table1 = ws_.Table1;
    if (partner_change_wait != 1 || !partner_change_line) return;
    try {
        // The line's counterparts lose their links to it too, and its flag
        // goes with its settled sum: earlier they were left behind.
        correction::removePartnerAndSettlements(Table1.table(), *partner_change_line);
        Table1.refresh();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // Reset even after an error, so the stepper moves to the next line either way.
    partner_change_wait = 0;
}

// Ends the wait for the current line without changing it and clears the shown partner and amount.
void CorrectionPanel::Button49Click() {
    partner_change_wait = 0;
    Edit81->clear();
    Edit83->clear();
}

// Incremental search: moves Table3 to the first name that starts with the typed text, ignoring
// case. The grid is repainted only when a row is found.
void CorrectionPanel::Edit82Change() {
    TableComponent& Table3 = ws_.Table3;
    // Typing before Table3 is open does nothing.
    if (!Table3.isOpen()) return;
    const std::string wanted = Edit82->text().trimmed().toStdString();
    try {
        if (Table3.locate({{"nev", tables::Value(wanted)}}, {.prefix = true, .ignoreCase = true}))
            DBGrid11->viewport()->update();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- amount search

void CorrectionPanel::Button50Click() {
    try {
        // If the filter cannot be built or set, the error is shown and the grid keeps its previous
        // state.
        ws_.Table1.setFilter(correction::amountSearchFilter(Edit84->text()));
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    // Rebinding on each search makes the grid show Table1 under the new filter.
    DBGrid12->bind(&ws_.Table1, ws_.correction_grid_columns);
    DBGrid12->show();
}

// ---------------------------------------------------------------- swap

void CorrectionPanel::Pagecontrol1Change(int page) {
    // Runs only on entering the swap page. Declining returns to page 0 and calls panelki.
    if (page != kSwapPage) return;
    if (!platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("Csere megerősítése"), QStringLiteral("Folytatja a cserét ?"))) {
        Pagecontrol1->setCurrentIndex(0);
        ws_.panelki();
        return;
    }
    TableComponent& Table1 = ws_.Table1;
    TableComponent& Table5 = ws_.Table5;
    const std::filesystem::path journal = ws_.companyFile(QString::fromUtf8(layout::kJournal.data()));
    // Both tables are closed before the work copy is made. A failure there is shown, and the
    // tables are still reopened.
    Table1.close();
    Table5.close();
    try {
        correction::makeSwapWorkCopy(journal);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    try {
        // The journal is reopened shared with its tags, and Table5 opens the work copy.
        Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        Table5.openFile(correction::swapWorkCopyPath(journal), tables::OpenMode::Shared);
        const auto last = correction::lastPostingNumber(Table1.table());
        // The field stays empty when the journal has no posting.
        swap_last_edit->setText(last ? QString::number(*last) : QString());
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

void CorrectionPanel::Button61Click() {
    TableComponent& Table1 = ws_.Table1;
    TableComponent& Table5 = ws_.Table5;
    const std::filesystem::path journal = ws_.companyFile(QString::fromUtf8(layout::kJournal.data()));
    if (!tables::resolvePath(journal)) {
        platform::dialogs::message(ws_.mainWindow(), kNoTable);
        return;
    }
    QLineEdit* originalEdit = swap_original_edit;
    QLineEdit* lastEdit = swap_last_edit;
    // Unparsable fields become -1. swapLastPosting's outcomes, reported through swapMessage, cover
    // numbers that match no posting.
    const int64_t original = correction::wholeNumberOr(originalEdit->text(), -1);
    const int64_t last = correction::wholeNumberOr(lastEdit->text(), -1);
    // The swap needs the journal to itself.
    Table1.close();
    // Table5 is closed here too, and this handler reopens only Table1.
    Table5.close();
    std::optional<correction::SwapResult> result;
    QString failure;
    try {
        // A swap failure is kept, not returned at once, so the journal is reopened in every case.
        result = correction::swapLastPosting(journal, original, last);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    try {
        Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        if (result && result->outcome == correction::SwapResult::Outcome::Done) {
            // A second press must not move another posting.
            originalEdit->clear();
            const auto now = correction::lastPostingNumber(Table1.table());
            lastEdit->setText(now ? QString::number(*now) : QString());
        }
    } catch (const std::exception& e) {
        // The swap's own failure wins over a reopening failure.
        if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) {
        platform::dialogs::error(ws_.mainWindow(), failure);
        return;
    }
    // Reaching this line means swapLastPosting returned, so result holds a value.
    platform::dialogs::message(ws_.mainWindow(), swapMessage(result->outcome, original, last));
}

// Closes the main window; per the warning on the page, the program must be restarted after a swap.
void CorrectionPanel::Button60Click() { ws_.mainWindow()->close(); }

// Ends any running stepper: the wait is cleared and, if the stepper runs, the abort flag is set.
// The loop in Button48Click then finishes only after this handler returns.
void CorrectionPanel::Button46Click() {
    partner_change_wait = 0;
    if (partner_change_running) partner_change_abort = true;
    ws_.panelki();
}

}  // namespace posting
