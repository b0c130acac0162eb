// What the work panels share: the company that is open, its tables, its
// settings, and the main window's services that every panel needs (hiding
// the panels, the wait on `mode`, keeping the other panels out of use while a
// panel waits for the user, the key filters of number fields).
//
// The panels of tavira/company, tavira/reports and tavira/posting are given
// a Workspace& when they are made and reach the main window only through it;
// the main window (TForm2, tavira1.h) is a Workspace and implements the
// services.  So the panels' libraries link only what is below them.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/update_server.h"
#include "workspace/db_grid.h"
#include "workspace/table_component.h"

class QWidget;

// The values of Workspace::mode, the state of the main window's work.
namespace modes {
inline const QString kPosting = QStringLiteral("konyveles");           // posting screen open
inline const QString kPostingItems = QStringLiteral("afa_konyveles");  // the record writes item lines
inline const QString kChoosePartner = QStringLiteral("osszevez1");     // partner choice; first pick of a settlement
inline const QString kChooseOpenItem = QStringLiteral("osszevez2");    // open-item choice; second pick
inline const QString kFinish = QStringLiteral("vege");                 // the record finishes
inline const QString kIdle = QStringLiteral("semmi");
inline const QString kNewPartner = QStringLiteral("uj partner");       // keeps the posting's trailing head line
inline const QString kCompanyChange = QStringLiteral("cegvaltas");
inline const QString kItemsWindow = QStringLiteral("tetelek");         // back from the invoice-items window
inline const QString kLogIn = QStringLiteral("bejel");                 // log-in pending; empty text ends it
inline const QString kIniEditor = QStringLiteral("ini");
inline const QString kBookCheck = QStringLiteral("ellenorzes");
}  // namespace modes

class Workspace {
public:
    virtual ~Workspace() = default;

    // ---- The program and the company -----------------------------------------
    QString program_folder;  // with a trailing slash
    QString data_folder;     // the current company folder
    QString current_year;    // two digits
    QString next_year;
    struct Company {
        QString name;
        QString folder;
    };
    std::vector<Company> company_list;
    std::array<QString, 15> company_data;
    QString pdf_viewer;
    QString last_pdf_file;  // the temporary PDF of the last list (reports::finishReport)
    QString current_printer;  // the printer chosen for lists
    // The folder that files named without a folder belong to: the program
    // folder, or the company folder once the invoice download tool ran.
    QString current_folder;
    QString current_user;
    // Set when the date-format offer stored the format: the program ends and
    // starts again (main), since the format is read at the start.
    bool restart_after_close = false;

    // The rows a list is drawn from, and its header.
    std::vector<std::vector<QString>> report_rows;
    std::vector<std::vector<QString>> report_header;
    // The state of the work; see modes.
    QString mode;
    // The main window's own Close command is out of use from an invoice
    // import until "Kilépés" of the review; the menu Kilépés still ends the
    // program.
    bool close_command_greyed = false;

    // ---- Set by the table opening --------------------------------------------
    QString partner_folder;
    QString data_version;  // first line of tavira.ver, "00.0" without it
    // [0][0] customers' account, [0][1] payable VAT, [1][0] suppliers' account, [1][1] reclaimable VAT.
    std::array<std::array<QString, 3>, 2> vat_account_table;
    QString payable_vat_account;
    QString reclaimable_vat_account;
    QString transfer_account_8;
    // The control accounts' prefixes; "--" until the settings name them, so
    // that no account begins with them.
    QString customer_account = QStringLiteral("--");
    QString supplier_account = QStringLiteral("--");
    QStringList job_items;  // the posting screen's job box, parallel to job_codes
    QStringList job_codes;
    QStringList balance_sheet_types;     // the annual report's form lists
    QStringList income_statement_types;
    struct VatScreenLists {
        QStringList kinds, startMonths, monthCounts, listKinds;
    } vat_screen_lists;
    bool import_outgoing = true;   // invoice import: "Kimenő számlák" ticked
    bool import_incoming = false;  // "Beérkező számlák"
    std::vector<GridColumn> partner_grid_columns;
    std::vector<GridColumn> open_item_grid_columns;
    std::vector<GridColumn> chart_grid_columns;
    std::vector<GridColumn> job_grid_columns;
    std::vector<GridColumn> correction_grid_columns;
    // The eight VAT types {label, code} of the posting screen.
    struct VatType {
        QString label;
        QString code;
    };
    static const std::vector<VatType>& vat_types();

    TableComponent Table1;  // the journal
    TableComponent Table2;  // the chart of accounts
    TableComponent Table3;  // the partners
    TableComponent Table4;  // scratch
    TableComponent Table5;  // scratch

    // How the update check and "Évnyitás" reach the update server (tests
    // give their own signing key).
    platform::UpdateServerOptions update_server_options;
    // The fetches of the start-up, the update check's and the company
    // opening's, take this long in all, whatever the server does; what they
    // did not get is fetched at a later start (or opening).
    static constexpr std::chrono::milliseconds kStartUpFetchTime{6000};
    platform::FetchBudget start_up_fetches{kStartUpFetchTime};

    // A file of the current company folder, resolved without regard to case:
    // a folder copied from Windows may hold TAVIRA.INI or NAV/KSZAMLA.DBF, and
    // no second file is made.
    std::filesystem::path companyFile(const QString& name) const;
    QString companyPath(const QString& name) const;
    // A file of the current folder (the version file, the manual, the
    // report-line template), resolved like companyFile.
    QString currentFolderPath(const QString& name) const;

    // A key of the company's tavira.ini; empty when it is not there.
    QString ini_beolvas(const QString& section, const QString& key) const;
    // Sets a key of the company's tavira.ini (throws ini::IniError when the
    // file cannot be changed).
    void ini_beszur(const QString& section, const QString& key, const QString& value);

    // ---- Hooks that the main window sets ----------------------------------------
    // The chart screen, opened by a posting for an account it lacks, gives
    // the posting screen back when it ends.
    std::function<void()> back_to_posting;

    // The INI editor saved tavira.ini: the company's data are read again
    // (the title, the lists' company block).
    std::function<void()> reload_company_data;

    // The opening-balance transfer ended: the posting's current month takes
    // the month it gives.
    std::function<void(int64_t month)> posting_month_changed;

    // The old-data conversion failed with nothing changed: the company's
    // tables are opened again as after the company choice (file_nyitasok).
    std::function<void()> open_company_tables;

    // ---- What the partner screen does to the posting and settlement screens ------
    // While a document is typed on the posting screen (mode kPosting), the
    // partner the partner screen moves to goes onto the shown item (its code
    // and name).
    std::function<void(const QString& code, const QString& name)> posting_partner_moved;
    // A partner saved during the posting's partner choice is the one chosen:
    // the choice's search is emptied.
    std::function<void()> clear_posting_partner_search;
    // The settlement screen's partner field names the partner the partner
    // component moved to (on one line; empty without one).
    std::function<void(const QString& name)> settlement_partner_moved;
    // The posting screen's defaults at each activation of the window (its
    // dates at today, set without their change handlers).
    std::function<void()> set_posting_screen_defaults;

    static double sstrtofloat(const QString& text);      // throws std::invalid_argument
    static QStringList memotoarray(const QString& text);  // splits at CR LF

    // ---- The main window's services ------------------------------------------
    // Hides every work panel and gives back what the shown screen held.
    virtual void panelki() = 0;
    // A table that a screen keeps open while it is shown (the users screen's
    // settings): panelki, which every way out of a screen runs, gives it back.
    virtual void holdWhileShown(TableComponent& component) = 0;
    // Shows this panel and hides the others, without giving back what they
    // held: a posting that opened the screen goes on behind it.
    virtual void showOnly(QWidget* panel) = 0;
    // The main window's menu hidden (while the company list is shown) or shown.
    virtual void showMenu(bool shown) = 0;
    // Processes window events while `mode` equals value; false when the
    // window is closing meanwhile (the waiting action must then stop).
    virtual bool waitWhileMode(const QString& value) = 0;
    virtual bool closing() const = 0;
    // While a handler waits for the user, only these panels (and no menu) can be used.
    virtual void restrictTo(const std::vector<QWidget*>& usable) = 0;
    virtual void liftRestriction() = 0;
    // Enter moves the focus to the next field and presses a focused button.
    virtual void setEnterKeyHandling(bool on) = 0;
    virtual bool enterKeyHandling() const = 0;
    // Binds a whole-number or an amount key filter to a field.
    virtual void useWholeNumberKeys(QWidget* field) = 0;
    virtual void useAmountKeys(QWidget* field) = 0;
    // Ends the program without the automatic backup at exit (the old-data
    // conversion, whose new program opens the tables at once).
    virtual void closeWithoutBackup() = 0;
    // The main window: the parent of the panels' message boxes.
    virtual QWidget* mainWindow() = 0;
};
