/*
 * Keeps registry-style values in a line-based INI file: loadLines reads it into lines, read scans
 * them, and write edits them in memory and rewrites the whole file. Section and value names match
 * regardless of case. A missing file reads as empty; an unreadable one makes read give nullopt and
 * write leave it alone.
 */
#include "platform/file_writer.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QStringList>

namespace platform::registry {

namespace {

QString iniPath() { return configFolder() + QStringLiteral("/registry.ini"); }

bool loadLines(QStringList& lines) {
    QFile f(iniPath());
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(f.readAll());
    lines = text.split(QLatin1Char('\n'));
    // Carriage returns are cut so that CRLF lines still end in ']'. Trailing blank lines are
    // dropped so that repeated writes do not pile them up.
    for (auto& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return true;
}

bool isSection(const QString& line) { return line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')); }

QString sectionName(const QString& line) { return line.mid(1, line.size() - 2); }

}  // namespace

QString configFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tavira");
}

std::optional<QString> read(const QString& keyPath, const QString& valueName) {
    QStringList lines;
    if (!loadLines(lines)) return std::nullopt;
    bool inside = false;
    for (const QString& line : lines) {
        if (isSection(line)) {
            // Each header resets inside, so a value counts only under a matching header. The first
            // matching value name wins, and its value is everything after the first '='.
            inside = sectionName(line).compare(keyPath, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inside) continue;
        int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(valueName, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return std::nullopt;
}

bool write(const QString& keyPath, const QString& valueName, const QString& value) {
    QStringList lines;
    if (!loadLines(lines)) return false;  // an unreadable file is left alone
    // sectionEnd starts at the line count, so the matched section runs to the file's end unless a
    // header follows; only the first matching section is edited.
    int sectionStart = -1, sectionEnd = static_cast<int>(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (!isSection(lines[i])) continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        if (sectionName(lines[i]).compare(keyPath, Qt::CaseInsensitive) == 0) sectionStart = i;
    }
    const QString entry = valueName + QLatin1Char('=') + value;
    if (sectionStart < 0) {
        if (!lines.isEmpty()) lines << QString();
        lines << QLatin1Char('[') + keyPath + QLatin1Char(']') << entry;
    } else {
        bool replaced = false;
        for (int i = sectionStart + 1; i < sectionEnd; ++i) {
            int eq = lines[i].indexOf(QLatin1Char('='));
            if (eq > 0 && lines[i].left(eq).compare(valueName, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // Blank lines closing the section stay after the new entry. With the header at 0, an
            // entry at 1, blanks at 2 and 3 and the next header at 4, at stops at 2.
            int at = sectionEnd;
            while (at > sectionStart + 1 && lines[at - 1].isEmpty()) --at;
            lines.insert(at, entry);
        }
    }
    if (!QDir().mkpath(configFolder())) return false;
    try {
        writeFileWhole(iniPath().toStdString(), (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().toStdString());
    } catch (const WriteError&) {
        return false;
    }
    return true;
}

QString shortDateFormat() {
    if (auto v = read(kInternational, kShortDate)) return *v;
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

}  // namespace platform::registry
