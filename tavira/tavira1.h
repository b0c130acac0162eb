// The main window: the menu, the work panels (each a class of its subsystem:
// tavira/company, tavira/posting, tavira/reports) in the window's one cell,
// the panel switching and the wait on `mode`, the activation, the exit and
// the rescaling of the window, and the key filters of number fields.  The
// state the screens share is the Workspace's (workspace/workspace.h); the
// window makes the panels, gives them to each other and sets the Workspace's
// hooks.
#pragma once

#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <utility>
#include <vector>

#include "workspace/workspace.h"

class QKeyEvent;
namespace posting {
class BookCheckPanel;
class CorrectionPanel;
class DeletionPanel;
class InvoiceImportPanel;
class InvoiceReviewPanel;
class SettlementPanel;
class PostingPanel;
}  // namespace posting
namespace company {
class ChartPanel;
class GeneralAccountsPanel;
class JobPanel;
class CompanyOpening;
}  // namespace company
namespace reports {
class AnnualReportPanel;
class CurrentAccountPanel;
class JobCostingPanel;
class JournalListPanel;
class ReportLineEditorPanel;
class TrialBalancePanel;
class VatReturnPanel;
class VatTablePanel;
}  // namespace reports

namespace company {
class UsersPanel;
class LogInPanel;
class PartnerPanel;
class IniPanel;
class OpeningBalancePanel;
class OldDataPanel;
class InfoPanel;
}  // namespace company

class TForm2 : public QMainWindow, public Workspace {
    Q_OBJECT

public:
    // programFolder: the folder of the program's executable (its tables, INI file).
    explicit TForm2(const QString& programFolder, QWidget* parent = nullptr);
    ~TForm2() override;

    // ---- The services of the workspace (workspace/workspace.h) ----------------
    void panelki() override;
    void holdWhileShown(TableComponent& component) override;
    bool waitWhileMode(const QString& value) override;
    bool closing() const override { return closing_; }
    void restrictTo(const std::vector<QWidget*>& usable) override;
    void liftRestriction() override;
    void showOnly(QWidget* panel) override;
    void closeWithoutBackup() override;
    void showMenu(bool shown) override;
    void setEnterKeyHandling(bool on) override { enter_key_on_ = on; }
    bool enterKeyHandling() const override { return enter_key_on_; }
    void useWholeNumberKeys(QWidget* field) override;
    void useAmountKeys(QWidget* field) override;
    QWidget* mainWindow() override { return this; }

    // ---- The window ------------------------------------------------------------
    // The work panels, all in the window's one cell; at most one is shown.
    const std::vector<QWidget*>& panels() const { return panels_; }
    // The activation: runs at the first show; never after a message box, nor
    // when the invoice-items window gives the focus back (mode "tetelek").
    void FormActivate();
    // Menu "Kilépés": the tables closed, the automatic backup (as at the
    // close box), the program ends.
    void Kilps1Click();

    // ---- The panels, by subsystem ------------------------------------------------
    // The company choice and opening (company/startup.h); not a panel.
    company::CompanyOpening& companyOpening() const { return *company_opening_; }
    // The INI editor and the printer (company/ini_editor.h).
    company::IniPanel& iniPanel() const { return *ini_panel_; }
    // Users and log-in (company/users.h).
    company::UsersPanel& usersPanel() const { return *users_panel_; }
    company::LogInPanel& logInPanel() const { return *log_in_panel_; }
    // Partners (company/partners.h).
    company::PartnerPanel& partnerPanel() const { return *partner_panel_; }
    // Chart of accounts and general accounts (company/chart_of_accounts.h).
    company::ChartPanel& chartPanel() const { return *chart_panel_; }
    company::GeneralAccountsPanel& generalAccountsPanel() const { return *general_accounts_panel_; }
    // Opening-balance transfer (company/opening_balances.h).
    company::OpeningBalancePanel& openingBalancePanel() const { return *opening_balance_panel_; }
    // Jobs (company/jobs.h).
    company::JobPanel& jobPanel() const { return *job_panel_; }
    // Update check, program launches and the about panel (company/update_check.h).
    company::InfoPanel& infoPanel() const { return *info_panel_; }
    // The old-data conversion (company/old_data.h); no menu item shows its panel.
    company::OldDataPanel& oldDataPanel() const { return *old_data_panel_; }

    // The posting screen and its record (posting/posting_screen.h).
    posting::PostingPanel& postingPanel() const { return *posting_panel_; }
    // Settlement by hand (posting/settlement_screen.h).
    posting::SettlementPanel& settlementPanel() const { return *settlement_panel_; }
    // Deletion of the last posting (posting/deletion.h).
    posting::DeletionPanel& deletionPanel() const { return *deletion_panel_; }
    // The book check (posting/book_check.h).
    posting::BookCheckPanel& bookCheckPanel() const { return *book_check_panel_; }
    // Corrections of postings (posting/correction.h).
    posting::CorrectionPanel& correctionPanel() const { return *correction_panel_; }
    // Invoice import and review (posting/invoice_import_screen.h).
    posting::InvoiceImportPanel& invoiceImportPanel() const { return *invoice_import_panel_; }
    posting::InvoiceReviewPanel& invoiceReviewPanel() const { return *invoice_review_panel_; }

    // The trial balance and ledger card's panel, the journal list's panel (reports/).
    reports::TrialBalancePanel& trialBalancePanel() const { return *trial_balance_panel_; }
    reports::JournalListPanel& journalListPanel() const { return *journal_list_panel_; }
    // Current-account list and job costing (reports/current_account.h, reports/job_costing.h).
    reports::CurrentAccountPanel& currentAccountPanel() const { return *current_account_panel_; }
    reports::JobCostingPanel& jobCostingPanel() const { return *job_costing_panel_; }
    // VAT table and VAT return (reports/vat_table.h, reports/vat_return.h).
    reports::VatTablePanel& vatTablePanel() const { return *vat_table_panel_; }
    reports::VatReturnPanel& vatReturnPanel() const { return *vat_return_panel_; }
    // Report lines and the annual report (reports/report_lines.h).
    reports::ReportLineEditorPanel& reportLineEditorPanel() const { return *report_line_editor_panel_; }
    reports::AnnualReportPanel& annualReportPanel() const { return *annual_report_panel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildPanels();
    // A panel of its own class, made on central_: hidden, in the window's
    // one cell, and among the panels that panelki hides.
    QWidget* addPanelWidget(QWidget* panel);
    template <typename P>
    P* addPanel(P* panel) {
        addPanelWidget(panel);
        return panel;
    }
    bool handleEnterKey(QObject* watched, QKeyEvent* event);
    // Key filters of number fields (key_filters.cpp): true when the key is dropped.
    bool egeszszam_be(QWidget* field, QKeyEvent* event);
    bool tizedesszam_be(QWidget* field, QKeyEvent* event);
    void removeUnfinishedJournalTail();
    posting::PostingPanel* posting_panel_ = nullptr;
    bool restricted_ = false;
    std::vector<std::pair<TableComponent*, std::filesystem::path>> screen_tables_;
    bool menu_was_visible_ = true;

    std::vector<QWidget*> panels_;
    posting::DeletionPanel* deletion_panel_ = nullptr;
    posting::BookCheckPanel* book_check_panel_ = nullptr;
    reports::ReportLineEditorPanel* report_line_editor_panel_ = nullptr;
    reports::AnnualReportPanel* annual_report_panel_ = nullptr;
    posting::SettlementPanel* settlement_panel_ = nullptr;
    posting::CorrectionPanel* correction_panel_ = nullptr;
    posting::InvoiceImportPanel* invoice_import_panel_ = nullptr;
    posting::InvoiceReviewPanel* invoice_review_panel_ = nullptr;
    reports::CurrentAccountPanel* current_account_panel_ = nullptr;
    reports::JobCostingPanel* job_costing_panel_ = nullptr;
    reports::VatTablePanel* vat_table_panel_ = nullptr;
    reports::VatReturnPanel* vat_return_panel_ = nullptr;
    company::ChartPanel* chart_panel_ = nullptr;
    company::GeneralAccountsPanel* general_accounts_panel_ = nullptr;
    company::JobPanel* job_panel_ = nullptr;
    company::CompanyOpening* company_opening_ = nullptr;
    QWidget* central_ = nullptr;
    reports::TrialBalancePanel* trial_balance_panel_ = nullptr;
    reports::JournalListPanel* journal_list_panel_ = nullptr;
    bool first_show_ = true;
    bool closing_ = false;
    // The automatic backup at exit (company::adatmentes) runs at most once a
    // program run: set when it ran, or when the program ends without one.
    bool backup_checked_ = false;
    // The rescaling: the size the fonts and geometry were last fitted to;
    // resize_state 0 before the first show, 2 when a resize rescales, 1 while
    // it does.
    int design_width = 0;
    int design_height = 0;
    int resize_state = 0;
    company::UsersPanel* users_panel_ = nullptr;
    company::LogInPanel* log_in_panel_ = nullptr;
    company::PartnerPanel* partner_panel_ = nullptr;
    company::IniPanel* ini_panel_ = nullptr;
    company::OpeningBalancePanel* opening_balance_panel_ = nullptr;
    company::OldDataPanel* old_data_panel_ = nullptr;
    company::InfoPanel* info_panel_ = nullptr;
    bool enter_key_on_ = false;
    std::vector<std::pair<QWidget*, int>> key_filters_;  // field, 1 whole number / 2 amount
};
