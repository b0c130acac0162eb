// The company settings file tavira.ini: lines in Windows-1250 with CR LF,
// "[SECTION]" headers, key=value lines and the printer line "nyomtató=".
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace ini {

class IniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most the file may hold: a company's settings are a few KB.  A larger
// file, or one that is no regular file (a FIFO, a device: refused before it
// is opened for reading, platform/input_file.h), is not read.
inline constexpr std::uint64_t kSizeLimit = 64 * 1024;

// The file's lines; nullopt when the file is missing or cannot be read, then
// with refusal (when given) saying why in Hungarian, empty for a missing file.
std::optional<QStringList> load(const QString& path, QString* refusal = nullptr);
// Whether the file exists but cannot be read or is refused (a reason to leave it alone).
bool unreadable(const QString& path);
// The lines of a file about to be changed: a missing file starts as the line
// ";"; one that exists but cannot be read is reported (IniError), never replaced.
QStringList loadForWriting(const QString& path);
// Saves the lines through a temporary file renamed over the old one, each line
// ended by CR LF, in Windows-1250.  IniError when a character cannot be stored
// or the file cannot be written; the old file then stays as it was.
void save(const QString& path, const QStringList& lines);
// Saves a whole text (the editor's), its line breaks made CR LF.
void saveText(const QString& path, const QString& text);

// The reader: the value of the first line of section that begins with key,
// the section and key compared without regard to case; at most 80 characters
// after the "=", without blanks around them.  Missing file: empty.
QString read(const QStringList& lines, const QString& section, const QString& key);
QString read(const QString& path, const QString& section, const QString& key);

// Whether a line begins with section, and whether section holds a line that
// begins with key, compared as the reader compares.
bool hasSection(const QStringList& lines, const QString& section);
bool hasKey(const QStringList& lines, const QString& section, const QString& key);

// The writer on lines: every key line of the section (key with its "=";
// section and key compared as the reader compares them) becomes key + value;
// without one, key + value goes directly below the section's header; without
// the section, an empty line, the section and the key line are appended.
void insert(QStringList& lines, const QString& section, const QString& key, const QString& value);
// The writer on the file: a missing file is created, starting with ";"; a file
// that exists but cannot be read is reported (IniError) and left alone.
void insert(const QString& path, const QString& section, const QString& key, const QString& value);

// The printer line.
inline const QString kPrinterKey = QStringLiteral("nyomtató=");
// The name of the last printer line, its characters 10 to 39, trimmed.
QString printerName(const QStringList& lines);
// Every printer line becomes "nyomtató=" + name; without one it is appended.
void setPrinterName(QStringList& lines, const QString& name);

}  // namespace ini
