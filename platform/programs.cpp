#include "platform/programs.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform::programs {

namespace {
Starter& starter() {
    static Starter s;
    return s;
}
}  // namespace

void setStarter(Starter s) { starter() = std::move(s); }

bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) {
    if (starter()) return starter()(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

bool available(const QString& program) {
    if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool openDocument(const QString& path) { return start(QStringLiteral("xdg-open"), {path}); }

}  // namespace platform::programs
