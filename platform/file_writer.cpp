#include "platform/file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace write_faults {
namespace {
std::mutex g_mutex;
bool g_armed = false;
Step g_step = Step::Write;
int g_error = 0;
int g_skip = 0;
}  // namespace

void inject(Step step, int error, int skip) {
    std::lock_guard lock(g_mutex);
    g_armed = true;
    g_step = step;
    g_error = error;
    g_skip = skip;
}

void clear() {
    std::lock_guard lock(g_mutex);
    g_armed = false;
}

// The fault of this write, if one is due: 0 for none.  Called once per file
// written, before its first step.
struct Plan {
    Step step = Step::Write;
    int error = 0;
};
Plan take() {
    std::lock_guard lock(g_mutex);
    if (!g_armed) return {};
    if (g_skip-- > 0) return {};
    g_armed = false;
    return {g_step, g_error};
}
}  // namespace write_faults

using write_faults::Step;

namespace {

// The process's file mode creation mask, read without changing it (setting
// it to read it back would race with any other thread making a file); 022
// when the system does not say.
mode_t currentUmask() {
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 022;
    char buffer[4096];
    std::string status;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        status.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t at = status.find("\nUmask:");
    if (at == std::string::npos) return 022;
    return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8)) & 0777;
}

SyncResult syncPath(const char* path, int flags) {
    const OpenFd fd(::open(path, O_RDONLY | O_CLOEXEC | flags));
    if (fd.fd < 0) return {errno, false};
    return {::fsync(fd.fd) == 0 ? 0 : errno, true};
}

}  // namespace

mode_t newFileMode() { return 0644 & ~currentUmask(); }

OpenFd::~OpenFd() {
    if (fd >= 0) ::close(fd);
}

SyncResult syncFile(const std::filesystem::path& file) { return syncPath(file.c_str(), 0); }
SyncResult syncFolder(const std::filesystem::path& folder) {
    return syncPath(folder.empty() ? "." : folder.c_str(), O_DIRECTORY);
}

class FileReplacement::NewFile {
public:
    NewFile(const std::filesystem::path& target, std::optional<mode_t> mode) : target_(target) {
        plan_ = write_faults::take();
        struct stat st{};
        mode_t m = 0;
        if (mode) m = *mode;
        else if (::stat(target_.c_str(), &st) == 0) m = st.st_mode & 07777;
        else m = newFileMode();
        std::string pattern = target_.string() + ".XXXXXX";
        fd_ = faultAt(Step::Open) ? -1 : ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) fail("megnyitás", errno);
        temp_ = pattern;
        ::flock(fd_, LOCK_EX | LOCK_NB);  // a fresh name: only a clean-up racing us could hold it
        if (::fchmod(fd_, m) != 0) {
            // No destructor runs for a constructor that throws: the new file goes now.
            const int error = errno;
            discard();
            fail("megnyitás", error);
        }
    }
    ~NewFile() { discard(); }

    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    // Every failure is final: a new file that missed a piece is never put in place.
    [[noreturn]] void fail(const char* what, int error) {
        failed_ = true;
        throw WriteError("A fájl nem írható (" + std::string(what) + "): " + target_.string() + " (" +
                         std::strerror(error) + ")");
    }
    bool faultAt(Step step) {
        if (plan_.error == 0 || plan_.step != step) return false;
        errno = plan_.error;
        return true;
    }

    void write(std::string_view bytes) {
        if (fd_ < 0 || failed_) fail("írás", EBADF);
        const char* p = bytes.data();
        size_t left = bytes.size();
        const bool failing = plan_.error && plan_.step == Step::Write;
        if (failing) left /= 2;  // a failing disk takes part of the bytes first
        while (left > 0) {
            ssize_t n = ::write(fd_, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) fail("írás", n < 0 ? errno : EIO);
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (failing && faultAt(Step::Write)) fail("írás", errno);
    }

    // Puts the new file in place: over the old one, or, with keepExisting,
    // only where no file of that name is (false then, the new file dropped).
    bool commit(bool keepExisting = false) {
        if (fd_ < 0 || failed_) fail("lezárás", EBADF);
        if (faultAt(Step::Sync) || ::fsync(fd_) != 0) fail("lemezre írás", errno);
        const int fd = fd_;
        fd_ = -1;
        if (faultAt(Step::Close)) {
            ::close(fd);
            fail("lezárás", errno);
        }
        if (::close(fd) != 0) fail("lezárás", errno);
        const std::filesystem::path folder = target_.parent_path();
        if (keepExisting) {
            // A link never replaces a name that exists, whatever made it meanwhile.
            if (faultAt(Step::Rename)) fail("csere", errno);
            if (::link(temp_.c_str(), target_.c_str()) != 0) {
                if (errno != EEXIST) fail("csere", errno);
                discard();
                return false;
            }
            ::unlink(temp_.c_str());
            temp_.clear();
            // The new name reaches the disk with its folder; when it cannot,
            // the file is no more than it was: not there.
            if (const int error = folderSyncError(folder)) {
                ::unlink(target_.c_str());
                fail("lemezre írás", error);
            }
            return true;
        }
        // The old file keeps a second name until the folder holds the new
        // one on the disk, so that a failed sync of the folder can put it back.
        const std::string kept = keepOld();
        if (faultAt(Step::Rename) || ::rename(temp_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            if (!kept.empty()) ::unlink(kept.c_str());
            fail("csere", error);
        }
        temp_.clear();
        if (const int error = folderSyncError(folder)) {
            // The old file back (or no file, where there was none); should
            // even that fail, the kept name is a temporary the clean-up removes.
            if (kept.empty()) ::unlink(target_.c_str());
            else ::rename(kept.c_str(), target_.c_str());
            fail("lemezre írás", error);
        }
        if (!kept.empty()) ::unlink(kept.c_str());
        return true;
    }

    // The folder's sync after the rename, with the fault a test planned for it: 0, or the errno.
    int folderSyncError(const std::filesystem::path& folder) {
        if (faultAt(Step::FolderSync)) return errno;
        return syncFolder(folder).error;
    }

    // A second name (target + "." + six characters, the temporaries' form)
    // for the file at target; empty when there is none.
    std::string keepOld() {
        static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        static std::atomic<unsigned> counter{0};
        unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u ^ counter.fetch_add(1) * 40503u ^
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = target_.string() + ".";
            for (int i = 0; i < 6; ++i) {
                seed = seed * 1103515245u + 12345u;
                name += kLetters[(seed >> 16) % (sizeof kLetters - 1)];
            }
            if (::link(target_.c_str(), name.c_str()) == 0) return name;
            if (errno != EEXIST) return {};  // no old file (or none that can be kept): nothing to put back
        }
        return {};
    }

private:
    std::filesystem::path target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
    write_faults::Plan plan_;
};

FileReplacement::FileReplacement(const std::filesystem::path& path, std::optional<mode_t> mode)
    : file_(std::make_unique<NewFile>(path, mode)) {}
FileReplacement::~FileReplacement() = default;
void FileReplacement::write(std::string_view bytes) { file_->write(bytes); }
void FileReplacement::commit() { file_->commit(); }

void writeFileWhole(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode) {
    FileReplacement file(path, mode);
    file.write(bytes);
    file.commit();
}

namespace {

[[noreturn]] void copyFailed(const char* what, const std::filesystem::path& file, int error) {
    throw WriteError("A fájl nem másolható (" + std::string(what) + "): " + file.string() + " (" +
                     std::strerror(error) + ")");
}

// Copies the plain file from into the new file to, unsynced.
void copyFile(const std::filesystem::path& from, const std::filesystem::path& to, mode_t mode) {
    const write_faults::Plan plan = write_faults::take();
    OpenFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0) copyFailed("olvasás", from, errno);
    OpenFd out(plan.error && plan.step == Step::Open ? -1
                                                     : ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.fd < 0) copyFailed("megnyitás", to, plan.error && plan.step == Step::Open ? plan.error : errno);
    if (::fchmod(out.fd, mode & 07777) != 0) copyFailed("megnyitás", to, errno);
    if (plan.error && plan.step == Step::Write) copyFailed("írás", to, plan.error);
    const CopyResult copied = copyBytes(in.fd, out.fd);
    if (copied.error && copied.step == CopyResult::Step::Read) copyFailed("olvasás", from, copied.error);
    if (copied.error) copyFailed("írás", to, copied.error);
    if (plan.error && plan.step == Step::Close) copyFailed("lezárás", to, plan.error);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) copyFailed("lezárás", to, errno);
}

}  // namespace

CopyResult copyBytes(int in, int out) {
    // In the kernel where it can: a failure before anything was copied
    // that says the file systems do not copy so falls back to the buffer.
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && first && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
        if (n < 0) return {errno, CopyResult::Step::Copy};
        if (n == 0) return {};
    }
    std::vector<char> buffer(size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, CopyResult::Step::Read};
        if (n == 0) return {};
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return {w < 0 ? errno : EIO, CopyResult::Step::Write};
            done += w;
        }
    }
}

namespace {

// A copied file or folder reaches the disk; fault, when given, fails its sync.
void syncCopied(const std::filesystem::path& path, bool folder, int fault) {
    const int error = fault ? fault : (folder ? syncFolder(path) : syncFile(path)).error;
    if (error) copyFailed("lemezre írás", path, error);
}

}  // namespace

void copyTree(const std::filesystem::path& from, const std::filesystem::path& to, const CopySkip& skip,
              const std::function<void(int files)>& progress) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::vector<fs::path> folders{to};
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(from, ec);
    if (ec) copyFailed("olvasás", from, ec.value());
    for (; it != fs::end(it); it.increment(ec)) {
        if (ec) copyFailed("olvasás", from, ec.value());
        const fs::path source = it->path();
        const fs::path relative = source.lexically_relative(from);
        const fs::path target = to / relative;
        struct stat st{};
        if (::lstat(source.c_str(), &st) != 0) copyFailed("olvasás", source, errno);
        const bool folder = S_ISDIR(st.st_mode);
        if (skip && skip(relative, folder)) {
            if (folder) it.disable_recursion_pending();
            continue;
        }
        if (folder) {
            if (::mkdir(target.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0) copyFailed("mappa létrehozása", target, errno);
            folders.push_back(target);
        } else if (S_ISLNK(st.st_mode)) {
            fs::copy_symlink(source, target, ec);
            if (ec) copyFailed("hivatkozás", target, ec.value());
        } else if (S_ISREG(st.st_mode)) {
            copyFile(source, target, st.st_mode);
            files.push_back(target);
            if (progress && files.size() % 50 == 0) progress(static_cast<int>(files.size()));
        } else {
            throw WriteError("A fájl nem másolható (nem közönséges fájl): " + source.string());
        }
    }
    // The copy reaches the disk: the files, then the folders that name them
    // from the deepest up, then the parent that names the copy itself.
    const write_faults::Plan plan = write_faults::take();
    const int fault = plan.step == Step::Sync ? plan.error : 0;
    for (const fs::path& file : files) syncCopied(file, false, fault);
    for (auto f = folders.rbegin(); f != folders.rend(); ++f) syncCopied(*f, true, fault);
    const fs::path parent = to.has_parent_path() ? to.parent_path() : fs::path(".");
    syncCopied(parent, true, 0);
}

bool makeFolders(const std::filesystem::path& folder, std::optional<mode_t> mode) {
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(folder).lexically_normal();
    // The missing folders, the deepest first.
    std::vector<fs::path> missing;
    for (fs::path p = target; !p.empty(); p = p.parent_path()) {
        struct stat st{};
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw WriteError("A mappa nem hozható létre, mert a(z) " + p.string() + " nem mappa.");
            break;
        }
        if (errno != ENOENT) throw WriteError("A mappa nem hozható létre: " + p.string() + " (" + std::strerror(errno) + ")");
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
        const mode_t m = (mode && *p == target) ? *mode : 0777;
        if (::mkdir(p->c_str(), m) != 0 && errno != EEXIST)
            throw WriteError("A mappa nem hozható létre: " + p->string() + " (" + std::strerror(errno) + ")");
        if (mode && *p == target && ::chmod(p->c_str(), *mode) != 0)
            throw WriteError("A mappa jogai nem állíthatók be: " + p->string() + " (" + std::strerror(errno) + ")");
        // The new folder, then the folder that holds its name.
        for (const fs::path& synced : {*p, p->parent_path()})
            if (const int error = syncFolder(synced).error)
                throw WriteError("A mappa nem írható a lemezre: " + synced.string() + " (" + std::strerror(error) + ")");
    }
    return !missing.empty();
}

bool writeFileNew(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode) {
    FileReplacement::NewFile file(path, mode);
    file.write(bytes);
    return file.commit(true);
}

}  // namespace platform
