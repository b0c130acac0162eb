/*
 * Window-free start-up helpers: a viewer name from a registry path, a short date format check and
 * tax number shaping.
 */
#include "startup_rules.h"

namespace startup {

QString pdfViewerName(const std::optional<QString>& registryValue) {
    const QString value = registryValue.value_or(QString());
    QString name = value.mid(value.lastIndexOf(QLatin1Char('\\')) + 1);
    // With no backslash lastIndexOf gives -1, so the whole value is kept before its last character
    // is chopped.
    name.chop(1);
    return name.trimmed().isEmpty() ? QStringLiteral("acrobat.exe") : name;
}

bool shortDateFormatFits(const QString& format, const QDate& day) {
    const QString text = day.toString(format);
    return text.size() >= 8 && text[4] == QLatin1Char('.') && text[7] == QLatin1Char('.');
}

QString formatTaxNumber(const QString& taxNumber) {
    QString tax = taxNumber;
    tax.remove(QLatin1Char(' '));
    if (tax.size() >= 9 && tax[8] == QLatin1Char('-')) return tax;
    // Example: "12345678912" becomes "12345678-9-12".
    return tax.mid(0, 8) + "-" + tax.mid(8, 1) + "-" + tax.mid(9, 2);
}

}  // namespace startup
