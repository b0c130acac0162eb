/*
 * Fetches files and signed programs from an FTP server over one libcurl connection, with TLS when
 * the settings ask for it. connect reads and checks update-server.ini, loads libcurl on first need
 * and logs in, keeping the handle for later calls. fetch and fetchProgram then resolve the local
 * target, check the names, stream the download into a temporary file beside it under a size cap
 * and rename it into place. fetchProgram first takes the signature into memory, verifies it and
 * compares versions, then checks the file's SHA-256 before keeping the signature and then the
 * program. Failures store a message through fail and return false.
 */
#include "platform/update_server.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/file_writer.h"
#include "platform/input_file.h"
#include "platform/program_signature.h"
#include "platform/quoted_text.h"
#include "platform/registry.h"
#include "platform/update_files.h"
#include "platform/update_settings.h"
#include "tables/paths.h"

namespace platform {

namespace {

// The settings file is refused beyond this size, judged by its reported size and by the bytes
// actually read.
constexpr qint64 kSettingsSizeLimit = 64 * 1024;

// Runs from every UpdateServer constructor, so libsodium is initialised before TempFile::sha256
// runs for an instance.
void initLibraries() {
    // Safe to call more than once; the static makes it happen once, before
    // the first signature is checked.
    static const bool done = sodium_init() >= 0;
    (void)done;
}

// libcurl, loaded at the first connection that the settings ask for: a
// start with no server to ask (most starts, and every start without
// update-server.ini) loads none of its thirty-odd libraries, whose loading
// and symbol binding took a tenth of the program's start.  Null when the
// library cannot be loaded.
struct CurlLibrary {
    // Each pointer holds the libcurl function of the same name, bound by dlsym in curlLibrary.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_easy_escape) escape = nullptr;
    decltype(&curl_free) free = nullptr;
};
constexpr const char* kCurlLibrary = "libcurl.so.4";
const CurlLibrary* curlLibrary() {
    // The lambda runs once. A failed dlopen or any unbound symbol makes this and every later call
    // return null without retrying, and connect then reports the library as missing. The
    // CurlLibrary is itself static, so the returned pointer stays valid.
    static const CurlLibrary* library = []() -> const CurlLibrary* {
        void* handle = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static CurlLibrary l;
        auto bind = [handle](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        // All eight symbols must bind; the chain stops at the first one that does not.
        if (!bind(l.globalInit, "curl_global_init") || !bind(l.easyInit, "curl_easy_init") ||
            !bind(l.setopt, "curl_easy_setopt") || !bind(l.perform, "curl_easy_perform") ||
            !bind(l.cleanup, "curl_easy_cleanup") || !bind(l.strerror, "curl_easy_strerror") ||
            !bind(l.escape, "curl_easy_escape") || !bind(l.free, "curl_free"))
            return nullptr;
        // Global initialisation happens here once, before connect makes any easy handle.
        l.globalInit(CURL_GLOBAL_DEFAULT);
        return &l;
    }();
    return library;
}
// Only called once curlLibrary() gave a library (a handle exists).
const CurlLibrary& curlApi() { return *curlLibrary(); }

CURL* curl(void* handle) { return static_cast<CURL*>(handle); }

// --- settings ---------------------------------------------------------------

// Reads fd to its end, or to one byte past limit. False on a read error.
bool readUpTo(int fd, qint64 limit, QByteArray& bytes) {
    // Stops once more than limit bytes are held, so at most limit plus one buffer is kept; the
    // caller reads a size above limit as too large. A read cut by a signal is repeated.
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, n);
        if (bytes.size() > limit) return true;
    }
}

// Only the permission bits, as four zero-padded octal digits: a regular file's 0100600 gives
// "0600".
QString modeText(mode_t mode) { return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0')); }

std::optional<UpdateServerSettings> readSettings(QString& error) {
    const QString path = UpdateServer::settingsPath();
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    // Opened without blocking: a FIFO or a device is refused by its type.
    const InputOpen opened = openInput(file, O_RDONLY);
    // A missing file gets its own message; every other refusal is worded by inputRefusal.
    if (opened.status == InputOpen::Status::Missing) {
        error = QStringLiteral("Nincs beállítva frissítési szerver (hiányzik a %1 fájl).").arg(path);
        return std::nullopt;
    }
    if (!opened.ok()) {
        error = QString::fromStdString(inputRefusal(opened, file, kSettingsSizeLimit, "A frissítési szerver beállításainak fájlja"));
        return std::nullopt;
    }
    const OpenFd closer(opened.fd);
    const int fd = opened.fd;

    struct stat st {};
    // fstat works on the opened descriptor, so the file checked is the one that is read, whatever
    // later happens to the path.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("A frissítési szerver beállításai (%1) nem egy közönséges fájlban vannak.").arg(path);
        return std::nullopt;
    }
    // Any read or write bit for group or others refuses the file, which holds the password. 0600
    // and 0700 pass; 0640 and 0606 do not.
    if (st.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) {
        error = QStringLiteral(
                    "A frissítési szerver beállításait (%1) mások is olvashatják vagy írhatják "
                    "(jogosultság: %2), ezért a program nem használja őket. "
                    "Tegye csak a saját felhasználója számára olvashatóvá: chmod 600 %1")
                    .arg(path, modeText(st.st_mode));
        return std::nullopt;
    }
    const QString tooLarge = QStringLiteral("A frissítési szerver beállításainak fájlja (%1) túl nagy: legfeljebb %2 lehet.")
                                 .arg(path, QString::fromStdString(sizeText(kSettingsSizeLimit)));
    // The reported size is checked first; readUpTo still stops at the limit in case the file grows
    // between fstat and the read.
    if (st.st_size > kSettingsSizeLimit) {
        error = tooLarge;
        return std::nullopt;
    }

    QByteArray bytes;
    if (!readUpTo(fd, kSettingsSizeLimit, bytes)) {
        error = QStringLiteral("A frissítési szerver beállításai nem olvashatók (%1): %2.")
                    .arg(path, QString::fromStdString(systemErrorText(errno)));
        return std::nullopt;
    }
    if (bytes.size() > kSettingsSizeLimit) {
        error = tooLarge;
        return std::nullopt;
    }
    return parseUpdateServerSettings(bytes, path, error);
}

// --- names ------------------------------------------------------------------

bool hasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// Accepts only a relative path of non-empty components joined by forward slashes.
// "tavira/nav/bszamla.dbf" passes, while "/x", "tavira//x", "tavira/", "a\b" and "../x" fail.
bool safeRemotePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        hasControlCharacter(path))
        return false;
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

// A single path component with no folder part, and neither "." nor "..".
bool plainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !hasControlCharacter(name);
}

// Common codes get a fixed text. Any other code falls back on libcurl's own text, so this is
// called only once the library is loaded.
QString reasonText(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("a szerver neve nem található");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("a szerver nem érhető el");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("a szerver nem válaszolt időben");
    case CURLE_LOGIN_DENIED: return QStringLiteral("a szerver nem fogadta el a bejelentkezést");
    case CURLE_REMOTE_FILE_NOT_FOUND: return QStringLiteral("a fájl nincs a szerveren");
    case CURLE_REMOTE_ACCESS_DENIED: return QStringLiteral("a szerver nem engedi elérni");
    case CURLE_PARTIAL_FILE: return QStringLiteral("a letöltés félbeszakadt");
    case CURLE_WRITE_ERROR: return QStringLiteral("a letöltött adat nem írható ki");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return QStringLiteral("megszakadt a kapcsolat");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("a szerver nem támogatja a titkosított kapcsolatot (a jelszó titkosítatlanul nem "
                              "megy át; titkosítás nélkül csak a beállításokban adott tls = off mellett kapcsolódik)");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("a szerver tanúsítványa nem ellenőrizhető (ha a szervernek saját tanúsítványa van, "
                              "a ca-file beállítás adhatja meg)");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("a tanúsítványfájl (ca-file) nem olvasható");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("a titkosított kapcsolat nem jött létre");
    default: return QString::fromUtf8(curlApi().strerror(code));
    }
}

// --- files ------------------------------------------------------------------

// A temporary file beside the target, removed unless it was put in place.
class TempFile {
public:
    // mkostemps fills the six Xs and keeps the four-character ".tmp" suffix, for example
    // konyveles.pdf.Ab12Cd.tmp in the target's folder, so the later rename stays within one file
    // system. O_CLOEXEC keeps the descriptor out of started programs. The path is recorded only on
    // success, so the destructor removes only a file made here.
    bool create(const QString& folder, const QString& fileName) {
        std::string pattern = QFile::encodeName(folder + QLatin1Char('/') + fileName).toStdString() + ".XXXXXX.tmp";
        fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
        if (fd_ < 0) return false;
        ::flock(fd_, LOCK_EX | LOCK_NB);  // being written: the opening's clean-up passes it over
        path_ = pattern;
        return true;
    }
    // Closes the descriptor unless commit already has, and removes the temporary file unless
    // commit cleared its path after the rename.
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

    // The SHA-256 of what the file holds.
    bool sha256(std::array<unsigned char, crypto_hash_sha256_BYTES>& digest) const {
        // pread from offset zero reads the whole file, wherever the writes left the file position.
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        std::vector<unsigned char> buffer(1 << 16);
        off_t offset = 0;
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer.data(), buffer.size(), offset);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            crypto_hash_sha256_update(&state, buffer.data(), static_cast<unsigned long long>(n));
            offset += n;
        }
        crypto_hash_sha256_final(&state, digest.data());
        return true;
    }

    // Gives the file its mode, writes it to disk and renames it over target.
    bool commit(const QString& target, mode_t mode) {
        const std::string targetPath = QFile::encodeName(target).toStdString();
        // Mode and data reach the disk before the rename, so the target name never shows partial
        // content or the temporary file's mode.
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) return false;
        const int fd = fd_;
        // fd_ is cleared before close, so the destructor does not close it again after a failed
        // close; it still removes the temporary file.
        fd_ = -1;
        if (::close(fd) != 0) return false;
        if (::rename(path_.c_str(), targetPath.c_str()) != 0) return false;
        // An empty path marks the file as placed, so the destructor leaves it alone.
        path_.clear();
        return true;
    }

private:
    int fd_ = -1;
    std::string path_;
};

// The folder and the file a fetch writes, each the existing one whatever its
// letter case (KONYVELES.PDF is replaced, not joined by konyveles.pdf).
void resolveTarget(const QString& folder, const QString& fileName, QString& resolvedFolder, QString& target) {
    // value_or(f): when resolution gives nothing, the given folder is used unchanged. The file
    // itself is resolved under the given folder path.
    const std::filesystem::path f = QFile::encodeName(folder).toStdString();
    resolvedFolder = QFile::decodeName(tables::resolvePath(f).value_or(f).c_str());
    const std::filesystem::path t = tables::resolveForWriting(f / QFile::encodeName(fileName).toStdString());
    // The name is the file's own; a name with a folder in it is refused by checkTarget.
    target = plainFileName(fileName) ? resolvedFolder + QLatin1Char('/') + QFile::decodeName(t.filename().c_str())
                                     : resolvedFolder + QLatin1Char('/') + fileName;
}

// The mode a fetched file gets: that of the file it replaces, or rw-r--r--.
mode_t dataFileMode(const QString& target) {
    struct stat st {};
    // lstat does not follow a link, so a symlink, another non-regular file or no file gives 0644.
    // Of a regular file only the 0777 bits are kept, which drops setuid, setgid and sticky bits.
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
    return 0644;
}

// Where a download goes: a file (fd) or memory, never more than limit bytes.
struct Sink {
    // A non-null memory takes the data in preference to fd. written counts every accepted byte,
    // and tooLarge tells a size refusal apart from a write failure.
    int fd = -1;
    QByteArray* memory = nullptr;
    qint64 limit = 0;
    qint64 written = 0;
    bool tooLarge = false;
};

// This is libcurl's write callback: returning less than total ends the transfer with a write
// error. The limit can be met exactly. With limit 100 and 90 written, a 10-byte chunk is kept,
// while a 20-byte one sets tooLarge and returns 0.
size_t writeToSink(char* data, size_t size, size_t count, void* userData) {
    auto* sink = static_cast<Sink*>(userData);
    const size_t total = size * count;
    // Past the limit the transfer ends before the bytes are kept: what was
    // written stays in the temporary file, which is then removed.
    if (sink->written + static_cast<qint64>(total) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->written += static_cast<qint64>(total);
    if (sink->memory) {
        sink->memory->append(data, static_cast<qsizetype>(total));
        return total;
    }
    size_t done = 0;
    while (done < total) {
        // Short writes are continued until the whole chunk is written.
        const ssize_t n = ::write(sink->fd, data + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;  // curl ends the transfer with a write error
        done += static_cast<size_t>(n);
    }
    return total;
}

}  // namespace

// --- FetchBudget --------------------------------------------------------------

std::chrono::steady_clock::time_point FetchBudget::start() {
    // The first call starts the clock, and later calls before stop keep that start. The result is
    // the deadline: the start plus the time still left.
    if (!started_) started_ = std::chrono::steady_clock::now();
    return *started_ + left_;
}

void FetchBudget::stop() {
    if (!started_) return;
    // Spent time is taken from what was left and clamped at zero. With 10000 ms left, 3500 spent
    // leaves 6500 and 12000 spent leaves 0. Resetting started_ lets the next start open a new
    // interval.
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *started_);
    left_ = std::max(left_ - spent, std::chrono::milliseconds(0));
    started_.reset();
}

// --- UpdateServer -------------------------------------------------------------

UpdateServer::UpdateServer(UpdateServerOptions options) : options_(options) { initLibraries(); }

UpdateServer::~UpdateServer() { disconnect(); }

QString UpdateServer::settingsPath() { return registry::configFolder() + QStringLiteral("/update-server.ini"); }

// Records the message and always returns false, so callers can return its result directly.
bool UpdateServer::fail(const QString& message) {
    error_ = message;
    return false;
}

// Cuts the next transfer of handle at the deadline: its connect within the
// connect timeout or what is left, the whole transfer within what is left.
// False, with the error, when the deadline has passed.
bool UpdateServer::limitToDeadline(void* handle) {
    using namespace std::chrono;
    milliseconds connect = options_.connectTimeout;
    long total = 0;  // no limit
    if (options_.deadline) {
        const milliseconds left = duration_cast<milliseconds>(*options_.deadline - steady_clock::now());
        if (left <= milliseconds(0))
            return fail(QStringLiteral("A frissítési szerver most nem érhető el (%1): %2.")
                            .arg(host_, reasonText(CURLE_OPERATION_TIMEDOUT)));
        // With a 10 s connect timeout and 4 s to the deadline, the connect gets 4000 ms and the
        // whole transfer 4000 ms. Without a deadline, total stays 0, which libcurl takes as no
        // limit.
        connect = std::min(connect, left);
        total = static_cast<long>(left.count());
    }
    curlApi().setopt(curl(handle), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    curlApi().setopt(curl(handle), CURLOPT_TIMEOUT_MS, total);
    return true;
}

bool UpdateServer::connect() {
    // A new connect first drops any earlier handle and error, so a failed connect leaves no handle
    // behind.
    disconnect();
    error_.clear();

    QString settingsError;
    std::optional<UpdateServerSettings> settings = readSettings(settingsError);
    if (!settings) return fail(settingsError);
    // With TLS on, an unreadable ca-file is reported with its own message before libcurl is even
    // loaded.
    if (settings->tls && !settings->caFile.isEmpty() &&
        ::access(QFile::encodeName(settings->caFile).constData(), R_OK) != 0)
        return fail(QStringLiteral("A frissítési szerver tanúsítványfájlja (ca-file) nem olvasható: %1")
                        .arg(settings->caFile));

    host_ = settings->host;
    // The trailing slash makes remote paths relative to the login folder, since download appends
    // them to this URL.
    baseUrl_ = QStringLiteral("ftp://%1:%2/").arg(settings->host).arg(settings->port);

    // libcurl is loaded only here, after the settings have passed, so a start without usable
    // settings never loads it.
    if (!curlLibrary())
        return fail(QStringLiteral("A frissítési szerverhez nem indítható kapcsolat: a %1 könyvtár nem tölthető be.")
                        .arg(QString::fromLatin1(kCurlLibrary)));
    CURL* handle = curlApi().easyInit();
    if (!handle) return fail(QStringLiteral("A frissítési szerverhez nem indítható kapcsolat."));
    if (!limitToDeadline(handle)) {
        curlApi().cleanup(handle);
        return false;
    }
    // The stall count goes to two options that libcurl reads in seconds: the wait for a server
    // reply and the low-speed window.
    const long stall = static_cast<long>(options_.stallTimeout.count());
    // The handle speaks FTP alone, whatever URL it is later given.
    curlApi().setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    curlApi().setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curlApi().setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    // A transfer slower than one byte per second for the whole stall window is ended.
    curlApi().setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curlApi().setopt(handle, CURLOPT_LOW_SPEED_TIME, stall);
    curlApi().setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    if (settings->tls) {
        // Explicit FTPS: TLS before the log-in and on every transfer, or no
        // connection at all; the server's certificate and name are checked.
        curlApi().setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curlApi().setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curlApi().setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curlApi().setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes libcurl check that the certificate names the host it connected to.
        curlApi().setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings->caFile.isEmpty()) {
            const QByteArray caFile = QFile::encodeName(settings->caFile);
            curlApi().setopt(handle, CURLOPT_CAINFO, caFile.constData());  // copied by libcurl
        }
    }
    // libcurl copies string options, so the local settings may go out of scope once connect
    // returns.
    curlApi().setopt(handle, CURLOPT_USERNAME, settings->user.constData());
    curlApi().setopt(handle, CURLOPT_PASSWORD, settings->password.constData());
    // Passive mode is libcurl's default for FTP; no CURLOPT_FTPPORT.

    // Log in and stay in the login folder, transferring nothing.
    const QByteArray url = baseUrl_.toUtf8();
    curlApi().setopt(handle, CURLOPT_URL, url.constData());
    // NOBODY on the base URL makes perform log in and fetch nothing, which tests the settings. It
    // is switched off again afterwards so that later performs transfer file contents.
    curlApi().setopt(handle, CURLOPT_NOBODY, 1L);
    const CURLcode result = curlApi().perform(handle);
    if (result != CURLE_OK) {
        curlApi().cleanup(handle);
        return fail(QStringLiteral("Nem sikerült kapcsolódni a frissítési szerverhez (%1): %2.")
                        .arg(host_, reasonText(result)));
    }
    curlApi().setopt(handle, CURLOPT_NOBODY, 0L);
    // handle_ is set only after a successful log-in; checkTarget refuses every fetch while it is
    // null.
    handle_ = handle;
    return true;
}

void UpdateServer::disconnect() {
    // Nulling handle_ makes a second disconnect do nothing, such as the destructor's after an
    // explicit one.
    if (handle_) curlApi().cleanup(curl(handle_));  // closes the connection
    handle_ = nullptr;
}

// error_ is cleared first, so after a refusal it holds only this call's message. Names are checked
// before the folder and the connection.
bool UpdateServer::checkTarget(const QString& remotePath, const QString& folder, const QString& fileName) {
    error_.clear();
    if (!safeRemotePath(remotePath))
        return fail(QStringLiteral("Hibás név a frissítési szerveren: %1.").arg(quotedValue(remotePath)));
    if (!plainFileName(fileName))
        return fail(QStringLiteral("Hibás fájlnév a letöltéshez: %1.").arg(quotedValue(fileName)));
    struct stat st {};
    // stat follows links, so a symlink to a folder is accepted as that folder.
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(QStringLiteral("A letöltés mappája nem létezik: %1").arg(folder));
    if (!handle_) return fail(QStringLiteral("Nincs kapcsolat a frissítési szerverrel."));
    return true;
}

// Each path component is escaped on its own, so the slashes stay separators: "tavira/a b.txt"
// becomes the base URL plus "tavira/a%20b.txt". fd is used only when memory is null.
bool UpdateServer::download(const QString& remotePath, int fd, QByteArray* memory, qint64 sizeLimit) {
    QString url = baseUrl_;
    const QStringList parts = remotePath.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray part = parts[i].toUtf8();
        char* escaped = curlApi().escape(curl(handle_), part.constData(), static_cast<int>(part.size()));
        if (!escaped) return fail(QStringLiteral("Hibás név a frissítési szerveren: %1.").arg(quotedValue(remotePath)));
        if (i > 0) url += QLatin1Char('/');
        url += QString::fromLatin1(escaped);
        curlApi().free(escaped);
    }
    const QByteArray urlBytes = url.toUtf8();
    // The deadline is worked out again for each transfer on the shared handle.
    if (!limitToDeadline(handle_)) return false;

    Sink sink;
    sink.fd = fd;
    sink.memory = memory;
    sink.limit = sizeLimit;
    curlApi().setopt(curl(handle_), CURLOPT_URL, urlBytes.constData());
    // A server that announces a larger file is refused before a byte comes.
    curlApi().setopt(curl(handle_), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sizeLimit));
    curlApi().setopt(curl(handle_), CURLOPT_WRITEFUNCTION, writeToSink);
    curlApi().setopt(curl(handle_), CURLOPT_WRITEDATA, &sink);
    const CURLcode result = curlApi().perform(curl(handle_));
    // sink lives in this stack frame, so the handle is not left pointing at it once perform
    // returns.
    curlApi().setopt(curl(handle_), CURLOPT_WRITEDATA, nullptr);
    if (result == CURLE_OK) return true;
    // A size announced as too large and too many bytes received both give the size message; other
    // codes give the general one.
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return fail(QStringLiteral("A(z) %1 letöltése nem sikerült: a fájl nagyobb, mint %2, ennél nagyobbat a program "
                                   "nem tölt le. A meglévő fájl megmaradt.")
                        .arg(remotePath, QString::fromStdString(sizeText(static_cast<std::uint64_t>(sizeLimit)))));
    return fail(QStringLiteral("A(z) %1 letöltése nem sikerült (%2): %3.").arg(remotePath, host_, reasonText(result)));
}

bool UpdateServer::fetch(const QString& remotePath, const QString& givenFolder, const QString& fileName,
                         qint64 sizeLimit) {
    QString folder, target;
    // Resolving comes first, so checkTarget judges the folder that will actually be written,
    // whatever its letter case.
    resolveTarget(givenFolder, fileName, folder, target);
    if (!checkTarget(remotePath, folder, fileName)) return false;

    TempFile temp;
    if (!temp.create(folder, fileName))
        return fail(QStringLiteral("A(z) %1 mappába nem írható a letöltés: %2")
                        .arg(folder, QString::fromStdString(systemErrorText(errno))));
    // After any failure from here on, the TempFile destructor removes the partial file, and the
    // existing target stays as it was.
    if (!download(remotePath, temp.fd(), nullptr, sizeLimit)) return false;
    if (!temp.commit(target, dataFileMode(target)))
        return fail(QStringLiteral("A letöltött %1 nem tehető a helyére: %2")
                        .arg(target, QString::fromStdString(systemErrorText(errno))));
    syncFolder(QFile::encodeName(folder).toStdString());
    return true;
}

// The version of the program kept as target: that of the signature file
// beside it (target + ".sig") when it verifies and names remotePath; empty
// when none is known.
QString UpdateServer::installedVersion(const QString& remotePath, const QString& signatureCopy) const {
    // Every failure gives an empty version: a file that is unreadable, malformed, for another name
    // or not verified. fetchProgram then replaces the empty version with lowestVersion.
    std::string kept;
    if (!readInput(QFile::encodeName(signatureCopy).toStdString(), kProgramSignatureSizeLimit, kept).ok()) return {};
    const QByteArray bytes = QByteArray::fromStdString(kept);
    const std::optional<ProgramSignature> signature = parseProgramSignature(bytes);
    if (!signature || signature->name != remotePath || !signatureVerifies(*signature, options_.publicKey)) return {};
    return signature->version;
}

bool UpdateServer::fetchProgram(const QString& remotePath, const QString& givenFolder, const QString& fileName) {
    QString folder, target, signatureCopy;
    resolveTarget(givenFolder, fileName, folder, target);
    // The signature copy is resolved like the program, with ".sig" appended, so both land in the
    // same resolved folder.
    resolveTarget(givenFolder, fileName + update_files::kSignatureSuffix, folder, signatureCopy);
    if (!checkTarget(remotePath, folder, fileName)) return false;
    // When isUpdateKeySet finds no built-in key, the program is refused before anything is
    // transferred.
    if (!isUpdateKeySet(options_.publicKey))
        return fail(QStringLiteral("A(z) %1 letöltése elmaradt: ebbe a programba nincs beépítve a letöltött "
                                   "programok ellenőrző kulcsa (a README „What the program does not do on Linux” "
                                   "része írja le).")
                        .arg(fileName));

    // The signature first: without it the program is not worth downloading.
    QByteArray signatureBytes;
    // The signature goes into memory, capped at kProgramSignatureSizeLimit; the fd of -1 is never
    // used because memory is set.
    if (!download(remotePath + update_files::kSignatureSuffix, -1, &signatureBytes, kProgramSignatureSizeLimit))
        return false;
    const std::optional<ProgramSignature> signature = parseProgramSignature(signatureBytes);
    if (!signature)
        return fail(QStringLiteral("A(z) %1 aláírása hibás, a program nem frissül.").arg(remotePath));
    if (!signatureVerifies(*signature, options_.publicKey))
        return fail(QStringLiteral("A(z) %1 aláírása nem egyezik, a letöltött program nem kerül a helyére.")
                        .arg(remotePath));
    if (signature->name != remotePath)
        return fail(QStringLiteral("A szerver a(z) %1 helyén egy másik programot kínál (%2), "
                                   "ezért a program nem frissül.")
                        .arg(remotePath, signature->name));
    // The floor: the installation's own version, or the kept one when newer.
    QString installed = installedVersion(remotePath, signatureCopy);
    // The floor is the kept version, unless there is none or versionOlder ranks it below
    // lowestVersion; then lowestVersion serves. With no kept version and an empty lowestVersion,
    // nothing is compared. Only a server version that versionOlder ranks below the floor is
    // refused.
    if (installed.isEmpty() || versionOlder(installed, options_.lowestVersion)) installed = options_.lowestVersion;
    if (!installed.isEmpty() && versionOlder(signature->version, installed))
        return fail(QStringLiteral("A szerveren lévő %1 (%2. verzió) régebbi a meglévőnél (%3. verzió), "
                                   "ezért a program nem frissül.")
                        .arg(remotePath, signature->version, installed));

    // The temporary file is made only once the signature has passed every check.
    TempFile temp;
    if (!temp.create(folder, fileName))
        return fail(QStringLiteral("A(z) %1 mappába nem írható a letöltés: %2")
                        .arg(folder, QString::fromStdString(systemErrorText(errno))));
    if (!download(remotePath, temp.fd(), nullptr, kProgramSizeLimit)) return false;

    // What is in the file, the bytes that will be kept, must be what was signed.
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    // The hash is taken from the bytes read back from the temporary file, the same bytes the
    // rename will put in place.
    if (!temp.sha256(digest)) return fail(QStringLiteral("A letöltött %1 nem olvasható vissza.").arg(remotePath));
    if (digest != signature->sha256)
        return fail(QStringLiteral("A(z) %1 aláírása nem egyezik, a letöltött program nem kerül a helyére.")
                        .arg(remotePath));

    // The signature is kept first: should the program not reach its place, a
    // later fetch of the same version still passes, and no older one does.
    try {
        // A WriteError thrown here becomes the message, and the program's temporary file is then
        // removed by its destructor.
        writeFileWhole(QFile::encodeName(signatureCopy).toStdString(),
                       std::string_view(signatureBytes.constData(), static_cast<std::size_t>(signatureBytes.size())),
                       0644);
    } catch (const WriteError& e) {
        return fail(QStringLiteral("A letöltött %1 nem kerül a helyére, mert az aláírása nem menthető: %2")
                        .arg(remotePath, QString::fromUtf8(e.what())));
    }
    // Unlike fetch, a program always gets mode 0755, whatever the mode of the file it replaces.
    if (!temp.commit(target, 0755))
        return fail(QStringLiteral("A letöltött %1 nem tehető a helyére: %2")
                        .arg(target, QString::fromStdString(systemErrorText(errno))));
    syncFolder(QFile::encodeName(folder).toStdString());
    return true;
}

}  // namespace platform
