// The names of the files on the update server, in one place. Remote paths are
// relative to the FTP account's login folder.
#pragma once

#include <QString>
#include <vector>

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
// A chart of accounts: a few thousand lines of a few hundred bytes.
inline constexpr qint64 kReferenceChartSizeLimit = qint64(16) << 20;
inline const QString kVersion = QStringLiteral("tavira.ver");
inline const QString kChanges = QStringLiteral("valtozas.txt");
// The local name of the server's version file while it is read.
inline const QString kVersionCopy = QStringLiteral("test.ver");

// The files of a kit, in the order they are fetched.  A program among them is
// fetched with its signature.  A file that the program fills once it is there
// (the invoice tables) is fetched only while it is missing, so that the empty
// copy on the server never replaces one that holds data.  Files that only a
// Windows installation uses (the 7-Zip, curl and OpenSSL programs, libraries
// and their data, the remote-help client's hook library) are not asked for.
struct KitFile {
    QString name;
    bool program = false;
    bool keepWhenPresent = false;
};
// The empty invoice tables of a company's nav folder.
inline const std::vector<KitFile>& invoiceKit() {
    static const std::vector<KitFile> files = {
        {QStringLiteral("bszamla.dbf"), false, true},
        {QStringLiteral("btetel.dbf"), false, true},
        {QStringLiteral("kszamla.dbf"), false, true},
        {QStringLiteral("ktetel.dbf"), false, true},
    };
    return files;
}
// The remote-help client and its files, in the folder vnc (kRemoteHelpFolder).
inline const QString kRemoteHelpClient = QStringLiteral("uvnc2me");
inline const std::vector<KitFile>& remoteHelpKit() {
    static const std::vector<KitFile> files = {
        {QStringLiteral("background.bmp")},
        {QStringLiteral("background1.bmp")},
        {kRemoteHelpClient, true},
        {QStringLiteral("uvnc2me.ini")},
    };
    return files;
}

// "tavira/" + name.
inline QString remote(const QString& name) { return kRemoteFolder + name; }

}  // namespace platform::update_files
