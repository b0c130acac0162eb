// The maintenance road: the month change and the backups; see maintenance.h.
#include "company/maintenance.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/quoted_text.h"
#include "company/backup.h"
#include "books/journal.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tables/layouts.h"
#include "workspace/workspace.h"

namespace {

using platform::qs;

// The same folder, also when written another way.
bool sameFolder(const QString& a, const QString& b) {
    // canonicalFilePath is empty for a path that does not exist; then both are compared as cleaned
    // absolute paths, where "mentes/" and "./mentes" still match.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

}  // namespace

namespace company {

void Hnapvlts1Click(Workspace& ws) {
    try {
        // Table4 holds the settings only here: it is closed and cleared at the end, also after a
        // shown error, so it holds no file when this returns.
        ws.Table4.openFile(ws.companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        const int64_t month = books::currentMonth(ws.Table4.table());
        const bool yes = platform::dialogs::confirm(ws.mainWindow(), QStringLiteral("Hónapváltás megerősítése"),
                                                    QStringLiteral("Befejezi az ") + QString::number(month) +
                                                        QStringLiteral(". hónap könyvelését ?"));
        // The month only grows, and never beyond 12.
        if (yes && month < 12) books::setCurrentMonth(ws.Table4.table(), month + 1);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
    }
    ws.Table4.close();
    ws.Table4.clearFile();
}

QString secondBackupFolder(const Workspace& ws) {
    const QString value = ws.ini_beolvas(QStringLiteral("[BEALLITASOK]"), QStringLiteral("Mentés=")).trimmed();
    if (value.isEmpty()) return {};
    // A folder written without its full path is taken inside the company folder.
    return QDir::cleanPath(QDir(ws.data_folder).absoluteFilePath(value));
}

bool Ments1Click(Workspace& ws) {
    const QString folder = ws.companyPath(QStringLiteral("mentes"));
    const QDate today = QDate::currentDate();

    // The tables are closed while they are copied, so that nothing of this
    // program writes to them meanwhile; those that were open open again.
    TableComponent* components[] = {&ws.Table1, &ws.Table2, &ws.Table3, &ws.Table4, &ws.Table5};
    bool wasOpen[5];
    for (int i = 0; i < 5; ++i) {
        // A component without a file counts as closed, so it is not reopened.
        wasOpen[i] = components[i]->isOpen() && !components[i]->file().empty();
        components[i]->close();
    }

    auto failed = [&ws](const QString& where, const QString& why) {
        platform::dialogs::error(ws.mainWindow(), QStringLiteral("Az adatok mentése nem sikerült a(z) ") + where +
                                           QStringLiteral(" könyvtárba.\n") + why +
                                           QStringLiteral("\nA korábbi mentések változatlanok."));
    };
    bool ok = true;
    const QString company = QDir(ws.data_folder).absolutePath();
    // writeArchive gives an empty text on success and the reason otherwise.
    if (const QString why = backup::writeArchive(company, folder, today); why.isEmpty()) {
        platform::dialogs::message(ws.mainWindow(), QStringLiteral("A mentést a ") + folder + QStringLiteral(" könyvtárban találja"));
    } else {
        failed(folder, why);
        ok = false;
    }
    const QString second = secondBackupFolder(ws);
    // Skipped when the second folder is the first one, so the same archive is not written twice.
    if (!second.isEmpty() && !sameFolder(second, folder)) {
        if (const QString why = backup::writeArchive(company, second, today); !why.isEmpty()) {
            failed(second, why);
            ok = false;
        }
    }

    // Reopening runs whatever the archives did; a table that fails to reopen is reported and the
    // rest are still tried.
    for (int i = 0; i < 5; ++i) {
        if (!wasOpen[i]) continue;
        try {
            components[i]->reopen();
        } catch (const std::exception& e) {
            platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
        }
    }
    // True only when every archive tried was written.
    return ok;
}

void adatmentes(Workspace& ws) {
    // The check gets the mentes folder, the system's short date format and now; when a backup is
    // due, Ments1Click runs with all its messages.
    if (backup::due(ws.companyPath(QStringLiteral("mentes")), platform::registry::shortDateFormat(),
                    QDateTime::currentDateTime()))
        Ments1Click(ws);
}

}  // namespace company
