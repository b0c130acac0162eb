// ZIP archives through libzip: a writer that replaces its target only when
// the whole archive is on the disk, and a small reader.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct zip;
struct zip_source;

namespace platform::zip {

// Writes a new archive for target, or (Update) target's entries with those
// added here put over the entries of the same name.  The archive is made
// under a temporary name in target's folder ("<target>.XXXXXX.tmp", held
// under an exclusive flock while it is written) and, once every entry is
// written, flushed to the disk and renamed over target; until then target
// stays as it was, and a failure removes the temporary file.  A new archive
// gets the mode of every new file of the program (platform::newFileMode), one
// that replaces another keeps that one's.  Every call returns false, with
// error(), once something failed; nothing is written before commit().
class Archive;

class Writer {
public:
    enum class Mode { Replace, Update };
    explicit Writer(const QString& target, Mode mode = Mode::Replace);
    ~Writer();  // discards an archive that was not committed
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // An entry whose bytes are read from the file at commit().
    bool addFile(const QString& name, const QString& path);
    // An entry read at commit() from an open descriptor (duplicated here),
    // from its start to its end: the file that a caller holds locked.
    bool addDescriptor(const QString& name, int fd);
    // An entry of these bytes.
    bool addData(const QString& name, const QByteArray& data);
    // The entry fromName of an open archive, copied as it is stored (its
    // compressed bytes, never unpacked), so that a copy of a whole archive
    // takes time and memory in proportion to its file.  from must stay open
    // until commit().
    bool addEntry(const QString& name, Archive& from, const QString& fromName);

    // Writes the archive and puts it in place of target.
    bool commit();

    // Why the archive could not be made, in Hungarian, for the user.
    QString error() const { return error_; }

private:
    bool fail(const QString& message);
    bool add(const QString& name, ::zip_source* source);
    void discard();

    QString target_;
    QString tempPath_;
    int fd_ = -1;  // the temporary file, held
    struct ::zip* archive_ = nullptr;
    QString error_;
};

inline constexpr qint64 kEntrySizeLimit = qint64(256) << 20;

// What an archive read from outside may hold, checked before libzip reads its
// central directory (from the end-of-directory record: the number of entries
// and the directory's size) and again once it is read: far above a backup of
// a company folder (a few hundred files) or an annual-report package (a few).
struct ArchiveLimits {
    quint64 entries = 10'000;
    quint64 directoryBytes = quint64(16) << 20;
};

// An archive open for reading, its central directory read once.
class Archive {
public:
    Archive() = default;
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // false, with error, when the file is no readable ZIP archive, is no
    // regular file (a FIFO or a device, refused before it is opened for
    // reading), or declares more entries or a larger directory than limits.
    bool open(const QString& path, QString* error = nullptr, const ArchiveLimits& limits = {});
    // Whether every entry's stored bytes can be copied as the file holds them:
    // the entries' stored sizes add up to no more than the file's size.  An
    // archive whose entries point at the same bytes (a copy of it would be
    // many times its file) is refused, with error.
    bool entriesFitFile(QString* error = nullptr) const;
    // The names of the entries in their order.
    QStringList names() const;
    // What the entries say they hold, unpacked, added up (not trusted: an
    // upper bound for what a reader must be ready for).
    quint64 declaredSize() const;
    // The bytes of one entry; nullopt when it is missing, cannot be read, or
    // says it holds more than limit bytes (the archive's sizes are not
    // trusted: the bytes are kept as they come, never past the limit).
    std::optional<QByteArray> read(const QString& name, QString* error = nullptr, qint64 limit = kEntrySizeLimit) const;

private:
    friend class Writer;
    QString path_;
    struct ::zip* archive_ = nullptr;
};

// The names of an archive's entries in their order; nullopt (with error) when
// the file is no readable ZIP archive.
std::optional<QStringList> entryNames(const QString& archive, QString* error = nullptr);
// The bytes of one entry, as Archive::read.
std::optional<QByteArray> readEntry(const QString& archive, const QString& name, QString* error = nullptr);

}  // namespace platform::zip
