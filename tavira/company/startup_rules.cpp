#include "startup_rules.h"

namespace startup {

QString pdfViewerName(const std::optional<QString>& registryValue) {
    const QString value = registryValue.value_or(QString());
    QString name = value.mid(value.lastIndexOf(QLatin1Char('\\')) + 1);
    name.chop(1);
    return name.trimmed().isEmpty() ? QStringLiteral("acrobat.exe") : name;
}

bool shortDateFormatFits(const QString& format, const QDate& day) {
    const QString text = day.toString(format);
    return text.size() >= 8 && text[4] == QLatin1Char('.') && text[7] == QLatin1Char('.');
}

}  // namespace startup
