// The FTP server of the update-server tests (ftp_server.py, pyftpdlib on
// 127.0.0.1) as a child process, and a port where nobody listens.  The
// server stops when destroyed (bounded), and by itself when the test process
// is gone or its lifetime is over.
//
// It speaks FTP over TLS unless asked for plain FTP, with a certificate for
// 127.0.0.1 made for this test process (certificateFile(), which the client
// trusts through the settings' ca-file; settingsText() writes them).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ftp_test {

// The one account the server knows.
inline const QString kUser = QStringLiteral("konyvelo_7Qx");
inline const QString kPassword = QStringLiteral("Jelsz0-titk");  // 11 characters, as the real one

// The server's certificate and key, made once per process (openssl) in a
// folder removed at its end: a self-signed certificate for 127.0.0.1, which
// is its own certificate authority. Empty when openssl failed.
struct Certificate {
    QString certificateFile;
    QString keyFile;
    QByteArray errors;
};

inline const Certificate& certificate() {
    static const Certificate made = [] {
        static QTemporaryDir folder;
        Certificate c;
        const QString cert = folder.filePath(QStringLiteral("server-cert.pem"));
        const QString key = folder.filePath(QStringLiteral("server-key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            c.errors = "openssl: " + openssl.readAllStandardError();
            return c;
        }
        c.certificateFile = cert;
        c.keyFile = key;
        return c;
    }();
    return made;
}

inline QString certificateFile() { return certificate().certificateFile; }

enum class Transport { Tls, Plain };

// update-server.ini for the server on port; Transport::Tls trusts the test
// certificate, Transport::Plain says tls = off.
inline QString settingsText(int port, Transport transport = Transport::Tls, const QString& password = kPassword) {
    QString text = QStringLiteral("[update-server]\nhost = 127.0.0.1\nport = %1\nuser = %2\npassword = %3\n")
                       .arg(port)
                       .arg(kUser, password);
    if (transport == Transport::Tls)
        text += QStringLiteral("ca-file = %1\n").arg(certificateFile());
    else
        text += QStringLiteral("tls = off\n");
    return text;
}

class FtpServer {
public:
    // Serves root; extra: more options of the script (--login-log,
    // --command-log, --stall-after). port() is 0 when the server did not
    // start, and errors() then says why.
    explicit FtpServer(const QString& root, const QStringList& extra = {}, Transport transport = Transport::Tls) {
        QStringList args{QStringLiteral(TAVIRA_FTP_SERVER_SCRIPT),
                         QStringLiteral("--root"), root,
                         QStringLiteral("--user"), kUser,
                         QStringLiteral("--password"), kPassword,
                         QStringLiteral("--lifetime"), QStringLiteral("120")};
        if (transport == Transport::Tls) {
            if (certificate().certificateFile.isEmpty()) {
                startErrors_ = certificate().errors;
                return;
            }
            args += {QStringLiteral("--tls-cert"), certificate().certificateFile,
                     QStringLiteral("--tls-key"), certificate().keyFile};
        }
        args += extra;
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && timer.elapsed() < 60000)
            process_.waitForReadyRead(500);
        port_ = process_.readLine().trimmed().toInt();
    }
    ~FtpServer() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return port_; }
    QByteArray errors() { return startErrors_ + process_.readAllStandardError(); }

private:
    QProcess process_;
    QByteArray startErrors_;
    int port_ = 0;
};

// A port on 127.0.0.1 with nobody listening.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Writes settingsText(port) at path (the client's settings file), readable
// by its owner only; false when it could not be written.
inline bool writeSettings(const QString& path, int port) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    const QByteArray text = settingsText(port).toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return false;
    f.close();
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace ftp_test
