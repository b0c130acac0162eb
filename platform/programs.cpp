/*
 * Starts other programs detached and opens documents and PDFs. Every start passes through start,
 * which uses the function given to setStarter when one is set and QProcess::startDetached
 * otherwise. openInViewer checks the file, lets viewerStart pick the viewer or the desktop's
 * default, then hands that choice to the setViewerStarter function or to openDocument or start.
 * Each replacement lives in a function-local static and holds for every later call.
 */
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
    // A name with a slash is a path and is checked as it stands; a bare name is looked up on PATH.
    if (program.contains(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool openDocument(const QString& path) { return start(QStringLiteral("xdg-open"), {path}); }

// ---- the PDF viewer -------------------------------------------------------------------------

QString viewerOptions(int screenWidth) {
    return screenWidth >= 1250 ? QStringLiteral("/A zoom=100 ") : QStringLiteral("/A zoom=80 ");
}

ViewerStart viewerStart(const QString& viewer, bool viewerInstalled, int screenWidth, const QString& file) {
    if (!viewerInstalled) return {QString(), {file}};
    // A width of 1300 gives {"/A", "zoom=100"}: SkipEmptyParts drops the empty piece after the
    // trailing space, and the file follows.
    QStringList arguments = viewerOptions(screenWidth).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << file;
    return {viewer, arguments};
}

namespace {
ViewerStarter& viewerStarter() {
    static ViewerStarter s;
    return s;
}
}  // namespace

void setViewerStarter(ViewerStarter s) { viewerStarter() = std::move(s); }

bool openInViewer(const QString& viewer, const QString& file, int screenWidth) {
    if (!QFileInfo(file).isFile()) return false;
    const ViewerStart how = viewerStart(viewer, !viewer.trimmed().isEmpty() && available(viewer), screenWidth, file);
    if (viewerStarter()) return viewerStarter()(how);
    if (how.program.isEmpty()) return openDocument(file);
    return start(how.program, how.arguments);
}

}  // namespace platform::programs
