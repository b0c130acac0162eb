#include "platform/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace platform {

QString qtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool installHungarianQtTexts(const QString& folder) {
    // Owned by the application, so it lives as long as the texts are asked for.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_hu"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        std::fprintf(stderr, "Qt's Hungarian translation (qtbase_hu.qm) is not installed in %s "
                             "(Debian package qt6-translations-l10n); Qt's own texts stay English.\n",
                     qPrintable(folder));
        return false;
    }
    return true;
}

}  // namespace platform
