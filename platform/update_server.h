// The update server: an FTP account from which the program fetches its
// manual, tables and new programs.
//
// Where it is and how to log in is read from update-server.ini in the user's
// configuration folder (registry::configFolder()); its keys are described in
// platform/update_settings.h. The file must be readable by its owner only
// (mode 0600); a file that the group or others may read or write is not used.
// Nothing of it is built into the program, logged or shown: error texts name
// the host at most.
//
// The connection is FTP over TLS (explicit: AUTH TLS, then the log-in and
// every transfer protected), the server's certificate checked against the
// system's certificates or the settings' ca-file. A server that offers no TLS
// is not logged in to, so the password never crosses the network in the
// clear, unless the settings say tls = off.
//
// One UpdateServer serves one run of a caller: connect(), any number of
// fetches over the same connection, disconnect(). A failed connect() costs
// one attempt; the fetches after it fail at once. No call throws and none
// retries. A fetch downloads to a temporary file beside the target
// ("<name>.XXXXXX.tmp", which the company opening's clean-up of *.tmp also
// removes after a crash) and renames it over the target only when it is
// complete, so a failed fetch leaves the old file as it was and no temporary
// file behind.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "platform/program_signature.h"
#include "platform/signing_key.h"

namespace platform {

struct UpdateServerOptions {
    // Downloaded programs must be signed with the secret key of this one.
    UpdateKey publicKey = kUpdatePublicKey;
    // No downloaded program older than this release is kept (versionOlder):
    // the version of the programs of this installation.
    QString lowestVersion = programVersion();
    // Reaching the server and logging in.
    std::chrono::seconds connectTimeout{4};
    // A transfer or a server answer that moves no byte for this long ends.
    std::chrono::seconds stallTimeout{30};
    // When set, the run ends by then whatever the server does: every connect
    // and fetch is cut at this time, and those asked after it fail at once
    // without reaching the server (setDeadline moves it).
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

// The time that several runs of fetches may take in all. Each run takes its
// deadline from what is left when it starts, and what it spent is taken off
// when it stops; the time between the runs (a question waiting for the user)
// is not counted.
class FetchBudget {
public:
    explicit FetchBudget(std::chrono::milliseconds total) : left_(total) {}
    // The deadline of the fetches from now on; the clock runs until stop().
    std::chrono::steady_clock::time_point start();
    // The time since start() is spent.
    void stop();
    std::chrono::milliseconds left() const { return left_; }

private:
    std::chrono::milliseconds left_;
    std::optional<std::chrono::steady_clock::time_point> started_;
};

// The most a download may bring: far above any file of the server (the
// manual is a few MB, a table or a list far less); a program may be larger.
inline constexpr qint64 kFetchSizeLimit = qint64(64) << 20;
inline constexpr qint64 kProgramSizeLimit = qint64(256) << 20;

class UpdateServer {
public:
    explicit UpdateServer(UpdateServerOptions options = {});
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Reads the settings and logs in. False, with lastError(), when the
    // settings are missing or refused (no network then) or the server cannot
    // be reached or refuses the log-in.
    bool connect();
    bool connected() const { return handle_ != nullptr; }

    // Downloads remotePath (relative to the login folder, "tavira/konyveles.pdf")
    // into folder/fileName, replacing what was there. fileName is a plain
    // file name; remotePath is refused when it starts with "/" or has an
    // empty, "." or ".." part.  A file larger than sizeLimit is refused (one
    // the server announces so before it is sent, else as soon as its bytes
    // pass the limit): the download is dropped and the old file kept.
    bool fetch(const QString& remotePath, const QString& folder, const QString& fileName,
               qint64 sizeLimit = kFetchSizeLimit);

    // A program: remotePath and its signature file remotePath + ".sig"
    // (platform/program_signature.h). Kept as folder/fileName, mode 0755,
    // only when the signature verifies against the public key, names
    // remotePath, covers the bytes downloaded and gives a version not older
    // than the installation's (options' lowestVersion) nor than the one kept
    // there (known from folder/fileName + ".sig", which is written beside the
    // program with it). Otherwise nothing changes and
    // lastError() says why.  A program larger than kProgramSizeLimit is
    // refused as fetch refuses a file.
    bool fetchProgram(const QString& remotePath, const QString& folder, const QString& fileName);

    // Closes the connection; fetches fail until the next connect().
    void disconnect();

    // The time by which the run ends (UpdateServerOptions::deadline), for the
    // calls from now on; none: only the timeouts above.
    void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) { options_.deadline = deadline; }

    // Why the last call failed, in Hungarian, for the user; empty after a success.
    QString lastError() const { return error_; }

    // The settings file's path.
    static QString settingsPath();

private:
    bool fail(const QString& message);
    bool checkTarget(const QString& remotePath, const QString& folder, const QString& fileName);
    bool download(const QString& remotePath, int fd, QByteArray* memory, qint64 sizeLimit);
    bool limitToDeadline(void* handle);
    QString installedVersion(const QString& remotePath, const QString& signatureCopy) const;

    UpdateServerOptions options_;
    void* handle_ = nullptr;  // the CURL easy handle of this run
    QString baseUrl_;         // "ftp://host:port/"
    QString host_;
    QString error_;
};

}  // namespace platform
