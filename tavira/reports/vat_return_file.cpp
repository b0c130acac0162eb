// The layout of afa.xml.  Indentation by blanks is part of the layout that
// the form program's import reads; every line ends CR LF, the last included.
#include "reports/vat_return_file.h"

#include <QDir>
#include <cstdio>
#include <string>

#include "platform/file_writer.h"
#include "platform/programs.h"
#include "platform/registry.h"
#include "reports/thousands.h"

namespace vat_return {

QString taxNumberDigits(const QString& stored) {
    // The stored form is NNNNNNNN-N-NN, and its characters 1 to 8, 10, 12 and
    // 13 are the digits.  Picking those positions out of a number stored
    // without hyphens (12345678142) would give a wrong number, so the digits
    // are taken whatever separates them.
    QString digits;
    for (QChar c : stored)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits.left(11);
}

bool taxNumberComplete(const QString& stored) {
    int digits = 0;
    for (QChar c : stored) {
        if (c >= u'0' && c <= u'9') ++digits;
        else if (c != u'-' && c != u' ') return false;
    }
    return digits == 11;
}

QString xmlText(const QString& text) {
    // Every value of the file goes through here.  A company name, contact or
    // town with "&" or "<" would otherwise make the whole file unreadable for
    // the import.  The partner name and the document numbers of the partner
    // sheets have always had & " ' written as &#38; &#34; &#39;: those
    // references stay as they were, and < > are added in the same form.
    // Each character is replaced once, so nothing is escaped twice.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&#38;"); break;
        case u'<': out += QStringLiteral("&#60;"); break;
        case u'>': out += QStringLiteral("&#62;"); break;
        case u'"': out += QStringLiteral("&#34;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        default:
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            } else if (c.isSurrogate() || (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0xFFFE ||
                       c.unicode() == 0xFFFF) {
                // not a character an XML file can hold (line breaks included:
                // every value stands on one line)
            } else {
                out += c;
            }
        }
    }
    return out;
}

QString thousands(int64_t forints) { return QString::number(reports::roundedThousands(forints)); }

QString fieldCode(const char* part, int index, char column) {
    // Formatted at once: a return of many partners has millions of codes.
    char code[64];
    std::snprintf(code, sizeof code, "%s%04dC%04d%cA", part, index / 36 + 1, index % 36 + 1, column);
    return QString::fromLatin1(code);
}

namespace {

// The file's lines as UTF-8, handed to the sink in pieces of about 64 KiB
// as they are composed: what is held at any time is one piece, however
// many partner sheets the file has.
class Text {
public:
    explicit Text(const Sink& sink) : sink_(sink) { piece_.reserve(kPiece + 4096); }
    void line(int blanks, const QString& text) {
        piece_.append(static_cast<size_t>(blanks), ' ');
        add(text);
        endLine();
    }
    // <name>value</name>, the value escaped.
    void element(int blanks, const char* name, const QString& value) {
        const QString n = QLatin1String(name);
        line(blanks, u'<' + n + u'>' + xmlText(value) + QStringLiteral("</") + n + u'>');
    }
    void field(int blanks, const QString& code, const QString& value) {
        piece_.append(static_cast<size_t>(blanks), ' ');
        piece_ += "<mezo eazon=\"";
        add(code);
        piece_ += "\">";
        add(xmlText(value));
        piece_ += "</mezo>";
        endLine();
    }
    void flush() {
        if (piece_.empty()) return;
        sink_(piece_);
        piece_.clear();
    }

private:
    void add(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        piece_.append(utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    void endLine() {
        piece_ += "\r\n";
        if (piece_.size() >= kPiece) flush();
    }
    static constexpr size_t kPiece = 64 * 1024;
    const Sink& sink_;
    std::string piece_;
};

QString digits(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

// The head of a sheet's <nyomtatvanyinformacio>: the form's id and version and
// the taxpayer, a person's tax id at a depth of its own.
void formAndTaxpayer(Text& t, int blanks, int personalIdBlanks, const QString& formId, const QString& taxNumber,
                     const Taxpayer& p) {
    t.element(blanks, "nyomtatvanyazonosito", formId);
    t.line(blanks, QStringLiteral("<nyomtatvanyverzio>3.0</nyomtatvanyverzio>"));
    t.line(blanks, QStringLiteral("<adozo>"));
    t.element(blanks + 2, "nev", p.name);
    t.element(blanks + 2, "adoszam", taxNumber);
    if (!p.personalTaxId.isEmpty()) t.element(personalIdBlanks, "adoazonosito", p.personalTaxId);
    t.line(blanks, QStringLiteral("</adozo>"));
}

void periodElement(Text& t, int blanks, const Period& period) {
    t.line(blanks, QStringLiteral("<idoszak>"));
    t.element(blanks + 2, "tol", digits(period.start));
    t.element(blanks + 2, "ig", digits(period.end));
    t.line(blanks, QStringLiteral("</idoszak>"));
}

void mainSheet(Text& t, const Result& r, const Taxpayer& p) {
    const QString taxNumber = taxNumberDigits(p.taxNumber);
    const bool personal = !p.personalTaxId.isEmpty();
    const Totals& s = r.totals;
    t.line(2, QStringLiteral("<abev>"));
    t.line(4, QStringLiteral("<hibakszama>0</hibakszama>"));
    t.line(4, QStringLiteral("<hash>") + kHeaderCheck + QStringLiteral("</hash>"));
    t.line(4, QStringLiteral("<programverzio>v.2.96.0</programverzio>"));
    t.line(2, QStringLiteral("</abev>"));
    t.line(0, QStringLiteral("<nyomtatvany>"));
    t.line(4, QStringLiteral("<nyomtatvanyinformacio>"));
    formAndTaxpayer(t, 6, 6, p.year + QStringLiteral("65A"), taxNumber, p);
    periodElement(t, 6, r.period);
    t.line(4, QStringLiteral("</nyomtatvanyinformacio>"));
    t.line(4, QStringLiteral("<mezok>"));
    const QString contact = p.familyName + u' ' + p.givenName;  // a missing part leaves its blank
    if (personal) t.field(6, QStringLiteral("0A0001E002A"), p.personalTaxId);
    if (!contact.trimmed().isEmpty()) t.field(6, QStringLiteral("0A0001E008A"), contact);
    if (!p.telephone.isEmpty()) t.field(6, QStringLiteral("0A0001E009A"), p.telephone);
    t.field(6, QStringLiteral("0A0001E001A"), taxNumber);
    t.field(6, QStringLiteral("0A0001E007A"), p.name);
    t.field(6, QStringLiteral("0A0001F001A"), digits(r.period.start));
    t.field(6, QStringLiteral("0A0001F002A"), digits(r.period.end));
    t.field(6, QStringLiteral("0A0001F006A"), QString(r.period.frequency));
    t.field(6, QStringLiteral("0A0001F021A"), QString::number(r.period.startIndex));
    t.field(6, QStringLiteral("0A0001I001A"), p.town);
    t.field(6, QStringLiteral("0A0001I002A"), digits(p.today));
    const std::pair<const char*, const Sums*> amounts[] = {
        {"0B0001C0005", &s.output5},  {"0B0001C0006", &s.output18}, {"0B0001C0007", &s.output27},
        {"0B0001C0029", &s.reverseCharge}, {"0C0001C0064", &s.input5}, {"0C0001C0065", &s.input18},
        {"0C0001C0066", &s.input27},
    };
    for (const auto& [stem, sums] : amounts) {
        t.field(6, QLatin1String(stem) + QStringLiteral("BA"), thousands(sums->base));
        t.field(6, QLatin1String(stem) + QStringLiteral("CA"), thousands(sums->vat));
    }
    if (s.rate12Count > 0) {
        t.field(6, QStringLiteral("0D0001C0073BA"), thousands(s.rate12.base));
        t.field(6, QStringLiteral("0D0001C0073CA"), thousands(s.rate12.vat));
        t.field(6, QStringLiteral("0D0001C0073AA"), QString::number(s.rate12Count));
    }
    t.line(4, QStringLiteral("</mezok>"));
    t.line(2, QStringLiteral("</nyomtatvany>"));
}

void correctionRow(Text& t, int index, const CorrectionRow& row) {
    const QString* values[] = {&row.a, &row.b, &row.c, &row.d, &row.e, &row.f, &row.g};
    for (int k = 0; k < 7; ++k) t.field(0, fieldCode("0C", index, static_cast<char>('A' + k)), *values[k]);
}

void partnerSheet(Text& t, const PartnerSheet& sheet, const Result& r, const Taxpayer& p) {
    const QString taxNumber = taxNumberDigits(p.taxNumber);
    const bool personal = !p.personalTaxId.isEmpty();
    const QString partnerTax = sheet.taxNumber.trimmed().left(8);
    t.line(0, QStringLiteral("<nyomtatvany>"));
    t.line(0, QStringLiteral("<nyomtatvanyinformacio>"));
    formAndTaxpayer(t, 2, 6, p.year + QStringLiteral("65M"), taxNumber, p);
    t.line(2, QStringLiteral("<albizonylatazonositas>"));
    t.element(4, "megnevezes", sheet.name);
    t.element(4, "azonosito", partnerTax);
    t.line(2, QStringLiteral("</albizonylatazonositas>"));
    periodElement(t, 2, r.period);
    t.line(0, QStringLiteral("</nyomtatvanyinformacio>"));
    t.line(0, QStringLiteral("<mezok>"));
    t.field(5, QStringLiteral("0A0001D001A"), digits(r.period.start));
    t.field(5, QStringLiteral("0A0001D002A"), digits(r.period.end));
    t.field(5, QStringLiteral("0A0001C001A"), taxNumber);
    if (personal) t.field(6, QStringLiteral("0A0001C002A"), p.personalTaxId);
    t.field(5, QStringLiteral("0A0001C004A"), p.name);
    t.field(5, QStringLiteral("0A0001C005A"), partnerTax);
    t.field(5, QStringLiteral("0A0001C006A"), sheet.name);
    int index = 0;
    for (const InvoiceRow& row : sheet.invoices) {
        t.field(0, fieldCode("0B", index, 'A'), row.documentNo);
        t.field(0, fieldCode("0B", index, 'B'), row.date);
        t.field(0, fieldCode("0B", index, 'C'), QString::number(row.net));
        t.field(0, fieldCode("0B", index, 'D'), QString::number(row.vat));
        ++index;
    }
    // Every corrected document's row first, then every correcting one's.
    index = 0;
    for (const CorrectionPair& pair : sheet.corrections) correctionRow(t, index++, pair.corrected);
    for (const CorrectionPair& pair : sheet.corrections) correctionRow(t, index++, pair.correcting);
    t.line(0, QStringLiteral("</mezok>"));
    t.line(0, QStringLiteral("</nyomtatvany>"));
}

}  // namespace

void compose(const Result& result, const Taxpayer& taxpayer, const Sink& sink) {
    Text t(sink);
    t.line(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    t.line(0, QStringLiteral("<nyomtatvanyok xmlns=\"") + kNamespace + QStringLiteral("\">"));
    mainSheet(t, result, taxpayer);
    for (const PartnerSheet& sheet : result.sheets) partnerSheet(t, sheet, result, taxpayer);
    t.line(0, QStringLiteral("</nyomtatvanyok>"));
    t.flush();  // UTF-8 of whole lines: no byte-order mark
}

QByteArray compose(const Result& result, const Taxpayer& taxpayer) {
    QByteArray bytes;
    compose(result, taxpayer, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    });
    return bytes;
}

void writeFile(const QString& path, const Result& result, const Taxpayer& taxpayer) {
    try {
        platform::FileReplacement file(path.toStdString());
        compose(result, taxpayer, [&file](std::string_view piece) { file.write(piece); });
        file.commit();
    } catch (const platform::WriteError& e) {
        throw FileError(e.what());
    }
}

QString importLauncher() {
    const QString set = platform::registry::read(kLauncherKey, kLauncherValue).value_or(QString()).trimmed();
    if (!set.isEmpty()) return set;
    return QDir::homePath() + QStringLiteral("/abevjava/abevjava_start_import");
}

QString launchImport(const QString& launcher, const QString& filePath, const Starter& start) {
    if (!launcher.isEmpty() && platform::programs::available(launcher) && start && start(launcher, {filePath}))
        return {};
    return QStringLiteral("Az ÁNYK importáló programja nem indítható: ") + launcher +
           QStringLiteral("\nA bevallás fájlja: ") + filePath +
           QStringLiteral("\n\nAz importáló helye a ") + platform::registry::configFolder() +
           QStringLiteral("/registry.ini fájlban adható meg: [") + kLauncherKey + QStringLiteral("] ") + kLauncherValue +
           QStringLiteral("=");
}

}  // namespace vat_return
