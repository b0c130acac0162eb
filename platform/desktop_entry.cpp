#include "platform/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/file_writer.h"

namespace platform::desktop {

namespace {

// An argument of the Exec key: quoted, with the characters that the
// desktop entry format reserves escaped.
QString execArgument(const QString& argument) {
    QString quoted;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    // The value of a string key escapes its backslashes once more.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

// A string value: no line breaks, backslashes escaped.
QString value(QString text) {
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
    return text;
}

}  // namespace

QString desktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString writeShortcut(const QString& program, const QStringList& arguments, const QString& name) {
    const QString folder = desktopFolder();
    QDir().mkpath(folder);
    QStringList exec{execArgument(program)};
    for (const QString& a : arguments) exec << execArgument(a);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Path=%3\n"
                                        "Terminal=false\n")
                             .arg(value(name), exec.join(u' '), value(QFileInfo(program).absolutePath()));
    const QString path = folder + u'/' + name + QStringLiteral(".desktop");
    writeFileWhole(path.toStdString(), text.toStdString(), 0755);
    return path;
}

}  // namespace platform::desktop
