// The names of the files on the update server, in one place. Remote paths are
// relative to the FTP account's login folder.
#pragma once

#include <QString>

namespace platform::update_files {

// The program's folder on the server.
inline const QString kRemoteFolder = QStringLiteral("tavira/");
// The kits, each a folder of files.
inline const QString kInvoiceKitFolder = QStringLiteral("tavira/nav/");
inline const QString kRemoteHelpFolder = QStringLiteral("vnc/");

// Programs (signed: each has remote name + kSignatureSuffix beside it).
inline const QString kTavira = QStringLiteral("tavira");
inline const QString kYearOpen = QStringLiteral("yearopen");
inline const QString kUpdater = QStringLiteral("pelmator");
inline const QString kYearChangeHelper = QStringLiteral("rolvand");
inline const QString kSignatureSuffix = QStringLiteral(".sig");

// Other files.
inline const QString kManual = QStringLiteral("konyveles.pdf");
inline const QString kReportLines = QStringLiteral("beszamolo.dbf");
inline const QString kReferenceChart = QStringLiteral("sz_tukor.dbf");
inline const QString kVersion = QStringLiteral("tavira.ver");
inline const QString kChanges = QStringLiteral("valtozas.txt");

// "tavira/" + name.
inline QString remote(const QString& name) { return kRemoteFolder + name; }

}  // namespace platform::update_files
