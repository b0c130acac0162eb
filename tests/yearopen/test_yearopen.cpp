// The year change as a user runs it: a program folder with two companies
// (one two levels deep) copied into the new year's folder, closed in the old
// tree, opened in the new one, with the settings, the clean-up and the
// desktop shortcut; and the runs that must change nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "books/year_change.h"
#include "platform/dialogs.h"
#include "platform/file_writer.h"
#include "tests/tavira/journal_lines.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "yearopen1.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;

void makeCompany(const fs::path& folder, bool withSettings) {
    fs::create_directories(folder / "nav");
    fs::create_directories(folder / "mentes");
    tables::Table::create(folder / "sz_nev.dbf", layout::chartFields());
    tables::Table::create(folder / "sz_tavir.dbf", layout::journalFields());
    for (const char* t : {"bszamla.dbf", "kszamla.dbf"})
        tables::Table::create(folder / "nav" / t, layout::invoiceHeaderFields());
    for (const char* t : {"btetel.dbf", "ktetel.dbf"}) tables::Table::create(folder / "nav" / t, layout::invoiceLineFields());
    {
        auto chart = tables::Table::open(folder / "sz_nev.dbf", tables::OpenMode::Exclusive);
        for (const char* a : {"384", "911"}) {
            tables::Record r = chart->blankRecord();
            r.set("szamlaszam", a);
            chart->append(r);
        }
        auto journal = tables::Table::open(folder / "sz_tavir.dbf", tables::OpenMode::Exclusive);
        auto line = [&](const char* account, bool debit, long long amount) {
            journal->append(journal_lines::record(*journal, {.posting = 4,
                                                             .account = account,
                                                             .amount = amount,
                                                             .vat = std::nullopt,
                                                             .settled = std::nullopt,
                                                             .covered = std::nullopt,
                                                             .debit = debit}));
        };
        line("384", true, 1'000);
        line("911", false, 1'000);
    }
    if (withSettings) {
        tables::Table::create(folder / "m1adatok.dbf", layout::settingsFields());
        auto s = tables::Table::open(folder / "m1adatok.dbf", tables::OpenMode::Exclusive);
        tables::Record r = s->blankRecord();
        r.set("megnevezes", layout::settings::kCurrentYear);
        r.set("szoveg", "25");
        s->append(r);
        r = s->blankRecord();
        r.set("megnevezes", layout::settings::kCurrentMonth);
        r.set("ertek1", 7LL);
        s->append(r);
    }
    std::ofstream(folder / "mentes" / "ment25_0101.zip") << "zip";
    std::ofstream(folder / "mentes" / "ment24_0101.zip") << "zip";
    std::ofstream(folder / "lista.tmp") << "x";
}

std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

tables::Value setting(const fs::path& file, std::string_view key, const char* field) {
    auto t = tables::Table::open(file, tables::OpenMode::ReadOnly);
    tables::Cursor c(*t);
    if (!c.locate({{"megnevezes", std::string(key)}})) return {};
    return t->get(c.recno(), field);
}

class YearOpenRun : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        root = fs::path(dir.path().toStdString());
        program = root / "tavira2025";
        home = root / "home";
        fs::create_directories(home);
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
        makeCompany(program, true);
        makeCompany(program / "cegek" / "kft", true);
        std::ofstream(program / "tavira.ver") << "7.10";
        platform::dialogs::setAnswerer([this](const platform::dialogs::Request& r) {
            messages << r.text;
            return platform::dialogs::kOk;
        });
    }
    void TearDown() override { platform::dialogs::setAnswerer({}); }

    // The run stopped before it changed the old year: its journal as it was
    // before the run (journal), and not closed.
    void expectOldYearAsItWas(const std::string& journal) const {
        EXPECT_EQ(bytes(program / "sz_tavir.dbf"), journal);
        EXPECT_FALSE(fs::exists(program / "25sz_tavir.dbf"));
    }

    std::unique_ptr<yearopen::TForm2> window() {
        auto w = std::make_unique<yearopen::TForm2>(QString::fromStdString(program.string()));
        w->taskName = QStringLiteral("tavira-no-such-program-%1").arg(QCoreApplication::applicationPid());
        return w;
    }

    QTemporaryDir dir;
    fs::path root, program, home;
    QStringList messages;
};

TEST_F(YearOpenRun, ClosesTheOldTreeOpensTheNewOneAndPlacesTheShortcut) {
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("2026-es évnyitás"));
    EXPECT_EQ(w->Edit5->text(), QStringLiteral("2026"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("2026 évi könyvtár neve"));
    const fs::path target = root / "tavira2026";
    EXPECT_EQ(w->Edit1->text().toStdString(), target.string());
    // The new year's folder is shown whole.
    w->show();
    EXPECT_GE(w->Edit1->width(), w->Edit1->fontMetrics().horizontalAdvance(w->Edit1->text()) + 8);
    w->DateTimePicker1->setDate(QDate(2025, 12, 31));
    w->CheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);

    w->Button1->click();

    EXPECT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve"));
    EXPECT_TRUE(w->Button2->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Button1->isVisibleTo(w.get()));
    // No update server is set up here: the downloads are skipped, and nothing is said.
    EXPECT_EQ(messages, QStringList{});

    for (const fs::path& company : {fs::path(), fs::path("cegek/kft")}) {
        SCOPED_TRACE(company.string());
        // the old tree: closed, backed up, settings and backups kept
        auto old = tables::Table::open(program / company / "sz_tavir.dbf", tables::OpenMode::ReadOnly);
        ASSERT_EQ(old->recordCount(), 6u);
        EXPECT_EQ(old->getText(5, old->fieldIndex("tipus")), "4");
        EXPECT_TRUE(fs::exists(program / company / "25sz_tavir.dbf"));
        EXPECT_EQ(setting(program / company / "m1adatok.dbf", layout::settings::kCurrentYear, "szoveg").asText(), "25");
        EXPECT_TRUE(fs::exists(program / company / "mentes/ment25_0101.zip"));
        // the new tree: opened from the journal as it was before the closing
        auto opened = tables::Table::open(target / company / "sz_tavir.dbf", tables::OpenMode::ReadOnly);
        ASSERT_EQ(opened->recordCount(), 2u);
        EXPECT_EQ(opened->getText(1, opened->fieldIndex("szamlaszam")), "384");
        EXPECT_EQ(opened->get(1, "sz_datum").asDate(), (tables::Date{2026, 1, 1}));
        EXPECT_EQ(setting(target / company / "m1adatok.dbf", layout::settings::kCurrentYear, "szoveg").asText(), "26");
        EXPECT_EQ(setting(target / company / "m1adatok.dbf", layout::settings::kCurrentMonth, "ertek1").asInt(), 1);
        EXPECT_FALSE(fs::exists(target / company / "mentes/ment25_0101.zip"));
        EXPECT_TRUE(fs::exists(target / company / "mentes/ment24_0101.zip"));
        EXPECT_FALSE(fs::exists(target / company / "lista.tmp"));
        EXPECT_FALSE(fs::exists(target / company / "_sz_tavir.dbf"));
    }
    EXPECT_FALSE(fs::exists(target / "tavira.ver"));
    EXPECT_TRUE(fs::exists(program / "tavira.ver"));

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString shortcut = desktop + QStringLiteral("/Tavira 2026.desktop");
    ASSERT_TRUE(QFileInfo::exists(shortcut));
    EXPECT_TRUE(QFileInfo(shortcut).isExecutable());
    const std::string text = bytes(shortcut.toStdString());
    EXPECT_NE(text.find("Exec=\"" + (target / "tavira").string() + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=" + target.string() + "\n"), std::string::npos) << text;
    // The last check: the shortcut as the desktop reads it.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils, see tools/install-deps.sh): "
                        "the shortcut was not validated";
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(validator, {shortcut});
    ASSERT_TRUE(check.waitForFinished(30'000));
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
}

TEST_F(YearOpenRun, AnExistingTargetFolderIsRefused) {
    fs::create_directories(root / "tavira2026");
    const std::string journal = bytes(program / "sz_tavir.dbf");
    auto w = window();
    w->CheckBox1->setChecked(true);
    w->Button1->click();
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("A megadott könyvtár már létezik. Évnyitás csak új könyvtárba lehetséges")});
    expectOldYearAsItWas(journal);
}

TEST_F(YearOpenRun, AFailedCopyRemovesTheNewFolderAndLeavesTheOldTreeAlone) {
    // A file that cannot be copied as a plain file, deep in the tree.
    ASSERT_EQ(mkfifo((program / "cegek" / "kft" / "cso").c_str(), 0600), 0);
    const std::string journal = bytes(program / "sz_tavir.dbf");
    auto w = window();
    w->CheckBox1->setChecked(true);
    w->Button1->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("A könyvtár másolása nem sikerült"))) << messages[0].toStdString();
    EXPECT_FALSE(fs::exists(root / "tavira2026"));
    expectOldYearAsItWas(journal);
    EXPECT_TRUE(w->Button2->isVisibleTo(w.get()));
}

// A full disk, or a disk that fails the sync, during the copy: the message
// gives the system's reason, and the new folder goes.
TEST_F(YearOpenRun, ACopyOnAFailingDiskSaysWhyAndRemovesTheNewFolder) {
    // The checked writes of the run: the note of the new folder, each file
    // copied, then the syncs of the copy.
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(program); it != fs::end(it); ++it)
        if (it->is_regular_file() && !books::leftOutOfNewYear(it->path().lexically_relative(program), false) &&
            !books::journalOfCompany(program, it->path().lexically_relative(program)))
            ++files;
    struct Case {
        platform::write_faults::Step step;
        int error;
        int skip;
    } cases[] = {{platform::write_faults::Step::Open, ENOSPC, 0},
                 {platform::write_faults::Step::Write, ENOSPC, 3},
                 {platform::write_faults::Step::Sync, EIO, 1 + files}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        messages.clear();
        const std::string journal = bytes(program / "sz_tavir.dbf");
        platform::write_faults::inject(c.step, c.error, c.skip);
        auto w = window();
        w->CheckBox1->setChecked(true);
        w->Button1->click();
        platform::write_faults::clear();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("A könyvtár másolása nem sikerült"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromLocal8Bit(std::strerror(c.error)))) << messages[0].toStdString();
        EXPECT_FALSE(fs::exists(root / "tavira2026"));
        expectOldYearAsItWas(journal);
    }
}

// What a crash of the bookkeeping program leaves beside the books stays in
// the old year: temporary files of every writer and work copies.
TEST_F(YearOpenRun, NoTemporaryFileOrWorkCopyReachesTheNewYear) {
    const fs::path kft = fs::path("cegek") / "kft";
    const fs::path leftovers[] = {kft / "settlement.pending.aB3xY9", kft / ".sz_tavir.dbf.new",
                                  kft / "_sz_tavir.dbf", "tavira.ini.Zq81Lm", "_3.pdf", "_3.pdf.aB3xY9",
                                  kft / ".adatatvetel-Ab12Cd" / "sz_tavir.dbf", "mentes/ment25_0102.zip.x1Y2z3.tmp"};
    for (const fs::path& f : leftovers) {
        fs::create_directories((program / f).parent_path());
        std::ofstream(program / f) << "x";
    }
    std::ofstream(program / "nav" / "BER.TMP") << "x";
    auto w = window();
    w->CheckBox2->setChecked(true);
    w->Button1->click();
    ASSERT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve")) << messages.join(u'|').toStdString();
    const fs::path target = root / "tavira2026";
    for (const fs::path& f : leftovers) {
        EXPECT_FALSE(fs::exists(target / f)) << f;
        EXPECT_TRUE(fs::exists(program / f)) << f;
    }
    EXPECT_FALSE(fs::exists(target / kft / ".adatatvetel-Ab12Cd"));
    EXPECT_TRUE(fs::exists(target / "nav" / "BER.TMP"));
    EXPECT_FALSE(fs::exists(target / yearopen::TForm2::kUnfinishedNote));
}

// The new year's journals are made empty rather than copied, and the opening
// posting comes from the old year's journal as it was: its backup where the
// year was closed, else the journal itself.  A journal the run does not open
// (in a hidden folder) goes over as it is.
TEST_F(YearOpenRun, TheNewJournalIsMadeEmptyAndOpenedFromTheOldOne) {
    fs::create_directories(program / ".regi");
    fs::copy_file(program / "sz_tavir.dbf", program / ".regi" / "sz_tavir.dbf");
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closed" : "not closed");
        const fs::path target = root / (closing ? "tavira2026" : "ujev");
        auto w = window();
        w->Edit1->setText(QString::fromStdString(target.string()));
        w->DateTimePicker1->setDate(QDate(2025, 12, 31));
        w->CheckBox1->setChecked(closing);
        w->CheckBox2->setChecked(true);
        w->Button1->click();
        ASSERT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve")) << messages.join(u'|').toStdString();
        for (const fs::path& company : {fs::path(), fs::path("cegek/kft")}) {
            SCOPED_TRACE(company.string());
            auto opened = tables::Table::open(target / company / "sz_tavir.dbf", tables::OpenMode::ReadOnly);
            ASSERT_EQ(opened->recordCount(), 2u);
            EXPECT_EQ(opened->getText(1, opened->fieldIndex("szamlaszam")), "384");
            EXPECT_EQ(opened->getInt(1, opened->fieldIndex("osszeg")), 1'000);
            EXPECT_EQ(opened->fields().size(), layout::journalFields().size());
        }
        EXPECT_EQ(bytes(target / ".regi" / "sz_tavir.dbf"), bytes(program / ".regi" / "sz_tavir.dbf"));
    }
}

// A journal that is no table goes over as it is, and the opening names it.
TEST_F(YearOpenRun, AJournalThatIsNoTableGoesOverAsItIs) {
    std::ofstream(program / "cegek" / "kft" / "sz_tavir.dbf", std::ios::trunc) << "not a table";
    auto w = window();
    w->Button1->click();
    ASSERT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve")) << messages.join(u'|').toStdString();
    const fs::path target = root / "tavira2026";
    EXPECT_TRUE(bytes(target / "cegek" / "kft" / "sz_tavir.dbf").starts_with("not a table"));
    EXPECT_TRUE(messages.join(u'|').contains(QString::fromStdString((target / "cegek" / "kft").string())))
        << messages.join(u'|').toStdString();
}

// A note of an operation that a crash left half done: neither year may start
// from such books, so the run stops before anything and says where it is.
TEST_F(YearOpenRun, ANoteOfAnUnfinishedOperationStopsTheRun) {
    for (const fs::path& note : {fs::path("settlement.pending"), fs::path("cegek/kft/deletion.pending"),
                                fs::path("cegek/kft/links.pending")}) {
        SCOPED_TRACE(note.string());
        messages.clear();
        std::ofstream(program / note) << "1;2;3\n";
        const std::string journal = bytes(program / "sz_tavir.dbf");
        auto w = window();
        w->CheckBox1->setChecked(true);
        w->Button1->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Egy könyvelési művelet félbeszakadt"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromStdString((program / note).string()))) << messages[0].toStdString();
        EXPECT_FALSE(fs::exists(root / "tavira2026"));
        expectOldYearAsItWas(journal);
        fs::remove(program / note);
    }
}

// A failure after the copy, in the closing or in the opening: the run removes
// the new folder it made and says what became of the old year.
TEST_F(YearOpenRun, AFailureAfterTheCopyRemovesTheNewFolder) {
    std::ofstream(program / "cegek" / "kft" / "sz_nev.dbf", std::ios::trunc) << "not a table";
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "closing" : "opening");
        messages.clear();
        auto w = window();
        w->CheckBox1->setChecked(closing);
        w->CheckBox2->setChecked(true);
        w->Button1->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Az évnyitás hibával leállt"))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QStringLiteral("az évnyitás törölte"))) << messages[0].toStdString();
        EXPECT_EQ(messages[0].contains(QStringLiteral("A régi év adatai változatlanok")), !closing);
        EXPECT_FALSE(fs::exists(root / "tavira2026"));
        EXPECT_TRUE(w->Button2->isVisibleTo(w.get()));
        EXPECT_EQ(w->current_folder.toStdString(), program.string());
    }
}

// A folder that a run killed midway left behind is named as unfinished, and
// no run starts over it.
TEST_F(YearOpenRun, AFolderOfAnInterruptedRunIsNamedAsUnfinished) {
    const fs::path target = root / "tavira2026";
    fs::create_directories(target);
    std::ofstream(target / yearopen::TForm2::kUnfinishedNote) << "x";
    const std::string journal = bytes(program / "sz_tavir.dbf");
    auto w = window();
    w->CheckBox1->setChecked(true);
    w->Button1->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("félbeszakadt évnyitás befejezetlen könyvtára"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Törölje ezt a könyvtárat"))) << messages[0].toStdString();
    expectOldYearAsItWas(journal);
}

// A year that an interrupted run left unfinished is no starting point either:
// its mark is not carried over, so a run from it would give a new year that
// looks whole.  The run stops before anything and names the folder.
TEST_F(YearOpenRun, AnUnfinishedYearIsNoStartingPoint) {
    std::ofstream(program / yearopen::TForm2::kUnfinishedNote) << "x";
    const std::string journal = bytes(program / "sz_tavir.dbf");
    auto w = window();
    w->CheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);
    w->Button1->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("félbeszakadt évnyitás befejezetlen könyvtára"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(program.string()))) << messages[0].toStdString();
    EXPECT_FALSE(fs::exists(root / "tavira2026"));
    expectOldYearAsItWas(journal);
}

// The new year is made under a temporary name beside its own and takes its
// name only when whole: what a stopped run left under the temporary name
// (marked or not yet) is removed by the next run, which then runs whole.
TEST_F(YearOpenRun, WhatAStoppedRunLeftUnderItsTemporaryNameGoesAtTheNextRun) {
    const fs::path left[] = {root / ".tavira2026.evnyitas-Ab12Cd", root / ".tavira2026.evnyitas-Zz99yy"};
    fs::create_directories(left[0] / "cegek");
    std::ofstream(left[0] / yearopen::TForm2::kUnfinishedNote) << "x";
    fs::create_directories(left[1]);  // made, not yet marked
    const fs::path other = root / ".masik.evnyitas-Ab12Cd";  // another folder's
    fs::create_directories(other);
    auto w = window();
    w->Button1->click();
    ASSERT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve")) << messages.join(u'|').toStdString();
    for (const fs::path& l : left) EXPECT_FALSE(fs::exists(l)) << l;
    EXPECT_TRUE(fs::exists(other));
    EXPECT_FALSE(fs::exists(root / "tavira2026" / yearopen::TForm2::kUnfinishedNote));
    // Nothing else is left beside the new year.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".masik.evnyitas-Ab12Cd", "home", "tavira2025", "tavira2026"}));
}

// The new year's folder and its tables, the new journals among them, take the
// old year's permissions, not the umask's.
TEST_F(YearOpenRun, TheNewYearTakesTheOldYearsPermissions) {
    const mode_t was = ::umask(022);
    fs::permissions(program, fs::perms::owner_all);
    for (const fs::path company : {fs::path(), fs::path("cegek/kft")})
        for (const char* t : {"sz_tavir.dbf", "sz_tavir.dbt", "sz_nev.dbf", "m1adatok.dbf"})
            fs::permissions(program / company / t, fs::perms::owner_read | fs::perms::owner_write);
    auto w = window();
    w->CheckBox2->setChecked(true);
    w->Button1->click();
    ::umask(was);
    ASSERT_EQ(w->Label2->text(), QStringLiteral("Átalakítás befejezve")) << messages.join(u'|').toStdString();
    const fs::path target = root / "tavira2026";
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_all);
    for (const fs::path company : {fs::path(), fs::path("cegek/kft")})
        for (const char* t : {"sz_tavir.dbf", "sz_tavir.dbt", "sz_nev.dbf", "m1adatok.dbf"})
            EXPECT_EQ(fs::status(target / company / t).permissions(), fs::perms::owner_read | fs::perms::owner_write)
                << (company / t);
}

TEST_F(YearOpenRun, AYearThatIsNotANumberGivesAMessageAndNoRun) {
    {
        auto s = tables::Table::open(program / "m1adatok.dbf", tables::OpenMode::Exclusive);
        tables::Record r = s->record(0);
        r.set("szoveg", "2x");
        s->update(0, r);
    }
    auto w = window();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("aktuális év"))) << messages[0].toStdString();
    EXPECT_FALSE(w->Button1->isEnabled());
}

TEST_F(YearOpenRun, KillTaskStopsOnlyTheProgramsItNames) {
    // Two copies of a program that sleeps, one under the name to stop.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString named = QString::fromStdString((root / "TaviraKT").string()) + QString::number(QCoreApplication::applicationPid());
    const QString other = QString::fromStdString((root / "masik").string());
    ASSERT_TRUE(QFile::copy(sleep, named));
    ASSERT_TRUE(QFile::copy(sleep, other));
    QFile::setPermissions(named, QFile::ExeOwner | QFile::ReadOwner);
    QFile::setPermissions(other, QFile::ExeOwner | QFile::ReadOwner);
    QProcess a, b;
    a.start(named, {QStringLiteral("30")});
    b.start(other, {QStringLiteral("30")});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());

    auto w = window();
    EXPECT_TRUE(w->KillTask(QFileInfo(named).fileName().toLower()));
    EXPECT_TRUE(a.waitForFinished(60'000));
    EXPECT_EQ(b.state(), QProcess::Running);
    b.kill();
    b.waitForFinished();
}

// A bookkeeping program that does not end when asked (it ignores SIGTERM):
// the run stops before anything is copied or closed, and says why.
TEST_F(YearOpenRun, AProgramThatDoesNotEndStopsTheRun) {
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    const QString stubborn =
        QString::fromStdString((root / "TaviraStubborn").string()) + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(sleep, stubborn));
    QFile::setPermissions(stubborn, QFile::ExeOwner | QFile::ReadOwner);
    QProcess running;
    running.setChildProcessModifier([] { ::signal(SIGTERM, SIG_IGN); });  // kept across exec
    running.start(stubborn, {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    const std::string journal = bytes(program / "sz_tavir.dbf");

    auto w = window();
    w->taskName = stubborn;
    w->CheckBox1->setChecked(true);
    w->CheckBox2->setChecked(true);
    w->Button1->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("A könyvelőprogram még fut, és nem sikerült leállítani. "
                                                   "Lépjen ki belőle, majd indítsa újra az évnyitást.")});
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_FALSE(fs::exists(root / "tavira2026"));
    expectOldYearAsItWas(journal);
    EXPECT_TRUE(w->Button1->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Button2->isVisibleTo(w.get()));
    running.kill();  // the one this test started
    running.waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
