// Opening a company through the main window, offscreen: each case makes a
// program folder and a configuration folder of its own, shows a TForm2 and
// lets its activation open the company.
#include <dlfcn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <optional>

#include "company/ini_editor.h"
#include "company/users.h"
#include "workspace/ini_file.h"
#include "company/startup.h"
#include "company/users_logic.h"
#include "company_fixture.h"
#include "file_bytes.h"
#include "ftp_test_server.h"
#include "journal_lines.h"
#include "platform/dialogs.h"
#include "platform/update_server.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using tables::OpenMode;
using tables::Table;

// The writes and syncs this process makes to the files of one folder, while
// a folder is watched: each noted as "call name".
namespace folder_writes {
std::string folder;  // empty: nothing is watched
std::vector<std::string> seen;

std::string pathOf(int fd) {
    char target[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}
void note(const char* call, const std::string& path) {
    if (!folder.empty() && path.starts_with(folder + "/")) seen.push_back(std::string(call) + " " + path.substr(folder.size() + 1));
}
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace folder_writes

extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = folder_writes::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (!folder_writes::folder.empty()) folder_writes::note("write", folder_writes::pathOf(fd));
    return next(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = folder_writes::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (!folder_writes::folder.empty()) folder_writes::note("pwrite", folder_writes::pathOf(fd));
    return next(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto next = folder_writes::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (!folder_writes::folder.empty()) folder_writes::note("pwrite", folder_writes::pathOf(fd));
    return next(fd, data, size, offset);
}
ssize_t pwritev(int fd, const struct iovec* v, int count, off_t offset) {
    static const auto next = folder_writes::real<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
    if (!folder_writes::folder.empty()) folder_writes::note("pwritev", folder_writes::pathOf(fd));
    return next(fd, v, count, offset);
}
int ftruncate(int fd, off_t length) {
    static const auto next = folder_writes::real<int (*)(int, off_t)>("ftruncate");
    if (!folder_writes::folder.empty()) folder_writes::note("ftruncate", folder_writes::pathOf(fd));
    return next(fd, length);
}
int fdatasync(int fd) {
    static const auto next = folder_writes::real<int (*)(int)>("fdatasync");
    if (!folder_writes::folder.empty()) folder_writes::note("fdatasync", folder_writes::pathOf(fd));
    return next(fd);
}
int fsync(int fd) {
    static const auto next = folder_writes::real<int (*)(int)>("fsync");
    if (!folder_writes::folder.empty()) folder_writes::note("fsync", folder_writes::pathOf(fd));
    return next(fd);
}
int rename(const char* from, const char* to) {
    static const auto next = folder_writes::real<int (*)(const char*, const char*)>("rename");
    if (!folder_writes::folder.empty()) folder_writes::note("rename", to);
    return next(from, to);
}
}

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

using file_bytes::readFile;
using file_bytes::writeFile;

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

using journal_lines::Line;

// The lines, each described as "Sor posting/line".
void appendLines(const fs::path& journal, const std::vector<Line>& lines) {
    std::vector<Line> described = lines;
    for (Line& l : described) l.text = "Sor " + std::to_string(l.posting) + "/" + std::to_string(*l.line);
    journal_lines::append(journal, described);
}

// Every live record of a table, each field as "NAME=value" ("NAME" alone when blank).
using Snapshot = std::map<uint32_t, std::map<std::string, QString>>;
Snapshot snapshot(const fs::path& table) {
    auto t = Table::open(table, OpenMode::ReadOnly);
    Snapshot out;
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        if (t->isDeleted(r)) continue;
        for (const tables::FieldDef& f : t->fields()) {
            tables::Value v = t->get(r, f.name);
            out[r][f.name] = v.isNull() ? QStringLiteral("<blank>") : QString::fromStdString(v.asText());
        }
    }
    return out;
}

bool blank(const QString& snapshotValue) {
    return snapshotValue == QLatin1String("<blank>") || snapshotValue.trimmed().isEmpty();
}

using ftp_test::closedPort;
using ftp_test::FtpServer;

void writeServerSettings(int port) {
    if (!ftp_test::writeSettings(platform::UpdateServer::settingsPath(), port)) qFatal("cannot write the server settings");
}

// Another process that holds a table open until it is destroyed.
class TableHolder {
public:
    TableHolder(const fs::path& table, OpenMode mode) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) qFatal("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char answer = 'n';
            try {
                auto t = Table::open(table, mode);
                answer = 'y';
                (void)!::write(ready[1], &answer, 1);
                char c;
                while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
                }
            } catch (...) {
                (void)!::write(ready[1], &answer, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 'n';
        while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        held_ = c == 'y';
    }
    ~TableHolder() {
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

const QString kYearInTable = QStringLiteral("26");
const QString kCompany = QStringLiteral("Próba Kft.");
const QString kUnbalancedMessage = QStringLiteral("Hibás kilépés miatt az utolsó könyvelés törlése (iktatoszám :3)");
const QString kDamageMessage = QStringLiteral("Adatbázis sérülés (1), az adatok karbantartása szükséges");

}  // namespace

class OpeningWindow : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> program_;  // the program folder, the company's too

    QString programPath(const QString& name) const { return program_->filePath(name); }
    fs::path programFile(std::string_view name) const { return fs::path(program_->path().toStdString()) / name; }

    // A company with every table empty, except the year row "26", and a
    // tavira.ini naming it.
    static void makeCompany(const QString& folder, const QString& name = kCompany) {
        company_fixture::makeCompany(folder.toStdString(),
                                     {.settings = {{kYearInTable.toStdString(), std::string(layout::settings::kCurrentYear)}},
                                      .ini = {"[ADATOK]", "név1=" + name}});
    }
    // A user row: name, check value.
    void addUser(const std::string& name, int64_t value) {
        company_fixture::addSettings(programFile(layout::kSettings), {{std::string(layout::settings::kUser), name, value}});
    }

    // Shows a window on folder and lets its activation run.  duringWait runs
    // from the event loop 200 ms after the show, inside a log-in wait when
    // there is one.  A wait that never ends closes the window after 30 s,
    // so the case fails instead of hanging.
    std::unique_ptr<TForm2> openWindow(const QString& folder, std::function<void(TForm2&)> duringWait = {}) {
        return showWindow(folder, [duringWait](TForm2& w) {
            TForm2* p = &w;
            QTimer::singleShot(30000, p, [p] {
                if (p->mode == modes::kLogIn) p->close();
            });
            if (duringWait) QTimer::singleShot(200, p, [p, duringWait] { duringWait(*p); });
        });
    }
    std::unique_ptr<TForm2> openProgramFolder() { return openWindow(program_->path()); }

private slots:
    void init() {
        program_ = std::make_unique<QTemporaryDir>();
        QVERIFY(useNewConfiguration());
        asked_.clear();
    }

    // The caption, the header patch of every table, and how the components
    // are left.
    void captionHeadersAndComponents() {
        makeCompany(program_->path());
        const char* patched[] = {"sz_tavir", "sz_nev", "partner", "munkak", "beszamolo"};
        for (const char* name : patched) {
            QFile f(programPath(QString(name) + ".dbf"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(28);
            f.write("\x01\xC8", 2);  // an .mdx in use, and the Windows-1250 language byte
            f.close();
            writeFile(programPath(QString(name).toUpper() + ".MDX"), "stale index");
        }
        // Temporary files of the program folder go; BER.TMP, other PDFs and subfolders stay.
        // A list left unfinished by a crash is its reserved name plus six characters.
        for (const char* f : {"a.tmp", "B.TMP", "ber.tmp", "BER.TMP", "_lista.pdf", "_LISTA2.PDF", "_3.pdf.aB3xY9",
                              "konyveles.pdf", "lista_.pdf", "_3.pdf.old", "sub/c.tmp", "sub/_d.pdf"})
            writeFile(programPath(f), "x");

        auto w = openProgramFolder();
        QCOMPARE(w->windowTitle(), QString("tavira26 (Próba Kft.)"));
        QCOMPARE(w->company_data[1], kCompany);
        QCOMPARE(texts(), QStringList{});
        for (const char* name : patched) {
            const QByteArray bytes = readFile(programPath(QString(name) + ".dbf"));
            QVERIFY2(bytes.size() > 29, name);
            QVERIFY2(bytes[28] == 0, name);
            QVERIFY2(static_cast<uint8_t>(bytes[29]) == 0x22, name);
        }
        for (const QString& f : QDir(program_->path()).entryList(QDir::Files))
            QVERIFY2(!f.endsWith(".mdx", Qt::CaseInsensitive), qPrintable(f));
        for (const char* f : {"a.tmp", "B.TMP", "ber.tmp", "_lista.pdf", "_LISTA2.PDF", "_3.pdf.aB3xY9"})
            QVERIFY2(!QFile::exists(programPath(f)), f);
        for (const char* f : {"BER.TMP", "konyveles.pdf", "lista_.pdf", "_3.pdf.old", "sub/c.tmp", "sub/_d.pdf"})
            QVERIFY2(QFile::exists(programPath(f)), f);

        QVERIFY(w->Table1.isOpen());
        QVERIFY(w->Table1.pointsAt(programFile(layout::kJournal)));
        QCOMPARE(w->Table1.mode(), OpenMode::Shared);
        QCOMPARE(w->Table1.tag(), std::string());
        QVERIFY(w->Table2.isOpen());
        QVERIFY(w->Table2.pointsAt(programFile(layout::kChart)));
        QCOMPARE(w->Table2.mode(), OpenMode::Exclusive);
        QCOMPARE(w->Table2.tag(), std::string("szamlaszam"));
        QVERIFY(w->Table3.isOpen());
        QVERIFY(w->Table3.pointsAt(programFile(layout::kPartners)));
        QCOMPARE(w->Table3.mode(), OpenMode::Shared);
        QCOMPARE(w->Table3.tag(), std::string("nev"));
        QVERIFY(!w->Table4.isOpen());
        QVERIFY(w->Table4.file().empty());
        QCOMPARE(w->partner_folder, w->data_folder);
    }

    // A company whose tables are as they should be opens again without a
    // write or a sync to any of its files: each file keeps its bytes and its
    // time (which the kept tags go by).
    void aSecondOpeningWritesNothing() {
        makeCompany(program_->path());
        appendLines(programFile(layout::kJournal), {{1, 1, "384", "", 500}, {1, 2, "311", "384", 500},
                                                    {2, 1, "454", "", 300}, {2, 2, "5211", "454", 300}});
        tables::setSyncWrites(true);  // as the program runs
        const auto syncsOff = qScopeGuard([] { tables::setSyncWrites(false); });
        openProgramFolder().reset();  // the first opening brings the tables up to date
        const QString folder = QFileInfo(program_->path()).canonicalFilePath();
        std::map<QString, std::pair<QByteArray, QDateTime>> before;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            before[f] = {readFile(f), QFileInfo(f).lastModified()};
        }
        folder_writes::seen.clear();
        folder_writes::folder = folder.toStdString();
        auto w = openProgramFolder();
        folder_writes::folder.clear();
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->Table1.isOpen());
        QCOMPARE(QString::fromStdString(folder_writes::seen.empty() ? std::string() : folder_writes::seen.front()), QString());
        QCOMPARE(folder_writes::seen.size(), size_t{0});
        for (const auto& [f, was] : before) {
            QVERIFY2(readFile(f) == was.first, qPrintable(f));
            QVERIFY2(QFileInfo(f).lastModified() == was.second, qPrintable(f));
        }
    }

    // A new company, its tavira.ini as the installation lays it out (no name,
    // no address, no tax number), starts in the INI editor with a word of
    // what to fill in; once saved, the title and the company's data follow
    // at once, and the next start goes straight to work.
    void companyWithoutItsDataStartsInTheEditor() {
        company_fixture::makeCompany(program_->path().toStdString(),
                                     {.settings = {{kYearInTable.toStdString(), std::string(layout::settings::kCurrentYear)}}});
        QVERIFY(QFile::copy(QStringLiteral(TAVIRA_PROGRAM_DIR "/tavira.ini"), programPath("tavira.ini")));
        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(w->windowTitle(), QString("tavira26 ()"));
        QVERIFY(w->iniPanel().isVisible());
        QCOMPARE(w->mode, modes::kIniEditor);
        auto* hint = w->findChild<QLabel*>("Label_ini_hint");
        QVERIFY(hint && hint->isVisible());
        for (const char* said : {"név1=", "adószám=", "„Mentés”", "Karbantartás / INI szerkesztés"})
            QVERIFY2(hint->text().contains(QString::fromUtf8(said)), said);
        auto* memo = w->findChild<QPlainTextEdit*>("Memo_ini");
        QString text = memo->toPlainText();
        QVERIFY(text.contains("[ADATOK]\nnév1=\n"));
        text.replace("[ADATOK]\nnév1=\n", "[ADATOK]\nnév1=Új Vállalkozás Kft.\n");
        text.replace("város=\n", "város=Győr\n");
        text.replace("ir_szám=\n", "ir_szám=9021\n");
        memo->setPlainText(text);
        click(*w, "Button12");
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(w->windowTitle(), QString("tavira26 (Új Vállalkozás Kft.)"));
        QCOMPARE(w->company_data[1], QString("Új Vállalkozás Kft."));
        QCOMPARE(w->company_data[2], QString("9021 Győr"));
        QVERIFY(!w->iniPanel().isVisible());
        w.reset();

        auto again = openProgramFolder();
        QCOMPARE(again->windowTitle(), QString("tavira26 (Új Vállalkozás Kft.)"));
        QVERIFY(!again->iniPanel().isVisible());
        QCOMPARE(again->mode, QString());

        // "INI szerkesztés" as usual: without the word for a new company.
        trigger(*again, "INIszerkeszts2");
        QVERIFY(again->iniPanel().isVisible());
        QVERIFY(!again->findChild<QLabel*>("Label_ini_hint")->isVisible());
    }

    // The journal's end: an unfinished posting goes silently, an unbalanced
    // last posting with a message, and its settlements are undone.
    void journalEnd_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("lines without a number and a bare head line") << 0;
        QTest::newRow("unbalanced last posting") << 1;
        QTest::newRow("reverse-charge VAT completes the head") << 2;
        QTest::newRow("unfinished tail over an unbalanced posting") << 3;
    }
    void journalEnd() {
        QFETCH(int, index);
        struct Mended {
            uint32_t recno;
            QString links;
            QString settled;
            QString covered;
        };
        struct Case {
            std::vector<Line> lines;
            std::vector<uint32_t> deleted;
            QStringList messages;
            std::optional<Mended> mended;
        };
        // Postings 1 and 2 balance; line 2/2 is settled by 1/2 and by 3/2.
        const std::vector<Line> first = {
            {1, 1, "384", "", 500},
            {1, 2, "311", "384", 500, 0, "2;2;50;\r\n", 50},
            {2, 1, "454", "", 300},
            {2, 2, "5211", "454", 300, 0, "3;2;250;\r\n1;2;50;\r\n", 300, "", true},
        };
        auto with = [&](std::vector<Line> more) {
            std::vector<Line> all = first;
            all.insert(all.end(), more.begin(), more.end());
            return all;
        };
        const Line head3 = {3, 1, "454", "", 1000};
        const Line short3 = {3, 2, "5211", "454", 900, 0, "2;2;250;\r\n", 250};
        const Mended linkOut = {3, "1;2;50;\r\n", "50", "False"};
        const Case cases[] = {
            {with({{3, 1, "454", "", 800}, {0, 0, "5211", "454", 800}, {0, 0, "466", "454", 216}}), {4, 5, 6}, {}, {}},
            {with({head3, short3}), {4, 5}, {kUnbalancedMessage}, linkOut},
            {with({{3, 1, "454", "", 1270}, {3, 2, "5211", "454", 1000, 270, "", 0, "F"}}), {}, {}, {}},
            {with({head3, short3, {4, 1, "454", "", 70}, {0, 0, "5211", "454", 70}}), {4, 5, 6, 7}, {kUnbalancedMessage},
             linkOut},
        };
        const Case& c = cases[index];
        makeCompany(program_->path());
        const fs::path journal = programFile(layout::kJournal);
        appendLines(journal, c.lines);
        const Snapshot before = snapshot(journal);

        auto w = openProgramFolder();
        QCOMPARE(texts(), c.messages);
        QVERIFY(w->Table1.isOpen());
        w.reset();

        const Snapshot after = snapshot(journal);
        for (const auto& [recno, fields] : before) {
            const bool goes = std::find(c.deleted.begin(), c.deleted.end(), recno) != c.deleted.end();
            QVERIFY2(after.count(recno) == !goes, qPrintable(QString("line %1").arg(recno)));
            if (goes) continue;
            auto expected = fields;
            if (c.mended && c.mended->recno == recno) {
                expected["REND_TETEL"] = c.mended->links;
                expected["RENDEZVE"] = c.mended->settled;
                expected["KIEGYENLIT"] = c.mended->covered;
            }
            for (const auto& [field, value] : expected)
                QVERIFY2(after.at(recno).at(field) == value,
                         qPrintable(QString("line %1 %2: %3, was %4")
                                        .arg(recno)
                                        .arg(qs(field), after.at(recno).at(field), value)));
        }
    }

    // An old journal gets the new layout, keeps every value, and a second
    // opening changes nothing.
    void oldJournalUpgradedOnce() {
        makeCompany(program_->path());
        const fs::path journal = programFile(layout::kJournal);
        fs::remove(journal);
        fs::remove(programFile("sz_tavir.dbt"));
        std::vector<tables::FieldDef> old;
        for (auto f : layout::journalFields()) {
            if (f.name == "TIPUS" || f.name == "ELOZMENY" || f.name == "MUNKATIP" || f.name == "FIZ_MOD") continue;
            if (f.name == "BIZ_SZAM") f.length = 10;
            old.push_back(f);
        }
        Table::create(journal, old);
        {
            auto t = Table::open(journal, OpenMode::Exclusive);
            for (int p = 1; p <= 12; ++p)
                for (int l = 1; l <= 2; ++l) {
                    tables::Record r = t->blankRecord();
                    r.set("iktatoszam", p);
                    r.set("al_iktato", l);
                    r.set("szamlaszam", l == 1 ? "384" : "311");
                    r.set("ellszamla", l == 1 ? "" : "384");
                    r.set("osszeg", p * 100);
                    r.set("afa", 0);
                    r.set("biz_szam", "B-" + std::to_string(p) + "/" + std::to_string(l));
                    r.set("megnevezes", "Tétel ő ű " + std::to_string(p));
                    r.set("sz_datum", tables::Date{2026, 1, p});
                    if (p % 3 == 0) r.set("munkaszam", "M" + std::to_string(p));
                    if (l == 2) r.set("partnerkod", p);
                    if (p % 4 == 0) r.set("rend_tetel", std::to_string(p) + ";1;" + std::to_string(p * 100) + ";\r\n");
                    t->append(r);
                }
        }
        const Snapshot before = snapshot(journal);

        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->Table1.isOpen());
        w.reset();

        {
            auto t = Table::open(journal, OpenMode::ReadOnly);
            QStringList layoutNow, layoutWanted;
            for (const auto& f : t->fields())
                layoutNow << QString("%1 %2 %3.%4").arg(qs(f.name)).arg(f.type).arg(f.length).arg(f.decimals);
            for (const auto& f : layout::journalFields())
                layoutWanted << QString("%1 %2 %3.%4").arg(qs(f.name)).arg(f.type).arg(f.length).arg(f.decimals);
            QCOMPARE(layoutNow, layoutWanted);
        }
        const Snapshot after = snapshot(journal);
        QCOMPARE(after.size(), before.size());
        for (const auto& [recno, fields] : before) {
            for (const auto& [field, value] : fields)
                QVERIFY2(after.at(recno).at(field) == value,
                         qPrintable(QString("line %1 %2: %3, was %4").arg(recno).arg(qs(field), after.at(recno).at(field), value)));
            const bool job = !blank(fields.at("MUNKASZAM"));
            QVERIFY2(after.at(recno).at("MUNKATIP") == (job ? QString("1") : QString("<blank>")),
                     qPrintable(QString("line %1 MUNKATIP: %2").arg(recno).arg(after.at(recno).at("MUNKATIP"))));
            QVERIFY(blank(after.at(recno).at("TIPUS")));
            QVERIFY(blank(after.at(recno).at("ELOZMENY")));
            QVERIFY(blank(after.at(recno).at("FIZ_MOD")));
        }
        QVERIFY(QFile::exists(programPath("_sz_tavir.dbf")));  // the copy made before the widening

        // An independent reader sees the same layout and texts.
        QProcess reader;
        reader.start("/usr/bin/python3",
                     {"-c",
                      "import sys, dbfread\n"
                      "t = dbfread.DBF(sys.argv[1], encoding='cp852', char_decode_errors='strict')\n"
                      "print(' '.join('%s:%s:%d' % (f.name, f.type, f.length) for f in t.fields))\n"
                      "for r in t: print('%s|%s|%s' % (r['BIZ_SZAM'], r['MEGNEVEZES'], (r['REND_TETEL'] or '').strip()))\n",
                      programPath("sz_tavir.dbf")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        const QStringList out = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(out.size(), 1 + 24);
        QVERIFY2(out[0].endsWith("BIZ_SZAM:C:25 MUNKATIP:N:2 FIZ_MOD:C:11"), qPrintable(out[0]));
        QCOMPARE(out[1], QString("B-1/1|Tétel ő ű 1|"));
        QCOMPARE(out[24], QString("B-12/2|Tétel ő ű 12|12;1;1200;"));

        // Closing and opening again: only the header patch writes, and it
        // writes what is there already.
        const QByteArray table = readFile(programPath("sz_tavir.dbf"));
        const QByteArray memo = readFile(programPath("sz_tavir.dbt"));
        w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        w.reset();
        const QByteArray tableAgain = readFile(programPath("sz_tavir.dbf"));
        QCOMPARE(tableAgain.size(), table.size());
        QCOMPARE(tableAgain.left(28), table.left(28));
        QCOMPARE(tableAgain.mid(30), table.mid(30));
        QCOMPARE(tableAgain[28], '\0');
        QCOMPARE(static_cast<uint8_t>(tableAgain[29]), uint8_t{0x22});
        QCOMPARE(readFile(programPath("sz_tavir.dbt")), memo);
    }

    // The manual and the report-line template come from the update server;
    // a server that cannot be reached or is not set up costs little and
    // harms nothing.
    void updateServerFetches_data() {
        QTest::addColumn<QString>("server");      // "up", "down", "none" (no settings file)
        QTest::addColumn<int>("localManualSize");  // 0: no manual in the program folder
        QTest::newRow("server up, nothing here") << "up" << 0;
        QTest::newRow("server up, a manual of the expected size") << "up" << 987136;
        QTest::newRow("server down, a manual here") << "down" << 3000;
        QTest::newRow("no server settings") << "none" << 0;
    }
    void updateServerFetches() {
        QFETCH(QString, server);
        QFETCH(int, localManualSize);
        makeCompany(program_->path());
        QFile::remove(programPath("beszamolo.dbf"));  // no report lines: the template is fetched
        // The invoice download kit is in place, so the update check at start asks nothing.
        QVERIFY(QDir(program_->path()).mkdir("nav"));

        QTemporaryDir remote;
        const QByteArray remoteManual = randomBytes(20000);
        writeFile(remote.filePath("tavira/konyveles.pdf"), remoteManual);
        Table::create(remote.filePath("tavira/beszamolo.dbf").toStdString(), layout::reportLineFields());
        const QByteArray remoteLines = readFile(remote.filePath("tavira/beszamolo.dbf"));
        const QByteArray localManual = randomBytes(localManualSize);
        if (localManualSize) writeFile(programPath("konyveles.pdf"), localManual);

        std::unique_ptr<FtpServer> ftp;
        if (server == "up") {
            ftp = std::make_unique<FtpServer>(remote.path());
            QVERIFY2(ftp->port() > 0, ftp->errors().constData());
            writeServerSettings(ftp->port());
        } else if (server == "down") {
            writeServerSettings(closedPort());
        }

        QElapsedTimer timer;
        timer.start();
        auto w = openProgramFolder();
        const qint64 took = timer.elapsed();
        QCOMPARE(w->windowTitle(), QString("tavira26 (Próba Kft.)"));  // the opening went on to the end
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->Table1.isOpen());
        if (server != "up") QVERIFY2(took < 15000, qPrintable(QString("the opening took %1 ms").arg(took)));

        if (server == "up") {
            QCOMPARE(readFile(programPath("konyveles.pdf")), localManualSize ? localManual : remoteManual);
            QCOMPARE(readFile(programPath("beszamolo.dbf")), remoteLines);
        } else {
            QCOMPARE(readFile(programPath("konyveles.pdf")), localManualSize ? localManual : QByteArray("<missing>"));
            QVERIFY(!QFile::exists(programPath("beszamolo.dbf")));
        }
        const QStringList left = QDir(program_->path()).entryList({"*.tmp"}, QDir::Files);
        QCOMPARE(left, QStringList{});
    }

    // A company with users: nothing but the log-in panel until someone logs in.
    void logInWait_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("right password") << "titok1" << true;
        QTest::newRow("wrong password") << "titok2" << false;
    }
    void logInWait() {
        QFETCH(QString, password);
        QFETCH(bool, admitted);
        makeCompany(program_->path());
        addUser("Anna", users::checkValue("titok1") + users::kFirstUserAddend);

        struct Seen {
            bool ran = false;
            QString mode;
            bool logInShown = false, logInEnabled = false, menuEnabled = true;
            QStringList enabledPanels;
            bool companyListEnabled = true;
        } seen;
        auto w = openWindow(program_->path(), [&](TForm2& f) {
            seen.ran = true;
            seen.mode = f.mode;
            seen.logInShown = f.logInPanel().isVisible();
            seen.logInEnabled = f.logInPanel().isEnabled();
            seen.menuEnabled = f.findChild<QMenuBar*>("MainMenu1")->isEnabled();
            for (QWidget* p : f.panels())
                if (p->objectName() != "Panel_bejel" && p->isEnabled()) seen.enabledPanels << p->objectName();
            seen.companyListEnabled = f.companyOpening().ListBox1->isEnabled();
            f.findChild<QLineEdit*>("Edit_bejel_nev")->setText("Anna");
            f.findChild<QLineEdit*>("Edit_bejel_jelszo")->setText(password);
            f.findChild<QPushButton*>("Button38")->click();
        });
        QTRY_VERIFY(seen.ran);
        QCOMPARE(seen.mode, modes::kLogIn);
        QVERIFY(seen.logInShown);
        QVERIFY(seen.logInEnabled);
        QVERIFY(!seen.menuEnabled);
        QCOMPARE(seen.enabledPanels, QStringList{});
        QVERIFY(!seen.companyListEnabled);

        QCOMPARE(texts(), QStringList{});  // neither outcome says anything
        QCOMPARE(w->mode, QString(""));
        if (admitted) {
            QCOMPARE(w->current_user, QString("Anna"));
            QVERIFY(!w->closing());
            QVERIFY(w->isVisible());
            QVERIFY(w->findChild<QMenuBar*>("MainMenu1")->isEnabled());
            for (QWidget* p : w->panels()) QVERIFY2(p->isEnabled(), qPrintable(p->objectName()));
            // The opening went on after the log-in.
            QVERIFY(w->vat_screen_lists.listKinds.contains("Befizetendő"));
            QVERIFY(ini::load(programPath("tavira.ini")).value_or(QStringList()).contains("[MÉRLEG]"));
        } else {
            QCOMPARE(w->current_user, QString());
            QVERIFY(w->closing());
            QVERIFY(!w->isVisible());
        }
    }

    // A partner table held by another program does not stop the opening.
    void partnerTableInUseElsewhere_data() {
        QTest::addColumn<bool>("exclusive");  // how the other program holds it
        QTest::addColumn<bool>("users");      // the company has a user
        QTest::newRow("held exclusively") << true << false;
        QTest::newRow("held shared") << false << false;
        QTest::newRow("held exclusively, company with users") << true << true;
    }
    void partnerTableInUseElsewhere() {
        QFETCH(bool, exclusive);
        QFETCH(bool, users);
        makeCompany(program_->path());
        if (users)
            addUser("Anna", users::checkValue("titok1") + users::kFirstUserAddend);
        TableHolder holder(programFile(layout::kPartners), exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        QVERIFY(holder.held());

        QString modeSeen = "no wait";
        auto w = openWindow(program_->path(), [&](TForm2& f) {
            modeSeen = f.mode;
            if (f.mode != modes::kLogIn) return;
            f.findChild<QLineEdit*>("Edit_bejel_nev")->setText("Anna");
            f.findChild<QLineEdit*>("Edit_bejel_jelszo")->setText("titok1");
            f.findChild<QPushButton*>("Button38")->click();
        });
        QTRY_VERIFY_WITH_TIMEOUT(modeSeen != "no wait", 60000);  // the log-in, when there is one, is over by now
        QVERIFY(!w->closing());
        QVERIFY(w->isVisible());
        QVERIFY(!texts().contains(kDamageMessage));
        QVERIFY(w->Table1.isOpen());
        QVERIFY(w->Table1.pointsAt(programFile(layout::kJournal)));
        QVERIFY(w->Table2.isOpen());
        QVERIFY(w->Table2.pointsAt(programFile(layout::kChart)));
        // What the partner table's own opening then said, if anything.
        for (const QString& t : texts()) {
            qInfo("dialog while the partner table was held: %s", qPrintable(t));
            QVERIFY2(t.startsWith("A(z) partner.dbf táblát egy másik program használja"), qPrintable(t));
        }
        if (!exclusive) {
            // Shared with another program: the opening runs to its end.
            QCOMPARE(texts(), QStringList{});
            QVERIFY(w->Table3.isOpen());
            QCOMPARE(w->Table3.mode(), OpenMode::Shared);
            QVERIFY(ini::load(programPath("tavira.ini")).value_or(QStringList()).contains("[MÉRLEG]"));
        }
        if (users) {
            // A company with users is never usable without a log-in.
            QCOMPARE(modeSeen, modes::kLogIn);
            QCOMPARE(w->current_user, QString("Anna"));
        }
    }

    // A company whose journal another program holds: said in Hungarian, no
    // table left half open, and the company choice shown; chosen again once
    // the other program lets go, it opens.
    void companyHeldByAnotherProgram() {
        makeCompany(program_->path());
        std::unique_ptr<TForm2> w;
        {
            TableHolder holder(programFile(layout::kJournal), OpenMode::Exclusive);
            QVERIFY(holder.held());
            w = openProgramFolder();
            QCOMPARE(texts().size(), 1);
            QVERIFY2(texts()[0].startsWith("A cég egy másik programban meg van nyitva"), qPrintable(texts()[0]));
            QVERIFY(!texts()[0].contains("Table is busy"));
            QVERIFY(!w->closing());
            QVERIFY(!w->companyOpening().ListBox1->isHidden());
            QCOMPARE(w->companyOpening().ListBox1->count(), 1);
            QVERIFY(w->menuBar()->isHidden());
            for (auto* t : {&w->Table1, &w->Table2, &w->Table3, &w->Table4}) QVERIFY(!t->isOpen());
        }
        asked_.clear();
        w->companyOpening().ListBox1->setCurrentRow(0);
        w->companyOpening().ListBox1DblClick();
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->companyOpening().ListBox1->isHidden());
        QVERIFY(w->Table1.pointsAt(programFile(layout::kJournal)));
        QVERIFY(w->Table1.isOpen());
    }

    // What a crash left in the company's folders goes when the company opens
    // (with its chart held, no other program has it open); the books and
    // the finished backups stay.
    void crashLeftoversGo() {
        company_fixture::makeCompany(program_->path().toStdString(),
                                     {.settings = {{kYearInTable.toStdString(), std::string(layout::settings::kCurrentYear)}},
                                      .ini = {"[ADATOK]", "név1=" + kCompany, "[BEALLITASOK]", "Mentés=pendrive"}});
        const char* gone[] = {"settlement.pending.Ab3dE9", "tavira.ini.Q1w2E3", ".sz_tavir.dbf.new", "temp_old.dbf",
                              ".adatatvetel-Ab12Cd/sz_tavir.dbf", "mentes/ment251213.zip.Ab12Cd.tmp",
                              "mentes/ment251213.zip.Ab12Cd.tmp.Zz99Yy", "pendrive/ment251213.zip.Ab12Cd.tmp"};
        const char* kept[] = {"mentes/ment251213.zip", "pendrive/ment251213.zip", "settlement.pending.txt"};
        for (const char* f : gone) writeFile(programPath(f), "x");
        for (const char* f : kept) writeFile(programPath(f), "x");
        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->Table2.isOpen());
        for (const char* f : gone) QVERIFY2(!QFile::exists(programPath(f)), f);
        QVERIFY(!QFileInfo::exists(programPath(".adatatvetel-Ab12Cd")));
        for (const char* f : kept) QVERIFY2(QFile::exists(programPath(f)), f);
    }

    // A conversion of old data killed between its renames: the opening
    // finishes it before it reads a table, and says so.
    void interruptedConversionIsFinished() {
        makeCompany(program_->path());
        const fs::path company = program_->path().toStdString();
        const fs::path work = company / ".adatatvetel-Ab12Cd";
        fs::create_directories(work / "old");
        tables::Table::create(work / "sz_nev.dbf", layout::chartFields());
        {
            auto chart = tables::Table::open(work / "sz_nev.dbf", OpenMode::Exclusive);
            tables::Record r = chart->blankRecord();
            r.set("szamlaszam", "777");
            chart->append(r);
        }
        // The chart was moved aside, the new one not yet put in its place.
        fs::rename(company / std::string(layout::kChart), work / "old" / "sz_nev.dbf");
        writeFile(programPath("conversion.pending"), ".adatatvetel-Ab12Cd\nsz_nev.dbf;sz_nev.dbf;1\n");
        auto w = openProgramFolder();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("átvett adatokat"), qPrintable(texts()[0]));
        QVERIFY(w->Table2.isOpen());
        QCOMPARE(QString::fromStdString(w->Table2.table().get(0, "szamlaszam").asText()), QStringLiteral("777"));
        QVERIFY(!QFile::exists(programPath("conversion.pending")));
        QVERIFY(!QFileInfo::exists(programPath(".adatatvetel-Ab12Cd")));
    }

    // A journal with fewer records than its header counts is reported when
    // the company opens, by name; every record there stays and reads.
    void shortJournalIsReported() {
        makeCompany(program_->path());
        const fs::path journal = programFile(layout::kJournal);
        appendLines(journal, {{1, 1, "384", "", 500}, {1, 2, "311", "384", 500}, {2, 1, "454", "", 300}});
        const auto size = fs::file_size(journal);
        uint32_t recordLength = 0;
        {
            const QByteArray head = readFile(programPath("sz_tavir.dbf")).left(12);
            recordLength = static_cast<uint8_t>(head[10]) | (static_cast<uint8_t>(head[11]) << 8);
        }
        fs::resize_file(journal, size - 1 - recordLength / 2);  // the last record broken off
        const QByteArray before = readFile(programPath("sz_tavir.dbf"));

        auto w = openProgramFolder();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("csonka") && texts()[0].contains("sz_tavir.dbf"), qPrintable(texts()[0]));
        QCOMPARE(w->windowTitle(), QString("tavira26 (Próba Kft.)"));  // the opening went on to its end
        QVERIFY(w->Table1.isOpen());
        QCOMPARE(w->Table1.table().recordCount(), 2u);
        QCOMPARE(w->Table1.table().get(1, "megnevezes").asText(), std::string("Sor 1/2"));
        w.reset();
        QCOMPARE(readFile(programPath("sz_tavir.dbf")).mid(30), before.mid(30));
    }

    // An invoice table of nav/ cut short is reported when the company opens,
    // by name, like the company's own tables.
    void shortInvoiceTableIsReported() {
        makeCompany(program_->path());
        const fs::path lines = fs::path(program_->path().toStdString()) / "nav" / "ktetel.dbf";
        fs::create_directories(lines.parent_path());
        tables::Table::create(lines, layout::invoiceLineFields());
        {
            auto t = tables::Table::open(lines, tables::OpenMode::Exclusive);
            for (const char* number : {"A-1", "A-2"}) {
                tables::Record r = t->blankRecord();
                r.set("szamlaszam", number);
                t->append(r);
            }
        }
        fs::resize_file(lines, fs::file_size(lines) - 10);  // the last record broken off
        auto w = openProgramFolder();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("csonka") && texts()[0].contains("ktetel.dbf"), qPrintable(texts()[0]));
    }

    // A journal whose count was damaged to 0 (the records there uncounted) is
    // not emptied without a word: its records go into a recovery file beside
    // it, and the opening names the table, how many and where.
    void uncountedRecordsAreKeptAndNamed() {
        makeCompany(program_->path());
        const fs::path journal = programFile(layout::kJournal);
        appendLines(journal, {{1, 1, "384", "", 500}, {1, 2, "311", "384", 500}, {2, 1, "454", "", 300}});
        {
            QFile f(programPath("sz_tavir.dbf"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(4);
            f.write(QByteArray(4, '\0'));
        }
        auto w = openProgramFolder();
        fs::path kept;
        for (const auto& e : fs::directory_iterator(program_->path().toStdString()))
            if (e.path().filename().string().starts_with("sz_tavir.dbf.levagott-")) kept = e.path();
        QVERIFY(!kept.empty());
        QCOMPARE(texts().size(), 1);
        const QString told = texts()[0];
        QVERIFY2(told.contains("sz_tavir.dbf tábla") && told.contains(" 3 rekord") &&
                     told.contains(QString::fromStdString(kept.string())),
                 qPrintable(told));
        QCOMPARE(w->windowTitle(), QString("tavira26 (Próba Kft.)"));  // the opening went on
        w.reset();
        // The recovery file reads as a table of the three lines, beside the memo file.
        fs::copy_file(kept, programFile("kept.dbf"));
        fs::copy_file(programFile("sz_tavir.dbt"), programFile("kept.dbt"));
        auto t = tables::Table::open(programFile("kept.dbf"), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 3u);
        QCOMPARE(t->get(2, "megnevezes").asText(), std::string("Sor 2/1"));
    }

    // A program folder that a year change left unfinished (its mark still
    // there) is not worked in: the user is told what happened and what to
    // do, the program ends, and nothing of the folder is written.
    void anUnfinishedYearIsNotWorkedIn() {
        makeCompany(program_->path());
        writeFile(programPath("yearopen.pending"), "Évnyitás folyamatban, a régi év könyvtára: /adat/tavira2025\n1 2\n");
        QMap<QString, QByteArray> before;
        for (const auto& e : fs::directory_iterator(program_->path().toStdString()))
            before[QString::fromStdString(e.path().filename().string())] = readFile(QString::fromStdString(e.path().string()));
        auto w = openProgramFolder();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("az évnyitás nem fejeződött be") && texts()[0].contains("/adat/tavira2025") &&
                     texts()[0].contains("Törölje ezt a könyvtárat"),
                 qPrintable(texts()[0]));
        QVERIFY(!w->isVisible());
        QVERIFY(!w->Table1.isOpen());
        w.reset();
        QMap<QString, QByteArray> after;
        for (const auto& e : fs::directory_iterator(program_->path().toStdString()))
            after[QString::fromStdString(e.path().filename().string())] = readFile(QString::fromStdString(e.path().string()));
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
    }

    // A damaged partner table ends the program with a message.
    void damagedPartnerTable() {
        makeCompany(program_->path());
        fs::resize_file(programFile(layout::kPartners), 40);  // the field descriptors cut off

        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{kDamageMessage});
        QVERIFY(w->closing());
        QVERIFY(!w->isVisible());
        QVERIFY(!w->Table3.isOpen());
    }

    // Keys missing from tavira.ini are added once; values present stay.
    void iniUpkeep() {
        makeCompany(program_->path());
        const QString path = programPath("tavira.ini");
        ini::save(path, {"[ADATOK]", "név1=Próba Kft.", "", "[KAPCSOLATTARTO]", "Telefonszám=123"});

        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        w.reset();
        const QStringList lines = ini::load(path).value_or(QStringList());
        QCOMPARE(ini::read(lines, "[KAPCSOLATTARTO]", "Telefonszám"), QString("123"));
        // Each key once, in its own section.
        auto section = [&](const QString& name) {
            QStringList keys;
            bool inside = false;
            for (const QString& l : lines) {
                if (l.startsWith('[')) inside = l == name;
                else if (inside && !l.isEmpty()) keys << l;
            }
            return keys;
        };
        QStringList contact = section("[KAPCSOLATTARTO]");
        contact.sort();
        QCOMPARE(contact, (QStringList{"Családnév=", "E-mail=", "Keresztnév=", "Telefonszám=123"}));
        QCOMPARE(section("[EGYENI VALL]"), QStringList{"ev_adójel="});
        QCOMPARE(section("[MÉRLEG]"),
                 (QStringList{"statisztikai jel=", "cégjegzékszám=", "forduló nap=", "besz.adöszak=", "kis értekhatár="}));
        QCOMPARE(lines.count("[MÉRLEG]"), 1);
        QCOMPARE(lines.count("[KAPCSOLATTARTO]"), 1);
        QCOMPARE(lines.mid(0, 4), (QStringList{"[ADATOK]", "név1=Próba Kft.", "", "[KAPCSOLATTARTO]"}));
        const QByteArray bytes = readFile(path);
        QVERIFY(bytes.contains("[M\xC9RLEG]\r\n"));  // Windows-1250, CR LF

        w = openProgramFolder();
        w.reset();
        QCOMPARE(readFile(path), bytes);  // a second opening adds nothing
    }

    // A folder copied from Windows with capital names throughout opens as
    // its own: the name and switches of TAVIRA.INI, the version of the
    // installed version file, its own report lines; nothing is made beside
    // an existing file under a name that differs only by case.
    void windowsFolderInCapitals() {
        makeCompany(program_->path());
        company_fixture::addSettings(programFile(layout::kSettings),
                                     {{std::string(layout::settings::kPayableVat), "467"},
                                      {std::string(layout::settings::kReclaimableVat), "466"}});
        appendLines(programFile(layout::kJournal), {{1, 1, "454", "", 1270}, {1, 2, "5211", "454", 1000}, {1, 3, "ÁFA", "454", 270}});
        {
            auto lines = Table::open(programFile(layout::kReportLines), OpenMode::Exclusive);
            tables::Record r = lines->blankRecord();
            r.set("sorszam", "1");
            r.set("szoveg", "A cég saját sora");
            lines->append(r);
        }
        QFile::remove(programPath("tavira.ini"));
        ini::save(programPath("TAVIRA.INI"), {"[ADATOK]", "név1=Nagy Kft.", "", "[KIEGESZITOK]", "folyószámla=I",
                                              "utókalkuláció=I", "", "[kapcsolattarto]", "Telefonszám=06 1 234 5678"});
        for (const QString& f : QDir(program_->path()).entryList(QDir::Files))
            if (f != f.toUpper()) QVERIFY(QFile::rename(programPath(f), programPath(f.toUpper())));
        // The program folder's version file as the build installs it.
        QVERIFY(QFile::copy(QStringLiteral(TAVIRA_PROGRAM_DIR "/tavira.ver"), programPath("TAVIRA.VER")));
        QDir(program_->path()).mkdir("NAV");
        Table::create(programFile("NAV/KSZAMLA.DBF"), layout::invoiceHeaderFields());
        const QByteArray oldManual = randomBytes(3000);
        writeFile(programPath("KONYVELES.PDF"), oldManual);

        QTemporaryDir remote;
        const QByteArray remoteManual = randomBytes(20000);
        writeFile(remote.filePath("tavira/konyveles.pdf"), remoteManual);
        Table::create(remote.filePath("tavira/beszamolo.dbf").toStdString(), layout::reportLineFields());
        FtpServer ftp(remote.path());
        QVERIFY2(ftp.port() > 0, ftp.errors().constData());
        writeServerSettings(ftp.port());

        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(w->windowTitle(), QString("tavira26 (Nagy Kft.)"));
        QCOMPARE(w->ini_beolvas("[KIEGESZITOK]", "folyószámla"), QString("I"));
        QCOMPARE(w->ini_beolvas("[KIEGESZITOK]", "utókalkuláció"), QString("I"));
        QCOMPARE(w->ini_beolvas("[KAPCSOLATTARTO]", "Telefonszám"), QString("06 1 234 5678"));
        QVERIFY2(w->data_version >= "7.02", qPrintable(w->data_version));
        QVERIFY(w->Table1.isOpen());
        // A current version: the journal is not walked for the old VAT lines.
        QCOMPARE(w->Table1.table().get(2, "szamlaszam").asText(), std::string("ÁFA"));
        w.reset();

        // Every name once, whatever its case.
        QStringList names;
        QDirIterator it(program_->path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) names << it.next().toLower();
        const qsizetype all = names.size();
        names.removeDuplicates();
        QCOMPARE(names.size(), all);
        QVERIFY(QFile::exists(programPath("NAV/KSZAMLA.DBF")));
        // The manual was replaced in place; the report lines are the company's.
        QCOMPARE(readFile(programPath("KONYVELES.PDF")), remoteManual);
        auto lines = Table::open(programFile("BESZAMOLO.DBF"), OpenMode::ReadOnly);
        QCOMPARE(lines->recordCount(), 1u);
        QCOMPARE(lines->get(0, "szoveg").asText(), std::string("A cég saját sora"));
        // One contact section: the one that was there, its telephone number kept.
        const QStringList ini = ini::load(programPath("TAVIRA.INI")).value_or(QStringList());
        QCOMPARE(ini.filter(QRegularExpression("^\\[kapcsolattarto\\]$", QRegularExpression::CaseInsensitiveOption)).size(), 1);
        QVERIFY(ini.contains("Telefonszám=06 1 234 5678"));
        QVERIFY(ini.contains("Családnév="));
    }

    // A partner table written in Windows-1250 keeps its names through the
    // opening's header patch and a partner written afterwards, for the
    // program and for an independent reader.
    void partnersInWindows1250_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("language byte 0x00") << 0x00;
        QTest::newRow("language byte 0xC8") << 0xC8;
    }
    void partnersInWindows1250() {
        QFETCH(int, language);
        makeCompany(program_->path());
        const fs::path partners = programFile(layout::kPartners);
        fs::remove(partners);
        Table::create(partners, layout::partnerFields(), static_cast<uint8_t>(language));
        const std::vector<std::string> names = {"Őrségi Kft.", "Űrhajó és Társa Bt.", "őszibarack ű"};
        company_fixture::appendAll(partners, std::vector<company_fixture::Partner>{
                                                 {1, names[0]}, {2, names[1]}, {3, names[2]}});

        auto w = openProgramFolder();
        QCOMPARE(texts(), QStringList{});
        QVERIFY(w->Table3.isOpen());
        {
            tables::Table& t = w->Table3.table();
            tables::Record r = t.blankRecord();
            r.set("partnerkod", 4);
            r.set("nev", "Új Ődön ŰŐ");
            t.append(r);
        }
        w.reset();

        std::vector<std::string> expected = names;
        expected.push_back("Új Ődön ŰŐ");
        auto t = Table::open(partners, OpenMode::ReadOnly);
        QCOMPARE(static_cast<int>(t->languageByte()), 0x22);
        QCOMPARE(t->recordCount(), 4u);
        for (uint32_t r = 0; r < 4; ++r) QCOMPARE(t->get(r, "nev").asText(), expected[r]);
        QProcess reader;
        reader.start("/usr/bin/python3", {"-c",
                                          "import sys, dbfread\n"
                                          "for r in dbfread.DBF(sys.argv[1], char_decode_errors='strict'): print(r['NEV'])\n",
                                          programPath("partner.dbf")});
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.exitCode(), 0);
        QStringList want;
        for (const auto& n : expected) want << qs(n);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), want);
    }

    // Company changes: each opening fills the lists anew.
    void companyChangesFillTheListsAnew() {
        makeCompany(programPath("a_ceg"), "A Kft.");
        makeCompany(programPath("b_ceg"), "B Kft.");
        tables::Table::create(programFile(layout::kSettings), layout::settingsFields());
        company_fixture::addSettings(programFile(layout::kSettings), {{"26", std::string(layout::settings::kCurrentYear)}});
        struct Job {
            const char* code;
            const char* name;
            int kind;  // 0: blank
            bool deleted = false;
        };
        auto addJobs = [](const QString& folder, std::vector<Job> jobs) {
            auto t = Table::open(fs::path(folder.toStdString()) / layout::kJobs, OpenMode::Exclusive);
            for (const Job& j : jobs) {
                tables::Record r = t->blankRecord();
                r.set("m_szam", j.code);
                r.set("megnevezes", j.name);
                if (j.kind) r.set("tipus_kod", j.kind);
                uint32_t n = t->append(r);
                if (j.deleted) t->remove(n);
            }
        };
        addJobs(programPath("a_ceg"), {{"M1", "Első munka", 1}, {"F1", "Nem választható", 2}, {"K1", "Felosztás", 3},
                                       {"X1", "Törölt munka", 1, true}, {"C1", "Költséghely ő", 4}, {"N1", "Üres tipus", 0},
                                       {"Z1", "Ötös", 5}, {"M2", "Második munka", 1}});
        addJobs(programPath("b_ceg"), {{"B4", "Bé költséghely", 4}, {"B2", "Bé kettes", 2}});

        auto w = openProgramFolder();
        QCOMPARE(w->companyOpening().ListBox1->count(), 2);  // two companies: the choice first
        QVERIFY(!w->Table1.isOpen());
        auto choose = [&](int row) {
            w->companyOpening().ListBox1->setCurrentRow(row);
            w->companyOpening().ListBox1DblClick();
        };
        const QStringList aItems{"1 - Első munka", "3 - Felosztás", "4 - Költséghely ő", "1 - Második munka"};
        const QStringList aCodes{"M1", "K1", "C1", "M2"};
        struct Expected {
            int row;
            QString caption;
            QStringList items, codes;
        } steps[] = {
            {0, "tavira26 (A Kft.)", aItems, aCodes},
            {1, "tavira26 (B Kft.)", {"4 - Bé költséghely"}, {"B4"}},
            {0, "tavira26 (A Kft.)", aItems, aCodes},
        };
        for (const Expected& e : steps) {
            choose(e.row);
            QCOMPARE(w->windowTitle(), e.caption);
            QCOMPARE(w->job_items, e.items);
            QCOMPARE(w->job_codes, e.codes);
            QCOMPARE(w->balance_sheet_types.size(), 22);
            QCOMPARE(w->income_statement_types.size(), 26);
            QCOMPARE(w->balance_sheet_types.removeDuplicates(), 0);
            QCOMPARE(w->income_statement_types.removeDuplicates(), 0);
            QCOMPARE(w->balance_sheet_types.first(), QString("M_01 - Egyszerüsített"));
            QCOMPARE(w->income_statement_types.last(), QString("Ek_81 - Forg.költség"));
        }
        // The same company opened again straight away.
        w->companyOpening().file_nyitasok();
        QCOMPARE(w->job_items, aItems);
        QCOMPARE(w->balance_sheet_types.size(), 22);
        QCOMPARE(w->income_statement_types.size(), 26);
        QCOMPARE(texts(), QStringList{});
    }
};

QTEST_MAIN(OpeningWindow)
#include "test_opening_window.moc"
