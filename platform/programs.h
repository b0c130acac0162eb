// Starting other programs: always with an argument list and a working folder,
// never through a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform::programs {

// Started without waiting for it; false when it could not be started.
bool start(const QString& program, const QStringList& arguments, const QString& workingFolder = {});
// Whether a program of this name can be started (found on PATH, or a path that exists).
bool available(const QString& program);
// Opens a document in the desktop's default application for it.
bool openDocument(const QString& path);

// Replaces every start of a program (tests record the starts instead); an
// empty function restores the real start.
using Starter = std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>;
void setStarter(Starter starter);

// ---- the PDF viewer -------------------------------------------------------------------------

// The viewer's options by the screen's width: "/A zoom=100 " from 1250
// pixels up, else "/A zoom=80 ".
QString viewerOptions(int screenWidth);

// How a PDF is opened: the viewer with its options and the file when it is
// installed, else the desktop's default application (program empty) with
// the file alone.
struct ViewerStart {
    QString program;
    QStringList arguments;
    bool operator==(const ViewerStart&) const = default;
};
ViewerStart viewerStart(const QString& viewer, bool viewerInstalled, int screenWidth, const QString& file);

// Starts the viewer on an existing file and does not wait for it; false
// when the file is missing or nothing could be started.
bool openInViewer(const QString& viewer, const QString& file, int screenWidth);

// Replaces the start of the viewer (tests record it instead); an empty
// function restores the real start.
using ViewerStarter = std::function<bool(const ViewerStart&)>;
void setViewerStarter(ViewerStarter starter);

}  // namespace platform::programs
