// Rules of the start-up that need no window.
#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace startup {

// The PDF viewer's file name from the registry value that names it (a quoted
// path): the characters after the last backslash without the closing quote;
// "acrobat.exe" when nothing is left.
QString pdfViewerName(const std::optional<QString>& registryValue);

// Whether dates written in this short date format have a point at their 5th
// and 8th characters, as the program needs ("yyyy.MM.dd.").
bool shortDateFormatFits(const QString& format, const QDate& day);

// The company's tax number in the form NNNNNNNN-N-NN: blanks go, and eleven
// digits without dashes get theirs ("" becomes "--").
QString formatTaxNumber(const QString& taxNumber);

}  // namespace startup
