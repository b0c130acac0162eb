// The annual-report package of the government e-report service: a ZIP file
// (.obr) holding the form data balanceForm.xml.  The fill writes the computed
// report lines into the form data and saves the whole package as a copy
// beside it; every other entry of the package is carried over unchanged.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/zip_archive.h"

namespace tables {
class Table;
}

namespace reports::annual_report {

// The government e-report site's page where a filled package is submitted.
inline const QString kSubmissionPage = QStringLiteral("https://e-beszamolo.im.gov.hu/ebekuldes");

// The package's form data.
inline const QString kFormData = QStringLiteral("balanceForm.xml");

// A report line with a field in the form.
struct Field {
    QString eazon;  // as stored
    int64_t value = 0;
};

// Whether a report line's eazon names a field: neither empty nor "-".
bool hasField(const QString& eazon);

// The fields of the report lines: every live line whose eazon has a field,
// with its osszeg, in stored order.
std::vector<Field> fieldsOf(const tables::Table& reportLines);

// The form-type code of a chosen list item: its first length characters;
// empty when nothing is chosen.
QString typeCode(const QString& chosenItem, int length);

// The most the form data may hold: a form is a few hundred KB.  Larger form
// data is refused when it is read from the package and by fillForm.
inline constexpr qint64 kFormDataLimit = qint64(16) << 20;

// What a package may hold: a form and a few attachments (a package with more
// entries, or a larger directory, is refused before its directory is read).
inline constexpr platform::zip::ArchiveLimits kPackageLimits{10'000, quint64(4) << 20};

// The form data with the fields filled: for every field, every form line
// that holds eazon + "_3_2_0" and "Msor" becomes the field line with the
// balance-sheet code, then, when it holds "Eksor", the one with the
// income-statement code.  Lines are read at LF, CR LF or CR and written
// ended by CR LF; their bytes are never converted.  Throws PackageError for
// a form larger than kFormDataLimit.
QByteArray fillForm(const QByteArray& form, const std::vector<Field>& fields, const QString& balanceSheetCode,
                    const QString& incomeStatementCode);

// The package to fill in folder: the last *.obr in name order; empty when
// there is none.
QString findPackage(const QString& folder);

// A package that cannot be read or written; the message is for the user.
struct PackageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The form data of a package.  Throws PackageError.
QByteArray readFormData(const QString& package);

// The most a package may hold, its entries unpacked (as they declare) or its
// file, for the fill to take it.
inline constexpr qint64 kPackageSizeLimit = qint64(512) << 20;

// Writes copy: every entry of package as it is stored (copied, never
// unpacked), balanceForm.xml replaced by form.  The copy is made under a
// temporary name beside it and renamed over copy only when it is complete; a
// failure leaves an earlier copy as it was.  A package beyond
// kPackageSizeLimit is refused before anything is written.  Throws PackageError.
void writeCopy(const QString& package, const QString& copy, const QByteArray& form);

}  // namespace reports::annual_report
