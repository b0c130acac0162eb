// The VAT-return import file afa.xml of the government form program (ÁNYK):
// the main return sheet with the totals in thousands of forints, then one
// partner sheet for each partner of the computation.  And the start of the
// form program's import launcher on it.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "reports/vat_return_logic.h"

namespace vat_return {

// The root element's namespace, which the form program's import format
// prescribes for returns, and the fixed header check value.
inline const QString kNamespace = QStringLiteral("http://www.apeh.hu/abev/nyomtatvanyok/2005/01");
inline const QString kHeaderCheck = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
inline const QString kFileName = QStringLiteral("afa.xml");

// What the file says about the taxpayer, read from the company's settings.
struct Taxpayer {
    QString year;            // current_year, two digits
    QString name;            // [ADATOK] név1
    QString taxNumber;       // [ADATOK] adószám as stored, with or without hyphens
    QString personalTaxId;   // [EGYENI VALL] ev_adójel; written when not empty
    QString familyName;      // [KAPCSOLATTARTO] Családnév
    QString givenName;       // [KAPCSOLATTARTO] Keresztnév
    QString telephone;       // [KAPCSOLATTARTO] Telefonszám
    QString town;            // [ADATOK] város
    QDate today;
};

// The company tax number as 11 digits: NNNNNNNN-N-NN without its hyphens; a
// number stored without hyphens gives the same digits.
QString taxNumberDigits(const QString& stored);
// Whether the stored company tax number gives those 11 digits whole: eleven
// digits, separated by nothing but hyphens and blanks.  The form program
// refuses a file whose tax number is empty or short, so none is written.
bool taxNumberComplete(const QString& stored);
inline const QString kTaxNumberMissing = QStringLiteral(
    "A cég adószáma hiányzik vagy hibás, ezért az ÁFA bevallás nem készült el. "
    "Adja meg a cég adatainál 12345678-1-42 alakban.");
// A text as the value of an element: & < > " ' as character references
// (&#38; &#60; &#62; &#34; &#39;), characters that XML cannot hold left out.
QString xmlText(const QString& text);
// Forints as whole thousands: nearest, an exact half to the even number; no "-0".
QString thousands(int64_t forints);
// The 36-row page and row of the n-th row of a kind (from 0): "0001", "0001".
QString fieldCode(const char* part, int index, char column);

// The file, UTF-8 without a byte-order mark, every line ending CR LF, handed
// to sink in pieces as it is composed (whole lines, some 64 KiB a piece).
using Sink = std::function<void(std::string_view piece)>;
void compose(const Result& result, const Taxpayer& taxpayer, const Sink& sink);
// The same bytes at once.
QByteArray compose(const Result& result, const Taxpayer& taxpayer);

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Writes the file as it is composed (its memory does not grow with the
// partner sheets) into a new file beside the old one, renamed over it once
// whole and synced (platform::FileReplacement); on a failure the old file
// stays as it was and FileError tells why.
void writeFile(const QString& path, const Result& result, const Taxpayer& taxpayer);

// The import launcher.
//
// On Windows the form program brings abevjava_start_import, which takes the
// file's full path.  A Linux install has no fixed launcher, so the user's
// configuration folder names it: registry.ini, section
// [HKEY_CURRENT_USER\Software\tavira\ANYK], value "import=" (a program path,
// started with the file's path as its one argument).  Without the value the
// launcher is ~/abevjava/abevjava_start_import.  The setting is the user's,
// not the company's: the form program is installed once for the user, while a
// company folder travels between computers.
inline const QString kLauncherKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\tavira\\ANYK");
inline const QString kLauncherValue = QStringLiteral("import");
QString importLauncher();

// Starts a program with an argument list; false when it could not be started.
using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

// Starts launcher with the file's full path as its one argument, not waiting
// for it.  Empty when it started; otherwise the message that tells the user
// where the file is.
QString launchImport(const QString& launcher, const QString& filePath, const Starter& start);

}  // namespace vat_return
