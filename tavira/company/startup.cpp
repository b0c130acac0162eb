// Start-up of the main window: creation, activation, the date-format offer,
// the company list and the company choice.
#include <QDate>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QListWidget>
#include <QMenuBar>

#include <QDir>

#include "platform/quoted_text.h"
#include "books/unfinished_year.h"
#include "company_list.h"
#include "old_data_swap.h"
#include "startup_rules.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

const QString kAcrobatKey = QStringLiteral("HKEY_CLASSES_ROOT\\Software\\Adobe\\Acrobat\\Exe");

using platform::qs;

}  // namespace

void TForm2::FormCreate() {
    // The new year of a year change that did not finish is not worked in,
    // nor written to.
    if (books::unfinishedYearChange(program_folder.toStdString())) {
        unfinished_year_ = true;
        return;
    }
    try {
        // A conversion of old data that stopped while it put its tables in
        // place is finished (or undone) first, so that the year row goes into
        // the settings the company keeps.
        const std::string swap = olddata::completeInterruptedSwap(companyFile(qs(tables::layout::kSettings)).parent_path());
        if (!swap.empty()) platform::dialogs::message(this, QString::fromStdString(swap));
        auto settings = tables::Table::open(companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        tables::Cursor c(*settings);
        if (!c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentYear)}})) {
            tables::Record r = settings->blankRecord();
            r.set("megnevezes", std::string(tables::layout::settings::kCurrentYear));
            r.set("szoveg", QDate::currentDate().toString(QStringLiteral("yy")).toStdString());
            settings->append(r);
            c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentYear)}});
        }
        current_year = QString::fromStdString(c.getText("szoveg")).trimmed();
        bool ok = false;
        int year = current_year.toInt(&ok);
        if (!ok) throw tables::TableError("Az \"aktuális év\" értéke nem szám: " + current_year.toStdString());
        next_year = QString::number(year + 1);
    } catch (const std::exception& e) {
        // The window is still made and shown; the update check is skipped.
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    ujverzioell();
}

void TForm2::FormActivate() {
    if (mode == modes::kItemsWindow) return;
    if (unfinished_year_) {
        refuseUnfinishedYear();
        return;
    }

    pdf_viewer = startup::pdfViewerName(platform::registry::read(kAcrobatKey, platform::registry::kDefaultValue));
    // The program insists on dates written "yyyy.MM.dd.".
    if (!startup::shortDateFormatFits(platform::registry::shortDateFormat(), QDate::currentDate())) {
        dateFormatOffer();
        return;
    }

    enter_key_on_ = true;
    nyomi_betolt();
    report_rows.assign(2, std::vector<QString>(25));
    report_header.assign(2, std::vector<QString>(15));

    cegbeolvas();
    ListBox1->clear();
    for (const Company& c : company_list) ListBox1->addItem(c.name);
    ListBox1->hide();

    data_folder = program_folder;
    if (company_list.size() <= 1) {
        if (company_list.size() == 1) data_folder = company_list[0].folder;
        file_nyitasok();
    } else {
        menuBar()->hide();
        panelki();
        ListBox1->show();
        ListBox1->setFocus();
    }
    for (int i = 0; i <= 6; ++i) company_data[static_cast<size_t>(i)] = company_data[static_cast<size_t>(i)].trimmed();
    nyomi_betolt();
    panelki();
    // The posting screen's dates start at today (set from here, they run no change handler).
    for (const char* name : {"DateTimePicker2", "DateTimePicker3", "DateTimePicker4"})
        if (auto* picker = widget<QDateEdit>(name)) {
            QSignalBlocker quiet(picker);
            picker->setDate(QDate::currentDate());
        }
    if (ListBox1->isHidden() && !closing()) askForMissingCompanyData();
}

void TForm2::refuseUnfinishedYear() {
    panelki();
    menuBar()->hide();
    backup_checked_ = true;  // nothing to back up: the program ends here
    const auto oldYear = books::oldYearOfUnfinished(program_folder.toStdString());
    platform::dialogs::error(
        this, QStringLiteral("Ebben a könyvtárban (%1) az évnyitás nem fejeződött be (%2): az új év adatai hiányosak "
                             "(üres napló, nyitótételek nélkül, a régi év beállításaival), ezért a program itt nem "
                             "könyvel, és semmit nem ír.\nTörölje ezt a könyvtárat, majd indítsa újra az évnyitást "
                             "a régi év könyvtárából%3.")
                  .arg(QDir::cleanPath(program_folder), QString::fromLatin1(books::kUnfinishedYearChange),
                       oldYear ? QStringLiteral(" (%1)").arg(QString::fromStdString(*oldYear)) : QString()));
    close();
}

void TForm2::dateFormatOffer() {
    panelki();
    // The program ends here with the short date format it started with, which
    // failed: the backup check at exit has nothing to do, also when the new
    // format has been stored meanwhile.
    backup_checked_ = true;
    const bool yes = platform::dialogs::confirm(
        this, QStringLiteral("Dátum formátum módosítás"),
        QStringLiteral("Hibás dátum beállítás\r\nA dátum helyes beállítása :éééé.HH.nn.\r\nElvégezzem a módosítást ?"),
        platform::dialogs::Icon::Question);
    if (yes) {
        const QString wanted = QStringLiteral("yyyy.MM.dd.");
        if (!platform::registry::write(platform::registry::kInternational, platform::registry::kShortDate, wanted)) {
            platform::dialogs::message(this, QStringLiteral("A módosítás nem sikerült"));
        } else {
            QString back = platform::registry::read(platform::registry::kInternational, platform::registry::kShortDate)
                               .value_or(QStringLiteral("-"));
            platform::dialogs::message(this, back == wanted ? QStringLiteral("A módosítás sikerült, a programot újra kell indítani")
                                                            : QStringLiteral("A módosítás nem sikerült"));
            // The program (main) starts itself again once this window has closed.
            restart_after_close = back == wanted;
        }
    }
    close();
}

void TForm2::cegbeolvas() {
    company_list.clear();
    for (const auto& e : companies::list(program_folder)) company_list.push_back({e.name, e.folder});
}

void TForm2::ListBox1DblClick() {
    cegbeolvas();
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= static_cast<int>(company_list.size())) return;
    data_folder = company_list[static_cast<size_t>(row)].folder;
    Table1.close();
    Table2.close();
    Table3.close();
    Table4.close();
    ListBox1->hide();
    file_nyitasok();
    if (!ListBox1->isHidden()) return;  // the company is open in another program: the choice again
    menuBar()->show();
    panelki();
    if (!closing()) askForMissingCompanyData();
}

void TForm2::Cgvlts1Click() {
    mode = modes::kCompanyChange;
    ListBox1->show();
    ListBox1->setFocus();
}
