// Opening a company: its tables are patched and indexed anew, the journal's
// end repaired, old layouts upgraded, the company data and account settings
// loaded, the fixed files fetched, and a company with users asks for a log-in.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QScopeGuard>

#include "platform/quoted_text.h"
#include "company/journal_repairs.h"
#include "books/leftovers.h"
#include "company/old_data_swap.h"
#include "workspace/ini_file.h"
#include "startup_rules.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "table_upgrades.h"
#include "tables/cursor.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tavira1.h"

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

void TForm2::Deletetmp() {
    // Only the current folder's own files, never below it (leftovers.h);
    // and what a crash left of the registry values.
    leftovers::removeFromProgramFolder(str(current_folder));
    leftovers::removeFromConfigFolder(platform::registry::configFolder().toStdString());
}

void TForm2::file_nyitasok() {
    // A window closed by the opening itself (a failed log-in, a damaged
    // table) makes no automatic backup.
    struct Opening {
        bool& on;
        explicit Opening(bool& flag) : on(flag) { on = true; }
        ~Opening() { on = false; }
    } opening(opening_);
    bool logInChecked = false;
    try {
        // A conversion of old data that stopped while it put its tables in
        // place is finished (or undone) before any table is read.
        const std::string swap = olddata::completeInterruptedSwap(fs::path(str(data_folder)));
        if (!swap.empty()) platform::dialogs::message(this, QString::fromStdString(swap));
        reportShortTables();
        // 1. The company's year row.
        {
            auto settings = tables::Table::open(companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
            tables::Cursor c(*settings);
            if (!c.locate({{"megnevezes", std::string(layout::settings::kCurrentYear)}})) {
                tables::Record r = settings->blankRecord();
                r.set("megnevezes", std::string(layout::settings::kCurrentYear));
                r.set("szoveg", "25");
                settings->append(r);
            }
        }
        // 2. The data version.
        data_version = QStringLiteral("00.0");
        QFile ver(currentFolderPath(platform::update_files::kVersion));
        if (ver.open(QIODevice::ReadOnly)) data_version = QString::fromLatin1(ver.readLine()).trimmed();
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
        if (Table2.isOpen() && Table2.pointsAt(companyFile(qs(layout::kChart))))
            leftovers::removeFromCompanyFolder(str(data_folder), str(secondBackupFolder()));
        if (!openPartners()) return;
        // 14. to 17.
        setUpLists();
        // 18. to 21.
        loadJobs();
        loadAccountSettings();
        logInChecked = true;
        waitForLogIn(companyHasUsers());
        if (closing()) return;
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
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        if (!logInChecked && !closing()) {
            bool users = false;
            try {
                users = companyHasUsers();
            } catch (const std::exception&) {
            }
            waitForLogIn(users);
        }
    }
}

void TForm2::backToCompanyChoice(const QString& why) {
    for (auto* t : {&Table1, &Table2, &Table3, &Table4}) {
        t->close();
        t->clearFile();
    }
    platform::dialogs::error(this, QStringLiteral("A cég egy másik programban meg van nyitva, ezért most nem "
                                                  "használható. Válasszon céget, vagy zárja be a másik programot, "
                                                  "és próbálja újra.\n\n") +
                                       why);
    cegbeolvas();
    ListBox1->clear();
    for (const Company& c : company_list) ListBox1->addItem(c.name);
    menuBar()->hide();
    panelki();
    ListBox1->show();
    ListBox1->setFocus();
}

// A table cut short (a copy broken off, a full disk) keeps every record that
// is there and opens read only: the user learns it here, at the opening,
// with the table's name, not at the first write.  The invoice tables of nav/
// too: an import stopped half-way leaves its lines there.  Records after the
// counted ones (a crashed write, or a damaged count) are moved into a
// recovery file here, and the user learns which table, how many and where.
void TForm2::reportShortTables() {
    QStringList reports;
    const fs::path nav(layout::kNavFolder);
    for (const fs::path& name : {fs::path(layout::kSettings), fs::path(layout::kJournal), fs::path(layout::kChart),
                                 fs::path(layout::kPartners), fs::path(layout::kJobs), fs::path(layout::kReportLines),
                                 nav / layout::kOutgoingHeaders, nav / layout::kOutgoingLines,
                                 nav / layout::kIncomingHeaders, nav / layout::kIncomingLines}) {
        const fs::path file = companyFile(QString::fromStdString(name.string()));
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
        platform::dialogs::message(this, reports.join(QStringLiteral("\n\n")), QString(), platform::dialogs::Icon::Warning);
}

void TForm2::openJournalFirstPass() {
    const fs::path journal = companyFile(qs(layout::kJournal));
    if (!tableExists(journal)) return;
    Table1.close();
    patch(journal);
    Table1.openFile(journal, tables::OpenMode::Shared);
    tables::Table& t = Table1.table();
    if (cutShort(t)) {
        Table1.close();
        Table1.clearFile();
        return;
    }
    opening::repairJournal(t, companyFile(qs(layout::kSettings)),
                           [this](const QString& told) { platform::dialogs::message(this, told); });
    Table1.close();
    upgrades::upgradeJournalFirstPass(journal);
    Table1.clearFile();
}

void TForm2::loadCompanyData() {
    const QString s = QStringLiteral("[ADATOK]");
    company_data[1] = ini_beolvas(s, QStringLiteral("név1"));
    company_data[2] = ini_beolvas(s, QStringLiteral("ir_szám")) + " " + ini_beolvas(s, QStringLiteral("város"));
    company_data[3] = ini_beolvas(s, QStringLiteral("közterület")) + " " + ini_beolvas(s, QStringLiteral("közter_jelleg")) +
                      " " + ini_beolvas(s, QStringLiteral("házszám"));
    company_data[7] = ini_beolvas(s, QStringLiteral("adószám")).trimmed();
    company_data[7] = startup::formatTaxNumber(company_data[7]);
    // 8.
    setWindowTitle(QStringLiteral("tavira") + current_year + " (" + (company_data[1] + ")").trimmed());
}

// 6. The manual, the report-line template, the updater and the year-change
// program, each into the program's folder; a failure of any of them is passed over.
// They share the start-up's fetch time with the update check; after them the
// time is whole again for the next opening's.
void TForm2::fetchFromUpdateServer() {
    namespace files = platform::update_files;
    platform::UpdateServerOptions options = update_server_options;
    options.deadline = start_up_fetches.start();
    const auto newTime = qScopeGuard([this] { start_up_fetches = platform::FetchBudget(kStartUpFetchTime); });
    platform::UpdateServer server(options);
    if (!server.connect()) return;  // every fetch would fail: none is tried
    if (!manualInPlace(currentFolderPath(files::kManual)))
        server.fetch(files::remote(files::kManual), current_folder, files::kManual);
    if (!QFile::exists(currentFolderPath(files::kReportLines)))
        server.fetch(files::remote(files::kReportLines), current_folder, files::kReportLines);
    if (!QFile::exists(currentFolderPath(files::kUpdater)))
        server.fetchProgram(files::remote(files::kUpdater), current_folder, files::kUpdater);
    server.fetchProgram(files::remote(files::kYearOpen), current_folder, files::kYearOpen);
    server.disconnect();
}

void TForm2::openReportLines() {
    fs::path lines = companyFile(qs(layout::kReportLines));
    if (!tableExists(lines)) lines = str(currentFolderPath(qs(layout::kReportLines)));
    if (!tableExists(lines)) return;
    try {
        patch(lines);
        auto t = tables::Table::open(lines, tables::OpenMode::Exclusive);
        t->addTags(layout::reportLineTags());
    } catch (const std::exception&) {
        // the report lines are checked again when their screens open them
    }
}

void TForm2::fillFormLists() {
    balance_sheet_types = {"M_01 - Egyszerüsített", "M_02 - Éves", "M_03 - Összevont", "M_04 - Egyszerüsített",
                           "M_05 - Éves", "M_06 - Összevont", "M_24 - Egyszerüsített", "M_27 - Felszámolás",
                           "M_28 - Egyszerüsített", "M_31 - Egyszerüsített", "M_32 - Éves", "M_33 - Összevont",
                           "M_48 - Egyszerüsített", "M_51 - Éves", "M_52 - Összevont", "M_58 - Egyszerüsített",
                           "M_63 - Egyszerüsített", "M_64 - Éves", "M_65 - Összevont", "M_66 - Egyszerüsített",
                           "M_67 - Éves", "M_68 - Összevont"};
    income_statement_types = {"Ek_01 - Összköltség A", "Ek_02 - Összköltség A", "Ek_03 - Összköltség A",
                              "Ek_04 - Összköltség B", "Ek_05 - Összköltség B", "Ek_06 - Összköltség B",
                              "Ek_07 - Forg.költség A", "Ek_08 - Forg.költség A", "Ek_09 - Forg.költség A",
                              "Ek_10 - Forg.költség B", "Ek_11 - Forg.költség B", "Ek_12 - Forg.költség B",
                              "Ek_33 - Mikrógazdálkodó", "Ek_38 - Összköltség", "Ek_41 - Összköltség",
                              "Ek_43 - Forg.költség", "Ek_58 - Mikrógazdálkodó", "Ek_59 - Összköltség A",
                              "Ek_60 - Összköltség", "Ek_61 - Forg.költség A", "Ek_76 - Összköltség",
                              "Ek_77 - Összköltség", "Ek_78 - Összköltség", "Ek_79 - Forg.költség",
                              "Ek_80 - Forg.költség", "Ek_81 - Forg.költség"};
}

void TForm2::openJournalSecondPass() {
    const fs::path journal = companyFile(qs(layout::kJournal));
    if (!tableExists(journal)) return;
    Table1.close();
    patchIfPossible(journal);
    if (cutShort(journal)) {
        Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
        return;
    }
    upgrades::upgradeJournalSecondPass(journal);
    {
        auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
        upgrades::tidyFirstPosting(*t);
    }
    Table1.openFile(journal, tables::OpenMode::Shared, {}, layout::journalTags());
}

void TForm2::openChart() {
    const fs::path chart = companyFile(qs(layout::kChart));
    if (!tableExists(chart)) return;
    Table2.close();
    patchIfPossible(chart);
    upgrades::upgradeChart(chart);
    Table2.openFile(chart, tables::OpenMode::Exclusive, "szamlaszam", layout::chartTags());
    tables::Table& t = Table2.table();
    for (uint32_t r = 0; r < t.recordCount() && !cutShort(t); ++r) {
        if (t.isDeleted(r) || !QString::fromStdString(t.get(r, "hosszunev").asText()).trimmed().isEmpty()) continue;
        tables::Record rec = t.record(r);
        rec.set("hosszunev", rec.get("szamlanev"));
        t.update(r, rec);
    }
}

// 13. False when the partner table is damaged: the program then ends.
bool TForm2::openPartners() {
    partner_folder = data_folder;
    Table3.close();
    const fs::path partners = fs::path(str(partner_folder)) / std::string(layout::kPartners);
    if (tableExists(partners)) {
        try {
            patch(partners);
            // Opening it alone shows a damaged file; its tags are built below.
            tables::Table::open(partners, tables::OpenMode::Exclusive);
        } catch (const tables::TableError& e) {
            // A partner table in use by another program is left for that one.
            if (!std::string_view(e.what()).starts_with(tables::kTableBusy)) {
                platform::dialogs::message(this, QStringLiteral("Adatbázis sérülés (1), az adatok karbantartása szükséges"));
                close();
                return false;
            }
        }
    }
    try {
        Table3.openFile(partners, tables::OpenMode::Shared, "nev", layout::partnerTags());
    } catch (const tables::TableError& e) {
        // Held by another program: said, and the company opens without its partners.
        if (!std::string_view(e.what()).starts_with(tables::kTableBusy)) throw;
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    return true;
}

void TForm2::setUpLists() {
    // 14. The account boxes look accounts up in Table2; 15. the VAT types; 16. the grid columns.
    partner_grid_columns = {{"Név", "jonev", 250}, {"Adószám", "adoszam", 100}, {"Cím", "jocim", 350}, {"Parnerkód", "partnerkod", 350}};
    open_item_grid_columns = {{"Iktatószám", "iktatoszam", 60}, {"Dátum", "sz_datum", 100}, {"Összeg", "osszeg", 80},
                              {"ÁFA", "afa", 80},                {"Megnevezés", "megnevezes", 250}, {"Rendezve", "rendezve", 80}};
    chart_grid_columns = {{"Számlaszám", "szamlaszam", 70}, {"Számlanév", "szamlanev", 120}, {"Hosszúnév", "hosszunev", 350}};
    job_grid_columns = {{"Munkaszám", "m_szam", 90}, {"Tipus", "tipus_kod", 70}, {"Megnevezés", "megnevezes", 350}};
    correction_grid_columns = {{"Iktatószám", "iktatoszam", 50}, {"Alap", "osszeg", 100}, {"ÁFA", "afa", 100},
                               {"Parnerkód", "partnerkod", 100}};
    // 17.
    vat_account_table = {};
}

void TForm2::loadJobs() {
    const fs::path jobs = companyFile(qs(layout::kJobs));
    patch(jobs);
    Table4.openFile(jobs, tables::OpenMode::Exclusive);
    job_items.clear();
    job_codes.clear();
    tables::Table& t = Table4.table();
    for (uint32_t r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r)) continue;
        const int64_t kind = t.get(r, "tipus_kod").asInt();
        if (kind != 1 && kind != 3 && kind != 4) continue;
        job_items << QString::number(kind) + " - " + QString::fromStdString(t.get(r, "megnevezes").asText());
        job_codes << QString::fromStdString(t.get(r, "m_szam").asText());
    }
    t.addTags(layout::jobTags());
    Table4.close();
}

void TForm2::loadAccountSettings() {
    namespace keys = layout::settings;
    Table4.openFile(companyFile(qs(layout::kSettings)), tables::OpenMode::Exclusive);
    tables::Cursor& c = Table4.cursor();
    tables::Table& t = Table4.table();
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
    if (auto v = value(keys::kCustomerAccount)) vat_account_table[0][0] = *v;
    if (auto v = value(keys::kPayableVat)) vat_account_table[0][1] = payable_vat_account = *v;
    if (auto v = value(keys::kSupplierAccount)) vat_account_table[1][0] = *v;
    if (auto v = value(keys::kReclaimableVat)) vat_account_table[1][1] = reclaimable_vat_account = *v;
    transfer_account_8.clear();
    if (auto v = value(keys::kTransfer58)) transfer_account_8 = *v;
}

// Whether the company's settings table holds a user row.
bool TForm2::companyHasUsers() {
    const fs::path settings = companyFile(qs(layout::kSettings));
    if (!Table4.isOpen() || !Table4.pointsAt(settings)) Table4.openFile(settings, tables::OpenMode::Exclusive);
    return Table4.cursor().locate({{"szoveg", std::string(layout::settings::kUser)}});
}

// 20. With users, nothing but the log-in panel can be used until someone logs in.
void TForm2::waitForLogIn(bool users) {
    if (users) {
        panelki();
        // The log-in reads the settings table through Table4, which leaving
        // a screen may have given back.
        const fs::path settings = companyFile(qs(layout::kSettings));
        if (!Table4.isOpen() || !Table4.pointsAt(settings)) Table4.openFile(settings, tables::OpenMode::Exclusive);
        QWidget* login = panel(QStringLiteral("Panel_bejel"));
        restrictTo({login});
        login->show();
        if (auto* name = login->findChild<QLineEdit*>(QStringLiteral("Edit_bejel_nev"))) name->setFocus();
        mode = modes::kLogIn;
        waitWhileMode(modes::kLogIn);
        if (closing()) return;
        liftRestriction();
    }
    Table4.close();
    Table4.clearFile();
}

void TForm2::setScreenDefaults() {
    import_outgoing = true;
    import_incoming = false;
    vat_screen_lists.kinds = {"Általános számlák", "Fordítottan adózó", "Közösségi számlák"};
    vat_screen_lists.startMonths.clear();
    for (int m = 1; m <= 12; ++m) vat_screen_lists.startMonths << QString::number(m);
    vat_screen_lists.monthCounts = {"1", "3", "6", "12", "Gyakorított"};
    vat_screen_lists.listKinds = {"Befizetendő", "Visszaigényelhető"};
}

void TForm2::migrateOldVatLines() {
    if (!upgrades::versionBelow208(str(data_version)) || !Table1.isOpen() || cutShort(Table1.table())) return;
    upgrades::migrateVatPlaceholder(Table1.table(), str(vat_account_table[0][1]), str(vat_account_table[1][1]));
}

void TForm2::keepIniUpToDate() {
    if (ini_beolvas(QStringLiteral("[KAPCSOLATTARTO]"), QStringLiteral("Családnév")).isEmpty()) {
        const QString contact = QStringLiteral("[KAPCSOLATTARTO]");
        // A key that its section has keeps its value.
        auto lines = ini::load(companyPath(QStringLiteral("tavira.ini"))).value_or(QStringList());
        auto has = [&](const QString& section, const QString& key) { return ini::hasKey(lines, section, key); };
        for (const char* key : {"Családnév=", "Keresztnév=", "Telefonszám=", "E-mail="})
            if (!has(contact, QString::fromUtf8(key))) ini_beszur(contact, QString::fromUtf8(key), QString());
        if (!has(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel=")))
            ini_beszur(QStringLiteral("[EGYENI VALL]"), QStringLiteral("ev_adójel="), QString());
    }
    const QString path = companyPath(QStringLiteral("tavira.ini"));
    QStringList lines = ini::loadForWriting(path);
    if (!ini::hasSection(lines, QStringLiteral("[MÉRLEG]")) &&
        ini_beolvas(QStringLiteral("[MÉRLEG]"), QStringLiteral("statisztikai jel")).isEmpty()) {
        lines << QString() << QStringLiteral("[MÉRLEG]") << QStringLiteral("statisztikai jel=") << QStringLiteral("cégjegzékszám=")
              << QStringLiteral("forduló nap=") << QStringLiteral("besz.adöszak=") << QStringLiteral("kis értekhatár=") << QString();
        ini::save(path, lines);
    }
}
