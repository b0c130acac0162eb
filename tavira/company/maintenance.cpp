// The maintenance road of the main window: the month change, the backup of
// the company's tables (by hand, at exit and into a second folder), and the
// exit.
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/quoted_text.h"
#include "backup.h"
#include "books/journal.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

using platform::qs;

// The same folder, also when written another way.
bool sameFolder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) return ca == cb;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

}  // namespace

void TForm2::Hnapvlts1Click() {
    try {
        Table4.openFile(companyFile(qs(tables::layout::kSettings)), tables::OpenMode::Exclusive);
        const int64_t month = books::currentMonth(Table4.table());
        const bool yes = platform::dialogs::confirm(this, QStringLiteral("Hónapváltás megerősítése"),
                                                    QStringLiteral("Befejezi az ") + QString::number(month) +
                                                        QStringLiteral(". hónap könyvelését ?"));
        // The month only grows, and never beyond 12.
        if (yes && month < 12) books::setCurrentMonth(Table4.table(), month + 1);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    Table4.close();
    Table4.clearFile();
}

QString TForm2::secondBackupFolder() const {
    const QString value = ini_beolvas(QStringLiteral("[BEALLITASOK]"), QStringLiteral("Mentés=")).trimmed();
    if (value.isEmpty()) return {};
    // A folder written without its full path is taken inside the company folder.
    return QDir::cleanPath(QDir(data_folder).absoluteFilePath(value));
}

bool TForm2::Ments1Click() {
    const QString folder = companyPath(QStringLiteral("mentes"));
    const QDate today = QDate::currentDate();

    // The tables are closed while they are copied, so that nothing of this
    // program writes to them meanwhile; those that were open open again.
    TableComponent* components[] = {&Table1, &Table2, &Table3, &Table4, &Table5};
    bool wasOpen[5];
    for (int i = 0; i < 5; ++i) {
        wasOpen[i] = components[i]->isOpen() && !components[i]->file().empty();
        components[i]->close();
    }

    auto failed = [this](const QString& where, const QString& why) {
        platform::dialogs::error(this, QStringLiteral("Az adatok mentése nem sikerült a(z) ") + where +
                                           QStringLiteral(" könyvtárba.\n") + why +
                                           QStringLiteral("\nA korábbi mentések változatlanok."));
    };
    bool ok = true;
    const QString company = QDir(data_folder).absolutePath();
    if (const QString why = backup::writeArchive(company, folder, today); why.isEmpty()) {
        platform::dialogs::message(this, QStringLiteral("A mentést a ") + folder + QStringLiteral(" könyvtárban találja"));
    } else {
        failed(folder, why);
        ok = false;
    }
    const QString second = secondBackupFolder();
    if (!second.isEmpty() && !sameFolder(second, folder)) {
        if (const QString why = backup::writeArchive(company, second, today); !why.isEmpty()) {
            failed(second, why);
            ok = false;
        }
    }

    for (int i = 0; i < 5; ++i) {
        if (!wasOpen[i]) continue;
        try {
            components[i]->reopen();
        } catch (const std::exception& e) {
            platform::dialogs::error(this, QString::fromUtf8(e.what()));
        }
    }
    return ok;
}

void TForm2::adatmentes() {
    if (backup_checked_) return;
    backup_checked_ = true;
    if (backup::due(companyPath(QStringLiteral("mentes")), platform::registry::shortDateFormat(),
                    QDateTime::currentDateTime()))
        Ments1Click();
}

void TForm2::Kilps1Click() {
    mode = modes::kIdle;  // ends any wait in progress
    Table1.close();
    Table2.close();
    Table3.close();
    Table4.close();
    adatmentes();
    close();
    QCoreApplication::quit();
}
