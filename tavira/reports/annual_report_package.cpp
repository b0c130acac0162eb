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

// The package open for reading, and the name its form data goes by (letter case aside).
struct Contents {
    platform::zip::Archive archive;
    QStringList names;
    QString formData;
};

void openPackage(const QString& package, Contents& c) {
    if (!QFileInfo(package).isFile())
        throw PackageError(QStringLiteral("Nem található e-beszámoló (*.obr).").toStdString());
    if (!c.archive.open(package))
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem olvasható: nem ZIP formátumú vagy nem nyitható meg.")
                               .arg(nameOf(package))
                               .toStdString());
    c.names = c.archive.names();
    for (const QString& name : c.names)
        if (name.compare(kFormData, Qt::CaseInsensitive) == 0) {
            c.formData = name;
            return;
        }
    throw PackageError(
        QStringLiteral("Az e-beszámoló (%1) nem tartalmaz %2 állományt.").arg(nameOf(package), kFormData).toStdString());
}

QByteArray formDataOf(const QString& package, const Contents& c) {
    const std::optional<QByteArray> bytes = c.archive.read(c.formData);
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

QByteArray readFormData(const QString& package) {
    Contents c;
    openPackage(package, c);
    return formDataOf(package, c);
}

void writeCopy(const QString& package, const QString& copy, const QByteArray& form) {
    Contents c;  // open until the copy is written: its entries are read from it then
    openPackage(package, c);
    const qint64 size = std::max<qint64>(QFileInfo(package).size(), static_cast<qint64>(std::min<quint64>(c.archive.declaredSize(), INT64_MAX)));
    if (size > kPackageSizeLimit)
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) túl nagy: a benne lévő állományok együtt több mint %2 MB-ot "
                                          "tesznek ki, a program legfeljebb ennyit tölt ki.")
                               .arg(nameOf(package))
                               .arg(kPackageSizeLimit >> 20)
                               .toStdString());
    platform::zip::Writer writer(copy);
    for (const QString& name : c.names) {
        const bool added = name == c.formData ? writer.addData(name, form) : writer.addEntry(name, c.archive, name);
        if (!added) throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
    }
    if (!writer.commit()) throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
}

}  // namespace reports::annual_report
