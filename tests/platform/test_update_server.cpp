// The update-server client against a real FTP server (pyftpdlib on 127.0.0.1,
// started and stopped by the tests), over TLS unless a test says otherwise.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "ftp_test_server.h"
#include "program_signing.h"
#include "platform/update_files.h"
#include "platform/update_server.h"

using namespace std::chrono_literals;
using platform::UpdateServer;
using platform::UpdateServerOptions;
namespace files = platform::update_files;

namespace {

using ftp_test::kPassword;
using ftp_test::kUser;
using ftp_test::Transport;
// A third secret for expectNoSecrets, next to the real account. An error that echoes a configured
// password is caught even when that password is the wrong one.
const QString kWrongPassword = QStringLiteral("Rossz-jelszo-9");

// Fills whole 32-bit words from the global generator, size/4 of them, then the 0 to 3 bytes left
// over with the low byte of their index. For example, size 4001 gives 1000 words for bytes
// 0..3999, and byte 4000 gets (char)4000. Random content means a truncated or reordered download
// almost never compares equal.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) bytes[i] = static_cast<char>(i);
    return bytes;
}

// The parent folders are made first. An ASSERT_TRUE inside a void helper returns only from the
// helper; the calling test goes on, with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// An unreadable file reads as "<missing>", so comparing it against expected content fails visibly
// instead of matching an empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Hidden and system entries are included and sorted by name, so a temporary left beside a target,
// even a dot-file, makes the comparisons fail.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The bits include setuid, setgid and sticky (07777). A failed stat gives 0, which no test expects
// as a real mode.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// No error text may carry the account.
void expectNoSecrets(const UpdateServer& server) {
    // An empty error would pass the secret checks trivially, so a failure must first say
    // something.
    const QString error = server.lastError();
    EXPECT_FALSE(error.isEmpty()) << "a failure must say why";
    for (const QString& secret : {kUser, kPassword, kWrongPassword})
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
}

// The FTP server; one that did not start fails the test that started it.
class FtpServer : public ftp_test::FtpServer {
public:
    // Port 0 means the server process did not start. ADD_FAILURE records that without leaving the
    // constructor; callers then assert on port() themselves.
    explicit FtpServer(const QString& root, const QStringList& extra = {}, Transport transport = Transport::Tls)
        : ftp_test::FtpServer(root, extra, transport) {
        if (port() == 0) ADD_FAILURE() << "the FTP server did not start: " << errors().toStdString();
    }
};

using ftp_test::closedPort;

using program_signing::SecretKey;
using program_signing::sign;
using program_signing::signatureFile;

// The remote tree, key pair and login log are static and made once per suite. Each test gets its
// own server, scratch folder and settings.
class UpdateServerTest : public ::testing::Test {
protected:
    // One set of remote files for the whole suite; a server of each test's own.
    static void SetUpTestSuite() {
        // Must succeed before any key is made; sodium_init returns 0 or 1 on success and -1 on
        // failure.
        ASSERT_GE(sodium_init(), 0);
        // Heap-allocated so the remote tree outlives each test; it is deleted in
        // TearDownTestSuite.
        remoteRoot = new QTemporaryDir;
        // publicKey is what options() hands the client; secretKey signs every served program.
        crypto_sign_keypair(publicKey.data(), secretKey.data());
        // Only the other secret is used: it signs "otherkey", so that signature is well formed but
        // fails under publicKey.
        SecretKey otherSecret{};
        platform::UpdateKey otherPublic{};
        crypto_sign_keypair(otherPublic.data(), otherSecret.data());

        // 300 KB + 17 is over the 100 KB limit of the limit test, and like the other sizes it is
        // not a multiple of 4, so randomBytes' tail bytes are used too.
        manual = randomBytes(300 * 1024 + 17);
        reportLines = randomBytes(4001);
        program = randomBytes(150 * 1024 + 3);
        const QString tavira = remoteRoot->path() + QStringLiteral("/tavira/");
        writeFile(tavira + files::kManual, manual);
        writeFile(tavira + files::kReportLines, reportLines);

        // Programs and their signatures, one per way a signature can be wrong.
        const auto signature = [&](const char* name, const QByteArray& bytes) {
            // Each signature names the program "tavira/<name>" at version 7.10. The cases below
            // change one thing at a time against this.
            return signatureFile(QByteArray("tavira/") + name, "7.10", bytes, secretKey);
        };
        writeFile(tavira + QStringLiteral("good"), program);
        writeFile(tavira + QStringLiteral("good.sig"), signature("good", program));
        // One byte is appended after signing, so the program's hash no longer matches the signed
        // lines.
        writeFile(tavira + QStringLiteral("altered"), program + "x");
        writeFile(tavira + QStringLiteral("altered.sig"), signature("altered", program));
        writeFile(tavira + QStringLiteral("otherkey"), program);
        writeFile(tavira + QStringLiteral("otherkey.sig"), signatureFile("tavira/otherkey", "7.10", program, otherSecret));
        writeFile(tavira + QStringLiteral("unsigned"), program);
        // A correctly signed program of another name, served under this one.
        writeFile(tavira + QStringLiteral("renamed"), program);
        // Correctly signed, but for the name tavira/pelmator; the refusal is expected to mention
        // that name.
        writeFile(tavira + QStringLiteral("renamed.sig"), signature("pelmator", program));
        // The version line changed after signing.
        writeFile(tavira + QStringLiteral("newversion"), program);
        // The version line is rewritten after signing, so the signed lines no longer match the
        // signature.
        writeFile(tavira + QStringLiteral("newversion.sig"),
                  signature("newversion", program).replace("\n7.10\n", "\n9.99\n"));
        // A bare 64-byte signature of the bytes alone.
        writeFile(tavira + QStringLiteral("bare"), program);
        // A raw 64-byte signature of the bytes, not the line format.
        writeFile(tavira + QStringLiteral("bare.sig"), sign(program, secretKey));
        writeFile(tavira + QStringLiteral("short"), program);
        // chopped(2) drops the last hex digit and the line feed, and the feed is put back, leaving
        // 127 hex digits.
        writeFile(tavira + QStringLiteral("short.sig"), signature("short", program).chopped(2) + "\n");
        writeFile(tavira + QStringLiteral("crlf"), program);
        writeFile(tavira + QStringLiteral("crlf.sig"), signature("crlf", program).replace("\n", "\r\n"));
        writeFile(tavira + QStringLiteral("extra"), program);
        writeFile(tavira + QStringLiteral("extra.sig"), signature("extra", program) + "more\n");
        // A signature with no program beside it on the server.
        writeFile(tavira + QStringLiteral("onlysig.sig"), signature("onlysig", program));
        // Without the last line feed the file is the same.
        writeFile(tavira + QStringLiteral("noend"), program);
        // Only the final line feed is dropped; this file is expected to be accepted.
        writeFile(tavira + QStringLiteral("noend.sig"), signature("noend", program).chopped(1));

        // The log sits beside the temporary root, not inside the served tree. The QTemporaryDir
        // does not remove it, so TearDownTestSuite does.
        loginLog = remoteRoot->path() + QStringLiteral("-logins.txt");
    }
    static void TearDownTestSuite() {
        QFile::remove(loginLog);
        delete remoteRoot;
    }

    // Each test gets a server of its own writing to the suite's shared login log. XDG_CONFIG_HOME
    // is pointed into scratch so the client's settings are looked up there and not in the user's
    // own configuration.
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        server = std::make_unique<FtpServer>(remoteRoot->path(), QStringList{QStringLiteral("--login-log"), loginLog});
        ASSERT_NE(server->port(), 0);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.path() + QStringLiteral("/config")));
        folder = scratch.path() + QStringLiteral("/company");
        QDir().mkpath(folder);
        QDir().mkpath(scratch.path() + QStringLiteral("/config/tavira"));
    }

    static QString iniText(int port, const QString& password = kPassword) {
        return ftp_test::settingsText(port, Transport::Tls, password);
    }
    // Defaults to 0600 because settings readable or writable by the group or others are refused.
    // The chmod runs after the write, since the file's new mode depends on the umask.
    void writeSettings(const QString& text, mode_t mode = 0600) {
        const QString path = UpdateServer::settingsPath();
        writeFile(path, text.toUtf8());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // The tests of signatures and kept versions use releases 7.01 to 9.99 of
    // an installation of release 1.0; the installation's own floor has a test of its own.
    UpdateServerOptions options() const {
        // lowestVersion 1.0 keeps the installation's own floor below every release these tests
        // serve (7.01 and up).
        UpdateServerOptions o;
        o.publicKey = publicKey;
        o.lowestVersion = QStringLiteral("1.0");
        return o;
    }
    // One line per log-in. The log is shared by the whole suite, so tests compare the count before
    // and after.
    static int logins() { return static_cast<int>(readFile(loginLog).count('\n')); }

    QTemporaryDir scratch;
    QString folder;

    static inline QTemporaryDir* remoteRoot = nullptr;
    std::unique_ptr<FtpServer> server;  // stopped, and waited for, as the test ends
    static inline QString loginLog;
    static inline platform::UpdateKey publicKey{};
    static inline SecretKey secretKey{};
    static inline QByteArray manual, reportLines, program;
};

// Two files over one log-in, an existing file replaced, and the connection unusable after
// disconnect().
TEST_F(UpdateServerTest, FetchesFilesIntoTheFolderOverOneConnection) {
    writeSettings(iniText(server->port()));
    // An older manual is already in place, so the fetch must replace it.
    writeFile(folder + QLatin1Char('/') + files::kManual, "an older manual");
    const int loginsBefore = logins();

    UpdateServer update(options());
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    EXPECT_TRUE(update.fetch(files::remote(files::kManual), folder, files::kManual)) << update.lastError().toStdString();
    EXPECT_TRUE(update.fetch(files::remote(files::kReportLines), folder, files::kReportLines))
        << update.lastError().toStdString();
    update.disconnect();

    EXPECT_EQ(readFile(folder + QLatin1Char('/') + files::kManual), manual);
    EXPECT_EQ(readFile(folder + QLatin1Char('/') + files::kReportLines), reportLines);
    // Exactly the two files, by name: no temporary is left in the folder.
    EXPECT_EQ(entries(folder), (QStringList{files::kReportLines, files::kManual}));
    EXPECT_EQ(logins() - loginsBefore, 1) << "the fetches of one run share the connection";
    // After disconnect() a fetch fails instead of logging in again.
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual)) << "closed after disconnect()";
}

TEST_F(UpdateServerTest, FailedOrRefusedFetchKeepsTheOldFile) {
    struct Case {
        const char* what;
        QString remote;
        QString localName;
    };
    const QString manualPath = files::remote(files::kManual);
    // Remote paths that climb, are absolute, have empty parts, name a folder or hold a line break
    // (which would put a second FTP command on the line), and local names that would leave the
    // folder or name none.
    const Case cases[] = {
        {"missing remote file", QStringLiteral("tavira/nincs.pdf"), files::kManual},
        {"missing remote folder", QStringLiteral("nincs/konyveles.pdf"), files::kManual},
        {"remote path going up", QStringLiteral("../tavira/konyveles.pdf"), files::kManual},
        {"remote path up and back", QStringLiteral("tavira/../tavira/konyveles.pdf"), files::kManual},
        {"absolute remote path", QStringLiteral("/tavira/konyveles.pdf"), files::kManual},
        {"empty remote part", QStringLiteral("tavira//konyveles.pdf"), files::kManual},
        {"remote folder", QStringLiteral("tavira/"), files::kManual},
        {"empty remote path", QString(), files::kManual},
        {"line break in remote path", QStringLiteral("tavira/konyveles.pdf\r\nDELE x"), files::kManual},
        {"local name going up", manualPath, QStringLiteral("../konyveles.pdf")},
        {"local name with folder", manualPath, QStringLiteral("sub/konyveles.pdf")},
        {"local name ..", manualPath, QStringLiteral("..")},
        {"local name .", manualPath, QStringLiteral(".")},
        {"empty local name", manualPath, QString()},
    };

    writeSettings(iniText(server->port()));
    const QString target = folder + QLatin1Char('/') + files::kManual;
    const QByteArray old = "the manual that was there";
    writeFile(target, old);
    UpdateServer update(options());
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(update.fetch(c.remote, folder, c.localName));
        expectNoSecrets(update);
        EXPECT_EQ(readFile(target), old);
        // Nothing lands in the folder or one level above it: a name like "../konyveles.pdf" would
        // have written into scratch beside company and config.
        EXPECT_EQ(entries(folder), QStringList{files::kManual});
        EXPECT_EQ(entries(scratch.path()), (QStringList{QStringLiteral("company"), QStringLiteral("config")}));
    }

    // A failed fetch does not end the run: the next one works.
    EXPECT_TRUE(update.fetch(manualPath, folder, files::kManual)) << update.lastError().toStdString();
    EXPECT_EQ(readFile(target), manual);
    // A local folder that does not exist fails the fetch instead of being made.
    EXPECT_FALSE(update.fetch(manualPath, folder + QStringLiteral("/nincs"), files::kManual)) << "missing folder";
    expectNoSecrets(update);
}

TEST_F(UpdateServerTest, RefusedSettingsOrLogInFailTheConnection) {
    struct Case {
        const char* what;
        std::optional<QString> ini;  // nullopt: no settings file
        mode_t mode;
        const char* errorMentions;
    };
    const int port = server->port();
    const QString good = iniText(port);
    // The mode cases cover every group or other bit alone or together (0644, 0640, 0604, 0620);
    // each one is refused with a hint to chmod 600.
    const Case cases[] = {
        {"no settings file", std::nullopt, 0600, "update-server.ini"},
        {"wrong password", iniText(port, kWrongPassword), 0600, "127.0.0.1"},
        {"wrong user", QString(good).replace(kUser, QStringLiteral("masvalaki")), 0600, "127.0.0.1"},
        {"readable by others", good, 0644, "chmod 600"},
        {"readable by the group", good, 0640, "chmod 600"},
        {"readable by others only", good, 0604, "chmod 600"},
        {"writable by the group", good, 0620, "chmod 600"},
        {"no host", QStringLiteral("[update-server]\nuser=%1\npassword=%2\n").arg(kUser, kPassword), 0600, "host"},
        {"host in another section",
         QStringLiteral("[other]\nhost=127.0.0.1\n[update-server]\nport=%1\nuser=%2\npassword=%3\n")
             .arg(port)
             .arg(kUser, kPassword),
         0600, "host"},
        {"account inside the host",
         QStringLiteral("[update-server]\nhost=%1:%2@127.0.0.1\nport=%3\nuser=%1\npassword=%2\n")
             .arg(kUser, kPassword)
             .arg(port),
         0600, "host"},
        {"bad port", QString(good).replace(QStringLiteral("port = %1").arg(port), QStringLiteral("port = ftp")), 0600,
         "port"},
        {"no user", QStringLiteral("[update-server]\nhost=127.0.0.1\nport=%1\npassword=%2\n").arg(port).arg(kPassword),
         0600, "user"},
    };

    const QString target = folder + QLatin1Char('/') + files::kManual;
    writeFile(target, "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed before each case so the file of an earlier case never stands in for "no settings
        // file".
        QFile::remove(UpdateServer::settingsPath());
        if (c.ini) writeSettings(*c.ini, c.mode);

        UpdateServer update(options());
        EXPECT_FALSE(update.connect());
        EXPECT_FALSE(update.connected());
        expectNoSecrets(update);
        EXPECT_TRUE(update.lastError().contains(QLatin1String(c.errorMentions))) << update.lastError().toStdString();
        EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual));
        expectNoSecrets(update);
        EXPECT_EQ(readFile(target), "old");
    }
}

TEST_F(UpdateServerTest, SettingsWrittenByHandAreRead) {
    const QString port = QString::number(server->port());
    // A copy of the certificate beside the settings as server.pem. The last text names it
    // relatively, so ca-file must be resolved against the settings' folder.
    ASSERT_TRUE(QFile::copy(ftp_test::certificateFile(),
                            QFileInfo(UpdateServer::settingsPath()).absoluteDir().filePath(QStringLiteral("server.pem"))));
    const QStringList texts = {
        // comments, blank lines, blanks around names, "=" and values
        QStringLiteral("; the update server\n\n[update-server]\n# account\n  host = 127.0.0.1  \n\nport= %1\n"
                       "user =%2\n\tpassword = %3\t\n  ca-file =  %4\n"),
        // Windows line ends, a byte order mark, capitals
        QString(QChar(0xFEFF)) + QStringLiteral("[Update-Server]\r\nHOST=127.0.0.1\r\nPort=%1\r\nUser=%2\r\nPassword=%3\r\n"
                                                "TLS=On\r\nCA-File=%4\r\n"),
        // other sections around it, with keys of the same names
        QStringLiteral("[proxy]\nhost=10.0.0.1\nuser=x\n\n[ update-server ]\nhost=127.0.0.1\nport=%1\nuser=%2\n"
                       "password=%3\nca-file=%4\n[later]\npassword=nothing\nport=1\ntls=off\nca-file=/nincs\n"),
        // the host written as an address
        QStringLiteral("[update-server]\nhost=ftp://127.0.0.1/\nport=%1\nuser=%2\npassword=%3\nca-file=%4"),
        // the certificates named relative to the settings' folder
        QStringLiteral("[update-server]\nhost=127.0.0.1\nport=%1\nuser=%2\npassword=%3\nca-file=server.pem\n# a copy of %4\n"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // arg fills %1 to %4 with port, user, password and certificate path. The last text keeps
        // %4 in a comment line, so every text has all four placeholders.
        writeSettings(text.arg(port, kUser, kPassword, ftp_test::certificateFile()));
        UpdateServer update(options());
        EXPECT_TRUE(update.connect()) << update.lastError().toStdString();
        EXPECT_TRUE(update.fetch(files::remote(files::kReportLines), folder, files::kReportLines))
            << update.lastError().toStdString();
    }
}

// A file larger than its fetch's limit (the 300 KB manual under a limit of
// 100 KB, as a 200 MB tavira.ver under its own) is dropped: the message
// names the remote file and the limit, the old file stays, and nothing is
// left beside it.  The run goes on.
TEST_F(UpdateServerTest, ADownloadOverItsLimitIsDroppedAndTheOldFileKept) {
    writeSettings(iniText(server->port()));
    const QString target = folder + QLatin1Char('/') + files::kManual;
    writeFile(target, "old");
    UpdateServer update(options());
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    // A limit of 100 KB against the 300 KB + 17 manual; the exact message is checked word for
    // word.
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual, 100 * 1024));
    EXPECT_EQ(update.lastError(), QStringLiteral("A(z) tavira/konyveles.pdf letöltése nem sikerült: a fájl nagyobb, "
                                                 "mint 100 KB, ennél nagyobbat a program nem tölt le. A meglévő fájl "
                                                 "megmaradt."));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder), QStringList{files::kManual});
    // Exactly at its size the file is taken.
    EXPECT_TRUE(update.fetch(files::remote(files::kManual), folder, files::kManual, manual.size()))
        << update.lastError().toStdString();
    EXPECT_EQ(readFile(target), manual);
}

// Settings that are a FIFO or a link to a device are refused by their type,
// at once, naming the file.
TEST_F(UpdateServerTest, SettingsThatAreNoRegularFileAreRefusedAtOnce) {
    const QString path = UpdateServer::settingsPath();
    const struct {
        const char* what;
        const char* said;
    } cases[] = {{"fifo", "csővezeték (FIFO)"}, {"device", "eszköz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        // A FIFO, or a link to /dev/zero standing in the settings' place.
        if (QByteArray(c.what) == "fifo")
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        QElapsedTimer timer;
        timer.start();
        UpdateServer update(options());
        EXPECT_FALSE(update.connect());
        // Under 10 s: the settings are refused by their type instead of waiting for a FIFO writer
        // or reading an endless device.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_EQ(update.lastError(), QStringLiteral("A frissítési szerver beállításainak fájlja (%1) nem közönséges "
                                                     "fájl, hanem %2, ezért a program nem olvassa.")
                                          .arg(path, QString::fromUtf8(c.said)));
    }
}

TEST_F(UpdateServerTest, ServerDownFailsQuicklyAndKeepsTheFile) {
    // closedPort() gives a port that refuses connections, so the attempt ends at once instead of
    // waiting out a timeout.
    writeSettings(iniText(closedPort()));
    const QString target = folder + QLatin1Char('/') + files::kManual;
    writeFile(target, "old");

    QElapsedTimer timer;
    timer.start();
    UpdateServer update(options());
    EXPECT_FALSE(update.connect());
    EXPECT_LT(timer.elapsed(), 10000) << "a refused connection ends at once";
    expectNoSecrets(update);
    EXPECT_TRUE(update.lastError().contains(QLatin1String("127.0.0.1")));
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual));
    // fetchProgram fails too without a connection, and neither call touches the folder.
    EXPECT_FALSE(update.fetchProgram(QStringLiteral("tavira/good"), folder, QStringLiteral("good")));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder), QStringList{files::kManual});
}

// listen() without accept(): the kernel completes the handshake into the backlog of 4, so the
// client connects but never gets a greeting. Binding to port 0 lets the kernel choose, and
// getsockname reads that port back.
TEST_F(UpdateServerTest, SilentServerEndsTheConnectAttempt) {
    // Accepts the connection (the kernel does) but never greets.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Closes the listener however the test ends, including an ASSERT's early return.
    std::unique_ptr<int, void (*)(int*)> closer(new int(listener), [](int* fd) {
        ::close(*fd);
        delete fd;
    });
    writeSettings(iniText(ntohs(address.sin_port)));

    UpdateServerOptions o = options();
    // A 2 s connect timeout against a 20 s bound: the attempt must end by the timeout, not by some
    // longer default.
    o.connectTimeout = 2s;
    QElapsedTimer timer;
    timer.start();
    UpdateServer update(o);
    EXPECT_FALSE(update.connect());
    EXPECT_LT(timer.elapsed(), 20000);
    expectNoSecrets(update);
}

TEST_F(UpdateServerTest, StalledTransferEndsAndKeepsTheFile) {
    // A second server, started with the stall option; with stallTimeout at 2 s the fetch must end
    // well inside 20 s.
    FtpServer stalling(remoteRoot->path(), {QStringLiteral("--stall-after"), QStringLiteral("20000")});
    ASSERT_NE(stalling.port(), 0);
    writeSettings(iniText(stalling.port()));
    const QString target = folder + QLatin1Char('/') + files::kManual;
    writeFile(target, "old");

    UpdateServerOptions o = options();
    o.stallTimeout = 2s;
    UpdateServer update(o);
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual));
    EXPECT_LT(timer.elapsed(), 20000);
    expectNoSecrets(update);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder), QStringList{files::kManual});
}

// A server that logs in but never answers a download: the run's deadline
// cuts the fetch that waits, and every call after it fails at once, without
// another log-in; the stall timeout alone would have waited far longer.
TEST_F(UpdateServerTest, DeadlineEndsTheWholeRun) {
    const QString commands = scratch.path() + QStringLiteral("/commands.txt");
    FtpServer silent(remoteRoot->path(), {QStringLiteral("--never-send"), QStringLiteral("--command-log"), commands});
    ASSERT_NE(silent.port(), 0);
    writeSettings(iniText(silent.port()));
    const QString target = folder + QLatin1Char('/') + files::kManual;
    writeFile(target, "old");

    UpdateServerOptions o = options();
    // The whole run gets 2 s from now. The server answers no download, so only this deadline ends
    // the fetch.
    o.deadline = std::chrono::steady_clock::now() + 2s;
    QElapsedTimer timer;
    timer.start();
    UpdateServer update(o);
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual));
    expectNoSecrets(update);
    EXPECT_TRUE(update.lastError().contains(QStringLiteral("nem válaszolt időben"))) << update.lastError().toStdString();
    // A snapshot of the commands sent so far; the calls below must add none.
    const QByteArray sent = readFile(commands);
    EXPECT_FALSE(update.fetch(files::remote(files::kReportLines), folder, files::kReportLines));
    EXPECT_FALSE(update.fetchProgram(QStringLiteral("tavira/good"), folder, QStringLiteral("good")));
    EXPECT_FALSE(update.connect());
    const qint64 took = timer.elapsed();
    // At least 1.5 s shows the fetch waited for the deadline; under 5 s shows it stopped near it.
    EXPECT_GE(took, 1500);
    EXPECT_LT(took, 2000 + 3000) << "the run went on past its deadline";
    EXPECT_EQ(readFile(commands), sent) << "a call after the deadline reached the server";
    // One RETR: the later fetch and fetchProgram never reached the server.
    EXPECT_EQ(sent.count("RETR"), 1);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(entries(folder), QStringList{files::kManual});

    // A deadline moved on lets the same run go on; the budget shared by runs
    // counts only the time between start() and stop().
    platform::FetchBudget budget(1500ms);
    update.setDeadline(budget.start());
    EXPECT_TRUE(update.connect()) << update.lastError().toStdString();
    EXPECT_FALSE(update.fetch(files::remote(files::kManual), folder, files::kManual));
    budget.stop();
    // The fetch waits out the 1.5 s, so at most the timer's grain, taken as 100 ms, is left.
    EXPECT_LE(budget.left(), 100ms);  // spent, to within the timer's grain
    const auto spent = budget.left();
    // The 200 ms sleep falls between stop() and the next start(), so left() must not change.
    std::this_thread::sleep_for(200ms);  // time passing between runs is what is tested: not counted
    EXPECT_EQ(budget.left(), spent);
    const auto before = std::chrono::steady_clock::now();
    const auto deadline = budget.start();
    // The new deadline lies between now-before-start plus what was left and now-after-start plus
    // what was left.
    EXPECT_GE(deadline, before + spent);
    EXPECT_LE(deadline, std::chrono::steady_clock::now() + spent);
}

// Each case names a remote program. Only "good" and "noend" may replace the local program, and
// each refusal must mention its reason.
TEST_F(UpdateServerTest, ProgramIsKeptOnlyWithAValidSignature) {
    struct Case {
        const char* remote;
        bool kept;
        const char* errorMentions = "";
    };
    const Case cases[] = {
        {"tavira/good", true},
        {"tavira/noend", true},                         // no line feed after the signature
        {"tavira/altered", false, "nem egyezik"},       // the program differs from what was signed
        {"tavira/otherkey", false, "nem egyezik"},      // signed with another key
        {"tavira/renamed", false, "tavira/pelmator"},   // another program's, under this name
        {"tavira/newversion", false, "nem egyezik"},    // the version changed after signing
        {"tavira/unsigned", false, "nincs a szerveren"},
        {"tavira/bare", false, "hibás"},                // the bytes' signature alone
        {"tavira/short", false, "hibás"},               // 127 hex digits of signature
        {"tavira/crlf", false, "hibás"},                // Windows line ends
        {"tavira/extra", false, "hibás"},               // a sixth line
        {"tavira/onlysig", false, "nincs a szerveren"},  // a signature but no program
    };
    writeSettings(iniText(server->port()));
    const QString target = folder + QStringLiteral("/yearopen");
    const QString kept = target + QStringLiteral(".sig");
    UpdateServer update(options());
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.remote);
        QFile::remove(kept);
        // An old program with mode 0700 is put back before each case, so a refusal is seen to
        // leave both its content and its mode.
        writeFile(target, "#!/bin/sh\necho old\n");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);

        const bool result = update.fetchProgram(QString::fromLatin1(c.remote), folder, QStringLiteral("yearopen"));
        EXPECT_EQ(result, c.kept) << update.lastError().toStdString();
        if (c.kept) {
            EXPECT_EQ(readFile(target), program);
            // A kept program ends up 0755, whatever mode the old one had.
            EXPECT_EQ(modeOf(target), 0755u);
            // The served signature is kept beside the program as "<name>.sig", byte for byte; a
            // later fetch reads its version from it.
            EXPECT_EQ(readFile(kept), readFile(remoteRoot->path() + QLatin1Char('/') + c.remote + ".sig"));
            EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("yearopen"), QStringLiteral("yearopen.sig")}));
        } else {
            expectNoSecrets(update);
            EXPECT_TRUE(update.lastError().contains(QString::fromUtf8(c.errorMentions)))
                << update.lastError().toStdString();
            EXPECT_EQ(readFile(target), "#!/bin/sh\necho old\n");
            EXPECT_EQ(modeOf(target), 0700u);
            EXPECT_EQ(entries(folder), QStringList{QStringLiteral("yearopen")});
        }
    }

    // A program that was not there before arrives executable.
    EXPECT_TRUE(update.fetchProgram(QStringLiteral("tavira/good"), folder, QStringLiteral("pelmator")));
    EXPECT_EQ(modeOf(folder + QStringLiteral("/pelmator")), 0755u);
    // A remote path that climbs is refused for programs too, and nothing is written.
    EXPECT_FALSE(update.fetchProgram(QStringLiteral("tavira/../tavira/good"), folder, QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x")));
}

// The version of the program in place is that of its signature kept beside
// it; a release older than that is refused, an equal or newer one is taken.
TEST_F(UpdateServerTest, OlderProgramIsRefused) {
    const QString remoteProgram = remoteRoot->path() + QStringLiteral("/tavira/rolvand");
    const auto serve = [&](const QByteArray& version, const QByteArray& bytes) {
        writeFile(remoteProgram, bytes);
        writeFile(remoteProgram + QStringLiteral(".sig"), signatureFile("tavira/rolvand", version, bytes, secretKey));
    };
    // Each release differs by its text prefix and random tail, so readFile(target) shows which one
    // is in place.
    const QByteArray v705 = "release 7.05" + randomBytes(3000), v701 = "release 7.01" + randomBytes(3000),
                     v710 = "release 7.10" + randomBytes(3000);
    writeSettings(iniText(server->port()));
    const QString target = folder + QStringLiteral("/26rolvand");
    UpdateServer update(options());
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    const auto fetch = [&] { return update.fetchProgram(QStringLiteral("tavira/rolvand"), folder, QStringLiteral("26rolvand")); };

    struct Step {
        const char* what;
        // References: `&step.served == &step.expected` compares addresses, so a step expects the
        // fetch to be taken exactly when the program in place afterwards is the one served. For
        // example, served v701 with expected v705 gives two different objects, so a refusal is
        // expected.
        const QByteArray& served;
        const char* version;
        const QByteArray& expected;  // the program in place after the step
    };
    const Step steps[] = {
        {"first download: no version known", v705, "7.05", v705},
        {"older than the one in place", v701, "7.01", v705},
        {"the same version again", v705, "7.05", v705},
        {"newer", v710, "7.10", v710},
        {"older than the newer one", v705, "7.05", v710},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        serve(step.version, step.served);
        const QByteArray keptBefore = readFile(target + QStringLiteral(".sig"));
        const bool taken = fetch();
        EXPECT_EQ(taken, &step.served == &step.expected) << update.lastError().toStdString();
        EXPECT_EQ(readFile(target), step.expected);
        if (!taken) {
            expectNoSecrets(update);
            EXPECT_TRUE(update.lastError().contains(QLatin1String(step.version))) << update.lastError().toStdString();
            EXPECT_TRUE(update.lastError().contains(QStringLiteral("régebbi"))) << update.lastError().toStdString();
            // A refused release leaves the kept signature, and so the recorded version, as it was.
            EXPECT_EQ(readFile(target + QStringLiteral(".sig")), keptBefore);
        }
        EXPECT_EQ(entries(folder), (QStringList{QStringLiteral("26rolvand"), QStringLiteral("26rolvand.sig")}));
    }

    // A kept signature of another program, or one not made with the key, gives no version.
    writeFile(target + QStringLiteral(".sig"), signatureFile("tavira/tavira", "9.99", v710, secretKey));
    serve("7.01", v701);
    EXPECT_TRUE(fetch()) << update.lastError().toStdString();
    SecretKey otherSecret{};
    platform::UpdateKey otherPublic{};
    crypto_sign_keypair(otherPublic.data(), otherSecret.data());
    // The kept signature is made with another key, so it gives no version either, and 7.05
    // replaces 7.01.
    writeFile(target + QStringLiteral(".sig"), signatureFile("tavira/rolvand", "9.99", v701, otherSecret));
    serve("7.05", v705);
    EXPECT_TRUE(fetch()) << update.lastError().toStdString();
    EXPECT_EQ(readFile(target), v705);
}

// A fresh installation has no signature kept beside its programs: its own
// version is the floor, so no older release replaces it, in the order of
// release numbers ("7.9" is older than "7.10"), while a kept signature of a
// newer release raises the floor.
TEST_F(UpdateServerTest, AFreshInstallationTakesNoReleaseOlderThanItself) {
    // By default the floor is the running program's own version.
    EXPECT_EQ(UpdateServerOptions{}.lowestVersion, platform::programVersion());
    EXPECT_FALSE(platform::programVersion().isEmpty());

    const QString remoteProgram = remoteRoot->path() + QStringLiteral("/tavira/yearopen");
    const QByteArray bytes = "yearopen" + randomBytes(2000);
    writeSettings(iniText(server->port()));
    const QString target = folder + QStringLiteral("/yearopen");
    struct Case {
        const char* installation;  // the installation's version
        const char* kept;          // the version of the kept signature; none when empty
        const char* served;
        bool taken;
    };
    // The floor is the higher of the installation's version and the kept one. With 7.10 and no
    // kept file, 6.00, 7.9 and 7.09 are refused. A kept 7.20 raises the floor, so 7.15 is refused.
    // A kept 7.05 leaves it at 7.10, so 7.09 is refused and 7.10 taken.
    const Case cases[] = {
        {"7.10", "", "6.00", false},   {"7.10", "", "7.9", false},   {"7.10", "", "7.09", false},
        {"7.10", "", "7.10", true},    {"7.10", "", "7.11", true},   {"7.10", "", "10.01", true},
        {"9.99", "", "10.01", true},   {"7.10", "7.20", "7.15", false}, {"7.10", "7.05", "7.09", false},
        {"7.10", "7.05", "7.10", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installation) + " / kept " + c.kept + " / served " + c.served);
        QFile::remove(target);
        QFile::remove(target + QStringLiteral(".sig"));
        // An empty kept version means no signature is written beside the program.
        if (*c.kept) writeFile(target + QStringLiteral(".sig"), signatureFile("tavira/yearopen", c.kept, bytes, secretKey));
        writeFile(remoteProgram, bytes);
        writeFile(remoteProgram + QStringLiteral(".sig"), signatureFile("tavira/yearopen", c.served, bytes, secretKey));
        UpdateServerOptions o = options();
        o.lowestVersion = QString::fromLatin1(c.installation);
        UpdateServer update(o);
        ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
        EXPECT_EQ(update.fetchProgram(QStringLiteral("tavira/yearopen"), folder, QStringLiteral("yearopen")), c.taken)
            << update.lastError().toStdString();
        EXPECT_EQ(QFileInfo::exists(target), c.taken);
        if (!c.taken) {
            EXPECT_TRUE(update.lastError().contains(QStringLiteral("régebbi"))) << update.lastError().toStdString();
            EXPECT_TRUE(update.lastError().contains(QLatin1String(c.served))) << update.lastError().toStdString();
        }
    }
}

TEST(ProgramVersions, ReleasesCompareByTheirNumbersAndTheOfferByText) {
    struct Case {
        const char* a;
        const char* b;
        bool older;   // versionOlder(a, b)
        bool before;  // versionBefore(a, b): the update offer's text order
    };
    // versionOlder compares the numbers part by part: 7.9 < 7.10, and 7.010 equals 7.10.
    // versionBefore compares the text: "7.10" comes before "7.9" and "7.010" before "7.10". "7.x"
    // is neither older than nor before "7.10", and an empty version is both against "6.00".
    const Case cases[] = {
        {"7.9", "7.10", true, false},  {"7.10", "7.9", false, true},  {"9.99", "10.01", true, false},
        {"7.05", "7.10", true, true},  {"7.10", "7.10", false, false}, {"7.010", "7.10", false, true},
        {"7.1", "7.1.2", true, true},  {"7.1.2", "7.1", false, false}, {"00.0", "7.02", true, true},
        {"7.10a", "7.10b", true, true}, {"7.x", "7.10", false, false}, {"", "6.00", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        EXPECT_EQ(platform::versionOlder(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.older);
        EXPECT_EQ(platform::versionBefore(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.before);
    }
}

// TLS unless the settings turn it off; no password is sent on a connection
// that is not encrypted unless they do.
TEST_F(UpdateServerTest, TransportFollowsTheSettings) {
    // Both servers write one command log. Each command is logged with the transport it arrived
    // over, as in "PASS tls", which the checks below rely on.
    const QString commandLog = scratch.path() + QStringLiteral("/commands.txt");
    FtpServer tlsServer(remoteRoot->path(), {QStringLiteral("--command-log"), commandLog});
    FtpServer plainServer(remoteRoot->path(), {QStringLiteral("--command-log"), commandLog}, Transport::Plain);
    ASSERT_NE(tlsServer.port(), 0);
    ASSERT_NE(plainServer.port(), 0);
    const QString noCaFile = QStringLiteral("[update-server]\nhost=127.0.0.1\nport=%1\nuser=%2\npassword=%3\n")
                                 .arg(tlsServer.port())
                                 .arg(kUser, kPassword);

    struct Case {
        const char* what;
        QString settings;
        bool connects;
        const char* passSentAs;  // how PASS reached the server: "tls", "plain" or "" (not at all)
        const char* errorMentions;
    };
    const Case cases[] = {
        {"TLS server, its certificate trusted", ftp_test::settingsText(tlsServer.port()), true, "tls", ""},
        {"TLS server, certificate not trusted", noCaFile, false, "", "127.0.0.1"},
        {"TLS server, tls off", ftp_test::settingsText(tlsServer.port(), Transport::Plain), false, "", "127.0.0.1"},
        {"plain server, TLS asked for", ftp_test::settingsText(plainServer.port()), false, "", "titkosított"},
        {"plain server, tls off", ftp_test::settingsText(plainServer.port(), Transport::Plain), true, "plain", ""},
        {"certificate file missing", QString(noCaFile) + QStringLiteral("ca-file = nincs.pem\n"), false, "",
         "ca-file"},
        {"tls neither on nor off", ftp_test::settingsText(tlsServer.port()) + QStringLiteral("tls = talán\n"), false,
         "", "tls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the fetched file are removed per case, so each case judges only its own
        // commands and download.
        QFile::remove(commandLog);
        QFile::remove(folder + QLatin1Char('/') + files::kReportLines);
        writeSettings(c.settings);

        UpdateServer update(options());
        EXPECT_EQ(update.connect(), c.connects) << update.lastError().toStdString();
        if (c.connects) {
            EXPECT_TRUE(update.fetch(files::remote(files::kReportLines), folder, files::kReportLines))
                << update.lastError().toStdString();
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + files::kReportLines), reportLines);
        } else {
            expectNoSecrets(update);
            EXPECT_TRUE(update.lastError().contains(QString::fromUtf8(c.errorMentions)))
                << update.lastError().toStdString();
        }
        update.disconnect();
        const QList<QByteArray> commands = readFile(commandLog).split('\n');
        // tls, plain, or empty when PASS never reached the server.
        const QByteArray pass = commands.contains("PASS tls") ? "tls" : commands.contains("PASS plain") ? "plain" : "";
        EXPECT_EQ(pass, QByteArray(c.passSentAs)) << readFile(commandLog).toStdString();
        if (QByteArray(c.passSentAs) == "tls") {
            // AUTH TLS itself is the one command sent before the encryption.
            EXPECT_EQ(commands.first(), "AUTH plain");
            for (const QByteArray& command : commands.mid(1))
                EXPECT_TRUE(command.isEmpty() || command.endsWith(" tls")) << command.toStdString();
        }
    }
}

TEST_F(UpdateServerTest, ByDefaultOnlyTheBuiltInKeyIsTrusted) {
    // The test's key pair is made now, so it is never the built-in key, which
    // is either a release key or none.
    writeSettings(iniText(server->port()));
    // Default options trust only the built-in key, and the test's key pair is fresh, so the signed
    // program is refused.
    UpdateServer update;
    ASSERT_TRUE(update.connect()) << update.lastError().toStdString();
    EXPECT_FALSE(update.fetchProgram(QStringLiteral("tavira/good"), folder, QStringLiteral("yearopen")));
    expectNoSecrets(update);
    // The refused program leaves nothing in the folder, not even its signature.
    EXPECT_TRUE(entries(folder).isEmpty());
    EXPECT_TRUE(update.fetch(files::remote(files::kManual), folder, files::kManual)) << "other files still arrive";
}

// Looks for "libcurl" in the paths of the objects mapped into this process, as /proc/self/maps
// lists them.
bool curlLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libcurl");
}

// libcurl is loaded by the first connection that the settings ask for, not
// at the start: in a fresh process (this program again, --curl-probe), no
// settings leave it out, a server down loads it.
TEST_F(UpdateServerTest, LibcurlIsLoadedOnlyWhenASettingAsksForAServer) {
    // A fresh process is needed because the earlier tests have already loaded libcurl into this
    // one.
    QProcess probe;
    probe.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--curl-probe"), scratch.path() + "/probe"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "at start: no; no settings: no, refused; server down: yes, refused");
}

// The probe: what is mapped at the start, after a connection without
// settings, and after one to a server that is down.
int curlProbe(const QString& folder) {
    // The probe gets a configuration folder of its own, at first with no settings in it.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    QDir().mkpath(folder + QStringLiteral("/tavira"));
    auto yes = [](bool b) { return b ? "yes" : "no"; };
    std::string said = std::string("at start: ") + yes(curlLoaded());
    {
        // Without settings the connection is refused before libcurl is loaded.
        UpdateServer none{UpdateServerOptions{}};
        const bool connected = none.connect();
        said += std::string("; no settings: ") + yes(curlLoaded()) + (connected ? ", connected" : ", refused");
    }
    // Settings at mode 0600 pointing at a closed port are accepted, so a connection is attempted,
    // which loads libcurl even though it fails.
    writeFile(UpdateServer::settingsPath(), ftp_test::settingsText(closedPort(), Transport::Tls, kPassword).toUtf8());
    ::chmod(QFile::encodeName(UpdateServer::settingsPath()).constData(), 0600);
    UpdateServer down{UpdateServerOptions{}};
    const bool connected = down.connect();
    said += std::string("; server down: ") + yes(curlLoaded()) + (connected ? ", connected" : ", refused");
    std::printf("%s\n", said.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The probe mode is checked before InitGoogleTest, so the probe's arguments never reach the
    // test runner.
    if (argc == 3 && std::strcmp(argv[1], "--curl-probe") == 0) return curlProbe(QString::fromLocal8Bit(argv[2]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
