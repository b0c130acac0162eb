/*
 * Turns the report rows of the cash documents into values and text for drawing. filler parses an
 * amount text into whole fillér, vouchers sums those per voucher, and szamkiiras spells a forint
 * figure in Hungarian by passing it through number_group_words once per group, from milliárd down
 * to the ones. vouchers checks every amount and every total before it returns, so drawing later
 * meets no bad cell. cashClosing works out the closing block from the first and last drawn rows,
 * and costRows marks each drawn row as a job row or a line row. Every row walk skips row 0 and the
 * final row.
 */
#include "reports/cash_documents_logic.h"

#include <array>
#include <limits>

namespace reports::cash_documents {

namespace {

// Index 0 is empty, so a zero digit adds nothing to the words.
const std::array<const char*, 10> kOnes = {"", "egy", "kettő", "három", "négy", "öt", "hat", "hét", "nyolc", "kilenc"};
const std::array<const char*, 10> kTens = {"",      "tíz",    "húsz",    "harminc",  "negyven",
                                           "ötven", "hatvan", "hetven", "nyolcvan", "kilencven"};
// The form of the tens that is used when a ones digit follows, as in "huszon" + "egy".
const std::array<const char*, 10> kTensPrefix = {"",      "tizen",  "huszon",  "harminc",  "negyven",
                                                 "ötven", "hatvan", "hetven", "nyolcvan", "kilencven"};

// An index past the row's end reads as an empty text, so a short row acts like blank cells.
QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

// Only the ASCII digits 0 to 9 count here, unlike QChar::isDigit, which also accepts digits of
// other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

// ---- the amount in words ------------------------------------------------------------------

void number_group_words(int64_t& remaining, const QString& groupWord, int64_t unit, QString& text) {
    // A group that is zero adds nothing, not even the "-".
    if (remaining < unit) return;
    if (!text.isEmpty()) text += QLatin1Char('-');
    // c is at most 999, because the larger groups have already reduced remaining, and szamkiiras
    // caps the milliárd group.
    const int64_t c = remaining / unit;
    if (c > 99) text += QString::fromUtf8(kOnes[static_cast<size_t>(c / 100)]) + QStringLiteral("száz");
    const int64_t r = c % 100;
    // For c = 21 the result is "huszon" + "egy". For c = 20 it is "húsz", and for c = 100 it is
    // "egyszáz" followed by the empty kTens[0].
    if (r % 10 != 0)
        text += QString::fromUtf8(kTensPrefix[static_cast<size_t>(r / 10)]) +
                QString::fromUtf8(kOnes[static_cast<size_t>(r % 10)]) + groupWord;
    else
        text += QString::fromUtf8(kTens[static_cast<size_t>(r / 10)]) + groupWord;
    // Example: 1001 gives "egyezer" in the ezer group and "-egy" in the ones group, so the result
    // is "egyezer-egy".
    remaining %= unit;
}

QString szamkiiras(int64_t value) {
    // The range check comes before the negation below, so -value cannot overflow.
    if (value < -kLargestAmountInWords || value > kLargestAmountInWords)
        throw AmountError("Az összeg szöveges alakja legfeljebb 999 999 999 999-ig készíthető el, ez az összeg túl nagy: " +
                          std::to_string(value));
    // This case is needed because every group skips zero, which would otherwise leave an empty
    // text.
    if (value == 0) return QStringLiteral("Nulla");
    int64_t remaining = value < 0 ? -value : value;
    QString text;
    number_group_words(remaining, QStringLiteral("milliárd"), 1'000'000'000, text);
    number_group_words(remaining, QStringLiteral("millió"), 1'000'000, text);
    number_group_words(remaining, QStringLiteral("ezer"), 1'000, text);
    // The unit 1 with an empty group word writes the last three digits.
    number_group_words(remaining, QString(), 1, text);
    // A first letter outside a to z is left as it is, such as the "ö" of "öt".
    if (!text.isEmpty() && text[0] >= QLatin1Char('a') && text[0] <= QLatin1Char('z')) text[0] = text[0].toUpper();
    return value < 0 ? QStringLiteral("Mínusz ") + text : text;
}

// Blanks around the number are ignored. The message of a bad text quotes the text as it was given.
int64_t filler(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    auto bad = [&text] { return AmountError("Nem szám: \"" + text.toStdString() + "\""); };
    qsizetype i = 0;
    const bool negative = t[0] == QLatin1Char('-');
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) ++i;
    int64_t whole = 0;
    int digits = 0;
    for (; i < t.size() && isDigit(t[i]); ++i, ++digits) {
        // The check comes before each digit is added. It stops whole before it passes about a
        // hundredth of the int64_t maximum, which the multiplication by 100 below needs.
        if (whole > (std::numeric_limits<int64_t>::max() / 100 - 9) / 10) throw AmountError("Túl nagy összeg: " + text.toStdString());
        whole = whole * 10 + (t[i].unicode() - '0');
    }
    QString fraction;
    // Only "." works as a decimal point, so "12,50" stops at the comma and throws below.
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        for (++i; i < t.size() && isDigit(t[i]); ++i) fraction += t[i];
    }
    // This throws for trailing characters and for a text with no digits, such as "-" or ".". It
    // accepts ".5", which gives 50.
    if (i != t.size() || (digits == 0 && fraction.isEmpty())) throw bad();
    int64_t value = whole * 100;
    // The fraction is padded or cut to two digits: "5" gives "50", "" gives "00" and "567" gives
    // "56".
    const QString two = (fraction + QStringLiteral("00")).left(2);
    value += two.toInt();
    // Beyond the fillér: half to even.
    const QString rest = fraction.mid(2);
    if (!rest.isEmpty()) {
        bool moreThanHalf = rest[0] > QLatin1Char('5');
        bool exactlyHalf = rest[0] == QLatin1Char('5');
        if (exactlyHalf)
            for (qsizetype k = 1; k < rest.size(); ++k)
                if (rest[k] != QLatin1Char('0')) {
                    moreThanHalf = true;
                    exactlyHalf = false;
                    break;
                }
        // Example: "1.005" stays 100 because 100 is even, "1.015" goes to 102, and "1.0051" goes
        // to 101.
        if (moreThanHalf || (exactlyHalf && value % 2 != 0)) ++value;
    }
    // The sign is applied after rounding, so "-1.015" gives -102.
    return negative ? -value : value;
}

QString twoDecimals(int64_t f) {
    const bool negative = f < 0;
    // The negation is done in uint64_t, so even the smallest int64_t gets its magnitude. Example:
    // -1503 gives "-15.03".
    const uint64_t a = negative ? 0 - static_cast<uint64_t>(f) : static_cast<uint64_t>(f);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Division truncates towards zero, so -150 gives -1 forint and 50 fillér: "Mínusz Egy Forint ötven
// Fillér".
QString totalInWords(int64_t f) {
    // The forint part as the figure line shows it: truncated towards zero.
    QString words = szamkiiras(f / 100) + QStringLiteral(" Forint");
    const int64_t fillerPart = (f < 0 ? -f : f) % 100;
    if (fillerPart > 0) words += QStringLiteral(" ") + szamkiiras(fillerPart) + QStringLiteral(" Fillér");
    return words;
}

// ---- the cash voucher -------------------------------------------------------------------

const std::vector<QString>& voucher_signers() {
    // The list is built on the first call, and the returned reference stays valid for the rest of
    // the program.
    static const std::vector<QString> s = {QStringLiteral("Átvevő"), QStringLiteral("Pénztáros"),
                                           QStringLiteral("Ellenőrizte"), QStringLiteral("Utalványozta"),
                                           QStringLiteral("Ellenjegyezte")};
    return s;
}

// trimmed only strips outer blanks. This matters for the receipt line when partner is blank.
QString Voucher::partnerLine() const {
    if (kind == QStringLiteral("kiadás"))
        return (QStringLiteral("Pénztár fizessen az alábbiak tehére ") + partner + QStringLiteral(" -nak")).trimmed();
    if (kind == QStringLiteral("bevétel")) return (partner + QStringLiteral(" által befizetet")).trimmed();
    return {};
}

int Voucher::headingLine() const {
    if (kind == QStringLiteral("kiadás")) return 11;
    if (kind == QStringLiteral("bevétel")) return 12;
    return 9;
}

// Only rows 1 to n-2 are read; row 0 and the final row are never made into vouchers.
std::vector<Voucher> vouchers(const Rows& rows) {
    std::vector<Voucher> out;
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        const std::vector<QString>& row = rows[i];
        // Only a change from the previous row's posting starts a new voucher. A posting that
        // appears again later, not next to its earlier rows, makes a second voucher.
        if (out.empty() || cell(row, 5) != out.back().posting) {
            Voucher v;
            v.kind = cell(row, 1);
            v.number = cell(row, 3).trimmed();
            v.date = cell(row, 4);
            v.posting = cell(row, 5);
            v.partner = cell(row, 9);
            out.push_back(std::move(v));
        }
        Voucher& v = out.back();
        // This is overwritten on each row, so it ends as the kind of the voucher's last row.
        v.lastKind = cell(row, 1);
        const QString amount = cell(row, 8).trimmed();
        int64_t value = 0;
        try {
            // A blank cell would give 0 from filler, so it is rejected here. The catch replaces
            // every message with one that names the posting.
            if (amount.isEmpty()) throw AmountError("üres összeg");
            value = filler(amount);
        } catch (const AmountError&) {
            throw AmountError("A pénztárbizonylat (naplósorszám: " + v.posting.trimmed().toStdString() +
                              ") egyik összege nem szám: \"" + amount.toStdString() + "\"");
        }
        // The line keeps the trimmed text as it will be printed; only total uses the parsed value.
        v.lines.push_back({cell(row, 6), cell(row, 7), amount});
        v.total += value;
    }
    for (const Voucher& v : out) {
        // Checking the forint part here lets totalInWords run during drawing without throwing. A
        // total of 10^14 fillér (10^12 forint) throws here.
        if (v.total / 100 > kLargestAmountInWords || v.total / 100 < -kLargestAmountInWords)
            throw AmountError("A pénztárbizonylat (naplósorszám: " + v.posting.trimmed().toStdString() +
                              ") végösszege túl nagy a szöveges kiíráshoz (legfeljebb 999 999 999 999 Ft)");
    }
    return out;
}

// ---- the periodic cash report -------------------------------------------------------------

CashClosing cashClosing(const Rows& rows) {
    // With fewer than three rows there is no row between row 0 and the final row.
    if (rows.size() < 3) throw AmountError("A pénztárjelentésben nincs egyetlen tétel sem");
    const std::vector<QString>& first = rows[1];
    const std::vector<QString>* last = nullptr;
    for (size_t i = 1; i + 1 < rows.size(); ++i)
        if (cell(rows[i], 1).trimmed() != QStringLiteral("0")) last = &rows[i];
    if (!last) throw AmountError("A pénztárjelentésben nincs egyetlen tétel sem");
    CashClosing c;
    // Example: with cell 8 "1000", cell 6 "200" and cell 7 "50", opening is 850 forint, held as
    // 85000 fillér. A blank cell counts as 0, and a non-number throws from filler.
    c.opening = filler(cell(first, 8)) - filler(cell(first, 6)) + filler(cell(first, 7));
    c.closing = filler(cell(*last, 8));
    c.turnover = c.closing - c.opening;
    return c;
}

// ---- the itemised cost list ----------------------------------------------------------------

std::vector<CostRow> costRows(const Rows& rows) {
    std::vector<CostRow> out;
    // Cell 1 "0" marks a job row.
    auto isJob = [&rows](size_t i) { return cell(rows[i], 1).trimmed() == QStringLiteral("0"); };
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        CostRow r;
        r.job = isJob(i);
        // i + 2 < rows.size() means row i + 1 is a drawn row too, not the final row that is
        // skipped.
        r.startsJob = r.job && i + 2 < rows.size() && !isJob(i + 1);
        // This pointer points into rows. It is valid only while the caller's rows live and are not
        // resized.
        r.cells = &rows[i];
        out.push_back(r);
    }
    return out;
}

}  // namespace reports::cash_documents
