#include "backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

#include "platform/file_writer.h"
#include "platform/zip_archive.h"
#include "startup_rules.h"
#include "tables/dbf.h"

namespace backup {

QString archiveName(const QDate& day) { return QStringLiteral("ment") + day.toString(QStringLiteral("yyMMdd")) + ".zip"; }

QStringList tableFiles(const QString& companyFolder) {
    QStringList names;
    const QDir dir(companyFolder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (f.fileName().contains(QStringLiteral(".db"), Qt::CaseInsensitive)) names << f.fileName();
    }
    return names;
}

QString writeArchive(const QString& companyFolder, const QString& backupFolder, const QDate& day,
                     std::chrono::milliseconds wait) {
    // A new backup folder is on the disk, and so is its name in the company folder, before an archive goes in it.
    try {
        platform::makeFolders(QFile::encodeName(backupFolder).toStdString());
    } catch (const platform::WriteError& e) {
        return QStringLiteral("A(z) %1 könyvtár nem hozható létre. %2").arg(backupFolder, QString::fromUtf8(e.what()));
    }
    const QStringList names = tableFiles(companyFolder);
    if (names.isEmpty()) return QStringLiteral("A(z) %1 könyvtárban nincs menthető tábla.").arg(companyFolder);

    // Every table is held from before the first byte is read until the archive
    // is written, so that the copy is of one moment of the books.
    std::vector<std::unique_ptr<tables::CopyHold>> holds;
    // A second backup of the same day adds to that day's archive: a table
    // deleted since the morning stays in it.
    platform::zip::Writer archive(QDir(backupFolder).filePath(archiveName(day)), platform::zip::Writer::Mode::Update);
    for (const QString& name : names) {
        const QString path = QDir(companyFolder).filePath(name);
        if (!name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) continue;
        try {
            holds.push_back(std::make_unique<tables::CopyHold>(path.toStdString(), wait));
        } catch (const tables::TableError& e) {
            if (std::string_view(e.what()).starts_with(tables::kTableBusy))
                return QStringLiteral("A(z) %1 táblát egy másik program írja, ezért most nem menthető.").arg(name);
            return QString::fromUtf8(e.what());
        }
        if (!archive.addDescriptor(name, holds.back()->fd())) return archive.error();
    }
    for (const QString& name : names) {
        if (name.endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) continue;
        if (!archive.addFile(name, QDir(companyFolder).filePath(name))) return archive.error();
    }
    if (!archive.commit()) return archive.error();
    return {};
}

std::optional<QDate> archiveDate(const QString& fileName) {
    const QString digits = fileName.mid(4, 6);
    if (digits.size() != 6) return std::nullopt;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const QDate date(2000 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

bool due(const QString& backupFolder, const QString& shortDateFormat, const QDateTime& now) {
    if (!startup::shortDateFormatFits(shortDateFormat, now.date())) return false;
    const QDir dir(backupFolder);
    const QStringList archives =
        dir.entryList({QStringLiteral("ment*.zip"), QStringLiteral("ment*.rar")}, QDir::Files | QDir::Hidden);
    for (const QString& name : archives) {
        const std::optional<QDate> date = archiveDate(name);
        // Less than 30 days from that day's midnight to now, or a day to come.
        if (date && date->daysTo(now.date()) < 30) return false;
    }
    return true;
}

}  // namespace backup
