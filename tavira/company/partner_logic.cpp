/*
 * Helpers with no widgets behind them for partner.dbf and the journal: the tax-number check and
 * its explanation, packing and unpacking of the cim and nev fields, the next free partner code,
 * and the journal lookup and filter for one partner code. Lengths and positions are taken in code
 * points through toUcs4, so an accented letter counts as one character toward the 40 of nev's
 * first line or the 13 of a tax number. The table helpers only read, and they skip deleted
 * records.
 */
#include "partner_logic.h"

#include <QList>
#include <QStringList>
#include <algorithm>

namespace partners {

namespace {

// Texts are counted in characters (code points), never in bytes or UTF-16 units.
using Chars = QList<uint>;
Chars chars(const QString& s) { return s.toUcs4(); }
// Returns up to count code points starting at from, clamped to the end; a start at or past the end
// gives an empty string. For example, 10 characters with from 4 and count 10 give 6.
QString text(const Chars& c, qsizetype from = 0, qsizetype count = -1) {
    if (from >= c.size()) return {};
    const qsizetype n = count < 0 ? c.size() - from : std::min(count, c.size() - from);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(c.constData() + from), n);
}

// Every UTF-16 unit up to U+0020 counts as blank, so control characters are dropped along with
// spaces, while a no-break space is kept.
bool isBlank(QChar c) { return c.unicode() <= u' '; }

}  // namespace

QString withoutBlanks(const QString& s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.mid(begin, end - begin);
}

int checkTaxNumber(const QString& taxNumber) {
    if (withoutBlanks(taxNumber).isEmpty()) return kEmpty;
    // The length is counted before trimming, so blanks around a number make it invalid. For
    // 12345676-2-42: 1·9+2·7+3·3+4·1+5·9+6·7+7·3 = 144, and 10 − 4 = 6, which is character 8.
    const Chars c = chars(taxNumber);
    if (c.size() != 13) return kInvalid;
    static constexpr int kWeights[7] = {9, 7, 3, 1, 9, 7, 3};
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        const int digit = c[i] >= '0' && c[i] <= '9' ? static_cast<int>(c[i] - '0') : 0;
        sum += kWeights[i] * digit;
    }
    const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
    return c[7] == static_cast<uint>('0' + check) ? kValid : kInvalid;
}

QString taxNumberProblem(const QString& taxNumber) {
    if (checkTaxNumber(taxNumber) != kInvalid) return {};
    const Chars c = chars(taxNumber);
    QString what;
    if (c.size() != 13) {
        what = QStringLiteral("A beírt adószám %1 karakter hosszú, 13 kell.").arg(c.size());
    } else if (std::any_of(c.begin(), c.begin() + 8, [](uint ch) { return ch < '0' || ch > '9'; })) {
        what = QStringLiteral("Az első nyolc karakter csak számjegy lehet.");
    } else {
        // Here the length is 13, all eight leading characters are digits and checkTaxNumber found
        // the number invalid, so the recomputed check differs from character 8.
        static constexpr int kWeights[7] = {9, 7, 3, 1, 9, 7, 3};
        int sum = 0;
        for (int i = 0; i < 7; ++i) sum += kWeights[i] * static_cast<int>(c[i] - '0');
        const int check = sum % 10 == 0 ? 0 : 10 - sum % 10;
        what = QStringLiteral("A 8. számjegy (az ellenőrző számjegy) az előtte álló hétből %1 lenne, nem %2: "
                              "valamelyik számjegy elírás lehet.")
                   .arg(check)
                   .arg(QChar(static_cast<char16_t>(c[7])));
    }
    return what + QStringLiteral(" Az adószám alakja: 8 számjegy, kötőjel, 1 számjegy, kötőjel, 2 számjegy "
                                 "(például 12345676-2-42).");
}

// Example: "9999 Aaa Bbb ccc 1" becomes "9999|Aaa|Bbb ccc 1". Only the first blank after the town
// is replaced. A trimmed text of five characters or fewer gives just its first four characters
// plus "|".
QString addressFromText(const QString& address) {
    const Chars t = chars(withoutBlanks(address));
    QString out = text(t, 0, 4) + QLatin1Char('|');
    if (t.size() <= 5) return out;
    Chars rest = t.mid(5);
    auto blank = std::find(rest.begin(), rest.end(), static_cast<uint>(' '));
    if (blank != rest.end()) *blank = '|';
    return out + text(rest);
}

AddressParts splitAddress(const QString& cim) {
    AddressParts parts;
    const QStringList pieces = cim.split(QLatin1Char('|'));
    // Parts that cim lacks stay empty strings.
    for (qsizetype i = 0; i < kAddressParts && i < pieces.size(); ++i) parts[static_cast<size_t>(i)] = pieces[i];
    return parts;
}

QString joinAddress(const AddressParts& parts) {
    QStringList trimmed;
    for (const QString& p : parts) trimmed << withoutBlanks(p);
    return trimmed.join(QLatin1Char('|'));
}

QString storedName(const QString& firstLine, const QString& continuation) {
    const Chars first = chars(firstLine);
    QString line = text(first, 0, kFirstLineLength);
    // A 3-character first line gets 37 blanks added; one of 50 characters loses its last 10.
    if (first.size() < kFirstLineLength) line += QString(kFirstLineLength - first.size(), QLatin1Char(' '));
    return line + continuation;
}

NameLines splitName(const QString& nev) {
    const Chars c = chars(nev);
    return {text(c, 0, kFirstLineLength), text(c, kFirstLineLength)};
}

QString nameAsOneLine(const QString& nev) {
    const NameLines lines = splitName(nev);
    // An empty continuation leaves a trailing blank after the first line.
    return withoutBlanks(lines.firstLine) + QLatin1Char(' ') + withoutBlanks(lines.continuation);
}

int64_t nextPartnerCode(const tables::Table& partners) {
    const int field = partners.requireField("partnerkod");
    // The physically last live record.
    int64_t code = 1;
    // The condition r-- > 0 stops after record 0 and handles an empty table. The max with 1 keeps
    // a zero or negative last code from giving a code below 1.
    for (uint32_t r = partners.recordCount(); r-- > 0;) {
        if (partners.isDeleted(r)) continue;
        const tables::Value last = partners.get(r, field);
        if (!last.isNull()) code = std::max<int64_t>(last.asInt() + 1, 1);
        break;
    }
    // Last + 1 alone would give a code twice when the codes are not in
    // physical order (converted data, a partner appended by hand): a code in
    // use is never given, the largest + 1 is.
    bool taken = false;
    int64_t largest = 0;
    for (uint32_t r = 0; r < partners.recordCount(); ++r) {
        if (partners.isDeleted(r)) continue;
        const tables::Value v = partners.get(r, field);
        if (v.isNull()) continue;
        largest = std::max(largest, v.asInt());
        taken = taken || v.asInt() == code;
    }
    // Example: live codes 5, 3, 4 in physical order give 4 + 1 = 5, which is taken, so the result
    // is 5 + 1 = 6. Codes 5, 9, 3 give 4, which is free.
    return taken ? largest + 1 : code;
}

bool namedOnJournal(const tables::Table& journal, std::optional<int64_t> partnerCode) {
    if (!partnerCode) return false;
    const tables::RecordWalk walk(journal);
    const tables::RecordWalk::Field field = walk.field("partnerkod");
    for (uint32_t r = 0; r < walk.count(); ++r) {
        if (walk.deleted(r)) continue;
        const std::string_view raw = walk.raw(r, field);
        // A blank field is skipped before it is read as an integer.
        if (raw.find_first_not_of(' ') == std::string_view::npos) continue;  // no partner
        if (walk.integer(r, field) == *partnerCode) return true;
    }
    return false;
}

QString openItemsFilter(int64_t partnerCode) {
    // For code 42 this gives ((partnerkod=42) and (kiegyenlit<>true)).
    return QStringLiteral("((partnerkod=") + QString::number(partnerCode) + QStringLiteral(") and (kiegyenlit<>true))");
}

}  // namespace partners
