#include "annual_report_package.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "platform/zip_archive.h"
#include "tables/dbf.h"

namespace reports::annual_report {

namespace {

QByteArray fieldLine(const QString& code, const QString& eazon, int64_t value) {
    return "<mezo eazon=\"" + (code + QLatin1Char('_') + eazon + QStringLiteral("_3_2_0")).toUtf8() + "\">" +
           QByteArray::number(static_cast<qlonglong>(value)) + "</mezo>";
}

constexpr QByteArrayView kIdEnd("_3_2_0");

// The fields' ids (eazon + "_3_2_0"), found in a line by where "_3_2_0"
// ends in it: for each length an id can have, the bytes before that end are
// looked up, so a line costs its length times the number of id lengths,
// however many fields there are.
class FieldIds {
public:
    explicit FieldIds(const std::vector<Field>& fields) {
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            if (!hasField(fields[static_cast<size_t>(i)].eazon)) continue;
            const QByteArray id = (fields[static_cast<size_t>(i)].eazon.trimmed() + QStringLiteral("_3_2_0")).toUtf8();
            byId_[id.toStdString()].push_back(i);
            if (std::find(lengths_.begin(), lengths_.end(), id.size()) == lengths_.end()) lengths_.push_back(id.size());
        }
    }
    // The first field from `from` on (in the fields' order) whose id line holds; -1 when none.
    int first(QByteArrayView line, int from) const {
        int best = -1;
        for (qsizetype at = line.indexOf(kIdEnd); at >= 0; at = line.indexOf(kIdEnd, at + 1)) {
            const qsizetype end = at + kIdEnd.size();
            for (qsizetype length : lengths_) {
                if (length > end) continue;
                const QByteArrayView id = line.sliced(end - length, length);
                const auto it = byId_.find(std::string_view(id.data(), static_cast<size_t>(id.size())));
                if (it == byId_.end()) continue;
                const auto i = std::lower_bound(it->second.begin(), it->second.end(), from);
                if (i != it->second.end() && (best < 0 || *i < best)) best = *i;
            }
        }
        return best;
    }

private:
    std::map<std::string, std::vector<int>, std::less<>> byId_;
    std::vector<qsizetype> lengths_;
};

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
    QString why;
    if (!c.archive.open(package, &why, kPackageLimits))
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem tölthető ki. %2").arg(nameOf(package), why).toStdString());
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
    QString why;
    const std::optional<QByteArray> bytes = c.archive.read(c.formData, &why, kFormDataLimit);
    if (!bytes)
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem tölthető ki. %2").arg(nameOf(package), why).toStdString());
    return *bytes;
}

}  // namespace

bool hasField(const QString& eazon) {
    const QString e = eazon.trimmed();
    return !e.isEmpty() && e != QLatin1String("-");
}

std::vector<Field> fieldsOf(const tables::Table& reportLines) {
    std::vector<Field> fields;
    const int eazon = reportLines.requireField("eazon");
    const int amount = reportLines.requireField("osszeg");
    for (uint32_t r = 0; r < reportLines.recordCount(); ++r) {
        if (reportLines.isDeleted(r)) continue;
        const QString e = QString::fromStdString(reportLines.getText(r, eazon));
        if (hasField(e)) fields.push_back({e, reportLines.get(r, amount).asInt()});
    }
    return fields;
}

QString typeCode(const QString& chosenItem, int length) { return chosenItem.left(length); }

// Each line is read in place and written to the result as it is met: no
// object is kept per line.  A line meets the fields in their order, each
// field's change seeing what the fields before it made of the line.
QByteArray fillForm(const QByteArray& form, const std::vector<Field>& fields, const QString& balanceSheetCode,
                    const QString& incomeStatementCode) {
    if (form.size() > kFormDataLimit)
        throw PackageError(QStringLiteral("Az e-beszámoló űrlapja (%1) túl nagy: legfeljebb %2 MB lehet.")
                               .arg(kFormData)
                               .arg(kFormDataLimit >> 20)
                               .toStdString());
    const FieldIds ids(fields);
    // Written by hand into a buffer that grows by doubling: two appends per
    // line through QByteArray cost more than the rest of the fill.
    QByteArray out(form.size() + form.size() / 8 + 64, Qt::Uninitialized);
    qsizetype used = 0;
    const auto put = [&](QByteArrayView bytes) {
        if (used + bytes.size() > out.size()) out.resize(std::max(out.size() * 2, used + bytes.size()));
        std::memcpy(out.data() + used, bytes.data(), static_cast<size_t>(bytes.size()));
        used += bytes.size();
    };
    const auto fill = [&](QByteArrayView line) {
        QByteArray changed;
        QByteArrayView current = line;
        for (int from = 0; current.contains(kIdEnd) && (current.contains("Msor") || current.contains("Eksor"));) {
            const int i = ids.first(current, from);
            if (i < 0) break;
            const Field& field = fields[static_cast<size_t>(i)];
            if (current.contains("Msor")) changed = fieldLine(balanceSheetCode, field.eazon, field.value);
            current = changed.isNull() ? current : QByteArrayView(changed);
            if (current.contains("Eksor")) changed = fieldLine(incomeStatementCode, field.eazon, field.value);
            current = changed.isNull() ? current : QByteArrayView(changed);
            from = i + 1;
        }
        put(current);
        put("\r\n");
    };
    // Lines end at LF, CR LF or CR; a last line without an end counts too.
    const QByteArrayView text(form);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        fill(text.sliced(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) fill(text.sliced(start));
    out.truncate(used);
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
    // Every entry is copied as it is stored: entries that share their bytes
    // would make the copy many times the package.
    if (QString why; !c.archive.entriesFitFile(&why))
        throw PackageError(QStringLiteral("Az e-beszámoló (%1) nem tölthető ki. %2").arg(nameOf(package), why).toStdString());
    platform::zip::Writer writer(copy);
    for (const QString& name : c.names) {
        const bool added = name == c.formData ? writer.addData(name, form) : writer.addEntry(name, c.archive, name);
        if (!added) throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
    }
    if (!writer.commit()) throw PackageError(QStringLiteral("A módosítás nem sikerült: %1").arg(writer.error()).toStdString());
}

}  // namespace reports::annual_report
