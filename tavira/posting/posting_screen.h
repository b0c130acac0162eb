// The posting screen (Panel_konyveles): one document typed as its head (the
// bank or cash side) and its items, mirrored into the posting buffer as they
// are typed, and the posting record that turns the buffer into journal lines
// ("Rögzít"), with the partner choice, the open-item choice, the job box and
// the class 5 to 8 transfer box.  The amount rules and the lines written are
// in posting_logic; the record's states and their order in posting_flow.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "posting/posting_buffer.h"
#include "posting/posting_flow.h"

class DbGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QVBoxLayout;
class Workspace;

namespace posting {

class PostingSession;
enum class Field;  // posting_logic.h

class PostingPanel : public QWidget {
public:
    explicit PostingPanel(Workspace& ws, QWidget* parent = nullptr);
    ~PostingPanel() override;

    // ---- What the main window gives the panel -------------------------------
    // The partner screen, usable beside this one while the record waits for
    // the item's partner.
    void setPartnerScreen(QWidget* partners) { partner_screen_ = partners; }
    // "Új partner" (Button32, or Insert in the partner grid): the partner
    // screen's new partner.
    std::function<void()> new_partner;
    // A posting to an account that the chart lacks, answered Yes: the chart
    // screen's new-account form with the account filled in.
    std::function<void(const QString& account)> new_account;
    // The general accounts screen, shown when the VAT or partner accounts of
    // the settings are missing.
    std::function<void()> show_general_accounts;

    // ---- The buffer ----------------------------------------------------------
    // Row 0 the head, rows 1 and up the items.
    Buffer posting_lines;
    int current_line = 1;  // the item shown
    QString amount_sync = QStringLiteral("N");  // "I": the amount handlers follow each other
    QString last_description;
    // The month of the journal lines: read again from the settings when a
    // posting starts; the opening-balance transfer sets the month it gives.
    int64_t current_month = 1;

    // What the posting on the screen settles on a journal line before it is
    // written (0 without a record under way).
    int64_t pendingOn(uint32_t record) const;
    // The partner the partner screen moved to, put on the shown item while a
    // document is typed.
    void takePartner(const QString& code, const QString& name);

    // ---- The screen (posting_screen.cpp) -------------------------------------
    void Knyvels1Click();  // menu Könyvelés; "Eldob"; the end of every posting record
    void konyveles();      // starts a posting in the buffer
    void Button3Click();   // "Új tétel"
    void Button4Click();   // "Töröl"
    void Button44Click();  // "Eldob"
    void Button2Click();   // "Befejezés"
    void ScrollBar1Change();
    void ComboBox3Change();
    void DateTimePicker1Change();
    void DateTimePicker2Change();
    void DateTimePicker3Change();
    void DateTimePicker4Change();
    void DBLookupCombo1Change();
    void DBLookupCombo1Exit();
    void DBLookupCombo2Change();
    void DBLookupCombo2Exit();
    void Edit1Change();
    void Edit2Change();
    void Edit2DblClick();
    void Edit3Change();
    void Edit4Change();
    void Edit5Change();
    void Edit6Change();
    void Edit7Change();
    void Edit8Change();
    // While the partner choice's grid is hidden by the partner toggle, its
    // place (and the search's) stays empty, so the buttons below stay put;
    // a new document gives the place back.
    void keepPartnerGridPlace(bool keep);
    // The partner choice's search starts empty, with nothing said.
    void clearPartnerSearch();
    // False, with a word to the user, when the search field names a partner
    // that "tovább" would not take (the search found none).
    bool partnerSearchAgrees();
    void Button42Click();
    void CheckBox18Click();
    void CheckBox19Click();
    void DBGrid1KeyDown();  // Insert: a new partner during the choice
    // Loads the shown item's fields from the buffer without their change handlers.
    void showItem(int row);
    // The record ends without writing: the document back on the screen as typed.
    void returnToDocument();

    // ---- The posting record (posting_record.cpp) -----------------------------
    void Button1Click();   // "Rögzít"
    void Button6Click();   // "tovább" of the settlement group
    void Button18Click();  // the partner toggle
    void Button32Click();  // "Új partner"
    void DBGrid1DblClick();
    void Edit10Change();
    void Button17Click();
    void Button16Click();  // job box "Rögzít"
    void Button5Click();   // job box "tovább"
    void Button15Click();  // transfer box "Rögzít"
    void Button14Click();  // transfer box "tovább"
    void DBLookupCombo4Change();

    // ---- Widgets, top to bottom ------------------------------------------------
    QLineEdit* Edit66 = nullptr;  // "Könyvelési hónap" (read only)
    QLineEdit* Edit67 = nullptr;  // "Iktatószám", the next posting number (read only)
    QLineEdit* Edit77 = nullptr;  // "Előzmény"
    QLabel* Label15 = nullptr;    // "Keresés"
    QLineEdit* Edit8 = nullptr;   // the partner search
    QLabel* Label_nincs_partner = nullptr;  // said while the search finds no partner
    DbGrid* DBGrid1 = nullptr;    // partners, or the open items
    QLabel* Label99 = nullptr;    // the item whose partner is chosen
    QGroupBox* GroupBox1 = nullptr;  // "BANK/PÉNZTÁR"
    QLineEdit* Edit1 = nullptr;      // "Bizonylat száma"
    QDateEdit* DateTimePicker2 = nullptr;  // "Bizonylat kelte"
    QDateEdit* DateTimePicker3 = nullptr;  // "Teljesiítés dátuma"
    QDateEdit* DateTimePicker4 = nullptr;  // "Fizetési határidő"
    QComboBox* DBLookupCombo1 = nullptr;   // the head's account
    QLineEdit* Edit3 = nullptr;      // the head's gross
    QPushButton* Button42 = nullptr;  // the side: "Tartozik" or "Követel"
    QLineEdit* Edit2 = nullptr;      // the head's "Megnevezés"
    QGroupBox* GroupBox2 = nullptr;  // "VEVŐ/SZÁLLÍTÓ"
    QLabel* Label20 = nullptr;       // "item/items"
    QScrollBar* ScrollBar1 = nullptr;
    QComboBox* DBLookupCombo2 = nullptr;  // the item's account
    QLineEdit* Edit4 = nullptr;  // gross
    QLineEdit* Edit6 = nullptr;  // net
    QLineEdit* Edit7 = nullptr;  // VAT
    QComboBox* ComboBox3 = nullptr;  // "ÁFA tipus"
    QCheckBox* CheckBox22 = nullptr;  // "Fordított ÁFA"
    QCheckBox* CheckBox1 = nullptr;   // "Közösségi ÁFA"
    QLineEdit* Edit5 = nullptr;  // the item's "Megnevezés"
    QPushButton* Button3 = nullptr;  // "Új tétel"
    QPushButton* Button4 = nullptr;  // "Töröl"
    QGroupBox* GroupBox3 = nullptr;  // "Összevezetés" / "Partner választás"
    QLabel* Label_osszeg = nullptr;
    QLineEdit* Edit10 = nullptr;  // the amount to settle
    QLabel* Label_rendezetlen = nullptr;
    QLineEdit* Edit9 = nullptr;   // what is left to settle (read only)
    QPushButton* Button18 = nullptr;  // "Rögzítés partner nélkül" / "Rögzítés partnerre"
    QPushButton* Button32 = nullptr;  // "Új partner"
    QPushButton* Button6 = nullptr;   // "tovább"
    QPushButton* Button17 = nullptr;  // "Befejezés" / "Rögzítés"
    QGroupBox* GroupBox4 = nullptr;   // "Munkaszám"
    QComboBox* ComboBox8 = nullptr;
    QPushButton* Button16 = nullptr;  // "Rögzít"
    QPushButton* Button5 = nullptr;   // "tovább"
    QGroupBox* GroupBox5 = nullptr;   // "5-ös 8-as átvezetés"
    QComboBox* DBLookupCombo4 = nullptr;
    QPushButton* Button15 = nullptr;  // "Rögzít"
    QPushButton* Button14 = nullptr;  // "tovább"
    QPushButton* Button1 = nullptr;   // "Rögzít"
    QPushButton* Button2 = nullptr;   // "Befejezés"
    QPushButton* Button44 = nullptr;  // "Eldob"
    QCheckBox* CheckBox18 = nullptr;  // "Befizetendő ÁFA"
    QCheckBox* CheckBox19 = nullptr;  // "Levonható ÁFA"

private:
    // build(): the widgets, top to bottom, then their tab order and
    // connections, in the steps below (the settlement group is one of the
    // record's groups).
    void build();
    void buildTopRow(QVBoxLayout* outer);
    void buildPartnerChoice(QVBoxLayout* outer);
    QGroupBox* buildHead();
    QGroupBox* buildItems();
    void buildRecordGroups(QVBoxLayout* outer);
    QGroupBox* buildSettlementGroup();
    void buildBottomRow(QVBoxLayout* outer);
    void orderTabs();
    void setUpAmountFields();
    void connectScreenHandlers();
    void connectRecordHandlers();
    void connectAccountBoxes();

    // The field that posting::check names.
    QWidget* checkedField(Field field) const;
    bool headDebit() const;
    // Steps of the posting record.
    bool switchOn(const char* key) const;
    // The record (posting_flow): the event runs it on until it waits for the
    // user or ends; an event that comes while it waits is taken after the wait.
    void advance(flow::Event event);
    // The wait of a state that waits for the user; its event.
    std::optional<flow::Event> waitForUser();
    flow::Facts factsFor(const flow::Record& at, flow::Event event) const;
    // The action of a step; the next event when the action's outcome is one.
    std::optional<flow::Event> perform(const flow::Step& step);
    // What record_'s state shows when the record comes into it from another.
    void enter(flow::State from);
    flow::Event checkDocument();
    bool recordChecks();
    void keepShownItemsType();
    bool vatAccountsInChart();
    bool reloadPostingSettings();
    void writeHead();
    void takeJob();
    void beginItem(int item);
    void writeItem(int item);
    void showPartnerChoice(int item);
    void showOpenItems(int item);
    flow::Event trySettle(int item);
    bool settleSelected(int item, int64_t amount, bool* oppositeSigns = nullptr);
    void showTransferBox();
    void writeTransfer();
    flow::Event commit();
    void newDocument();

    Workspace& ws_;
    QWidget* partner_screen_ = nullptr;
    std::unique_ptr<PostingSession> posting_session_;
    // The record's state.
    flow::Record record_;
    bool running_ = false;                  // advance() runs the record
    std::optional<flow::Event> pending_;    // what a button gave while the record waited
    bool current_accounts_ = false;         // "folyószámla" on: items on partner accounts ask for their partner
    int64_t remaining_before_ = 0;          // left to settle before the last amount settled
    int64_t settle_tried_ = 0;              // that amount
    QString failure_;                       // why the final write failed, said once the document is back
    int line_no_counter = 0;
    int64_t settled_amount = 0;  // of the item being written
    QString settle_refs;         // its settlement links
};

}  // namespace posting
