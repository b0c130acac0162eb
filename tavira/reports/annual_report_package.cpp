#include "annual_report_package.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "platform/zip_archive.h"

namespace reports::annual_report {

namespace {

QByteArray fieldLine(const QString& code, const QString& eazon, int64_t value) {
    return "<mezo eazon=\"" + (code + QLatin1Char('_') + eazon + QStringLiteral("_3_2_0")).toUtf8() + "\">" +
           QByteArray::number(static_cast<qlonglong>(value)) + "</mezo>";
}

// The lines of a text, without their ends (LF, CR LF or CR); a last line
// without an end counts too.
std::vector<QByteArray> splitLines(const QByteArray& text) {
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.mid(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.mid(start));
    return lines;
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// The package's entries and the name its form data goes by (letter case aside).
struct Contents {
    QStringList names;
    QString formData;
};

Contents contentsOf(const QString& package) {
    if (!QFileInfo(package).isFile())
        throw PackageError(QStringLiteral("Nem található e-beszámoló (*.obr).").toStdString());
    const std::optional<QStringList> names = platform::zip::entryNames(package);
    if (!names)
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem olvasható: nem ZIP formátumú vagy nem nyitható meg.")
                               .arg(nameOf(package))
                               .toStdString());
    for (const QString& name : *names)
        if (name.compare(kFormData, Qt::CaseInsensitive) == 0) return {*names, name};
    throw PackageError(
        QStringLiteral("Az e-beszámoló (%1) nem tartalmaz %2 állományt.").arg(nameOf(package), kFormData).toStdString());
}

QByteArray entry(const QString& package, const QString& name) {
    const std::optional<QByteArray> bytes = platform::zip::readEntry(package, name);
    if (!bytes) throw PackageError(QStringLiteral("Az e-beszámoló (%1) sérült.").arg(nameOf(package)).toStdString());
    return *bytes;
}

}  // namespace

bool hasField(const QString& eazon) {
    const QString e = eazon.trimmed();
    return !e.isEmpty() && e != QLatin1String("-");
}

QString typeCode(const QString& chosenItem, int length) { return chosenItem.left(length); }

QByteArray fillForm(const QByteArray& form, const std::vector<Field>& fields, const QString& balanceSheetCode,
                    const QString& incomeStatementCode) {
    std::vector<QByteArray> lines = splitLines(form);
    for (const Field& field : fields) {
        if (!hasField(field.eazon)) continue;
        const QByteArray id = (field.eazon.trimmed() + QStringLiteral("_3_2_0")).toUtf8();
        for (QByteArray& line : lines) {
            if (!line.contains(id)) continue;
            if (line.contains("Msor")) line = fieldLine(balanceSheetCode, field.eazon, field.value);
            if (line.contains("Eksor")) line = fieldLine(incomeStatementCode, field.eazon, field.value);
        }
    }
    QByteArray out;
    for (const QByteArray& line : lines) out += line + "\r\n";
    return out;
}

QString findPackage(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*.obr")}, QDir::Files, QDir::NoSort);
    // The name order of the bytes, whatever the locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    return names.isEmpty() ? QString() : QDir(folder).filePath(names.last());
}

QByteArray readFormData(const QString& package) { return entry(package, contentsOf(package).formData); }

void writeCopy(const QString& package, const QString& copy, const QByteArray& form) {
    const Contents contents = contentsOf(package);
    platform::zip::Writer writer(copy);
    for (const QString& name : contents.names)
        if (!writer.addData(name, name == contents.formData ? form : entry(package, name)))
            throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
    if (!writer.commit()) throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
}

}  // namespace reports::annual_report
