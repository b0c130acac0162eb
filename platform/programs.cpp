#include "platform/programs.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform::programs {

bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool available(const QString& program) {
    if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool openDocument(const QString& path) { return start(QStringLiteral("xdg-open"), {path}); }

}  // namespace platform::programs
