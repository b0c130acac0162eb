/*
 * Builds and runs the main window: the menu bar, a stack of work panels that share one grid cell,
 * and the computed fields of the journal and the partner tables. Menu items call into panels or
 * company functions, and opening any top menu runs panelki, which hides the panels, releases the
 * tables held for a screen and trims an unfinished journal tail. Long operations wait on the mode
 * field in a nested event loop while restrictTo greys everything but the usable panels. An
 * application-wide event filter applies number-entry key filters and turns Enter into tab
 * movement, and resizeEvent scales the content to the design proportions.
 */
#include "tavira1.h"

#include "tables/paths.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "books/repairs.h"
#include "company/chart_of_accounts.h"
#include "company/ini_editor.h"
#include "company/jobs.h"
#include "company/maintenance.h"
#include "company/old_data.h"
#include "company/opening_balances.h"
#include "company/partners.h"
#include "company/startup.h"
#include "company/update_check.h"
#include "company/users.h"
#include "platform/dialogs.h"
#include "posting/book_check.h"
#include "posting/correction.h"
#include "posting/deletion.h"
#include "posting/settlement_screen.h"
#include "posting/invoice_import_screen.h"
#include "posting/posting_screen.h"
#include "posting/tetelek.h"
#include "reports/chart_list.h"
#include "reports/current_account.h"
#include "reports/job_costing.h"
#include "reports/journal_list.h"
#include "reports/report_lines.h"
#include "reports/trial_balance.h"
#include "reports/vat_return.h"
#include "reports/vat_table.h"
#include "tables/layouts.h"

TForm2::TForm2(const QString& programFolder, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("tavira"));
    // A trailing slash is ensured so that file names can be appended directly; the data and
    // current folders start out as the same folder.
    program_folder = programFolder.endsWith(QLatin1Char('/')) ? programFolder : programFolder + QLatin1Char('/');
    data_folder = program_folder;
    current_folder = program_folder;
    // The calculated fields of the journal and the partners.
    Table1.calcFields = [this](const tables::Table& t, uint32_t r, const QString& field) -> std::optional<QString> {
        // Field names are compared without regard to case; a field that is not computed here gives
        // nullopt.
        if (field.compare(QStringLiteral("osszesen"), Qt::CaseInsensitive) == 0)
            return QString::fromStdString(tables::layout::journalOsszesen(t.get(r, "osszeg").asInt(), t.get(r, "afa").asInt()));
        // The settled sum with what the posting on the screen settles on the line.
        if (field.compare(QStringLiteral("rendezve_most"), Qt::CaseInsensitive) == 0)
            return QString::number(t.get(r, "rendezve").asInt() + (posting_panel_ ? posting_panel_->pendingOn(r) : 0));
        return std::nullopt;
    };
    Table3.calcFields = [](const tables::Table& t, uint32_t r, const QString& field) -> std::optional<QString> {
        if (field.compare(QStringLiteral("jonev"), Qt::CaseInsensitive) == 0)
            return QString::fromStdString(tables::layout::partnerJonev(t.get(r, "nev").asText()));
        if (field.compare(QStringLiteral("jocim"), Qt::CaseInsensitive) == 0)
            return QString::fromStdString(tables::layout::partnerJocim(t.get(r, "cim").asText()));
        return std::nullopt;
    };
    // The menu must come first because panelki, which its top menus trigger, is connected there.
    // The handlers read the panel pointers only when an item is chosen, after buildPanels has
    // filled them.
    buildMenu();
    buildPanels();
    // The filter is installed on the application, so it sees key presses sent to any widget, and
    // the destructor removes it.
    qApp->installEventFilter(this);
    resize(1024, 700);
    if (company_opening_->FormCreate()) company::ujverzioell(*this);
}

TForm2::~TForm2() {
    qApp->removeEventFilter(this);
}

// ---------------------------------------------------------------- the menu

void TForm2::buildMenu() {
    struct Item {
        const char* caption;
        // Becomes the object name of the action and is the key under which its handler is
        // connected below.
        const char* name;  // component name, where handlers refer to it
    };
    struct Top {
        const char* caption;
        const char* name;
        std::vector<Item> items;
    };
    const std::vector<Top> menu = {
        {"Rögzítések", "Adatrgz1", {{"Könyvelés", "Knyvels1"}, {"Összevezetés", "sszevezets1"}, {"Könyvelés módosítása", "Sztvezets1"}}},
        {"Listák", "listk1",
         {{"Főkönyvi kivonat", "Fknyvikivonat1"}, {"Főkönyvi számla", "Fknyvikarton1"}, {"ÁFA tábla", "FAtbla1"},
          {"Napló", "Napl1"}, {"Szállító/vevő lista", "Szlltvevlista1"}, {"Számlarend", "Szmlarend2"},
          {"Utókalkuláció", "Utkalkulci1"}, {"ÁFA bevallás", "FAbevalls1"}, {"Mérleg/Eredménykim.", "MrlegEredmnykim1"}}},
        {"Adatok", "Adatok1",
         {{"Partnerek", "Partnerek1"}, {"Számlarend", "Szmlarend1"}, {"Ált. számlaszámok", "ltszmlaszmok1"},
          {"Munkaszámok", "Munkaszmok1"}, {"Fehasználók", "Fehasznlk1"}, {"Mérleg számítások", "Mrlegszmtsok1"}}},
        {"Karbantartás", "Karbantarts1",
         {{"INI szerkesztés", "INIszerkeszts2"}, {"Könyvelés törlése", "Knyvelstrlse1"}, {"Adatok mentése", "Adatokmentse1"},
          {"Nyomtatók", "Nyomtatk2"}, {"Cégváltás", "Cgvlts1"}}},
        {"Egyéb", "Egyb1",
         {{"Program info.", "Programinfo1"}, {"Hónapváltás", "Hnapvlts1"}, {"Évnyitás", "vnyits1"},
          {"NAV számlák letöltése", "NAVszmlkletltse1"}, {"Számlák átvétele", "Szmlktvtele1"},
          {"Program frissítése", "Programfrisstse1"}, {"Könyvelés ellenőrzése", "Knyvelsellenrzse1"},
          {"Távsegítség", "Tvsegtsg1"}, {"Leírás", "Lers1"}, {"Nyitó egyenlegek átadása", "Nyitegyenlegektadsa1"}}},
    };
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // The keys are views of string literals, so they stay valid for the whole lifetime of the map.
    std::map<std::string_view, QAction*> actions;  // the items by component name, for their handlers below
    for (const Top& top : menu) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(top.caption));
        m->setObjectName(QString::fromUtf8(top.name));
        m->menuAction()->setObjectName(QString::fromUtf8(top.name));
        // Opening a top-level menu hides every work panel.
        connect(m, &QMenu::aboutToShow, this, &TForm2::panelki);
        for (const Item& item : top.items) {
            // The chart list item becomes a submenu with two actions, each filed under its own
            // name, and it gets no action of its own.
            if (std::string_view(item.name) == "Szmlarend2") {  // the chart list: to the screen or the printer
                QMenu* sub = m->addMenu(QString::fromUtf8(item.caption));
                sub->setObjectName(QString::fromUtf8(item.name));
                actions["Kpernyre1"] = sub->addAction(QStringLiteral("Képernyőre"));
                actions["Kpernyre1"]->setObjectName(QStringLiteral("Kpernyre1"));
                actions["Nyomtatra1"] = sub->addAction(QStringLiteral("Nyomtatóra"));
                actions["Nyomtatra1"]->setObjectName(QStringLiteral("Nyomtatra1"));
                continue;
            }
            QAction* a = m->addAction(QString::fromUtf8(item.caption));
            a->setObjectName(QString::fromUtf8(item.name));
            actions[item.name] = a;
        }
    }
    // Kilépés sits on the menu bar itself as an action and is not inside a menu.
    QAction* quit = menuBar()->addAction(QStringLiteral("Kilépés"));
    quit->setObjectName(QStringLiteral("Kilps1"));
    connect(quit, &QAction::triggered, this, &TForm2::Kilps1Click);

    // A menu item and its handler: a member of the window, or a call on a panel.
    auto on = [this, &actions](const char* name, auto handler) { connect(actions.at(name), &QAction::triggered, this, handler); };
    on("Cgvlts1", [this] { company_opening_->Cgvlts1Click(); });
    on("INIszerkeszts2", [this] { ini_panel_->INIszerkeszts2Click(); });
    on("Nyomtatk2", [this] { company::nyomi_setup(*this); });
    on("Fehasznlk1", [this] { users_panel_->Fehasznlk1Click(); });
    on("Partnerek1", [this] { partner_panel_->Partnerek1Click(); });
    on("Szmlarend1", [this] { chart_panel_->Szmlarend1Click(); });
    on("ltszmlaszmok1", [this] { general_accounts_panel_->ltszmlaszmok1Click(); });
    on("Munkaszmok1", [this] { job_panel_->Munkaszmok1Click(); });
    on("Knyvels1", [this] { posting_panel_->Knyvels1Click(); });
    on("sszevezets1", [this] { settlement_panel_->sszevezets1Click(); });
    on("Knyvelstrlse1", [this] { deletion_panel_->Knyvelstrlse1Click(); });
    on("Knyvelsellenrzse1", [this] { book_check_panel_->Knyvelsellenrzse1Click(); });
    on("Sztvezets1", [this] { correction_panel_->Sztvezets1Click(); });
    on("Fknyvikivonat1", [this] { trial_balance_panel_->Fknyvikivonat1Click(); });
    on("Fknyvikarton1", [this] { trial_balance_panel_->Fknyvikarton1Click(); });
    on("Napl1", [this] { journal_list_panel_->Napl1Click(); });
    on("Nyomtatra1", [this] { reports::Nyomtatra1Click(*this); });
    on("Szlltvevlista1", [this] { currentAccountPanel().Szlltvelista1Click(); });
    on("Utkalkulci1", [this] { jobCostingPanel().Utkalkulci1Click(); });
    on("Kpernyre1", [this] { reports::Kpernyre1Click(*this); });
    on("FAtbla1", [this] { vatTablePanel().FAtbla1Click(); });
    on("FAbevalls1", [this] { vatReturnPanel().FAbevalls1Click(); });
    on("NAVszmlkletltse1", [this] { invoice_import_panel_->NAvszmlaletlts1Click(); });
    on("Szmlktvtele1", [this] { invoice_import_panel_->Szmlktvtele1Click(); });
    on("Mrlegszmtsok1", [this] { reportLineEditorPanel().Mrlegszmtsokmeghatrozsa1Click(); });
    on("MrlegEredmnykim1", [this] { annualReportPanel().MrlegEredmnykim1Click(); });
    on("Nyitegyenlegektadsa1", [this] { opening_balance_panel_->NyitoAdatokShow(); });
    on("Hnapvlts1", [this] { company::Hnapvlts1Click(*this); });
    on("Programinfo1", [this] { info_panel_->Programinfo1Click(); });
    on("vnyits1", [this] { company::vzrs1Click(*this); });
    on("Programfrisstse1", [this] { company::rogramfriistse1Click(*this); });
    on("Tvsegtsg1", [this] { company::vsegtsg1Click(*this); });
    on("Lers1", [this] { company::Lers1Click(*this); });
    on("Adatokmentse1", [this] { company::Ments1Click(*this); });
}

// ---------------------------------------------------------------- panels

QWidget* TForm2::addPanelWidget(QWidget* panel) {
    // Every panel lies in the same grid cell and starts out hidden; showOnly makes one of them
    // visible.
    panel->setParent(central_);
    panel->hide();
    // This relies on buildPanels having given central_ a QGridLayout before the first panel is
    // added.
    static_cast<QGridLayout*>(central_->layout())->addWidget(panel, 0, 0);
    panels_.push_back(panel);
    return panel;
}

void TForm2::buildPanels() {
    central_ = new QWidget(this);
    central_->setObjectName(QStringLiteral("central"));
    auto* grid = new QGridLayout(central_);
    grid->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(central_);
    company_opening_ = new company::CompanyOpening(*this, central_);
    // The company list shares the cell but is not in panels_, so panelki and showOnly never hide
    // it.
    grid->addWidget(company_opening_->ListBox1, 0, 0);
    set_posting_screen_defaults = [this] {
        if (!posting_panel_) return;
        for (QDateEdit* picker : {posting_panel_->DateTimePicker2, posting_panel_->DateTimePicker3, posting_panel_->DateTimePicker4}) {
            // The blocker keeps the pickers' change signals from firing while the date is set.
            QSignalBlocker quiet(picker);
            picker->setDate(QDate::currentDate());
        }
    };
    ini_panel_ = addPanel(new company::IniPanel(*this));
    reload_company_data = [this] { company_opening_->loadCompanyData(); };
    users_panel_ = addPanel(new company::UsersPanel(*this));
    log_in_panel_ = addPanel(new company::LogInPanel(*this));
    // The company opening receives these two panels only after both exist.
    company_opening_->setPanels(ini_panel_, log_in_panel_);
    partner_panel_ = addPanel(new company::PartnerPanel(*this));
    settlement_partner_moved = [this](const QString& name) {
        // The settlement panel is created later, so the pointer is checked before use.
        if (settlement_panel_) settlement_panel_->Edit30->setText(name);
    };
    chart_panel_ = addPanel(new company::ChartPanel(*this));
    general_accounts_panel_ = addPanel(new company::GeneralAccountsPanel(*this));
    job_panel_ = addPanel(new company::JobPanel(*this));
    posting_panel_ = addPanel(new posting::PostingPanel(*this));
    posting_panel_->setPartnerScreen(partner_panel_);
    posting_panel_->new_partner = [this] { partner_panel_->Button32Click(); };
    posting_panel_->show_general_accounts = [this] { general_accounts_panel_->ltszmlaszmok1Click(); };
    posting_panel_->new_account = [this](const QString& account) {
        chart_panel_->Szmlarend1Click();
        chart_panel_->CheckBox11->setChecked(true);
        chart_panel_->CheckBox11Click();
        chart_panel_->Edit48->setText(account);
    };
    back_to_posting = [this] { posting_panel_->show(); };
    posting_partner_moved = [this](const QString& code, const QString& name) { posting_panel_->takePartner(code, name); };
    clear_posting_partner_search = [this] { posting_panel_->clearPartnerSearch(); };
    old_data_panel_ = addPanel(new company::OldDataPanel(*this));
    open_company_tables = [this] { company_opening_->file_nyitasok(); };
    deletion_panel_ = addPanel(new posting::DeletionPanel(*this));
    book_check_panel_ = addPanel(new posting::BookCheckPanel(*this));
    // The settlement and invoice review panels take references to panels created above, so this
    // order of creation must be kept.
    settlement_panel_ = addPanel(new posting::SettlementPanel(*this, *partner_panel_));
    correction_panel_ = addPanel(new posting::CorrectionPanel(*this));
    trial_balance_panel_ = addPanel(new reports::TrialBalancePanel(*this));
    journal_list_panel_ = addPanel(new reports::JournalListPanel(*this));
    current_account_panel_ = addPanel(new reports::CurrentAccountPanel(*this));
    job_costing_panel_ = addPanel(new reports::JobCostingPanel(*this));
    vat_table_panel_ = addPanel(new reports::VatTablePanel(*this));
    vat_return_panel_ = addPanel(new reports::VatReturnPanel(*this));
    invoice_import_panel_ = addPanel(new posting::InvoiceImportPanel(*this));
    invoice_review_panel_ = addPanel(new posting::InvoiceReviewPanel(*this, *invoice_import_panel_));
    invoice_import_panel_->setReviewPanel(invoice_review_panel_);
    invoice_import_panel_->showGeneralAccounts = [this] { general_accounts_panel_->ltszmlaszmok1Click(); };
    report_line_editor_panel_ = addPanel(new reports::ReportLineEditorPanel(*this));
    annual_report_panel_ = addPanel(new reports::AnnualReportPanel(*this));
    opening_balance_panel_ = addPanel(new company::OpeningBalancePanel(*this));
    posting_month_changed = [this](int64_t month) { posting_panel_->current_month = month; };
    info_panel_ = addPanel(new company::InfoPanel(*this));
}

void TForm2::panelki() {
    for (QWidget* p : panels_) p->hide();
    // A component is closed only if it still points at the file recorded when it was held; one
    // that has since been pointed elsewhere is left open.
    for (auto& [component, file] : screen_tables_)
        if (component->isOpen() && component->pointsAt(file)) {
            component->close();
            component->clearFile();
        }
    screen_tables_.clear();
    // The journal goes back to physical order and unfiltered, because panels set their own tag and
    // filter.
    Table1.setTag({});
    Table1.clearFilter();
    Table2.clearFilter();
    Table4.clearFilter();
    // The tail is removed only while Table1 is pointed at the company journal.
    if (Table1.pointsAt(companyFile(QString::fromUtf8(tables::layout::kJournal.data())))) removeUnfinishedJournalTail();
}

void TForm2::showMenu(bool shown) { menuBar()->setVisible(shown); }

void TForm2::FormActivate() {
    // No activation work is done while the items window is active.
    if (mode == modes::kItemsWindow) return;
    company_opening_->FormActivate();
}

void TForm2::showOnly(QWidget* shown) {
    for (QWidget* p : panels_)
        if (p != shown) p->hide();
    shown->show();
}

void TForm2::closeWithoutBackup() {
    backup_checked_ = true;
    close();
}

void TForm2::Kilps1Click() {
    // Setting the mode to idle ends the loop of waitWhileMode.
    mode = modes::kIdle;  // ends any wait in progress
    Table1.close();
    Table2.close();
    Table3.close();
    Table4.close();
    // std::exchange marks the backup as done, so the closeEvent that close() triggers does not run
    // it a second time.
    if (!std::exchange(backup_checked_, true)) company::adatmentes(*this);
    close();
    QCoreApplication::quit();
}

// The file is recorded now, and panelki later compares against it.
void TForm2::holdWhileShown(TableComponent& component) { screen_tables_.emplace_back(&component, component.file()); }

// The journal is opened again and loses the lines of a posting that was
// never finished: trailing lines without a posting number, then a trailing
// head line (kept while a new partner is entered during a posting).
void TForm2::removeUnfinishedJournalTail() {
    try {
        Table1.reopen();
        // The head line is kept only while a new partner is being entered during a posting.
        books::removeUnfinishedTail(Table1.table(), mode == modes::kNewPartner);
        Table1.cursor().first();
    } catch (const std::exception& e) {
        // Errors are shown in a dialog and not passed on, so panelki always finishes.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- waits and events

void TForm2::restrictTo(const std::vector<QWidget*>& usable) {
    // The menu visibility is saved only on the first restriction, so a second call keeps the state
    // from before the first.
    if (!restricted_) menu_was_visible_ = menuBar()->isVisible();
    restricted_ = true;
    menuBar()->setEnabled(false);
    // Only the panels in usable stay enabled, and the company list is disabled in every case.
    for (QWidget* p : panels_) p->setEnabled(std::find(usable.begin(), usable.end(), p) != usable.end());
    company_opening_->ListBox1->setEnabled(false);
}

void TForm2::liftRestriction() {
    // Without an earlier restrictTo there is nothing to undo, and the saved menu visibility is not
    // applied.
    if (!restricted_) return;
    restricted_ = false;
    menuBar()->setEnabled(true);
    menuBar()->setVisible(menu_was_visible_);
    for (QWidget* p : panels_) p->setEnabled(true);
    company_opening_->ListBox1->setEnabled(true);
}

bool TForm2::waitWhileMode(const QString& value) {
    while (mode == value && !closing_) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !closing_;
}

void TForm2::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The design size is recorded only on the first show; later shows keep the size that scaling
    // has reached.
    if (!first_show_) return;
    first_show_ = false;
    design_width = width();
    design_height = height();
    // A state of 2 turns on scaling in resizeEvent.
    resize_state = 2;
    // The activation runs once the window is on the screen.
    QTimer::singleShot(0, this, &TForm2::FormActivate);
}

void TForm2::closeEvent(QCloseEvent* event) {
    // The window's own Close command while it is greyed; the menu Kilépés closes.
    if (close_command_greyed && event->spontaneous()) {
        event->ignore();
        return;
    }
    closing_ = true;
    // Closed by its close box or by "Kilépés": the automatic backup while the
    // window is still on the screen; not when the opening of a company ends
    // the program (damaged tables) nor after a failed log-in: nobody was
    // let into the books.
    if (isVisible() && !company_opening_->opening() && mode != modes::kLogIn && !std::exchange(backup_checked_, true))
        company::adatmentes(*this);
    // Every table is closed on any close that passes the guard, whether or not a backup was made.
    Table1.close();
    Table2.close();
    Table3.close();
    Table4.close();
    Table5.close();
    QMainWindow::closeEvent(event);
}

void TForm2::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (resize_state != 2 || design_width <= 0 || design_height <= 0) return;
    // While the state is 1, a resize event that arrives during this call returns at the guard
    // above.
    resize_state = 1;
    // Example: a design of 1024 x 700 resized to 2048 x 1000 gives c = min(2, 1.4286) = 1.4286, so
    // w = 1463 and h = 1000, and the font grows by the same factor.
    double c = std::min(static_cast<double>(width()) / design_width, static_cast<double>(height()) / design_height);
    int w = static_cast<int>(std::nearbyint(design_width * c));
    int h = static_cast<int>(std::nearbyint(design_height * c));
    if (c != 1.0 && c > 0) {
        QFont f = central_->font();
        // Fonts sized in pixels report a point size of -1 and keep their size.
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * c);
        central_->setFont(f);
    }
    // A maximised (or full-screen) window fills the screen: its content is
    // scaled as for the largest size of the design's proportions that fits,
    // but the window is not snapped back to those proportions; that size
    // stays the design, so a window restored to its former size scales back.
    // (A window manager may tell the new size before the new state: a window
    // that covers its screen's free area fills it too.)
    const QRect free = screen() ? screen()->availableGeometry() : QRect();
    const bool fillsTheScreen = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
                                (!free.isEmpty() && frameGeometry().width() >= free.width() &&
                                 frameGeometry().height() >= free.height());
    if (!fillsTheScreen && (w != width() || h != height())) resize(w, h);
    // The fitted size becomes the new design, so the next resize scales relative to it and the
    // font factors compound consistently.
    design_width = w;
    design_height = h;
    resize_state = 2;
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    // Key presses for other top-level windows are passed on untouched.
    if (!w || w->window() != this) return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    for (auto& [field, kind] : key_filters_) {
        if (field != w && !field->isAncestorOf(w)) continue;
        // A filter of kind 1 checks whole numbers and any other kind checks decimals; returning
        // true swallows the key.
        bool drop = kind == 1 ? egeszszam_be(field, key) : tizedesszam_be(field, key);
        if (drop) return true;
    }
    if (handleEnterKey(watched, key)) return true;
    return QMainWindow::eventFilter(watched, event);
}

// Enter moves the focus to the next control in tab order and presses a
// focused button; no edit, box, grid or memo of the window receives it.
bool TForm2::handleEnterKey(QObject* watched, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if (!enter_key_on_) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    // The INI editor's memo keeps Enter, so line breaks can be typed in it.
    if (QWidget* memo = ini_panel_->Memo_ini; w == memo || memo->isAncestorOf(w)) return false;  // the INI editor takes line breaks
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->click();
        return true;
    }
    // For the line edit inside an editable combo box, the search starts from the combo box, so the
    // same combo is not found again.
    if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget()); combo && combo->isEditable()) w = combo;
    QWidget* next = w->nextInFocusChain();
    // The walk goes round the focus chain and stops when it returns to the start widget.
    while (next && next != w) {
        if (next->window() == this && (next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            !next->focusProxy())
            break;
        next = next->nextInFocusChain();
    }
    if (next && next != w) next->setFocus(Qt::TabFocusReason);
    // Enter is consumed even when no next control is found.
    return true;
}
