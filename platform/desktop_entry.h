// Desktop shortcuts: a .desktop file in the user's desktop folder.
#pragma once

#include <QString>
#include <QStringList>

namespace platform::desktop {

// The user's desktop folder (XDG_DESKTOP_DIR, ~/Desktop by default).
QString desktopFolder();

// Writes desktopFolder() + "/" + name + ".desktop", replacing one of that
// name: it starts program with arguments in program's folder.  Returns the
// file's path; platform::WriteError when it cannot be written.
QString writeShortcut(const QString& program, const QStringList& arguments, const QString& name);

}  // namespace platform::desktop
