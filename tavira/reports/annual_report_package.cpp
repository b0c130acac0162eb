#include "annual_report_package.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace reports::annual_report {

namespace {

QByteArray fieldLine(const QString& code, const QString& eazon, int64_t value) {
    return "<mezo eazon=\"" + (code + QLatin1Char('_') + eazon + QStringLiteral("_3_2_0")).toUtf8() + "\">" +
           QByteArray::number(static_cast<qlonglong>(value)) + "</mezo>";
}

// The lines of a text, without their ends (LF, CR LF or CR); a last line
// without an end counts too.
std::vector<QByteArray> splitLines(const QByteArray& text) {
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.mid(start));
    return lines;
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

struct ArchiveCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

Archive openForReading(const QString& package) {
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(package).constData(), ZIP_RDONLY, &error);
    if (!z)
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem olvasható: nem ZIP formátumú vagy nem nyitható meg.")
                               .arg(nameOf(package))
                               .toStdString());
    return Archive(z);
}

zip_int64_t formIndex(zip_t* z, const QString& package) {
    const zip_int64_t i = zip_name_locate(z, kFormData.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
    if (i < 0)
        throw PackageError(
            QStringLiteral("Az e-beszámoló (%1) nem tartalmaz %2 állományt.").arg(nameOf(package), kFormData).toStdString());
    return i;
}

QByteArray readEntry(zip_t* z, zip_int64_t index, const QString& package) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) sérült.").arg(nameOf(package)).toStdString());
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (!f) throw PackageError(QStringLiteral("Az e-beszámoló (%1) sérült.").arg(nameOf(package)).toStdString());
    QByteArray out;
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<qsizetype>(n));
    zip_fclose(f);
    if (n < 0 || static_cast<zip_uint64_t>(out.size()) != st.size)
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) sérült.").arg(nameOf(package)).toStdString());
    return out;
}

bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool hasField(const QString& eazon) {
    const QString e = eazon.trimmed();
    return !e.isEmpty() && e != QLatin1String("-");
}

QString typeCode(const QString& chosenItem, int length) { return chosenItem.left(length); }

QByteArray fillForm(const QByteArray& form, const std::vector<Field>& fields, const QString& balanceSheetCode,
                    const QString& incomeStatementCode) {
    std::vector<QByteArray> lines = splitLines(form);
    for (const Field& field : fields) {
        if (!hasField(field.eazon)) continue;
        const QByteArray id = (field.eazon.trimmed() + QStringLiteral("_3_2_0")).toUtf8();
        for (QByteArray& line : lines) {
            if (!line.contains(id)) continue;
            if (line.contains("Msor")) line = fieldLine(balanceSheetCode, field.eazon, field.value);
            if (line.contains("Eksor")) line = fieldLine(incomeStatementCode, field.eazon, field.value);
        }
    }
    QByteArray out;
    for (const QByteArray& line : lines) out += line + "\r\n";
    return out;
}

QString findPackage(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.obr")}, QDir::Files, QDir::Name);
    // The name order of the bytes, whatever the locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.last());
}

QByteArray readFormData(const QString& package) {
    if (!QFileInfo(package).isFile())
        throw PackageError(QStringLiteral("Nem található e-beszámoló (*.obr).").toStdString());
    Archive z = openForReading(package);
    return readEntry(z.get(), formIndex(z.get(), package), package);
}

void writeCopy(const QString& package, const QString& copy, const QByteArray& form) {
    Archive source = openForReading(package);
    const zip_int64_t form_at = formIndex(source.get(), package);
    const QString failed = QStringLiteral("A módosítás nem sikerült: %1 nem írható.").arg(nameOf(copy));

    // A fresh name beside the copy, for the new archive until it is complete.
    QString temporary;
    {
        QTemporaryFile t(QFileInfo(copy).absolutePath() + QStringLiteral("/.") + nameOf(copy) + QStringLiteral(".XXXXXX"));
        t.setAutoRemove(false);
        if (!t.open()) throw PackageError(failed.toStdString());
        temporary = t.fileName();
    }
    auto cleanUp = [&] { QFile::remove(temporary); };

    int error = 0;
    zip_t* target = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!target) {
        cleanUp();
        throw PackageError(failed.toStdString());
    }
    Archive guard(target);
    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(source.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        const size_t length = std::strlen(name);
        zip_int64_t added;
        if (length > 0 && name[length - 1] == '/') {
            added = zip_dir_add(target, name, ZIP_FL_ENC_GUESS);
        } else {
            zip_source_t* data =
                i == form_at ? zip_source_buffer(target, form.constData(), static_cast<zip_uint64_t>(form.size()), 0)
                             : zip_source_zip(target, source.get(), static_cast<zip_uint64_t>(i), 0, 0, -1);
            added = data ? zip_file_add(target, name, data, ZIP_FL_ENC_GUESS) : -1;
            if (added < 0 && data) zip_source_free(data);
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (added >= 0 && zip_stat_index(source.get(), static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_MTIME))
            zip_file_set_mtime(target, static_cast<zip_uint64_t>(added), st.mtime, 0);
        if (added < 0) {
            cleanUp();
            throw PackageError(QStringLiteral("Az e-beszámoló (%1) sérült.").arg(nameOf(package)).toStdString());
        }
    }
    // The sources of the copy read the package until the copy is closed.
    if (zip_close(target) != 0) {
        cleanUp();
        throw PackageError(failed.toStdString());
    }
    guard.release();
    if (!syncFile(temporary) || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(copy).constData()) != 0) {
        cleanUp();
        throw PackageError(failed.toStdString());
    }
}

}  // namespace reports::annual_report
