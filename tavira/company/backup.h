// Backups of a company's tables: ZIP archives "mentYYMMDD.zip" in the
// company's mentes folder (and in a second folder of the settings file), and
// the check whether the automatic backup at exit is due.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace backup {

// "ment" + the day as six digits YYMMDD + ".zip": ment251213.zip.
QString archiveName(const QDate& day);

// The files of the company folder whose names match *.db* without regard to
// case (the tables and their memo files; no index files, no subfolders), by name.
QStringList tableFiles(const QString& companyFolder);

// Writes backupFolder/archiveName(day) from the company's table files; an
// archive of the same day is added to (its entries of the same name
// updated, the others kept), and replaced only once the new one is whole.  The
// folder is made when missing.  Every table is held against the writers of
// other programs while it is read (waiting up to `wait` for each); a table
// that stays held, a file that cannot be read or an archive that cannot be
// written fails the backup and leaves the earlier archive as it was.  Empty
// on success, else why it failed.
QString writeArchive(const QString& companyFolder, const QString& backupFolder, const QDate& day,
                     std::chrono::milliseconds wait = std::chrono::seconds(10));

// The date a backup archive's name carries: "20" + its characters 5 and 6,
// 7 and 8, 9 and 10 as year, month and day (ment251213.zip: 2025.12.13.);
// nullopt when those are no valid date.
std::optional<QDate> archiveDate(const QString& fileName);

// Whether the automatic backup is due: only when dates written in the short
// date format have a point as their 5th and 8th characters, and no ment*.zip
// or ment*.rar of the backup folder is dated less than 30 days before now
// (or later than now).
bool due(const QString& backupFolder, const QString& shortDateFormat, const QDateTime& now);

}  // namespace backup
