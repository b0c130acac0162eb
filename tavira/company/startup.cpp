/*
 * Drives the program's start and the company choice. FormCreate reads the program folder's year
 * row into current_year and next_year, or sets unfinished_year_, which makes FormActivate refuse
 * the folder and end the program. FormActivate checks the short date format and reads the company
 * list. It then either opens the folder's single company (or the program folder itself when none
 * is listed) through file_nyitasok, or shows ListBox1 for a choice. A double click on the list
 * closes the four workspace tables and opens the chosen company; Cgvlts1Click shows the list
 * again. setPanels must come before activation or a double click, since ini_editor_ is
 * dereferenced there.
 */
#include "company/startup.h"

#include <QDate>
#include <QDir>
#include <QListWidget>

#include "books/unfinished_year.h"
#include "company/company_list.h"
#include "company/ini_editor.h"
#include "company/old_data_swap.h"
#include "company/startup_rules.h"
#include "platform/dialogs.h"
#include "platform/quoted_text.h"
#include "platform/registry.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "workspace/workspace.h"

namespace {

// Its default value, a quoted executable path, is turned into ws_.pdf_viewer by
// startup::pdfViewerName.
const QString kAcrobatKey = QStringLiteral("HKEY_CLASSES_ROOT\\Software\\Adobe\\Acrobat\\Exe");

using platform::qs;

}  // namespace

namespace company {

// Both this object and the list take listParent as their Qt parent, so both are destroyed with
// that widget.
CompanyOpening::CompanyOpening(Workspace& ws, QWidget* listParent) : QObject(listParent), ws_(ws) {
    setObjectName(QStringLiteral("companyOpening"));
    ListBox1 = new QListWidget(listParent);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
}

void CompanyOpening::setPanels(IniPanel* iniEditor, LogInPanel* logIn) {
    ini_editor_ = iniEditor;
    log_in_ = logIn;
}

bool CompanyOpening::FormCreate() {
    // The new year of a year change that did not finish is not worked in,
    // nor written to.
    if (books::unfinishedYearChange(ws_.program_folder.toStdString())) {
        // Only the flag is set here; FormActivate acts on it, and the settings table is never
        // opened.
        unfinished_year_ = true;
        return false;
    }
    try {
        // A conversion of old data that stopped while it put its tables in
        // place is finished (or undone) first, so that the year row goes into
        // the settings the company keeps.
        const std::string swap = olddata::completeInterruptedSwap(ws_.companyFile(qs(tables::layout::kSettings)).parent_path());
        if (!swap.empty()) platform::dialogs::message(ws_.mainWindow(), QString::fromStdString(swap));
        auto settings = tables::Table::open(ws_.companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        tables::Cursor c(*settings);
        // A missing year row is appended with today's two-digit year, then located again so the
        // cursor stands on it for getText below.
        if (!c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentYear)}})) {
            tables::Record r = settings->blankRecord();
            r.set("megnevezes", std::string(tables::layout::settings::kCurrentYear));
            r.set("szoveg", QDate::currentDate().toString(QStringLiteral("yy")).toStdString());
            settings->append(r);
            c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentYear)}});
        }
        ws_.current_year = QString::fromStdString(c.getText("szoveg")).trimmed();
        bool ok = false;
        // Example: " 25" trims to "25" and next_year is "26"; "05" gives "6", the leading zero
        // lost. Text that is no number throws into the catch below.
        int year = ws_.current_year.toInt(&ok);
        if (!ok) throw tables::TableError("Az \"aktuális év\" értéke nem szám: " + ws_.current_year.toStdString());
        ws_.next_year = QString::number(year + 1);
    } catch (const std::exception& e) {
        // The window is still made and shown; the update check is skipped.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

void CompanyOpening::FormActivate() {
    if (unfinished_year_) {
        refuseUnfinishedYear();
        return;
    }

    ws_.pdf_viewer = startup::pdfViewerName(platform::registry::read(kAcrobatKey, platform::registry::kDefaultValue));
    // The program insists on dates written "yyyy.MM.dd.".
    if (!startup::shortDateFormatFits(platform::registry::shortDateFormat(), QDate::currentDate())) {
        dateFormatOffer();
        return;
    }

    ws_.setEnterKeyHandling(true);
    nyomi_betolt(ws_);
    ws_.report_rows.assign(2, std::vector<QString>(25));
    ws_.report_header.assign(2, std::vector<QString>(15));

    fillCompanyList();
    ListBox1->hide();

    // The data folder defaults to the program folder: with no listed company file_nyitasok opens
    // that folder, with one it opens that company's folder, and with two or more nothing opens
    // until a choice.
    ws_.data_folder = ws_.program_folder;
    if (ws_.company_list.size() <= 1) {
        if (ws_.company_list.size() == 1) ws_.data_folder = ws_.company_list[0].folder;
        file_nyitasok();
    } else {
        showCompanyList();
    }
    // Only entries 0 to 6; entry 7, the tax number, is trimmed and formatted by loadCompanyData.
    for (int i = 0; i <= 6; ++i) ws_.company_data[static_cast<size_t>(i)] = ws_.company_data[static_cast<size_t>(i)].trimmed();
    nyomi_betolt(ws_);
    ws_.panelki();
    if (ws_.set_posting_screen_defaults) ws_.set_posting_screen_defaults();
    // A hidden list means a company was opened rather than a choice pending; closing() is true
    // when the opening ended the program, for example during the log-in wait.
    if (ListBox1->isHidden() && !ws_.closing()) ini_editor_->askForMissingCompanyData();
}

void CompanyOpening::refuseUnfinishedYear() {
    ws_.panelki();
    ws_.showMenu(false);
    // With no old year known, the third placeholder is filled with an empty string.
    const auto oldYear = books::oldYearOfUnfinished(ws_.program_folder.toStdString());
    platform::dialogs::error(
        ws_.mainWindow(),
        QStringLiteral("Ebben a könyvtárban (%1) az évnyitás nem fejeződött be (%2): az új év adatai hiányosak "
                       "(üres napló, nyitótételek nélkül, a régi év beállításaival), ezért a program itt nem "
                       "könyvel, és semmit nem ír.\nTörölje ezt a könyvtárat, majd indítsa újra az évnyitást "
                       "a régi év könyvtárából%3.")
            .arg(QDir::cleanPath(ws_.program_folder), QString::fromLatin1(books::kUnfinishedYearChange),
                 oldYear ? QStringLiteral(" (%1)").arg(QString::fromStdString(*oldYear)) : QString()));
    ws_.closeWithoutBackup();  // nothing to back up: the program ends here
}

void CompanyOpening::dateFormatOffer() {
    ws_.panelki();
    QWidget* parent = ws_.mainWindow();
    const bool yes = platform::dialogs::confirm(
        parent, QStringLiteral("Dátum formátum módosítás"),
        QStringLiteral("Hibás dátum beállítás\r\nA dátum helyes beállítása :éééé.HH.nn.\r\nElvégezzem a módosítást ?"),
        platform::dialogs::Icon::Question);
    if (yes) {
        const QString wanted = QStringLiteral("yyyy.MM.dd.");
        if (!platform::registry::write(platform::registry::kInternational, platform::registry::kShortDate, wanted)) {
            platform::dialogs::message(parent, QStringLiteral("A módosítás nem sikerült"));
        } else {
            // The value is written, then read back: only a read-back equal to the wanted format
            // counts as success and asks for the restart; a failed read yields "-", which never
            // matches.
            QString back = platform::registry::read(platform::registry::kInternational, platform::registry::kShortDate)
                               .value_or(QStringLiteral("-"));
            platform::dialogs::message(parent, back == wanted ? QStringLiteral("A módosítás sikerült, a programot újra kell indítani")
                                                              : QStringLiteral("A módosítás nem sikerült"));
            // The program (main) starts itself again once this window has closed.
            ws_.restart_after_close = back == wanted;
        }
    }
    // The program ends here with the short date format it started with, which
    // failed: the backup check at exit has nothing to do, also when the new
    // format has been stored meanwhile.
    ws_.closeWithoutBackup();
}

void CompanyOpening::cegbeolvas() {
    ws_.company_list.clear();
    for (const auto& e : companies::list(ws_.program_folder)) ws_.company_list.push_back({e.name, e.folder});
}

void CompanyOpening::fillCompanyList() {
    cegbeolvas();
    // The list rows follow company_list's order, so ListBox1DblClick can take a row number as an
    // index into company_list.
    ListBox1->clear();
    for (const Workspace::Company& c : ws_.company_list) ListBox1->addItem(c.name);
}

void CompanyOpening::showCompanyList() {
    ws_.showMenu(false);
    ws_.panelki();
    ListBox1->show();
    ListBox1->setFocus();
}

void CompanyOpening::ListBox1DblClick() {
    cegbeolvas();
    const int row = ListBox1->currentRow();
    // No selection gives row -1 and the click does nothing.
    if (row < 0 || row >= static_cast<int>(ws_.company_list.size())) return;
    ws_.data_folder = ws_.company_list[static_cast<size_t>(row)].folder;
    // The previous company's tables are closed before file_nyitasok opens the chosen one's.
    ws_.Table1.close();
    ws_.Table2.close();
    ws_.Table3.close();
    ws_.Table4.close();
    ListBox1->hide();
    file_nyitasok();
    if (!ListBox1->isHidden()) return;  // the company is open in another program: the choice again
    ws_.showMenu(true);
    ws_.panelki();
    if (!ws_.closing()) ini_editor_->askForMissingCompanyData();
}

void CompanyOpening::Cgvlts1Click() {
    // Only the mode changes and the list shows; the open company's tables stay open until a double
    // click chooses another.
    ws_.mode = modes::kCompanyChange;
    ListBox1->show();
    ListBox1->setFocus();
}

}  // namespace company
