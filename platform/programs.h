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

}  // namespace platform::programs
