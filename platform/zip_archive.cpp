/*
 * Writes ZIP archives by a temporary file and a rename, and reads them under limits. A Writer
 * creates "<target>.XXXXXX.tmp" beside the target; in Update mode it first checks the old archive
 * with Archive and copies its bytes in, then lets libzip open that copy. addFile, addDescriptor,
 * addData and addEntry queue entries, and commit has libzip write the archive, then sets its mode,
 * syncs it, renames it over the target and syncs the folder. Every failure goes through fail(),
 * which keeps the first message and discards the temporary file, so the target is either untouched
 * or fully replaced. Archive checks the end-of-directory record against its limits before libzip
 * reads the directory, and read() keeps an entry only when exactly its declared size arrives.
 */
#include "platform/zip_archive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_writer.h"
#include "platform/input_file.h"
#include "platform/quoted_text.h"

namespace platform::zip {

namespace {

// Stored sums the compressed bytes the entries take in the file; Unpacked sums their sizes after
// extraction.
enum class EntrySize { Stored, Unpacked };

// The sizes of every entry of the directory added up (entries whose size is
// not known add nothing), held at UINT64_MAX rather than wrapping.
quint64 sumOfEntries(zip_t* archive, EntrySize which) {
    const zip_uint64_t wanted = which == EntrySize::Stored ? ZIP_STAT_COMP_SIZE : ZIP_STAT_SIZE;
    quint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & wanted)) continue;
        const quint64 size = which == EntrySize::Stored ? st.comp_size : st.size;
        // With total at UINT64_MAX - 5 and size 10, 10 > 5, so total stays at UINT64_MAX instead
        // of wrapping to 4.
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

// Uses errno as it is at the call, so callers that know a system error set errno first.
QString systemError() { return QString::fromStdString(systemErrorText(errno)); }

// libzip's error codes in the program's words.
QString libzipError(int code) {
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("nem ZIP archívum");
    case ZIP_ER_INCONS: return QStringLiteral("sérült ZIP archívum: a tartalomjegyzéke nem egyezik a bejegyzéseivel");
    case ZIP_ER_CRC: return QStringLiteral("sérült ZIP archívum: egy bejegyzés ellenőrzőösszege hibás");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("ismeretlen tömörítési mód");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("titkosított bejegyzés, a program nem olvassa");
    case ZIP_ER_MEMORY: return QStringLiteral("nincs elég memória");
    case ZIP_ER_EOF:
    case ZIP_ER_SEEK: return QStringLiteral("sérült ZIP archívum: a fájl rövidebb, mint amit a tartalomjegyzéke ír");
    case ZIP_ER_NOENT: return QStringLiteral("a fájl nem található");
    case ZIP_ER_EXISTS: return QStringLiteral("már van ilyen nevű fájl");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
    // These codes take their text from errno; archiveError and Archive::open set errno from
    // libzip's system error before calling.
    case ZIP_ER_TMPOPEN: return QStringLiteral("%1").arg(systemError());
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("sérült ZIP archívum: egy bejegyzés tömörített adatai hibásak");
    case ZIP_ER_INVAL: return QStringLiteral("érvénytelen művelet");
    // Codes without a text of their own get libzip's description inside the program's wording.
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return QStringLiteral("ZIP-hiba (%1)").arg(text);
    }
    }
}

// The last error of an open archive, as libzipError says it.
QString archiveError(struct ::zip* archive) {
    zip_error_t* error = zip_get_error(archive);
    // Sets errno only for a system-type error, so the system-error codes above print the real
    // cause.
    if (zip_error_system_type(error) == ZIP_ET_SYS) errno = zip_error_code_system(error);
    return libzipError(zip_error_code_zip(error));
}

// Little-endian: the bytes 50 4b 05 06 give 0x06054b50.
quint64 little(const unsigned char* p, int bytes) {
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// What the end-of-directory record declares: the number of entries and the
// size of the central directory; nullopt when no record is found (libzip
// then refuses the file on its own).  Read from the file's end only.
struct DirectoryDeclared {
    quint64 entries = 0;
    quint64 bytes = 0;
};
// Reads at most the 22-byte record plus the largest possible comment, 65535 bytes, from the end:
// 65557 bytes of a 1 MB file, all of a 100-byte file. It scans backwards from the last offset
// where a whole record fits, so the match nearest the end is used; the entry count is at offset 10
// (2 bytes) and the directory size at 12 (4 bytes).
std::optional<DirectoryDeclared> declaredDirectory(int fd, quint64 fileSize) {
    constexpr quint64 kRecord = 22, kMaxComment = 0xFFFF;
    if (fileSize < kRecord) return std::nullopt;
    const quint64 tailSize = std::min(fileSize, kRecord + kMaxComment);
    std::string tail(static_cast<std::size_t>(tailSize), '\0');
    if (::pread(fd, tail.data(), tail.size(), static_cast<off_t>(fileSize - tailSize)) != static_cast<ssize_t>(tail.size()))
        return std::nullopt;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    for (qint64 at = static_cast<qint64>(tailSize - kRecord); at >= 0; --at) {
        if (little(t + at, 4) != 0x06054b50) continue;
        DirectoryDeclared d{little(t + at + 10, 2), little(t + at + 12, 4)};
        const quint64 recordAt = fileSize - tailSize + static_cast<quint64>(at);
        // Either field at its maximum means the real value is in the ZIP64 record, whose 20-byte
        // locator ends just where this record starts. The locator gives the record's offset at
        // byte 8, and the record gives the entry count at 32 and the size at 40. If any read or
        // signature check fails, the 16- and 32-bit values are kept.
        if ((d.entries == 0xFFFF || d.bytes == 0xFFFFFFFF) && recordAt >= 20) {
            // ZIP64: the locator just before the record names the larger record.
            unsigned char locator[20];
            unsigned char record[56];
            if (::pread(fd, locator, sizeof locator, static_cast<off_t>(recordAt - 20)) == 20 &&
                little(locator, 4) == 0x07064b50) {
                const quint64 at64 = little(locator + 8, 8);
                if (at64 < fileSize && ::pread(fd, record, sizeof record, static_cast<off_t>(at64)) == 56 &&
                    little(record, 4) == 0x06064b50)
                    d = {little(record + 32, 8), little(record + 40, 8)};
            }
        }
        return d;
    }
    return std::nullopt;
}

// The path in the file system's own encoding, for the POSIX calls.
QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Copies the whole file at path into fd; false (errno set) on failure.
bool copyInto(const QString& path, int fd) {
    // Held outside the block so the copy's result outlives the closing of the input descriptor.
    CopyResult copied;
    {
        const OpenFd in(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
        if (in.fd < 0) return false;
        copied = copyBytes(in.fd, fd);
    }
    errno = copied.error;  // after the close, which may set its own
    return copied.error == 0;
}

}  // namespace

Writer::Writer(const QString& target, Mode mode) : target_(target) {
    const QString folder = QFileInfo(target).absolutePath();
    std::string pattern = native(target).toStdString() + ".XXXXXX.tmp";
    // The suffix length 4 keeps ".tmp" fixed while mkostemps fills in the six X's, giving a new
    // name in the target's folder, on its file system, so the final rename stays within one
    // folder.
    fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd_ < 0) {
        fail(QStringLiteral("A(z) %1 mappába nem írható: %2").arg(folder, systemError()));
        return;
    }
    ::flock(fd_, LOCK_EX | LOCK_NB);  // a fresh name: only a clean-up racing us could hold it
    tempPath_ = QFile::decodeName(QByteArray::fromStdString(pattern));
    // Update mode with no existing target builds a new archive, as Create does.
    const bool update = mode == Mode::Update && QFileInfo::exists(target);
    if (update) {
        // The entries kept are copied as they are stored: an archive whose
        // entries share their bytes would grow many times over in the copy.
        Archive old;
        QString why;
        // The check archive is closed at the end of this block; only its raw bytes are copied
        // below.
        if (!old.open(target, &why) || !old.entriesFitFile(&why)) {
            fail(QStringLiteral("A(z) %1 nem bővíthető. %2 A régi archívum változatlanul megmaradt.").arg(target, why));
            return;
        }
    }
    // libzip edits the copy, never the target, so a failure here or later leaves the old archive
    // as it was.
    if (update && !copyInto(target, fd_)) {
        fail(QStringLiteral("A(z) %1 nem olvasható: %2").arg(target, systemError()));
        return;
    }
    int code = 0;
    // The empty temporary file is opened as a new archive; the copy is opened as an existing one.
    archive_ = zip_open(pattern.c_str(), update ? 0 : ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive_) {
        if (update)
            fail(QStringLiteral("A(z) %1 nem olvasható ZIP archívum, ezért nem bővíthető: %2").arg(target, libzipError(code)));
        else
            fail(QStringLiteral("A(z) %1 nem hozható létre: %2").arg(target, libzipError(code)));
    }
}

Writer::~Writer() { discard(); }

// Order matters: libzip's handle is dropped without writing, then the temporary name is removed,
// then the descriptor closed. A second call finds everything cleared and does nothing.
void Writer::discard() {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    if (!tempPath_.isEmpty()) ::unlink(native(tempPath_).constData());
    tempPath_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Only the first message is kept, so the cause is not hidden by a later call; callers return its
// false directly.
bool Writer::fail(const QString& message) {
    if (error_.isEmpty()) error_ = message;
    discard();
    return false;
}

// ZIP_FL_OVERWRITE lets a new entry replace one of the same name, such as one copied from the old
// archive. If the add fails, libzip has not taken the source, so it is freed here.
bool Writer::add(const QString& name, ::zip_source* source) {
    if (zip_file_add(archive_, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
        // Read before fail(), whose discard() drops the archive handle that holds this error.
        const QString why = archiveError(archive_);
        zip_source_free(source);
        return fail(QStringLiteral("A(z) %1 nem tehető a(z) %2 archívumba: %3").arg(quotedValue(name), target_, why));
    }
    return true;
}

bool Writer::addFile(const QString& name, const QString& path) {
    if (!archive_) return false;
    zip_source_t* source = zip_source_file(archive_, native(path).constData(), 0, -1);
    if (!source)
        return fail(QStringLiteral("A(z) %1 nem olvasható: %2").arg(path, archiveError(archive_)));
    return add(name, source);
}

bool Writer::addDescriptor(const QString& name, int fd) {
    if (!archive_) return false;
    // A duplicate, so the stream's closing leaves the caller's descriptor open.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    FILE* file = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    if (!file) {
        if (copy >= 0) ::close(copy);
        return fail(QStringLiteral("A(z) %1 nem olvasható: %2").arg(name, systemError()));
    }
    // The source owns the stream from here and closes it.
    zip_source_t* source = zip_source_filep(archive_, file, 0, -1);
    if (!source) {
        std::fclose(file);
        return fail(QStringLiteral("A(z) %1 nem olvasható: %2").arg(name, archiveError(archive_)));
    }
    return add(name, source);
}

bool Writer::addData(const QString& name, const QByteArray& data) {
    if (!archive_) return false;
    // An empty entry needs no buffer: libzip does not take one of length 0
    // over, and it would be lost.
    if (data.isEmpty()) {
        zip_source_t* empty = zip_source_buffer(archive_, nullptr, 0, 0);
        return empty ? add(name, empty) : fail(QStringLiteral("A(z) %1 nem tehető a(z) %2 archívumba.").arg(name, target_));
    }
    // libzip frees the copy itself (last argument 1), so data need not live until commit.
    void* bytes = std::malloc(static_cast<size_t>(data.size()));
    if (!bytes) return fail(QStringLiteral("Nincs elég memória a(z) %1 archívumhoz.").arg(target_));
    std::memcpy(bytes, data.constData(), static_cast<size_t>(data.size()));
    zip_source_t* source = zip_source_buffer(archive_, bytes, static_cast<zip_uint64_t>(data.size()), 1);
    if (!source) {
        // No source took the buffer, so it is still ours to free.
        std::free(bytes);
        return fail(QStringLiteral("A(z) %1 nem tehető a(z) %2 archívumba.").arg(name, target_));
    }
    return add(name, source);
}

bool Writer::commit() {
    if (!archive_) return false;
    // A count of 0, or -1 on error, is refused; an update with no additions still has the copied
    // entries and commits them unchanged.
    if (zip_get_num_entries(archive_, 0) <= 0) return fail(QStringLiteral("A(z) %1 archívumba nincs mit tenni.").arg(target_));
    // libzip writes the whole archive to a file of its own beside ours, checking
    // every read and write, and renames it over our temporary file.
    if (zip_close(archive_) != 0) {
        // Taken before fail() discards the archive that holds the error.
        const QString why = archiveError(archive_);
        return fail(QStringLiteral("A(z) %1 nem írható: %2").arg(target_, why));
    }
    archive_ = nullptr;
    // libzip put a new file at the temporary name: it is held in its turn.
    if (fd_ >= 0) ::close(fd_);
    // The old descriptor still refers to the file libzip replaced, so the new one is opened by
    // name.
    fd_ = ::open(native(tempPath_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(QStringLiteral("A(z) %1 nem írható: %2").arg(target_, systemError()));
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // The archive keeps the mode of the one it replaces; a new one gets the
    // mode of every new file (the user's umask).
    struct stat old {};
    // An existing target with mode 0640 gives a new archive of 0640.
    const mode_t mode = ::stat(native(target_).constData(), &old) == 0 ? (old.st_mode & 0777) : platform::newFileMode();
    if (::fchmod(fd_, mode) != 0) return fail(QStringLiteral("A(z) %1 nem írható: %2").arg(target_, systemError()));
    // Synced before the rename, so the target name never points at data not yet on disk.
    if (::fsync(fd_) != 0)
        return fail(QStringLiteral("A(z) %1 nem írható a lemezre: %2").arg(target_, systemError()));
    if (::rename(native(tempPath_).constData(), native(target_).constData()) != 0)
        return fail(QStringLiteral("A(z) %1 nem tehető a helyére: %2").arg(target_, systemError()));
    // Cleared once renamed, so a failing folder sync below removes nothing.
    tempPath_.clear();
    ::close(fd_);
    fd_ = -1;
    // The new name reaches the disk with its folder, or the archive is not written.
    const QString folder = QFileInfo(target_).absolutePath();
    // Failing here returns false, though the new archive is already at the target's name.
    if (const platform::SyncResult synced = platform::syncFolder(native(folder).toStdString()); synced.error)
        return fail(QStringLiteral("A(z) %1 nem írható a lemezre (a(z) %2 könyvtár nem menthető a lemezre: %3).")
                        .arg(target_, folder, QString::fromLocal8Bit(std::strerror(synced.error))));
    return true;
}

Archive::~Archive() {
    if (archive_) zip_discard(archive_);
}

// A second open() on the same object discards the first archive. The declared entry count and
// directory size are checked from the file's own bytes before libzip parses the directory. libzip
// then reads through a duplicate of the same open descriptor, not by path.
bool Archive::open(const QString& path, QString* error, const ArchiveLimits& limits) {
    if (archive_) zip_discard(archive_);
    archive_ = nullptr;
    path_ = path;
    const std::filesystem::path file = native(path).toStdString();
    const InputOpen opened = openInput(file, O_RDONLY);
    if (!opened.ok()) {
        if (error) *error = QString::fromStdString(inputRefusal(opened, file, 0));
        return false;
    }
    const OpenFd held(opened.fd);
    const QString tooMany = QStringLiteral("A(z) %1 archívum túl sok bejegyzést tartalmaz (%2): a program legfeljebb "
                                           "%3 bejegyzésű archívumot olvas.");
    // With no record found, the limits are not checked here; libzip then decides whether the file
    // is an archive.
    if (const std::optional<DirectoryDeclared> d = declaredDirectory(held.fd, opened.size)) {
        if (d->entries > limits.entries) {
            if (error) *error = tooMany.arg(path).arg(d->entries).arg(limits.entries);
            return false;
        }
        if (d->bytes > limits.directoryBytes) {
            if (error)
                *error = QStringLiteral("A(z) %1 archívum tartalomjegyzéke túl nagy (%2): legfeljebb %3 lehet.")
                             .arg(path, QString::fromStdString(sizeText(d->bytes)),
                                  QString::fromStdString(sizeText(limits.directoryBytes)));
            return false;
        }
    }
    // libzip reads the file it opened itself: the same file, checked above.
    zip_error_t zerror;
    zip_error_init(&zerror);
    const int copy = ::fcntl(held.fd, F_DUPFD_CLOEXEC, 0);
    FILE* stream = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    // Each step cleans up what it made when the next fails: the duplicate without a stream, the
    // stream without a source.
    if (!stream && copy >= 0) ::close(copy);
    zip_source_t* source = stream ? zip_source_filep_create(stream, 0, -1, &zerror) : nullptr;
    if (!source && stream) std::fclose(stream);
    if (!stream) zip_error_set(&zerror, ZIP_ER_OPEN, errno);
    if (source) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &zerror);
        // The source passes to the archive only when it opens; otherwise it is freed here.
        if (!archive_) zip_source_free(source);
    }
    if (!archive_) {
        if (zip_error_system_type(&zerror) == ZIP_ET_SYS) errno = zip_error_code_system(&zerror);
        // The file is open: what libzip does not find is in the archive (an
        // entry that says it holds 4 GB without the ZIP64 sizes, for one).
        const int code = zip_error_code_zip(&zerror);
        const QString why = code == ZIP_ER_NOENT
                                ? QStringLiteral("sérült ZIP archívum: a tartalomjegyzéke olyat ír, ami a fájlban nincs meg")
                                : libzipError(code);
        if (error) *error = QStringLiteral("A(z) %1 nem olvasható: %2.").arg(path, why);
        zip_error_fini(&zerror);
        return false;
    }
    zip_error_fini(&zerror);
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    // Checked again with libzip's own count, which also covers a file whose record
    // declaredDirectory did not find.
    if (count < 0 || static_cast<quint64>(count) > limits.entries) {
        if (error) *error = tooMany.arg(path).arg(count).arg(limits.entries);
        zip_discard(archive_);
        archive_ = nullptr;
        return false;
    }
    return true;
}

// Compares the sum of stored sizes with the file's size. Three entries each declaring 1 GB stored
// in a 1 GB file sum to 3 GB, so the archive is refused. Entries of unknown size add nothing, and
// a size that QFileInfo cannot give counts as 0.
bool Archive::entriesFitFile(QString* error) const {
    if (!archive_) return false;
    const quint64 stored = sumOfEntries(archive_, EntrySize::Stored);
    const quint64 fileSize = static_cast<quint64>(std::max<qint64>(QFileInfo(path_).size(), 0));
    if (stored <= fileSize) return true;
    if (error)
        *error = QStringLiteral("A(z) %1 archívum hibás: bejegyzései együtt %2 adatot jelölnek meg, a fájl csak %3 "
                                "(a bejegyzések ugyanazokra a bájtokra mutatnak), ezért a program nem másolja.")
                     .arg(path_, QString::fromStdString(sizeText(stored)), QString::fromStdString(sizeText(fileSize)));
    return false;
}

// Entries whose name libzip cannot give are left out; with ZIP_FL_ENC_GUESS, libzip converts each
// name to UTF-8.
QStringList Archive::names() const {
    QStringList names;
    const zip_int64_t count = archive_ ? zip_get_num_entries(archive_, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

// The sum as the directory declares it, not checked against the data; 0 when no archive is open,
// UINT64_MAX at most.
quint64 Archive::declaredSize() const {
    return archive_ ? sumOfEntries(archive_, EntrySize::Unpacked) : 0;
}

// The declared size must be known and within limit before any byte is decompressed. For a declared
// 100000 bytes, the loop takes 65536 and then 34464 and stops at 0; a chunk that would pass
// 100000, a read error or a shorter total gives nullopt.
std::optional<QByteArray> Archive::read(const QString& name, QString* error, qint64 limit) const {
    if (!archive_) return std::nullopt;
    const QString& archive = path_;
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, utf8.constData(), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        if (error) *error = QStringLiteral("A(z) %1 archívumban nincs %2.").arg(archive, quotedValue(name));
        return std::nullopt;
    }
    if (st.size > static_cast<zip_uint64_t>(limit)) {
        if (error)
            *error = QStringLiteral("A(z) %1 a(z) %2 archívumban túl nagy (%3): a program legfeljebb %4 méretűt olvas be.")
                         .arg(quotedValue(name), archive, QString::fromStdString(sizeText(st.size)),
                              QString::fromStdString(sizeText(static_cast<std::uint64_t>(limit))));
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen(archive_, utf8.constData(), ZIP_FL_ENC_GUESS);
    if (!file) {
        if (error) *error = QStringLiteral("A(z) %1 nem olvasható a(z) %2 archívumból.").arg(quotedValue(name), archive);
        return std::nullopt;
    }
    // The sizes in the archive are outside input: the entry's bytes are
    // kept as they come, never more than it says it holds nor than the limit.
    QByteArray bytes;
    bool failed = false;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 || static_cast<zip_uint64_t>(bytes.size()) + static_cast<zip_uint64_t>(n) > st.size) {
            failed = true;
            break;
        }
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    zip_fclose(file);
    if (failed || static_cast<zip_uint64_t>(bytes.size()) != st.size) {
        if (error) *error = QStringLiteral("A(z) %1 nem olvasható a(z) %2 archívumból.").arg(quotedValue(name), archive);
        return std::nullopt;
    }
    return bytes;
}

// The entry is found by fromName and added as name. libzip reads from the other archive when this
// one is closed, so from must stay open until commit().
bool Writer::addEntry(const QString& name, Archive& from, const QString& fromName) {
    if (!archive_) return false;
    const zip_int64_t index = from.archive_ ? zip_name_locate(from.archive_, fromName.toUtf8().constData(), ZIP_FL_ENC_GUESS) : -1;
    if (index < 0) return fail(QStringLiteral("A(z) %1 archívumban nincs %2.").arg(from.path_, quotedValue(fromName)));
    // The whole entry (start 0, length -1): libzip passes its stored bytes through.
    zip_source_t* source = zip_source_zip(archive_, from.archive_, static_cast<zip_uint64_t>(index), 0, 0, -1);
    if (!source)
        return fail(QStringLiteral("A(z) %1 nem olvasható a(z) %2 archívumból.").arg(quotedValue(fromName), from.path_));
    return add(name, source);
}

// A one-shot Archive, closed on return; errors come from open().
std::optional<QStringList> entryNames(const QString& archive, QString* error) {
    Archive reader;
    if (!reader.open(archive, error)) return std::nullopt;
    return reader.names();
}

// Uses read()'s default limit; the archive is closed on return.
std::optional<QByteArray> readEntry(const QString& archive, const QString& name, QString* error) {
    Archive reader;
    if (!reader.open(archive, error)) return std::nullopt;
    return reader.read(name, error);
}

}  // namespace platform::zip
