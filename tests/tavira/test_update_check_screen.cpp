// The update check at start and the programs of the menu Egyéb, through the
// main window offscreen: each case makes a program folder (also the only
// company), a configuration folder and an update server (pyftpdlib on
// 127.0.0.1) of its own.  Starts of outside programs are recorded, except
// where a case starts a stand-in program that it wrote itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

#include "company/about.h"
#include "workspace/ini_file.h"
#include "company/update_check.h"
#include "company_fixture.h"
#include "file_bytes.h"
#include "ftp_test_server.h"
#include "program_signing.h"
#include "platform/programs.h"
#include "platform/update_server.h"
#include "reports/report_frame.h"
#include "tables/codepage.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

using file_bytes::readFile;
using file_bytes::writeFile;
using ftp_test::FtpServer;

namespace {

const QString kTaxNumber = QStringLiteral("12345678-2-42");         // [ADATOK] of the company
const QString kUpdaterTaxNumber = QStringLiteral("87654321-1-13");  // [CEG ADATOK] of the program folder
const QString kOffer = QStringLiteral(
    "A programhoz új frissítés található\nVáltozás(ok)\n   Új ÁFA-bevallás (2026)\n   \n   Javított főkönyvi kivonat\n"
    "\nFrissíti most?");
const QString kNavQuestion = QStringLiteral("Letölthetemm a NAV rendszert ?");

// A socket that accepts connections into its backlog and never answers.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0)
            qFatal("cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Start {
    QString program;
    QStringList arguments;
    QString folder;
};

}  // namespace

class UpdateCheckScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> program_;  // the program folder, the company's too
    std::unique_ptr<QTemporaryDir> remote_;   // what the update server serves
    std::unique_ptr<FtpServer> ftp_;
    QList<Start> starts_;
    bool startsSucceed_ = true;
    program_signing::SecretKey secretKey_{};
    platform::UpdateKey publicKey_{};

    QString programPath(const QString& name) const { return program_->filePath(name); }
    QString remotePath(const QString& name) const { return remote_->filePath(name); }

    // Writes a file of the server and, for a program, its signature.
    void serve(const QString& name, const QByteArray& bytes, bool signedProgram = false) {
        writeFile(remotePath(name), bytes);
        if (!signedProgram) return;
        writeFile(remotePath(name + ".sig"), program_signing::signatureFile(name.toLatin1(), "7.10", bytes, secretKey_));
    }
    static QByteArray windows1250(const QString& text) {
        return QByteArray::fromStdString(tables::toWindows1250(text.toStdString()));
    }
    // The server's version file and change list, the two kits.
    void serveEverything(const QString& version) {
        serve("tavira/tavira.ver", version.toLatin1() + "\r\nmásodik sor\r\n");
        serve("tavira/valtozas.txt", windows1250("Új ÁFA-bevallás (2026)\r\n\r\nJavított főkönyvi kivonat\r\n"));
        QDir().mkpath(remotePath("tavira/nav"));
        for (const char* name : {"bszamla.dbf", "btetel.dbf", "kszamla.dbf", "ktetel.dbf"})
            tables::Table::create(remotePath(QString("tavira/nav/") + name).toStdString(),
                                  tables::layout::invoiceHeaderFields());
        serve("vnc/background.bmp", "BM background");
        serve("vnc/background1.bmp", "BM background 1");
        serve("vnc/SCHook.dll", "MZ only on Windows");
        serve("vnc/uvnc2me", "#!/bin/sh\n# remote help\n", true);
        serve("vnc/uvnc2me.ini", "[uvnc2me]\r\n");
    }
    // The server up, and the settings pointing at it.
    void startServer() {
        ftp_ = std::make_unique<FtpServer>(remote_->path());
        QVERIFY2(ftp_->port() > 0, ftp_->errors().constData());
        useServerAt(ftp_->port());
    }
    static void useServerAt(int port) {
        QVERIFY(ftp_test::writeSettings(platform::UpdateServer::settingsPath(), port));
    }
    void writeVersion(const QString& version) {
        if (!version.isEmpty()) writeFile(programPath("tavira.ver"), version.toLatin1() + "\r\n");
    }

    std::unique_ptr<TForm2> createWindow() { return std::make_unique<TForm2>(program_->path()); }
    // The window shown, the company opened; nothing asked so far is kept.
    std::unique_ptr<TForm2> openCompany() {
        auto w = showWindow(program_->path());
        if (!w->Table1.isOpen()) qFatal("the company did not open: %s", qPrintable(texts().join(" | ")));
        asked_.clear();
        return w;
    }
    // The captions and texts of the dialogs asked, "caption: text".
    QStringList questions() const {
        QStringList out;
        for (const auto& r : asked_) out << r.caption + ": " + r.text;
        return out;
    }
    QStringList leftovers() const {
        return QDir(program_->path()).entryList({"test.ver", "valtozas.txt", "*.tmp"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase() {
        QVERIFY(sodium_init() >= 0);
        crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    }

    void init() {
        QVERIFY(useNewConfiguration());
        asked_.clear();
        confirmAnswer_.reset();
        program_ = std::make_unique<QTemporaryDir>();
        remote_ = std::make_unique<QTemporaryDir>();
        company_fixture::makeCompany(program_->path().toStdString(),
                                     {.ini = {"[ADATOK]", "név1=Próba Kft.", "adószám=" + kTaxNumber, "",
                                              "[CEG ADATOK]", "adószám=" + kUpdaterTaxNumber}});
        starts_.clear();
        startsSucceed_ = true;
        platform::programs::setStarter([this](const QString& program, const QStringList& arguments, const QString& folder) {
            starts_ << Start{program, arguments, folder};
            return startsSucceed_;
        });
    }

    void cleanup() {
        platform::programs::setStarter({});
        reports::setViewerStarter({});
        ftp_.reset();
    }

    // The server's version against the program folder's, as text.
    void versionOffer_data() {
        QTest::addColumn<QString>("local");   // the program folder's tavira.ver; none when empty
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("offered");
        QTest::newRow("newer, not now") << "7.05" << "7.10" << "Nem" << true;
        QTest::newRow("newer, update") << "7.05" << "7.10" << "Igen" << true;
        QTest::newRow("no version file here") << "" << "7.10" << "Nem" << true;
        QTest::newRow("equal") << "7.10" << "7.10" << "Igen" << false;
        QTest::newRow("10.01 is not newer than 9.99") << "9.99" << "10.01" << "Igen" << false;
    }
    void versionOffer() {
        QFETCH(QString, local);
        QFETCH(QString, server);
        QFETCH(QString, answer);
        QFETCH(bool, offered);
        writeVersion(local);
        QVERIFY(QDir(program_->path()).mkdir("nav"));  // the nav question is not asked
        writeFile(programPath("pelmator"), "#!/bin/sh\n");
        serveEverything(server);
        startServer();
        confirmAnswer_ = answer;

        auto w = createWindow();
        QCOMPARE(questions(), offered ? QStringList{"Program frissítés: " + kOffer} : QStringList{});
        QCOMPARE(leftovers(), QStringList{});
        if (offered && answer == "Igen") {
            QCOMPARE(starts_.size(), 1);
            QCOMPARE(starts_[0].program, programPath("pelmator"));
            QCOMPARE(starts_[0].arguments, QStringList{kUpdaterTaxNumber});
            QCOMPARE(starts_[0].folder, w->current_folder);
            QCOMPARE(w->data_folder, program_->path() + "/");
        } else {
            QCOMPARE(starts_.size(), 0);
        }
    }

    // The remote-help kit and the invoice download kit, fetched when their
    // folders are missing; only the files a Linux installation uses.
    void kits_data() {
        QTest::addColumn<QString>("answer");  // to the nav question
        QTest::newRow("nav kit wanted") << "Igen";
        QTest::newRow("nav kit not wanted") << "Nem";
    }
    void kits() {
        QFETCH(QString, answer);
        writeVersion("7.10");
        serveEverything("7.10");
        confirmAnswer_ = answer;

        // Without update-server.ini the check does nothing at all.
        auto w = createWindow();
        QCOMPARE(questions(), QStringList{});
        QVERIFY(!QFileInfo::exists(programPath("vnc")));
        QVERIFY(!QFileInfo::exists(programPath("nav")));

        startServer();
        w->update_server_options.publicKey = publicKey_;
        company::ujverzioell(*w);
        QCOMPARE(questions(), QStringList{"Másolás megerősítése: " + kNavQuestion});
        QCOMPARE(QDir(programPath("vnc")).entryList(QDir::Files),
                 (QStringList{"background.bmp", "background1.bmp", "uvnc2me", "uvnc2me.ini", "uvnc2me.sig"}));
        for (const char* name : {"background.bmp", "background1.bmp", "uvnc2me", "uvnc2me.ini"})
            QCOMPARE(readFile(programPath(QString("vnc/") + name)), readFile(remotePath(QString("vnc/") + name)));
        QVERIFY(QFileInfo(programPath("vnc/uvnc2me")).isExecutable());
        if (answer == "Igen") {
            const QStringList tables{"bszamla.dbf", "btetel.dbf", "kszamla.dbf", "ktetel.dbf"};
            QCOMPARE(QDir(programPath("nav")).entryList(QDir::Files), tables);
            for (const QString& name : tables) QCOMPARE(readFile(programPath("nav/" + name)), readFile(remotePath("tavira/nav/" + name)));
        } else {
            QVERIFY(!QFileInfo::exists(programPath("nav")));
        }
        QCOMPARE(leftovers(), QStringList{});

        // The next start: the remote-help kit is there; the nav question
        // comes again while the nav folder is missing.
        asked_.clear();
        QFile::remove(remotePath("vnc/background.bmp"));
        company::ujverzioell(*w);
        QCOMPARE(questions(), answer == "Igen" ? QStringList{} : QStringList{"Másolás megerősítése: " + kNavQuestion});
        QVERIFY(QFile::exists(programPath("vnc/background.bmp")));
    }

    // The invoice kit is completed at every start while its folder lacks a
    // file of it, whatever the program's version (a start cut short by the
    // start-up's fetch time leaves it incomplete), but the server's empty
    // tables never replace the company's invoices.
    void invoiceKitOfAnOldProgram_data() {
        QTest::addColumn<QString>("local");
        QTest::newRow("7.01") << "7.01";
        QTest::newRow("no version file") << "";
        QTest::newRow("7.02") << "7.02";
    }
    void invoiceKitOfAnOldProgram() {
        QFETCH(QString, local);
        writeVersion(local);
        serveEverything("7.02");
        QVERIFY(QDir(program_->path()).mkdir("vnc"));
        QVERIFY(QDir(program_->path()).mkdir("nav"));
        const QString invoices = programPath("nav/kszamla.dbf");
        tables::Table::create(invoices.toStdString(), tables::layout::invoiceHeaderFields());
        {
            auto t = tables::Table::open(invoices.toStdString(), tables::OpenMode::Exclusive);
            tables::Record r = t->blankRecord();
            r.set("szamlaszam", "K-2026/17");
            t->append(r);
        }
        const QByteArray held = readFile(invoices);
        startServer();
        confirmAnswer_ = "Nem";

        auto w = createWindow();
        QCOMPARE(readFile(invoices), held);
        QCOMPARE(QDir(programPath("nav")).entryList(QDir::Files),
                 (QStringList{"bszamla.dbf", "btetel.dbf", "kszamla.dbf", "ktetel.dbf"}));
        // The remote-help folder gets the files it lacks (its client, a
        // program, only with the signing key of the server's programs).
        QCOMPARE(QDir(programPath("vnc")).entryList(QDir::Files), (QStringList{"background.bmp", "background1.bmp"}));
    }

    // A server that cannot be reached, or that takes the connection and never
    // answers, keeps the window from nothing longer than the connect timeout.
    void deadServer_data() {
        QTest::addColumn<QString>("server");
        QTest::newRow("nobody listens") << "closed";
        QTest::newRow("never answers") << "silent";
    }
    void deadServer() {
        QFETCH(QString, server);
        serveEverything("9.99");
        SilentListener silent;
        useServerAt(server == "closed" ? ftp_test::closedPort() : silent.port());

        QElapsedTimer timer;
        timer.start();
        auto w = createWindow();
        const qint64 took = timer.elapsed();
        const qint64 limit = platform::UpdateServerOptions{}.connectTimeout.count() * 1000 + 2000;
        QVERIFY2(took < limit, qPrintable(QString("the window took %1 ms").arg(took)));
        QCOMPARE(questions(), QStringList{});
        QVERIFY(!QFileInfo::exists(programPath("vnc")));
        QCOMPARE(leftovers(), QStringList{});
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->Table1.isOpen(), 20000);  // the company opens as usual
    }

    // A server that logs in but never sends a file (a firewall that drops
    // its data connections) holds the start, the update check and the
    // company's opening together, for the start-up's fetch time at most; the
    // next start fetches what this one did not get.
    void serverThatNeverSends() {
        serveEverything("9.99");
        serve("tavira/konyveles.pdf", "%PDF-1.4 the manual");
        QVERIFY(QDir(program_->path()).mkdir("nav"));  // its tables are missing
        ftp_ = std::make_unique<FtpServer>(remote_->path(), QStringList{"--never-send"});
        QVERIFY2(ftp_->port() > 0, ftp_->errors().constData());
        useServerAt(ftp_->port());

        QElapsedTimer timer;
        timer.start();
        auto w = createWindow();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->Table1.isOpen(), 60000);
        const qint64 took = timer.elapsed();
        QVERIFY2(took < TForm2::kStartUpFetchTime.count() + 5000,
                 qPrintable(QString("the start took %1 ms").arg(took)));
        QCOMPARE(questions(), QStringList{});
        QCOMPARE(leftovers(), QStringList{});
        QCOMPARE(QDir(programPath("vnc")).entryList(QDir::Files), QStringList{});
        QCOMPARE(QDir(programPath("nav")).entryList(QDir::Files), QStringList{});
        QVERIFY(!QFile::exists(programPath("konyveles.pdf")));
        w.reset();

        // The server sends again: the next start fetches the kits and the manual.
        ftp_.reset();
        writeVersion("9.99");
        startServer();
        auto again = showWindow(program_->path());
        QTRY_VERIFY_WITH_TIMEOUT(again->Table1.isOpen(), 60000);
        QCOMPARE(readFile(programPath("konyveles.pdf")), readFile(remotePath("tavira/konyveles.pdf")));
        QCOMPARE(QDir(programPath("nav")).entryList(QDir::Files),
                 (QStringList{"bszamla.dbf", "btetel.dbf", "kszamla.dbf", "ktetel.dbf"}));
        // The remote-help client is a program: kept only with its signature's key.
        QCOMPARE(QDir(programPath("vnc")).entryList(QDir::Files), (QStringList{"background.bmp", "background1.bmp"}));
        again->update_server_options.publicKey = publicKey_;
        company::ujverzioell(*again);
        QCOMPARE(QDir(programPath("vnc")).entryList(QDir::Files),
                 (QStringList{"background.bmp", "background1.bmp", "uvnc2me", "uvnc2me.ini", "uvnc2me.sig"}));
        QCOMPARE(questions(), QStringList{});
        QCOMPARE(leftovers(), QStringList{});
    }

    // The server's tavira.ver and change list are read as tavira.ini is: one
    // larger than its bound (64 KB and a byte; a 200 MB one held the start
    // for a minute) is dropped as it arrives, nothing is offered, and nothing
    // is left behind.
    void aVersionFileOverItsBoundIsDropped() {
        serveEverything("9.99");
        serve("tavira/tavira.ver", "9.99\r\n" + QByteArray(static_cast<qsizetype>(ini::kSizeLimit), ';'));
        writeVersion("7.05");
        startServer();
        auto w = openCompany();
        w->update_server_options.publicKey = publicKey_;
        company::ujverzioell(*w);
        QCOMPARE(questions(), QStringList{});
        QCOMPARE(leftovers(), QStringList{});
    }

    // A build without the release key says so at "Évnyitás", with where it
    // is explained, and does not go to the server.
    void yearOpenWithoutTheReleaseKey() {
        serve("tavira/yearopen", "#!/bin/sh\n", true);
        startServer();
        auto w = openCompany();
        w->update_server_options.publicKey = platform::UpdateKey{};
        trigger(*w, "vnyits1");
        QCOMPARE(texts(), QStringList{update_check::kYearOpenWithoutKey});
        QVERIFY(update_check::kYearOpenWithoutKey.contains("README „What the program does not do on Linux”"));
        QVERIFY(!QFile::exists(programPath("yearopen")));
    }

    // "Évnyitás" starts the program folder's year-change program with the
    // company's tax number, in the folder that the program works in.
    void yearOpenStarts_data() {
        QTest::addColumn<bool>("executable");
        QTest::newRow("a program") << true;
        QTest::newRow("a file that cannot be started") << false;
    }
    void yearOpenStarts() {
        QFETCH(bool, executable);
        // A stand-in that writes its arguments and its folder beside itself.
        const QString yearOpen = programPath("yearopen");
        writeFile(yearOpen, "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"; pwd; } > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n");
        if (executable) QVERIFY(QFile::setPermissions(yearOpen, QFile::permissions(yearOpen) | QFileDevice::ExeOwner));
        auto w = openCompany();
        platform::programs::setStarter({});  // started for real

        trigger(*w, "vnyits1");
        if (executable) {
            QCOMPARE(texts(), QStringList{});
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(yearOpen + ".args"), 10000);
            const QStringList lines = QString::fromUtf8(readFile(yearOpen + ".args")).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines, (QStringList{"1", kTaxNumber, QDir(program_->path()).canonicalPath()}));
        } else {
            QCOMPARE(texts(), QStringList{"Az évnyitó program nem indítható el: " + yearOpen});
            // Refused before it started (a detached start reports a failed exec
            // at once): nothing runs that could write it later.
            QVERIFY(!QFile::exists(yearOpen + ".args"));
        }
    }

    // A year-change program that is missing or shorter than 2 bytes is
    // fetched, and not started.
    void yearOpenFetch_data() {
        QTest::addColumn<QByteArray>("local");   // "<none>": no file
        QTest::addColumn<QString>("server");     // "signed", "unsigned", "missing", "closed", "no settings"
        QTest::addColumn<QString>("message");
        QTest::newRow("missing, fetched") << QByteArray("<none>") << "signed" << "Évnyitás letöltve";
        QTest::newRow("1 byte, fetched") << QByteArray("x") << "signed" << "Évnyitás letöltve";
        QTest::newRow("0 bytes, not on the server") << QByteArray("") << "missing" << "Évnyitás nem elérhető";
        QTest::newRow("missing, signature wrong") << QByteArray("<none>") << "unsigned" << "Évnyitás nem elérhető";
        QTest::newRow("missing, server down") << QByteArray("<none>") << "closed" << "Évnyitás letöltése nem sikerült";
        QTest::newRow("missing, no server settings") << QByteArray("<none>") << "no settings"
                                                     << "Évnyitás letöltése nem sikerült";
    }
    void yearOpenFetch() {
        QFETCH(QByteArray, local);
        QFETCH(QString, server);
        QFETCH(QString, message);
        const QString yearOpen = programPath("yearopen");
        if (local != "<none>") writeFile(yearOpen, local);
        const QByteArray program = "#!/bin/sh\n# the year change\n";
        if (server == "signed") serve("tavira/yearopen", program, true);
        if (server == "unsigned") {
            serve("tavira/yearopen", program);
            serve("tavira/yearopen.sig", QByteArray(crypto_sign_BYTES, 'x'));
        }
        auto w = openCompany();  // opened without a server
        w->update_server_options.publicKey = publicKey_;
        if (server == "closed") useServerAt(ftp_test::closedPort());
        else if (server != "no settings") startServer();

        trigger(*w, "vnyits1");
        QCOMPARE(texts(), QStringList{message});
        QCOMPARE(starts_.size(), 0);
        if (message == "Évnyitás letöltve") {
            QCOMPARE(readFile(yearOpen), program);
            QVERIFY(QFileInfo(yearOpen).isExecutable());
        } else {
            QCOMPARE(readFile(yearOpen), local == "<none>" ? QByteArray("<missing>") : local);
        }
        QCOMPARE(leftovers(), QStringList{});
    }

    // The updater, the remote-help client and the manual: started with their
    // arguments, or a clear message when they cannot be.
    void programLaunches_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");  // made in the program folder; none when empty
        QTest::addColumn<bool>("startable");
        QTest::addColumn<QString>("message");  // %1: the program folder
        QTest::newRow("updater") << "Programfrisstse1" << "pelmator" << true << "";
        QTest::newRow("updater missing") << "Programfrisstse1" << "" << true << "A programfrissítő nem található: %1/pelmator";
        QTest::newRow("updater cannot start")
            << "Programfrisstse1" << "pelmator" << false << "A programfrissítő nem indítható el: %1/pelmator";
        QTest::newRow("remote help") << "Tvsegtsg1" << "vnc/uvnc2me" << true << "";
        QTest::newRow("remote help missing")
            << "Tvsegtsg1" << "" << true << "A távsegítség programja nem található: %1/vnc/uvnc2me";
        QTest::newRow("manual") << "Lers1" << "konyveles.pdf" << true << "";
        QTest::newRow("manual missing") << "Lers1" << "" << true << "A leírás nem található: %1/konyveles.pdf";
        QTest::newRow("no PDF viewer")
            << "Lers1" << "konyveles.pdf" << false
            << "A leírás nem nyitható meg, a PDF-megjelenítő nem indítható: %1/konyveles.pdf";
    }
    void programLaunches() {
        QFETCH(QString, item);
        QFETCH(QString, file);
        QFETCH(bool, startable);
        QFETCH(QString, message);
        if (!file.isEmpty()) writeFile(programPath(file), "#!/bin/sh\n");
        QList<reports::ViewerStart> viewerStarts;
        reports::setViewerStarter([&](const reports::ViewerStart& s) {
            viewerStarts << s;
            return startable;
        });
        auto w = openCompany();
        startsSucceed_ = startable;

        trigger(*w, item.toUtf8().constData());
        // A missing program also says where it comes from and where the README tells more.
        QStringList said = texts();
        if (message.contains(" nem található: ") && said.size() == 1) {
            QVERIFY2(said[0].contains("update-server.ini") && said[0].contains("README"), qPrintable(said[0]));
            said[0] = said[0].section('\n', 0, 0);
        }
        QCOMPARE(said, message.isEmpty() ? QStringList{} : QStringList{message.arg(program_->path())});
        const bool started = message.isEmpty() || startable == false;
        if (item == "Lers1") {
            QCOMPARE(viewerStarts.size(), file.isEmpty() ? 0 : 1);
            if (!viewerStarts.isEmpty()) {
                QCOMPARE(viewerStarts[0].arguments.last(), programPath(file));
                // The viewer's own options ask for 80 % on every screen.
                if (!viewerStarts[0].program.isEmpty())
                    QCOMPARE(viewerStarts[0].arguments, (QStringList{"/A", "zoom=80", programPath(file)}));
            }
            return;
        }
        QCOMPARE(starts_.size(), started && !file.isEmpty() ? 1 : 0);
        if (starts_.isEmpty()) {
            QVERIFY(w->Table1.isOpen());  // nothing was closed for a start that could not be
            return;
        }
        QCOMPARE(starts_[0].program, programPath(file));
        QCOMPARE(starts_[0].arguments, item == "Tvsegtsg1" ? QStringList{} : QStringList{kTaxNumber});
        QCOMPARE(starts_[0].folder, w->current_folder);
        // The updater replaces the program's files: the tables are closed.
        if (item == "Programfrisstse1") QVERIFY(!w->Table1.isOpen() && !w->Table2.isOpen() && !w->Table3.isOpen());
    }

    void programInfo() {
        auto w = openCompany();
        trigger(*w, "Programinfo1");
        int shown = 0;
        for (QWidget* p : w->panels()) shown += p->isVisible();
        QCOMPARE(shown, 1);
        QVERIFY(w->infoPanel().isVisible());
        QStringList labels;
        for (QLabel* l : w->infoPanel().findChildren<QLabel*>()) labels << l->text();
        QCOMPARE(labels, (QStringList{"Könyvelő program", "Változat : " + platform::programVersion(), "Készítő : " + about::kMaker +
                                          (about::kAddress.isEmpty() ? QString() : ", " + about::kAddress),
                                      "E-mail : " + about::kEmail, "Telefon : " + about::kTelephone}));
        QCOMPARE(texts(), QStringList{});
    }
};

QTEST_MAIN(UpdateCheckScreen)
#include "test_update_check_screen.moc"
