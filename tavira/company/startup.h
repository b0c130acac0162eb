// The company choice and the opening of a company.  At the program's start
// the folder's year row is read (FormCreate) and the activation offers the
// date format the program needs; then the company list (ListBox1) is shown
// when the program folder lists several companies, and the chosen one is
// opened: file_nyitasok (table_opening.cpp) patches and indexes its tables,
// repairs the journal's end, upgrades old layouts, loads the company data
// and account settings, fetches the fixed files, and a company with users
// asks for a log-in.  "Cégváltás" shows the list again.
//
// The opening is no work panel: the list stays where the main window put it
// while panelki hides the panels.  What it needs of the main window (its
// menu, the posting screen's dates, an end without the backup) it asks
// through the Workspace; the INI editor and the log-in panel are given to it.
#pragma once

#include <QObject>
#include <QString>

class QListWidget;
class QWidget;
class Workspace;

namespace company {

class IniPanel;
class LogInPanel;

class CompanyOpening : public QObject {
    Q_OBJECT

public:
    // The company list is made on listParent, hidden; the main window places it.
    CompanyOpening(Workspace& ws, QWidget* listParent);

    // At the window's creation: the year of the program folder.  False when
    // nothing more may run (the folder is a year change's unfinished new
    // year, or its year row could not be read: shown).
    bool FormCreate();
    // The first activation: the date format, then the company list, or the
    // only company opened.
    void FormActivate();
    void cegbeolvas();  // the company list of the program folder into company_list
    void ListBox1DblClick();
    void Cgvlts1Click();  // menu "Cégváltás"
    void dateFormatOffer();
    // The program folder is a year change's unfinished new year: the user is
    // told what to do and the program ends, having written nothing.
    void refuseUnfinishedYear();
    void file_nyitasok();  // opens the company's tables (table_opening.cpp)
    // A company held by another program: said, its tables closed, and the company choice shown.
    void backToCompanyChoice(const QString& why);
    void Deletetmp();
    // The company block of company_data and the window title, from tavira.ini.
    void loadCompanyData();
    // A company's tables are being opened: a window closed meanwhile (a
    // failed log-in, a damaged table) makes no automatic backup.
    bool opening() const { return opening_; }

    QListWidget* ListBox1 = nullptr;  // the company list

    // The INI editor, which a company opened without its name (a new one)
    // shows first, and the log-in panel, on which a company with users waits.
    void setPanels(IniPanel* iniEditor, LogInPanel* logIn);

private:
    // Steps of the table opening.
    void reportShortTables();
    void openJournalFirstPass();
    void fetchFromUpdateServer();
    void openReportLines();
    void fillFormLists();
    void openJournalSecondPass();
    void openChart();
    bool openPartners();
    void setUpLists();
    void loadJobs();
    void loadAccountSettings();
    bool companyHasUsers();
    void waitForLogIn(bool users);
    void setScreenDefaults();
    void migrateOldVatLines();
    void keepIniUpToDate();
    // The company list read again (cegbeolvas) into ListBox1.
    void fillCompanyList();
    // ListBox1 shown for the choice, without the menu and the panels.
    void showCompanyList();

    Workspace& ws_;
    IniPanel* ini_editor_ = nullptr;
    LogInPanel* log_in_ = nullptr;
    bool unfinished_year_ = false;  // the program folder is a year change's unfinished new year
    bool opening_ = false;  // file_nyitasok runs
};

}  // namespace company
