/*
 * Reads and writes the settings file as a list of lines. load decodes the bytes from Windows-1250
 * and splits them at any line break; the readers and writers work on that list, and save encodes
 * it back with CR LF after each line. The file-level insert runs loadForWriting, then the list
 * insert, then save, so a refused file raises IniError before anything is written. Sections and
 * keys are matched as case-insensitive prefixes, and a section ends at the next line that begins
 * with "[".
 */
#include "platform/file_writer.h"
#include "workspace/ini_file.h"

#include <QFile>

#include "platform/input_file.h"

#include "tables/codepage.h"
#include "tables/dbf.h"

namespace ini {

namespace {

// Compares only the first prefix.size() characters, ignoring case; a line shorter than the prefix
// never matches, and an empty prefix matches every line.
bool startsWithNoCase(const QString& line, const QString& prefix) {
    return line.size() >= prefix.size() &&
           QStringView(line).left(prefix.size()).compare(QStringView(prefix), Qt::CaseInsensitive) == 0;
}

// The file's bytes, or why it is refused (empty for a missing file).
std::optional<std::string> readBytes(const QString& path, std::string& why) {
    std::string bytes;
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    const platform::InputOpen read = platform::readInput(file, kSizeLimit, bytes);
    if (read.ok()) return bytes;
    // A missing file leaves why empty, which load and loadForWriting read as "no file" rather than
    // as a refusal.
    why = read.status == platform::InputOpen::Status::Missing
              ? std::string()
              : platform::inputRefusal(read, file, kSizeLimit, "A beállítófájl");
    return std::nullopt;
}

}  // namespace

QStringList loadForWriting(const QString& path) {
    QString why;
    if (auto lines = load(path, &why)) return *lines;
    // A non-empty reason means the file exists but was refused, so throwing keeps a later save
    // from replacing it; an empty reason means the file is missing and writing starts from ";".
    if (!why.isEmpty()) throw IniError(why.toStdString() + " A fájl változatlan maradt.");
    return {QStringLiteral(";")};
}

std::optional<QStringList> load(const QString& path, QString* refusal) {
    std::string why;
    const std::optional<std::string> bytes = readBytes(path, why);
    if (refusal) *refusal = QString::fromStdString(why);
    if (!bytes) return std::nullopt;
    QString text = QString::fromStdString(tables::fromWindows1250(*bytes));
    // Lines end at CR LF, at a lone LF or at a lone CR.
    QStringList lines;
    QString current;
    // Example: "a\r\nb\rc\n" gives "a", "b", "c"; a CR followed by LF counts as one break because
    // i skips the LF.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            current += c;
        }
    }
    // A final break adds no empty line, but an empty line in the middle ("a\n\nb") is kept.
    if (!current.isEmpty()) lines << current;
    return lines;
}

bool unreadable(const QString& path) {
    QString why;
    // A missing file gives nullopt with an empty reason, so only a file that exists but is refused
    // counts.
    return !load(path, &why) && !why.isEmpty();
}

void save(const QString& path, const QStringList& lines) {
    std::string bytes;
    try {
        // Every line is encoded before writing starts, so a character Windows-1250 cannot hold
        // aborts the save with nothing written.
        for (const QString& line : lines) bytes += tables::toWindows1250(line.toStdString()) + "\r\n";
    } catch (const tables::TableError& e) {
        throw IniError(std::string("A beállítófájl nem menthető: ") + e.what());
    }
    try {
        platform::writeFileWhole(path.toStdString(), bytes);
    } catch (const platform::WriteError& e) {
        throw IniError(std::string("A beállítófájl nem menthető, a régi változat megmaradt. ") + e.what());
    }
}

void saveText(const QString& path, const QString& text) {
    QString t = text;
    // CR LF is folded first so that it becomes one break, not two; the empty piece after a final
    // newline is then dropped, so "a\nb\n" saves as two lines.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    save(path, lines);
}

QString read(const QStringList& lines, const QString& section, const QString& key) {
    QString value;
    bool inside = false;
    for (const QString& line : lines) {
        // A "[" line closes the section before the same line is tested as the wanted header. A
        // match clears inside, so only the first key line of each occurrence of the section
        // counts, and a later occurrence overwrites value.
        if (line.startsWith(QLatin1Char('['))) inside = false;
        if (startsWithNoCase(line, section)) inside = true;
        if (inside && startsWithNoCase(line, key)) {
            // With no "=" on the line, p is -1 and the value is taken from the line's start; the
            // 80 characters are counted before trimming.
            qsizetype p = line.indexOf(QLatin1Char('='));
            value = line.mid(p + 1, 80).trimmed();
            inside = false;
        }
    }
    return value;
}

QString read(const QString& path, const QString& section, const QString& key) {
    return read(load(path).value_or(QStringList()), section, key);
}

bool hasSection(const QStringList& lines, const QString& section) {
    for (const QString& line : lines)
        if (startsWithNoCase(line, section)) return true;
    return false;
}

// Because of the else, the header line itself is not tested as a key line.
bool hasKey(const QStringList& lines, const QString& section, const QString& key) {
    bool inside = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) inside = false;
        if (startsWithNoCase(line, section)) inside = true;
        else if (inside && startsWithNoCase(line, key)) return true;
    }
    return false;
}

// Sections and keys are found as the reader finds them, so a header written
// "[kapcsolattarto]" is the section "[KAPCSOLATTARTO]" here too.
void insert(QStringList& lines, const QString& section, const QString& key, const QString& value) {
    // Every matching key line in every occurrence of the section is rewritten, while read stops at
    // the first one in each occurrence.
    bool found = false, inside = false, replaced = false;
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) inside = false;
        if (startsWithNoCase(line, section)) {
            inside = true;
            found = true;
        } else if (inside && startsWithNoCase(line, key)) {
            // The key as passed replaces the line's own spelling, e.g. "KULCS=old" becomes
            // "kulcs=" + value.
            line = key + value;
            replaced = true;
        }
    }
    if (!found) {
        lines << QString() << section << key + value;
    } else if (!replaced) {
        // The section exists but has no key line: the new line goes directly under the last
        // occurrence of its header, found by searching from the end.
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (startsWithNoCase(lines[i], section)) {
                lines.insert(i + 1, key + value);
                break;
            }
    }
}

void insert(const QString& path, const QString& section, const QString& key, const QString& value) {
    QStringList lines = loadForWriting(path);
    insert(lines, section, key, value);
    save(path, lines);
}

QString printerName(const QStringList& lines) {
    QString name;
    for (const QString& line : lines)
        if (line.left(9) == kPrinterKey) name = line.mid(9, 30).trimmed();
    return name;
}

void setPrinterName(QStringList& lines, const QString& name) {
    bool any = false;
    for (QString& line : lines)
        if (line.left(9) == kPrinterKey) {
            line = kPrinterKey + name;
            any = true;
        }
    // With no printer line, one is appended at the end, below whatever section comes last.
    if (!any) lines << kPrinterKey + name;
}

}  // namespace ini
