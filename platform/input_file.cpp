/*
 * Opens and reads files that come from outside the program so that none of them can block a reader
 * or make it take unbounded memory, and turns the outcome into Hungarian messages. openInput makes
 * the checked open and hands back a descriptor only for a regular file within the limit. readInput
 * builds on it and owns that descriptor while it reads. inputRefusal turns an InputOpen that is
 * not Ok into the user's text with sizeText and systemErrorText, the latter also used for other
 * layers' messages.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_writer.h"

namespace platform {

// Each errno listed gets a fixed Hungarian reason; EACCES and EPERM, EMFILE and ENFILE, EBUSY and
// ETXTBSY, and ENXIO and ENODEV share one each, and any other value falls to the default with its
// number in brackets.
std::string systemErrorText(int error) {
    switch (error) {
    case 0: return "ismeretlen hiba";
    case ENOENT: return "a fájl vagy a mappa nem létezik";
    case ENOTDIR: return "az útvonal egy része nem mappa";
    case EISDIR: return "ez egy mappa, nem fájl";
    case EACCES:
    case EPERM: return "nincs hozzá jogosultság";
    case EROFS: return "a lemez csak olvasható";
    case ENOSPC: return "betelt a lemez";
    case EDQUOT: return "elfogyott a felhasználó lemezkvótája";
    case EIO: return "a lemez olvasása vagy írása nem sikerült (I/O hiba)";
    case EEXIST: return "már van ilyen nevű fájl";
    case ELOOP: return "körbe mutató szimbolikus hivatkozás";
    case ENAMETOOLONG: return "túl hosszú név";
    case EMFILE:
    case ENFILE: return "túl sok megnyitott fájl";
    case ENOMEM: return "nincs elég memória";
    case EFBIG: return "a fájl túl nagy";
    case EBUSY:
    case ETXTBSY: return "a fájlt egy másik program használja";
    case EAGAIN: return "a fájl most nem érhető el";
    case ENXIO:
    case ENODEV: return "nem fájl, hanem eszköz";
    case EXDEV: return "a két hely különböző lemezen van";
    case EINVAL: return "érvénytelen művelet erre a fájlra";
    default: return "rendszerhiba (" + std::to_string(error) + ")";
    }
}

std::string sizeText(std::uint64_t bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return std::to_string(bytes) + " bájt";
    std::uint64_t value = bytes;
    // unit starts one below KB; bytes is at least 1024 here, so the first division always runs and
    // makes it 0. The value is truncated each time: 1536 gives "1 KB", 5242880 gives "5 MB", and
    // anything past 1024 TB stays in TB.
    int unit = -1;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return std::to_string(value) + " " + units[unit];
}

InputOpen openInput(const std::filesystem::path& path, int flags, std::uint64_t limit) {
    InputOpen result;
    // O_NONBLOCK: the open of a FIFO without a writer returns at once instead
    // of waiting for one; the type is checked before anything is read.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A failed open leaves no descriptor to inspect. ENOENT is Missing; ENXIO (an O_NONBLOCK open
    // for writing of a FIFO with no reader) and EISDIR (a folder opened for writing) are
    // NotRegular; every other errno is Failed.
    if (fd < 0) {
        result.error = errno;
        result.status = errno == ENOENT ? InputOpen::Status::Missing
                        : errno == ENXIO || errno == EISDIR ? InputOpen::Status::NotRegular
                                                            : InputOpen::Status::Failed;
        // The type is looked up again with stat only so the message can name it; if that stat
        // fails, type stays 0 and kindText gives its general text.
        if (result.status == InputOpen::Status::NotRegular) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0) result.type = st.st_mode & S_IFMT;
        }
        return result;
    }
    // From here the descriptor is closed on every early return; only the Ok path releases it to
    // the caller.
    OpenFd held(fd);
    struct stat st {};
    // A failing fstat keeps the default status Failed, with its errno.
    if (::fstat(fd, &st) != 0) {
        result.error = errno;
        return result;
    }
    result.size = static_cast<std::uint64_t>(st.st_size);
    // The type comes from the open descriptor, so what is checked is what was opened, a symbolic
    // link already followed.
    if (!S_ISREG(st.st_mode)) {
        result.status = InputOpen::Status::NotRegular;
        result.type = st.st_mode & S_IFMT;
        return result;
    }
    // A limit of 0 means no limit; this uses the size at the open, and readInput checks again
    // while it reads.
    if (limit != 0 && result.size > limit) {
        result.status = InputOpen::Status::TooLarge;
        return result;
    }
    // O_NONBLOCK served only the open and is cleared for the caller's reads and writes; if fcntl
    // fails, the result is Failed with its errno and the descriptor is closed.
    const int fileFlags = ::fcntl(fd, F_GETFL);
    if (fileFlags < 0 || ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        result.error = errno;
        return result;
    }
    result.status = InputOpen::Status::Ok;
    // held.fd is set to -1 so its destructor does not close the descriptor handed to the caller.
    result.fd = held.fd;
    held.fd = -1;
    return result;
}

InputOpen readInput(const std::filesystem::path& path, std::uint64_t limit, std::string& bytes) {
    // bytes is emptied first, so it is empty on every failure, a refusal by openInput included.
    bytes.clear();
    InputOpen result = openInput(path, O_RDONLY, limit);
    if (!result.ok()) return result;
    // readInput takes the descriptor over and closes it on every return; the result's fd stays -1.
    const OpenFd held(result.fd);
    result.fd = -1;
    bytes.reserve(static_cast<std::size_t>(result.size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(held.fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error empties bytes and reports
        // Failed with its errno.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = InputOpen::Status::Failed;
            result.error = errno;
            bytes.clear();
            return result;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Checked after each chunk is appended: once more than limit bytes are held, the read
        // stops with TooLarge, size is the count read so far, and the memory is given back.
        if (limit != 0 && bytes.size() > limit) {
            result.status = InputOpen::Status::TooLarge;
            result.size = bytes.size();
            bytes.clear();
            bytes.shrink_to_fit();
            return result;
        }
    }
    // size is what was actually read, which can differ from what fstat gave if the file changed
    // meanwhile.
    result.size = bytes.size();
    return result;
}

namespace {

// A type not listed, including the 0 left by a failed stat, gets the general text.
std::string kindText(unsigned type) {
    switch (type) {
    case S_IFIFO: return "csővezeték (FIFO)";
    case S_IFCHR:
    case S_IFBLK: return "eszköz";
    case S_IFSOCK: return "socket";
    case S_IFDIR: return "mappa";
    default: return "különleges fájl";
    }
}

}  // namespace

std::string inputRefusal(const InputOpen& result, const std::filesystem::path& path, std::uint64_t limit,
                         const std::string& what) {
    // With no role given the message starts with the article form and the path; with one, the role
    // comes first and the path follows in brackets.
    const std::string head = what.empty() ? "A(z) " + path.string() : what + " (" + path.string() + ")";
    switch (result.status) {
    // Ok gives an empty string: there is nothing to refuse.
    case InputOpen::Status::Ok: return {};
    case InputOpen::Status::Missing: return head + " nem található.";
    case InputOpen::Status::NotRegular:
        return head + " nem közönséges fájl, hanem " + kindText(result.type) + ", ezért a program nem olvassa.";
    case InputOpen::Status::TooLarge:
        return head + " túl nagy (" + sizeText(result.size) + "): a program legfeljebb " + sizeText(limit) +
               " méretű fájlt olvas be.";
    case InputOpen::Status::Failed: break;
    }
    // Failed ends here with the errno's Hungarian reason.
    return head + " nem olvasható: " + systemErrorText(result.error) + ".";
}

}  // namespace platform
