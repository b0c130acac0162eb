// The panel of the trial balance ("Főkönyvi kivonat") and of the ledger card
// ("Főkönyvi számla"), Panel_kivonat: the months, the account bounds, the
// target and the progress.  Button19 makes the trial balance, or the ledger
// card when the menu "Főkönyvi számla" opened the panel (its caption is then
// "Karton készítése").  The figures come from trial_balance_logic and
// ledger_card_logic; the panel reads its boxes, fills the report arrays and
// draws them through the report frame (trial_balance.cpp, ledger_card.cpp).
#pragma once

#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class Workspace;

namespace reports {
namespace trial_balance {
struct Window;
}
namespace ledger_card {
class Cards;
}

class TrialBalancePanel : public QWidget {
public:
    explicit TrialBalancePanel(Workspace& ws, QWidget* parent = nullptr);

    QComboBox* ComboBox9 = nullptr;       // "Kezdő könyvelési hónap"
    QComboBox* ComboBox10 = nullptr;      // "Utolsó könyvelési hónap"
    QComboBox* DBLookupCombo3 = nullptr;  // "Kezdő számlaszám"
    QComboBox* DBLookupCombo5 = nullptr;  // "Végső számlaszám"
    QCheckBox* CheckBox3 = nullptr;       // "Nyomtatás"
    QPushButton* Button19 = nullptr;      // "Kivonat készítése" / "Karton készítése"
    QProgressBar* ProgressBar1 = nullptr;  // "Feldolgozva"

    void Fknyvikivonat1Click();  // menu "Főkönyvi kivonat"
    void Fknyvikarton1Click();   // menu "Főkönyvi számla" (ledger_card.cpp)
    // Button19: the trial balance, or the ledger card when its caption is "Karton készítése".
    void Button19Click();
    void buildLedgerCard();  // Button19 with the caption "Karton készítése" (ledger_card.cpp)
    // The start of either run: the journal read again, ProgressBar1 at 0, the
    // window of the month and account boxes, the months' names in
    // report_header.  Throws when the books are not open.
    trial_balance::Window startAccountReport();
    // ProgressBar1 following the walk, the window kept painted; no input is
    // taken meanwhile.
    void showAccountReportProgress(uint64_t done, uint64_t total);
    // Draws report_rows as the trial balance; result_totals: [0] the debit and
    // [1] the credit side of the postings that cross between classes 0-4 and 5-9.
    bool fokonyvi_kivonat(const std::array<int64_t, 2>& result_totals);
    // Draws the ledger cards, one account a page, each line as it is read
    // from the journal; false when there was nothing to draw or the document
    // failed (ledger_card.cpp).
    bool fokonyvi_szamla(const ledger_card::Cards& cards);

private:
    Workspace& ws_;
    std::chrono::steady_clock::time_point account_progress_shown_{};  // when the window last had its turn during a list
};

}  // namespace reports
