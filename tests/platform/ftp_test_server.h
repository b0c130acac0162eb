// The FTP server of the update-server tests (ftp_server.py, pyftpdlib on
// 127.0.0.1) as a child process, and a port where nobody listens.  The
// server stops when destroyed (bounded), and by itself when the test process
// is gone or its lifetime is over.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ftp_test {

// The one account the server knows.
inline const QString kUser = QStringLiteral("konyvelo_7Qx");
inline const QString kPassword = QStringLiteral("Jelsz0-titk");  // 11 characters, as the real one

class FtpServer {
public:
    // Serves root; extra: more options of the script (--login-log, --stall-after).
    // port() is 0 when the server did not start, and errors() then says why.
    explicit FtpServer(const QString& root, const QStringList& extra = {}) {
        QStringList args{QStringLiteral(TAVIRA_FTP_SERVER_SCRIPT),
                         QStringLiteral("--root"), root,
                         QStringLiteral("--user"), kUser,
                         QStringLiteral("--password"), kPassword,
                         QStringLiteral("--lifetime"), QStringLiteral("120")};
        args += extra;
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning && timer.elapsed() < 15000)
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
    QByteArray errors() { return process_.readAllStandardError(); }

private:
    QProcess process_;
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

}  // namespace ftp_test
