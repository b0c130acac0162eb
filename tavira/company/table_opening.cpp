// The opening of a company's tables: file_nyitasok and its steps (see startup.h).
#include "company/startup.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>

#include "platform/quoted_text.h"
#include "company/journal_repairs.h"
#include "company/maintenance.h"
#include "company/users.h"
#include "books/leftovers.h"
#include "company/old_data_swap.h"
#include "workspace/ini_file.h"
#include "company/startup_rules.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "company/table_upgrades.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "workspace/workspace.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace {

using platform::qs;
std::string str(const QString& s) { return s.toStdString(); }
bool tableExists(const fs::path& p) { return tables::resolvePath(p).has_value(); }

// Whether a table holds fewer records than its header counts: it is then
// only read, and nothing of the opening writes to it.
bool cutShort(const tables::Table& t) { return t.cutShort(); }
bool cutShort(const fs::path& p) {
    try {
        return tables::Table::open(p, tables::OpenMode::ReadOnly)->cutShort();
    } catch (const std::exception&) {
        return false;  // the opening's own steps say what is wrong with it
    }
}

// The header patch, then the index tags are built by the opening that follows.
void patch(const fs::path& table) { tables::patchHeader(table, layout::kHungarian852); }

// The patch where its failure is passed over: the table is then opened as it is.
void patchIfPossible(const fs::path& table) {
    try {
        patch(table);
    } catch (const std::exception&) {
    }
}

// The manual is kept when its size in 128-byte blocks is 7712.
bool manualInPlace(const QString& path) {
    QFileInfo info(path);
    return info.exists() && info.size() / 128 == 7712;
}

}  // namespace

namespace company {

void CompanyOpening::Deletetmp() {
    // Only the current folder's own files, never below it (leftovers.h);
    // and what a crash left of the registry values.
    leftovers::removeFromProgramFolder(str(ws_.current_folder));
    leftovers::removeFromConfigFolder(platform::registry::configFolder().toStdString());
}

void CompanyOpening::file_nyitasok() {
    // A window closed by the opening itself (a failed log-in, a damaged
    // table) makes no automatic backup.
    struct Running {
        bool& on;
        explicit Running(bool& flag) : on(flag) { on = true; }
        ~Running() { on = false; }
    } running(opening_);
    bool logInChecked = false;
    try {
        // A conversion of old data that stopped while it put its tables in
        // place is finished (or undone) before any table is read.
        const std::string swap = olddata::completeInterruptedSwap(fs::path(str(ws_.data_folder)));
        if (!swap.empty()) platform::dialogs::message(ws_.mainWindow(), QString::fromStdString(swap));
        reportShortTables();
        // 1. The company's year row.
        {
            auto settings = tables::Table::open(ws_.companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
            tables::Cursor c(*settings);
            if (!c.locate({{"megnevezes", std::string(layout::settings::kCurrentYear)}})) {
                tables::Record r = settings->blankRecord();
                r.set("megnevezes", std::string(layout::settings::kCurrentYear));
                r.set("szoveg", "25");
                settings->append(r);
            }
        }
        // 2. The data version.
        ws_.data_version = QStringLiteral("00.0");
        QFile ver(ws_.currentFolderPath(platform::update_files::kVersion));
        if (ver.open(QIODevice::ReadOnly)) ws_.data_version = QString::fromLatin1(ver.readLine()).trimmed();
        // 3.
        Deletetmp();
        // 4.
        openJournalFirstPass();
        // 5. to 8.
        loadCompanyData();
        fetchFromUpdateServer();
        // 9. and 10.
        openReportLines();
        fillFormLists();
        // 11. to 13.
        openJournalSecondPass();
        openChart();
        // With the chart held exclusively no other program has the company
        // open: what a crash left in its folders goes.
        if (ws_.Table2.isOpen() && ws_.Table2.pointsAt(ws_.companyFile(qs(layout::kChart))))
            leftovers::removeFromCompanyFolder(str(ws_.data_folder), str(secondBackupFolder(ws_)));
        if (!openPartners()) return;
        // 14. to 17.
        setUpLists();
        // 18. to 21.
        loadJobs();
        loadAccountSettings();
        logInChecked = true;
        waitForLogIn(companyHasUsers());
        if (ws_.closing()) return;
        setScreenDefaults();
        // 22. and 23.
        migrateOldVatLines();
        keepIniUpToDate();
    } catch (const std::exception& e) {
        if (std::string_view(e.what()).find(tables::kTableBusy) != std::string_view::npos) {
            backToCompanyChoice(QString::fromStdString(tables::userText(e.what())));
            return;
        }
        // What the opening does not handle itself ends it here; but a company
        // with users is never left usable without a log-in.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        if (!logInChecked && !ws_.closing()) {
            bool users = false;
            try {
                users = companyHasUsers();
            } catch (const std::exception&) {
            }
            waitForLogIn(users);
        }
    }
}

void CompanyOpening::backToCompanyChoice(const QString& why) {
    for (auto* t : {&ws_.Table1, &ws_.Table2, &ws_.Table3, &ws_.Table4}) {
        t->close();
        t->clearFile();
    }
    platform::dialogs::error(ws_.mainWindow(), QStringLiteral("A cég egy másik programban meg van nyitva, ezért most nem "
                                                              "használható. Válasszon céget, vagy zárja be a másik "
                                                              "programot, és próbálja újra.\n\n") +
                                                   why);
    fillCompanyList();
    showCompanyList();
}

// A table cut short (a copy broken off, a full disk) keeps every record that
// is there and opens read only: the user learns it here, at the opening,
// with the table's name, not at the first write.  The invoice tables of nav/
// too: an import stopped half-way leaves its lines there.  Records after the
// counted ones (a crashed write, or a damaged count) are moved into a
// recovery file here, and the user learns which table, how many and where.
void CompanyOpening::reportShortTables() {
    QStringList reports;
    const fs::path nav(layout::kNavFolder);
    for (const fs::path& name : {fs::path(layout::kSettings), fs::path(layout::kJournal), fs::path(layout::kChart),
                                 fs::path(layout::kPartners), fs::path(layout::kJobs), fs::path(layout::kReportLines),
                                 nav / layout::kOutgoingHeaders, nav / layout::kOutgoingLines,
                                 nav / layout::kIncomingHeaders, nav / layout::kIncomingLines}) {
        const fs::path file = ws_.companyFile(QString::fromStdString(name.string()));
        if (!tableExists(file)) continue;
        try {
            auto t = tables::Table::open(file, tables::OpenMode::ReadOnly);
            if (t->cutShort()) reports << QString::fromStdString(t->report());
            else if (t->uncountedBytes()) {
                t.reset();
                t = tables::Table::open(file, tables::OpenMode::Shared);
                if (!t->report().empty()) reports << QString::fromStdString(t->report());
            }
        } catch (const std::exception&) {
            // the steps below say what is wrong with it
        }
    }
    if (!reports.isEmpty())
        platform::dialogs::message(ws_.mainWindow(), reports.join(QStringLiteral("\n\n")), QString(), platform::dialogs::Icon::Warning);
}

void CompanyOpening::openJournalFirstPass() {
    const fs::path journal = ws_.companyFile(qs(layout::kJournal));
    if (!tableExists(journal)) return;
    ws_.Table1.close();
    patch(journal);
    ws_.Table1.openFile(journal, tables::OpenMode::Shared);
    tables::Table& t = ws_.Table1.table();
    if (cutShort(t)) {
        ws_.Table1.close();
        ws_.Table1.clearFile();
        return;
    }
    opening::repairJournal(t, ws_.companyFile(qs(layout::kSettings)),
                           [this](const QString& told) { platform::dialogs::message(ws_.mainWindow(), told); });
    ws_.Table1.close();
    upgrades::upgradeJournalFirstPass(journal);
    ws_.Table1.clearFile();
}

void CompanyOpening::loadCompanyData() {
    const QString s = QStringLiteral("[ADATOK]");
    ws_.company_data[1] = ws_.ini_beolvas(s, QStringLiteral("név1"));
    ws_.company_data[2] = ws_.ini_beolvas(s, QStringLiteral("ir_szám")) + " " + ws_.ini_beolvas(s, QStringLiteral("város"));
    ws_.company_data[3] = ws_.ini_beolvas(s, QStringLiteral("közterület")) + " " + ws_.ini_beolvas(s, QStringLiteral("közter_jelleg")) +
                      " " + ws_.ini_beolvas(s, QStringLiteral("házszám"));
    ws_.company_data[7] = ws_.ini_beolvas(s, QStringLiteral("adószám")).trimmed();
    ws_.company_data[7] = startup::formatTaxNumber(ws_.company_data[7]);
    // 8.
    ws_.mainWindow()->setWindowTitle(QStringLiteral("tavira") + ws_.current_year + " (" + (ws_.company_data[1] + ")").trimmed());
}

// 6. The manual, the report-line template, the updater and the year-change
// program, each into the program's folder; a failure of any of them is passed over.
// They share the start-up's fetch time with the update check; after them the
// time is whole again for the next opening's.
void CompanyOpening::fetchFromUpdateServer() {
    namespace files = platform::update_files;
    platform::UpdateServerOptions options = ws_.update_server_options;
    options.deadline = ws_.start_up_fetches.start();
    const auto newTime = qScopeGuard([this] { ws_.start_up_fetches = platform::FetchBudget(Workspace::kStartUpFetchTime); });
    platform::UpdateServer server(options);
    if (!server.connect()) return;  // every fetch would fail: none is tried
    if (!manualInPlace(ws_.currentFolderPath(files::kManual)))
        server.fetch(files::remote(files::kManual), ws_.current_folder, files::kManual);
    if (!QFile::exists(ws_.currentFolderPath(files::kReportLines)))
        server.fetch(files::remote(files::kReportLines), ws_.current_folder, files::kReportLines);
    if (!QFile::exists(ws_.currentFolderPath(files::kUpdater)))
        server.fetchProgram(files::remote(files::kUpdater), ws_.current_folder, files::kUpdater);
    server.fetchProgram(files::remote(files::kYearOpen), ws_.current_folder, files::kYearOpen);
    server.disconnect();
}

void CompanyOpening::openReportLines() {
    fs::path lines = ws_.companyFile(qs(layout::kReportLines));
    if (!tableExists(lines)) lines = str(ws_.currentFolderPath(qs(layout::kReportLines)));
    if (!tableExists(lines)) return;
    try {
        patch(lines);
        auto t = tables::Table::open(lines, tables::OpenMode::Exclusive);
        t->addTags(layout::reportLineTags());
    } catch (const std::exception&) {
        // the report lines are checked again when their screens open them
    }
}

void CompanyOpening::fillFormLists() {
    ws_.balance_sheet_types = {"M_01 - Egyszerüsített", "M_02 - Éves", "M_03 - Összevont", "M_04 - Egyszerüsített",
                           "M_05 - Éves", "M_06 - Összevont", "M_24 - Egyszerüsített", "M_27 - Felszámolás",
                           "M_28 - Egyszerüsített", "M_31 - Egyszerüsített", "M_32 - Éves", "M_33 - Összevont",
                           "M_48 - Egyszerüsített", "M_51 - Éves", "M_52 - Összevont", "M_58 - Egyszerüsített",
                           "M_63 - Egyszerüsített", "M_64 - Éves", "M_65 - Összevont", "M_66 - Egyszerüsített",
                           "M_67 - Éves", "M_68 - Összevont"};
    ws_.income_statement_types = {"Ek_01 - Összköltség A", "Ek_02 - Összköltség A", "Ek_03 - Összköltség A",
                              "Ek_04 - Összköltség B", "Ek_05 - Összköltség B", "Ek_06 - Összköltség B",
                              "Ek_07 - Forg.költség A", "Ek_08 - Forg.költség A", "Ek_09 - Forg.költség A",
                              "Ek_10 - Forg.költség B", "Ek_11 - Forg.költség B", "Ek_12 - Forg.költség B",
                              "Ek_33 - Mikrógazdálkodó", "Ek_38 - Összköltség", "Ek_41 - Összköltség",
                              "Ek_43 - Forg.költség", "Ek_58 - Mikrógazdálkodó", "Ek_59 - Összköltség A",
                              "Ek_60 - Összköltség", "Ek_61 - Forg.költség A", "Ek_76 - Összköltség",
                              "Ek_77 - Összköltség", "Ek_78 - Összköltség", "Ek_79 - Forg.költség",
                              "Ek_80 - Forg.költség", "Ek_81 - Forg.költség"};
}

void CompanyOpening::openJournalSecondPass() {
    const fs::path journal = ws_.companyFile(qs(layout::kJournal));
    if (!tableExists(journal)) return;
    ws_.Table1.close();
    patchIfPossible(journal);
    if (cutShort(journal)) {
        ws_.Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        return;
    }
    upgrades::upgradeJournalSecondPass(journal);
    {
        auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
        upgrades::tidyFirstPosting(*t);
    }
    ws_.Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
}

void CompanyOpening::openChart() {
    const fs::path chart = ws_.companyFile(qs(layout::kChart));
    if (!tableExists(chart)) return;
    ws_.Table2.close();
    patchIfPossible(chart);
    upgrades::upgradeChart(chart);
    ws_.Table2.openFile(chart, tables::OpenMode::Exclusive, "szamlaszam", layout::chartTags());
    tables::Table& t = ws_.Table2.table();
    for (uint32_t r = 0; r < t.recordCount() && !cutShort(t); ++r) {
        if (t.isDeleted(r) || !QString::fromStdString(t.get(r, "hosszunev").asText()).trimmed().isEmpty()) continue;
        tables::Record rec = t.record(r);
        rec.set("hosszunev", rec.get("szamlanev"));
        t.update(r, rec);
    }
}

// 13. False when the partner table is damaged: the program then ends.
bool CompanyOpening::openPartners() {
    ws_.partner_folder = ws_.data_folder;
    ws_.Table3.close();
    const fs::path partners = fs::path(str(ws_.partner_folder)) / std::string(layout::kPartners);
    if (tableExists(partners)) {
        try {
            patch(partners);
            // Opening it alone shows a damaged file; its tags are built below.
            tables::Table::open(partners, tables::OpenMode::Exclusive);
        } catch (const tables::TableError& e) {
            // A partner table in use by another program is left for that one.
            if (!std::string_view(e.what()).starts_with(tables::kTableBusy)) {
                platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Adatbázis sérülés (1), az adatok karbantartása szükséges"));
                ws_.mainWindow()->close();
                return false;
            }
        }
    }
    try {
        ws_.Table3.openFile(partners, tables::OpenMode::Shared, "nev", layout::partnerTags());
    } catch (const tables::TableError& e) {
        // Held by another program: said, and the company opens without its partners.
        if (!std::string_view(e.what()).starts_with(tables::kTableBusy)) throw;
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    return true;
}

void CompanyOpening::setUpLists() {
    // 14. The account boxes look accounts up in ws_.Table2; 15. the VAT types; 16. the grid columns.
    ws_.partner_grid_columns = {{"Név", "jonev", 250}, {"Adószám", "adoszam", 100}, {"Cím", "jocim", 350}, {"Parnerkód", "partnerkod", 350}};
    ws_.open_item_grid_columns = {{"Iktatószám", "iktatoszam", 60}, {"Dátum", "sz_datum", 100}, {"Összeg", "osszeg", 80},
                              {"ÁFA", "afa", 80},                {"Megnevezés", "megnevezes", 250}, {"Rendezve", "rendezve", 80}};
    ws_.chart_grid_columns = {{"Számlaszám", "szamlaszam", 70}, {"Számlanév", "szamlanev", 120}, {"Hosszúnév", "hosszunev", 350}};
    ws_.job_grid_columns = {{"Munkaszám", "m_szam", 90}, {"Tipus", "tipus_kod", 70}, {"Megnevezés", "megnevezes", 350}};
    ws_.correction_grid_columns = {{"Iktatószám", "iktatoszam", 50}, {"Alap", "osszeg", 100}, {"ÁFA", "afa", 100},
                               {"Parnerkód", "partnerkod", 100}};
    // 17.
    ws_.vat_account_table = {};
}

void CompanyOpening::loadJobs() {
    const fs::path jobs = ws_.companyFile(qs(layout::kJobs));
    patch(jobs);
    ws_.Table4.openFile(jobs, tables::OpenMode::Exclusive);
    ws_.job_items.clear();
    ws_.job_codes.clear();
    tables::Table& t = ws_.Table4.table();
    for (uint32_t r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r)) continue;
        const int64_t kind = t.get(r, "tipus_kod").asInt();
        if (kind != 1 && kind != 3 && kind != 4) continue;
        ws_.job_items << QString::number(kind) + " - " + QString::fromStdString(t.get(r, "megnevezes").asText());
        ws_.job_codes << QString::fromStdString(t.get(r, "m_szam").asText());
    }
    t.addTags(layout::jobTags());
    ws_.Table4.close();
}

void CompanyOpening::loadAccountSettings() {
    namespace keys = layout::settings;
    ws_.Table4.openFile(ws_.companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
    tables::Cursor& c = ws_.Table4.cursor();
    tables::Table& t = ws_.Table4.table();
    // The key of old data, spelt without the long accent.
    if (!c.locate({{"szoveg", std::string(keys::kCustomerAccount)}}) && c.locate({{"szoveg", std::string(keys::kCustomerAccountOld)}})) {
        tables::Record rec = t.record(c.recno());
        rec.set("szoveg", std::string(keys::kCustomerAccount));
        t.update(c.recno(), rec);
    }
    auto value = [&](std::string_view key) -> std::optional<QString> {
        if (!c.locate({{"szoveg", std::string(key)}})) return std::nullopt;
        return QString::fromStdString(c.getText("megnevezes"));
    };
    if (auto v = value(keys::kCustomerAccount)) ws_.vat_account_table[0][0] = *v;
    if (auto v = value(keys::kPayableVat)) ws_.vat_account_table[0][1] = ws_.payable_vat_account = *v;
    if (auto v = value(keys::kSupplierAccount)) ws_.vat_account_table[1][0] = *v;
    if (auto v = value(keys::kReclaimableVat)) ws_.vat_account_table[1][1] = ws_.reclaimable_vat_account = *v;
    ws_.transfer_account_8.clear();
    if (auto v = value(keys::kTransfer58)) ws_.transfer_account_8 = *v;
}

// Whether the company's settings table holds a user row.
bool CompanyOpening::companyHasUsers() {
    const fs::path settings = ws_.companyFile(qs(layout::kSettings));
    if (!ws_.Table4.isOpen() || !ws_.Table4.pointsAt(settings)) ws_.Table4.openFile(settings, tables::OpenMode::Exclusive);
    return ws_.Table4.cursor().locate({{"szoveg", std::string(layout::settings::kUser)}});
}

// 20. With users, nothing but the log-in panel can be used until someone logs in.
void CompanyOpening::waitForLogIn(bool users) {
    if (users) {
        ws_.panelki();
        // The log-in reads the settings table through ws_.Table4, which leaving
        // a screen may have given back.
        const fs::path settings = ws_.companyFile(qs(layout::kSettings));
        if (!ws_.Table4.isOpen() || !ws_.Table4.pointsAt(settings)) ws_.Table4.openFile(settings, tables::OpenMode::Exclusive);
        ws_.restrictTo({log_in_});
        log_in_->show();
        log_in_->Edit_bejel_nev->setFocus();
        ws_.mode = modes::kLogIn;
        ws_.waitWhileMode(modes::kLogIn);
        if (ws_.closing()) return;
        ws_.liftRestriction();
    }
    ws_.Table4.close();
    ws_.Table4.clearFile();
}

void CompanyOpening::setScreenDefaults() {
    ws_.import_outgoing = true;
    ws_.import_incoming = false;
    ws_.vat_screen_lists.kinds = {"Általános számlák", "Fordítottan adózó", "Közösségi számlák"};
    ws_.vat_screen_lists.startMonths.clear();
    for (int m = 1; m <= 12; ++m) ws_.vat_screen_lists.startMonths << QString::number(m);
    ws_.vat_screen_lists.monthCounts = {"1", "3", "6", "12", "Gyakorított"};
    ws_.vat_screen_lists.listKinds = {"Befizetendő", "Visszaigényelhető"};
}

void CompanyOpening::migrateOldVatLines() {
    if (!upgrades::versionBelow208(str(ws_.data_version)) || !ws_.Table1.isOpen() || cutShort(ws_.Table1.table())) return;
    upgrades::migrateVatPlaceholder(ws_.Table1.table(), str(ws_.vat_account_table[0][1]), str(ws_.vat_account_table[1][1]));
}

void CompanyOpening::keepIniUpToDate() {
    if (ws_.ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Családnév")).isEmpty()) {
        const QString contact = QStringLiteral("[KAPCSOLATTARTO]");
        // A key that its section has keeps its value.
        auto lines = ini::load(ws_.companyPath(QStringLiteral("tavira.ini"))).value_or(QStringList());
        auto has = [&](const QString& section, const QString& key) { return ini::hasKey(lines, section, key); };
        for (const char* key : {"Családnév=", "Keresztnév=", "Telefonszám=", "E-mail="})
            if (!has(contact, QString::fromUtf8(key))) ws_.ini_beszur(contact, QString::fromUtf8(key), QString());
        if (!has(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel=")))
            ws_.ini_beszur(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel="), QString());
    }
    const QString path = ws_.companyPath(QStringLiteral("tavira.ini"));
    QStringList lines = ini::loadForWriting(path);
    if (!ini::hasSection(lines, QStringLiteral("[MÉRLEG]")) &&
        ws_.ini_beolvas(QStringLiteral("[MÉRLEG]"), QStringLiteral("statisztikai jel")).isEmpty()) {
        lines << QString() << QStringLiteral("[MÉRLEG]") << QStringLiteral("statisztikai jel=") << QStringLiteral("cégjegzékszám=")
              << QStringLiteral("forduló nap=") << QStringLiteral("besz.adöszak=") << QStringLiteral("kis értekhatár=") << QString();
        ini::save(path, lines);
    }
}

}  // namespace company
