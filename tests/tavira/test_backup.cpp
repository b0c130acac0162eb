// Backups of a company's tables: the archive read back by python3's zipfile,
// its replacement only when whole, the second backup of a day added to the
// day's archive, the archives' modes, tables held by other programs, and the
// dates of the automatic backup check.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <map>

#include "company/backup.h"
#include "file_bytes.h"
#include "platform/zip_archive.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using file_bytes::readFile;
using file_bytes::writeFile;

// The archive as python3's zipfile reads it: entry name -> bytes; the test
// fails when zipfile finds a damaged entry.
std::map<QString, QByteArray> readBack(const QString& archive) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import base64, json, sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "bad = z.testzip()\n"
                                 "if bad: sys.exit('damaged entry: ' + bad)\n"
                                 "print(json.dumps({n: base64.b64encode(z.read(n)).decode() for n in z.namelist()}))\n"),
                  archive});
    reader.waitForFinished(30000);
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::map<QString, QByteArray> out;
    const QJsonObject entries = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        out[it.key()] = QByteArray::fromBase64(it.value().toString().toLatin1());
    return out;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Root writes into any folder (CAP_DAC_OVERRIDE): while this lives, the
// calling thread works without that override, so that a read-only folder
// refuses it as it refuses any other user.  The capability stays permitted
// and is taken up again at the end.  held(): the folder's mode now binds
// (always for another user).
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (::geteuid() != 0) return;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverride() {
        if (lowered_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool held() const { return ::geteuid() != 0 || lowered_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

class Backup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        company = dir.filePath(QStringLiteral("ceg"));
        mentes = company + QStringLiteral("/mentes");
        const fs::path c = company.toStdString();
        fs::create_directories(c);
        // A journal with its memo file, a chart in capitals as Windows left it,
        // the settings table; an index file, other files and a subfolder's
        // tables that do not belong in the archive.
        tables::Table::create(c / "sz_tavir.dbf", tables::layout::journalFields());
        tables::Table::create(c / "SZ_NEV.DBF", tables::layout::chartFields());
        tables::Table::create(c / "m1adatok.dbf", tables::layout::settingsFields());
        {
            auto journal = tables::Table::open(c / "sz_tavir.dbf", tables::OpenMode::Exclusive);
            std::vector<tables::Record> lines;
            for (int i = 0; i < 300; ++i) {
                tables::Record r = journal->blankRecord();
                r.set("megnevezes", "Sor " + std::to_string(i * 7919 % 1000));
                r.set("iktatoszam", static_cast<long long>(i + 1));
                lines.push_back(r);
            }
            journal->appendBatch(lines);
        }
        writeFile(company + QStringLiteral("/sz_tavir.mdx"), "index");
        writeFile(company + QStringLiteral("/tavira.ini"), "[ADATOK]\r\n");
        writeFile(company + QStringLiteral("/nav/bszamla.dbf"), "a table of a subfolder");
        writeFile(company + QStringLiteral("/regi/sz_tavir.dbf"), "an old year");
    }

    // The files the archive must hold, by name, with their bytes.
    std::map<QString, QByteArray> tableFiles() const {
        std::map<QString, QByteArray> out;
        for (const QString name : {"sz_tavir.dbf", "sz_tavir.dbt", "SZ_NEV.DBF", "m1adatok.dbf"})
            out[name] = readFile(company + QLatin1Char('/') + name);
        return out;
    }

    QTemporaryDir dir;
    QString company, mentes;
    const QDate day{2026, 3, 15};
};

TEST_F(Backup, ArchiveHoldsEveryTableAndMemoFileByteForByte) {
    ASSERT_EQ(backup::tableFiles(company),
              (QStringList{"SZ_NEV.DBF", "m1adatok.dbf", "sz_tavir.dbf", "sz_tavir.dbt"}));
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());

    EXPECT_EQ(entries(mentes), QStringList{"ment260315.zip"});
    const QString archive = mentes + QStringLiteral("/ment260315.zip");
    EXPECT_EQ(readBack(archive), tableFiles());
    // Our own reader agrees.
    EXPECT_EQ(platform::zip::entryNames(archive).value_or(QStringList()).size(), 4);
    EXPECT_EQ(platform::zip::readEntry(archive, "sz_tavir.dbt"), readFile(company + "/sz_tavir.dbt"));
    EXPECT_EQ(platform::zip::readEntry(archive, "sz_tavir.mdx"), std::nullopt);
}

// The second backup of a day adds to that day's archive: tables changed since
// are updated, and a table deleted since stays as the morning had it.
TEST_F(Backup, SecondBackupOfTheDayAddsToThatDaysArchive) {
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());
    const std::map<QString, QByteArray> morning = tableFiles();
    writeFile(mentes + QStringLiteral("/ment260301.zip"), "an earlier day's archive");
    {
        auto journal = tables::Table::open(company.toStdString() + "/sz_tavir.dbf", tables::OpenMode::Exclusive);
        tables::Record r = journal->blankRecord();
        r.set("megnevezes", "Egy újabb sor");
        journal->append(r);
    }
    ASSERT_TRUE(QFile::remove(company + QStringLiteral("/m1adatok.dbf")));
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());

    EXPECT_EQ(entries(mentes), (QStringList{"ment260301.zip", "ment260315.zip"}));
    std::map<QString, QByteArray> expected = tableFiles();
    expected["m1adatok.dbf"] = morning.at("m1adatok.dbf");
    ASSERT_NE(expected.at("sz_tavir.dbf"), morning.at("sz_tavir.dbf"));
    EXPECT_EQ(readBack(mentes + QStringLiteral("/ment260315.zip")), expected);
    EXPECT_EQ(readFile(mentes + QStringLiteral("/ment260301.zip")), "an earlier day's archive");

    // A day's archive that is no ZIP archive is not overwritten: the backup
    // says so and leaves it for the user.
    writeFile(mentes + QStringLiteral("/ment260316.zip"), "damaged");
    const QString why = backup::writeArchive(company, mentes, day.addDays(1));
    EXPECT_NE(why.indexOf(QStringLiteral("ment260316.zip")), -1) << why.toStdString();
    EXPECT_EQ(readFile(mentes + QStringLiteral("/ment260316.zip")), "damaged");
    EXPECT_EQ(entries(mentes), (QStringList{"ment260301.zip", "ment260315.zip", "ment260316.zip"}));
}

// A day's archive whose entries share their stored bytes (three entries of
// the directory naming one stored 64 KB table: a copy would be three times
// the file, and 2,000 such entries made 2 GB of 1 MB) or that names more
// entries than a backup holds is not updated: the backup says why, naming the
// archive, and leaves it as it was.  A FIFO in the company folder by a
// table's name is no table: passed over without waiting for a writer.
TEST_F(Backup, ADaysArchiveThatWouldGrowManyTimesIsLeftAsItWas) {
    ASSERT_EQ(::mkdir(QFile::encodeName(mentes).constData(), 0755), 0);
    const QString archive = mentes + QStringLiteral("/ment260315.zip");
    const QString script = QStringLiteral(
        "import struct, sys, zipfile, zlib\n"
        "path, kind = sys.argv[1], sys.argv[2]\n"
        "if kind == 'many':\n"
        "    with zipfile.ZipFile(path, 'w') as z:\n"
        "        for i in range(10001): z.writestr('t%d.dbf' % i, b'')\n"
        "    sys.exit(0)\n"
        "data = bytes(range(256)) * 256\n"
        "crc = zlib.crc32(data)\n"
        "local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 0, 0, 0, crc, len(data), len(data), 5, 0) + b'a.dbf'\n"
        "cd = b''\n"
        "for name in (b'a.dbf', b'b.dbf', b'c.dbf'):\n"
        "    cd += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 0, 0, 0, crc, len(data), len(data),\n"
        "                      5, 0, 0, 0, 0, 0, 0) + name\n"
        "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 3, 3, len(cd), len(local) + len(data), 0)\n"
        "open(path, 'wb').write(local + data + cd + end)\n");
    const struct {
        const char* kind;
        const char* said;
    } cases[] = {
        {"shared", "ugyanazokra a bájtokra mutatnak"},
        {"many", "túl sok bejegyzést tartalmaz (10001): a program legfeljebb 10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QProcess maker;
        maker.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, archive, QString::fromUtf8(c.kind)});
        ASSERT_TRUE(maker.waitForFinished(600000));  // minutes on a busy machine
        ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
        const QByteArray before = readFile(archive);
        const QString why = backup::writeArchive(company, mentes, day);
        EXPECT_TRUE(why.startsWith(QStringLiteral("A(z) %1 nem bővíthető.").arg(archive))) << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.said))) << why.toStdString();
        EXPECT_EQ(readFile(archive), before);
        EXPECT_EQ(entries(mentes), QStringList{"ment260315.zip"});
    }

    ASSERT_TRUE(QFile::remove(archive));
    ASSERT_EQ(::mkfifo(QFile::encodeName(company + QStringLiteral("/zz.dbf")).constData(), 0600), 0);
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());
    EXPECT_EQ(readBack(archive), tableFiles());
}

// Archives are made as every other file of the program: under the user's
// umask (0600 under 077, as the company's tables), and one that replaces
// another keeps that one's mode.
TEST_F(Backup, ArchivesFollowTheUmask) {
    const mode_t saved = ::umask(077);
    const QString why = backup::writeArchive(company, mentes, day);
    platform::zip::Writer plain(dir.filePath(QStringLiteral("csomag.obr")));
    const bool written = plain.addData("a.xml", "a") && plain.commit();
    tables::Table::create(dir.filePath(QStringLiteral("uj.dbf")).toStdString(), tables::layout::chartFields());
    ::umask(saved);
    ASSERT_EQ(why, QString());
    ASSERT_TRUE(written) << plain.error().toStdString();
    auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("uj.dbf"))), 0600u);
    EXPECT_EQ(mode(mentes + QStringLiteral("/ment260315.zip")), 0600u);
    EXPECT_EQ(mode(dir.filePath(QStringLiteral("csomag.obr"))), 0600u);
    // Replaced, an archive keeps its mode.
    ASSERT_EQ(::chmod((mentes + QStringLiteral("/ment260315.zip")).toLocal8Bit().constData(), 0640), 0);
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());
    EXPECT_EQ(mode(mentes + QStringLiteral("/ment260315.zip")), 0640u);
}

// A table that another program holds exclusively, or writes to, is waited
// for and then reported: the archive of the day stays as it was.
TEST_F(Backup, TableHeldByAnotherProgramFailsAndKeepsTheEarlierArchive) {
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());
    const QString archive = mentes + QStringLiteral("/ment260315.zip");
    const QByteArray earlier = readFile(archive);

    {
        auto chart = tables::Table::open(company.toStdString() + "/sz_nev.dbf", tables::OpenMode::Exclusive);
        const QString why = backup::writeArchive(company, mentes, day, 200ms);
        EXPECT_TRUE(why.contains("SZ_NEV.DBF")) << why.toStdString();
        EXPECT_TRUE(why.contains("másik program")) << why.toStdString();
    }
    {
        auto journal = tables::Table::open(company.toStdString() + "/sz_tavir.dbf", tables::OpenMode::Shared);
        tables::Table::WriteLock writing(*journal);
        const QString why = backup::writeArchive(company, mentes, day, 200ms);
        EXPECT_TRUE(why.contains("sz_tavir.dbf")) << why.toStdString();
    }
    EXPECT_EQ(readFile(archive), earlier);
    EXPECT_EQ(entries(mentes), QStringList{"ment260315.zip"});

    // While the backup holds a table, another program cannot open it exclusively.
    tables::CopyHold hold(company.toStdString() + "/sz_nev.dbf", 0ms);
    try {
        tables::Table::open(company.toStdString() + "/sz_nev.dbf", tables::OpenMode::Exclusive);
        ADD_FAILURE() << "opened exclusively while held";
    } catch (const tables::TableError& e) {
        EXPECT_TRUE(std::string_view(e.what()).starts_with(tables::kTableBusy)) << e.what();
    }
}

TEST_F(Backup, FailedWriteSaysWhereAndKeepsTheEarlierArchive) {
    ASSERT_EQ(backup::writeArchive(company, mentes, day), QString());
    const QString archive = mentes + QStringLiteral("/ment260315.zip");
    const QByteArray earlier = readFile(archive);
    auto expectKept = [&] {
        EXPECT_EQ(readFile(archive), earlier);
        EXPECT_EQ(entries(mentes), QStringList{"ment260315.zip"});
    };

    // A mentes that is a file cannot become a folder.
    writeFile(dir.filePath("fajl"), "no folder");
    const QString why = backup::writeArchive(company, dir.filePath("fajl"), day);
    EXPECT_TRUE(why.contains(dir.filePath("fajl"))) << why.toStdString();
    EXPECT_EQ(readFile(dir.filePath("fajl")), "no folder");

    // A full disk: no file of this process may grow beyond 512 bytes.
    {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 512;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString full = backup::writeArchive(company, mentes, day);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_TRUE(full.contains(archive)) << full.toStdString();
        expectKept();
    }

    // A folder this user may not write to (root too, without its override).
    if (const WithoutPermissionOverride asAUser; asAUser.held()) {
        ASSERT_EQ(::chmod(QFile::encodeName(mentes).constData(), 0555), 0);
        const QString refused = backup::writeArchive(company, mentes, day);
        ::chmod(QFile::encodeName(mentes).constData(), 0755);
        EXPECT_TRUE(refused.contains(mentes)) << refused.toStdString();
        expectKept();
    }
}

TEST(BackupCheck, ArchiveNamesAndTheirDates) {
    EXPECT_EQ(backup::archiveName(QDate(2025, 12, 13)), "ment251213.zip");
    EXPECT_EQ(backup::archiveDate("ment251213.zip"), QDate(2025, 12, 13));
    EXPECT_EQ(backup::archiveDate("MENT251213.RAR"), QDate(2025, 12, 13));
    EXPECT_EQ(backup::archiveDate("mentes_regi.zip"), std::nullopt);
    EXPECT_EQ(backup::archiveDate("ment251313.zip"), std::nullopt);  // no 13th month
    EXPECT_EQ(backup::archiveDate("ment2512.zip"), std::nullopt);
}

TEST(BackupCheck, DueWhenNoArchiveIsOfTheLast30Days) {
    const QDateTime now(QDate(2026, 3, 15), QTime(10, 30));
    const QString good = QStringLiteral("yyyy.MM.dd.");
    struct Case {
        const char* what;
        QStringList files;  // of the backup folder; "-": no folder at all
        QString format;
        bool due;
    };
    const Case cases[] = {
        {"no backup folder", {"-"}, good, true},
        {"empty backup folder", {}, good, true},
        {"29 days before today", {"ment260214.zip"}, good, false},
        {"30 days before today", {"ment260213.zip"}, good, true},
        {"a date to come", {"ment260401.zip"}, good, false},
        {"an old installation's archive", {"ment260301.rar"}, good, false},
        {"names in capitals", {"MENT260301.ZIP"}, good, false},
        {"no date in the name", {"mentes_regi.zip"}, good, true},
        {"not an archive", {"ment260301.txt"}, good, true},
        {"an old and a recent one", {"ment250101.zip", "ment260310.zip"}, good, false},
        {"short date without the points", {}, QStringLiteral("yyyy-MM-dd"), false},
        {"short date with blanks", {"-"}, QStringLiteral("yyyy. MM. dd."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath("mentes");
        if (c.files != QStringList{"-"}) {
            QDir().mkpath(folder);
            for (const QString& name : c.files) writeFile(folder + QLatin1Char('/') + name, "x");
        }
        EXPECT_EQ(backup::due(folder, c.format, now), c.due);
    }
}

TEST(ZipArchive, WriterLeavesTheTargetAloneUntilCommitted) {
    QTemporaryDir dir;
    const QString target = dir.filePath("csomag.zip");
    writeFile(target, "the old package");
    {
        platform::zip::Writer writer(target);
        ASSERT_TRUE(writer.addData("elso.txt", "első"));
        ASSERT_TRUE(writer.addData("masodik.xml", QByteArray(100000, 'x')));
        EXPECT_EQ(readFile(target), "the old package");
        // Not committed: discarded, nothing left behind.
    }
    EXPECT_EQ(readFile(target), "the old package");
    EXPECT_EQ(entries(dir.path()), QStringList{"csomag.zip"});

    platform::zip::Writer writer(target);
    ASSERT_TRUE(writer.addData("elso.txt", "első"));
    EXPECT_FALSE(writer.addFile("nincs.dbf", dir.filePath("nincs.dbf")) && writer.commit());
    EXPECT_FALSE(writer.error().isEmpty());
    EXPECT_EQ(readFile(target), "the old package");
    EXPECT_EQ(entries(dir.path()), QStringList{"csomag.zip"});

    platform::zip::Writer good(target);
    ASSERT_TRUE(good.addData("elso.txt", "első"));
    ASSERT_TRUE(good.commit()) << good.error().toStdString();
    EXPECT_EQ(readBack(target), (std::map<QString, QByteArray>{{"elso.txt", "első"}}));
    EXPECT_EQ(entries(dir.path()), QStringList{"csomag.zip"});
    EXPECT_EQ(platform::zip::entryNames(dir.filePath("nincs.zip")), std::nullopt);
}

}  // namespace
