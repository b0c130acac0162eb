#include "posting/posting_logic.h"

#include <cmath>
#include <limits>

#include "books/journal.h"
#include "platform/quoted_text.h"

namespace posting {

namespace {

bool startsWithDigit(const QString& text, QChar digit) { return !text.isEmpty() && text.at(0) == digit; }

std::string utf8(const QString& text) { return text.toStdString(); }

// A text for a filter, in single quotes; a quote inside is doubled so that it
// stays part of the value.
QString quoted(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString truth(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// The three dates of a line, as the buffer or the pickers hold them.
void setDates(tables::Record& r, const QString& document, const QString& performance, const QString& due) {
    r.set("sz_datum", utf8(document));
    r.set("telj_datum", utf8(performance));
    r.set("fiz_hatar", utf8(due));
}

// The partner's name on a journal line.  The partner table holds longer names
// than the journal's column: the line keeps as much of it as the column holds.
void setPartnerName(tables::Record& r, const tables::Table& journal, const QString& name) {
    const int field = journal.requireField("ugyfel");
    const int width = journal.fields()[static_cast<size_t>(field)].length;
    r.set(field, utf8(name.left(width)));
}

// What a line of a posting takes from a row of the buffer (the posting's
// number, the dates, the document number and the description), with its line
// number, its two accounts and the month.
tables::Record lineFrom(const tables::Table& journal, const Row& row, int lineNo, const QString& accountNo,
                        const QString& contraNo, int64_t month) {
    tables::Record r = journal.blankRecord();
    r.set("iktatoszam", amountOf(row[entry_no]));
    r.set("al_iktato", lineNo);
    r.set("szamlaszam", utf8(accountNo));
    r.set("ellszamla", utf8(contraNo));
    setDates(r, row[document_date], row[performance_date], row[due_date]);
    r.set("biz_szam", utf8(row[document_no]));
    r.set("megnevezes", utf8(row[description]));
    r.set("honap", month);
    return r;
}

}  // namespace

// ---- Amounts ------------------------------------------------------------

std::optional<int64_t> parseAmount(const QString& text) { return books::wholeNumber(text); }

int64_t amountOf(const QString& text) { return parseAmount(text).value_or(0); }

int64_t roundHalfEven(long double value) {
    // nearbyint rounds in the current mode, which the program leaves at the
    // default: to nearest, halves to even.
    return static_cast<int64_t>(std::nearbyintl(value));
}

int64_t vatFromGross(int64_t gross, int rate) {
    if (rate == -100) return 0;
    // A negative gross (a credit note) takes the negative of its positive
    // counterpart's VAT: the 0.00001 that lifts an exact half up would
    // otherwise lift a negative half towards 0 and leave 1 forint behind.
    if (gross < 0 && gross != std::numeric_limits<int64_t>::min()) return -vatFromGross(-gross, rate);
    const long double r = rate;
    return roundHalfEven(r * (static_cast<long double>(gross) / (100.0L + r)) + 0.00001L);
}

int64_t vatFromNet(int64_t net, int rate) {
    return roundHalfEven(static_cast<long double>(rate) * (static_cast<long double>(net) / 100.0L));
}

// ---- Checks before recording -----------------------------------------------

namespace {

// Why a value does not fit its journal column; empty when it does.  label
// names the field as the screen shows it.
QString textMisfit(const tables::Table& journal, const char* column, const QString& text, const QString& label) {
    const int field = journal.fieldIndex(column);
    if (field < 0) return {};
    const int width = journal.fields()[static_cast<size_t>(field)].length;
    std::string bytes;
    if (!journal.codec().tryEncode(utf8(text), bytes))
        return QStringLiteral("A(z) \"") + label +
               QStringLiteral("\" mező olyan karaktert tartalmaz, amely a naplóban nem tárolható.");
    if (bytes.size() > static_cast<size_t>(width))
        return QStringLiteral("A(z) \"") + label + QStringLiteral("\" mező túl hosszú: legfeljebb ") +
               QString::number(width) + QStringLiteral(" karakter fér el.");
    return {};
}

QString amountMisfit(const tables::Table& journal, const char* column, int64_t amount, const QString& label) {
    const int field = journal.fieldIndex(column);
    if (field < 0) return {};
    const int width = journal.fields()[static_cast<size_t>(field)].length;
    if (QString::number(amount).size() > width)
        return QStringLiteral("A(z) \"") + label + QStringLiteral("\" mező túl nagy: legfeljebb ") +
               QString::number(width) + QStringLiteral(" karakter fér el.");
    return {};
}

struct Misfit {
    QString message;
    Field field = Field::None;
    int row = -1;
};

// The first value of the document that its journal column cannot hold.
std::optional<Misfit> firstMisfit(const tables::Table& journal, const Buffer& lines, const QString& documentNo,
                                  const QString& previous) {
    const auto item = [](const char* label, size_t row) {
        return QString::fromUtf8(label) + QStringLiteral(" (") + QString::number(row) + QStringLiteral(". tétel)");
    };
    std::optional<Misfit> found;
    const auto check = [&](const QString& message, Field field, int row = -1) {
        if (!found && !message.isEmpty()) found = Misfit{message, field, row};
    };
    check(textMisfit(journal, "biz_szam", documentNo, QStringLiteral("Bizonylat száma")), Field::DocumentNo);
    check(textMisfit(journal, "elozmeny", previous, QStringLiteral("Előzmény")), Field::PreviousDocument);
    if (lines.empty()) return found;
    check(textMisfit(journal, "megnevezes", lines[0][description], QStringLiteral("Megnevezés")), Field::HeadDescription, 0);
    check(amountMisfit(journal, "osszeg", amountOf(lines[0][net]), QStringLiteral("Bruttó összeg")), Field::HeadAmount, 0);
    int64_t vatTotal = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const int row = static_cast<int>(i);
        check(textMisfit(journal, "megnevezes", lines[i][description], item("Megnevezés", i)), Field::ItemDescription, row);
        check(amountMisfit(journal, "osszeg", amountOf(lines[i][net]), item("Nettó összeg", i)), Field::ItemNet, row);
        check(amountMisfit(journal, "afa", amountOf(lines[i][vat]), item("ÁFA összeg", i)), Field::ItemVat, row);
        vatTotal += amountOf(lines[i][vat]);
    }
    // The head carries the VAT of the whole document.
    check(amountMisfit(journal, "afa", vatTotal, QStringLiteral("ÁFA összeg")), Field::ItemVat, 1);
    return found;
}

}  // namespace

CheckResult check(const CheckInput& input) {
    static const Buffer kNoLines;
    const Buffer& lines = input.lines ? *input.lines : kNoLines;
    auto fail = [](int number, const QString& message) {
        CheckResult r;
        r.failed = number;
        r.message = message;
        return r;
    };

    // 1. Every amount cell must hold a whole number: the buffer's own reading
    // takes anything else as 0, and a document written that way would not be
    // the one on the screen, so it is refused here rather than recorded.
    for (size_t i = 0; i < lines.size(); ++i) {
        for (int column : {gross, net, vat}) {
            const QString& text = lines[i][column];
            if (!parseAmount(text)) {
                CheckResult r = fail(1, QStringLiteral("Hibás összeg: ") + text);
                r.row = static_cast<int>(i);
                return r;
            }
        }
    }
    const int64_t headGross = lines.empty() ? 0 : amountOf(lines[0][gross]);
    __int128 itemsGross = 0;  // wide enough that no sum of cells overflows
    for (size_t i = 1; i < lines.size(); ++i) itemsGross += amountOf(lines[i][gross]);
    if (itemsGross != headGross) return fail(1, QStringLiteral("A két oldal bruttó összegének egyeznie kell"));

    // 2.
    if (headGross == 0) return fail(2, QStringLiteral("Tétel nélkül nem rögzíthető "));

    // 3.
    for (const Row& row : lines)
        if (row[account].trimmed().isEmpty())
            return fail(3, QStringLiteral("Minden tetelhez számlaszámnak kell tartozni"));

    // 4.
    if (input.documentNo.trimmed().isEmpty())
        return fail(4, QStringLiteral("Bizonylat számának kitöltése kötelező"));

    // What is typed must fit the journal's columns: found only when the
    // lines are written, it would stop the posting half-way.
    if (input.journal) {
        if (const std::optional<Misfit> m = firstMisfit(*input.journal, lines, input.documentNo, input.previousDocument)) {
            CheckResult r = fail(kWidthCheck, m->message);
            r.field = m->field;
            r.row = m->row;
            return r;
        }
    }

    // 5. An account that exists but is not postable counts as missing.
    if (input.postableAccountExists) {
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString& a = lines[i][account];
            if (!input.postableAccountExists(a)) {
                // An account typed longer than a message shows is cut as every quote is.
                const QString shown = a.size() > static_cast<qsizetype>(tables::kQuotedLength) ? platform::quotedValue(a) : a;
                CheckResult r = fail(5, shown + QStringLiteral(" számlaszám nem létezik") + QStringLiteral("\r\n") +
                                            QStringLiteral("Létrehozzam ?"));
                r.caption = QStringLiteral("Hiányzó számlaszám");
                r.question = true;
                r.row = static_cast<int>(i);
                return r;
            }
        }
    }

    // 6.
    if (!input.vatTypeChosen) return fail(6, QStringLiteral("ÁFA tipus kiválasztása kötelező"));

    // 7.
    const QString previous = input.previousDocument.trimmed();
    if (!lines.empty() && amountOf(lines[0][net]) < 0 && previous.isEmpty())
        return fail(7, QStringLiteral("Negatív összeg esetén az előzmény kitöltése kötelező"));

    // 8.
    if (!previous.isEmpty() && input.documentExists && !input.documentExists(previous)) {
        CheckResult r = fail(8, QStringLiteral("Előzmény nem található") + QStringLiteral("\r\n") +
                                    QStringLiteral("Tovább ?"));
        r.caption = QStringLiteral("Előzmény nem található");
        r.question = true;
        return r;
    }
    return {};
}

// ---- VAT account ------------------------------------------------------------

VatAccountChoice vatAccount(const QString& itemAccount, const QString& contraAccount, bool headDebit,
                            const QString& customerAccount, const QString& payable, const QString& reclaimable,
                            bool reverseCharge) {
    const QString& A = itemAccount;
    const QString& C = contraAccount;
    const bool contraEmpty = C.trimmed().isEmpty();
    // The rule, and whether it lands on the payable account for a debit head
    // (a credit head takes the other one), unless both sides give the same.
    int rule = 9;
    bool payableWhenDebit = true, payableWhenCredit = true;
    auto give = [&](int n, bool debitP, bool creditP) {
        rule = n;
        payableWhenDebit = debitP;
        payableWhenCredit = creditP;
    };
    if (A.startsWith(customerAccount)) give(1, true, true);
    else if (startsWithDigit(A, u'3') && contraEmpty) give(2, true, false);
    else if (startsWithDigit(A, u'3')) give(3, false, true);
    else if (startsWithDigit(C, u'3')) give(4, true, false);
    else if (startsWithDigit(A, u'4') && contraEmpty) give(5, true, false);
    else if (startsWithDigit(A, u'4') && !startsWithDigit(C, u'4')) give(6, false, true);
    else if (startsWithDigit(A, u'4')) give(7, true, false);
    else if (startsWithDigit(C, u'4')) give(8, true, false);

    VatAccountChoice choice;
    choice.rule = rule;
    if (rule == 9) {
        choice.account = QStringLiteral("ÁFA");
        choice.write = !reverseCharge;
        return choice;
    }
    bool onPayable = headDebit ? payableWhenDebit : payableWhenCredit;
    if (reverseCharge) onPayable = !onPayable;  // the two accounts swap
    choice.account = onPayable ? payable : reclaimable;
    choice.write = !reverseCharge || onPayable;
    return choice;
}

// ---- Journal lines ----------------------------------------------------------

tables::Record headLine(const tables::Table& journal, const Buffer& lines, const LineContext& ctx) {
    static const Row kEmpty{};
    const Row& head = lines.empty() ? kEmpty : lines[0];
    int64_t vatTotal = 0;
    for (const Row& row : lines) vatTotal += amountOf(row[vat]);

    tables::Record r = lineFrom(journal, head, 1, head[account], head[contra_account], ctx.month);
    r.set("osszeg", amountOf(head[net]));
    r.set("afa", vatTotal);
    r.set("tartozik", ctx.headDebit);
    r.set("afaszaz", utf8(head[vat_code]));
    r.set("rendezve", 0);
    r.set("kiegyenlit", false);
    return r;
}

tables::Record itemLine(const tables::Table& journal, const Row& item, const Row& /*head*/, const LineContext& ctx,
                        const ItemExtras& extras) {
    tables::Record r = lineFrom(journal, item, extras.lineNo, item[account], item[contra_account], ctx.month);
    const int64_t itemNet = amountOf(item[net]);
    const int64_t itemVat = amountOf(item[vat]);
    r.set("osszeg", itemNet);
    r.set("afa", itemVat);
    r.set("afaszaz", utf8(item[vat_code]));
    r.set("afatipus", ctx.intraCommunity ? "K" : ctx.reverseCharge ? "F" : "N");
    r.set("tartozik", !ctx.headDebit);
    r.set("elozmeny", utf8(ctx.previousDocument));
    if (extras.withPartner) {
        r.set("partnerkod", amountOf(item[partner_code]));
        setPartnerName(r, journal, item[partner_name]);
    }
    // A job or an allocation key: a key has no code, only its type (3 or 4).
    if ((!extras.jobCode.isEmpty() || extras.jobType != 0) && takesJob(item[account])) {
        r.set("munkaszam", utf8(extras.jobCode));
        r.set("munkatip", extras.jobType);
    }
    if (extras.settled != 0) {
        r.set("rendezve", extras.settled);
        r.set("rend_tetel", utf8(extras.links));
        r.set("kiegyenlit", itemNet + itemVat == extras.settled);
    } else {
        r.set("rendezve", 0);
        r.set("kiegyenlit", false);
    }
    return r;
}

tables::Record vatLine(const tables::Table& journal, const Row& item, const Row& head, const LineContext& ctx,
                       int lineNo, const QString& vatAccount) {
    tables::Record r = lineFrom(journal, head, lineNo, vatAccount, head[account], ctx.month);
    r.set("osszeg", amountOf(item[vat]));
    r.set("tartozik", !ctx.headDebit);
    r.set("rendezve", 0);
    r.set("kiegyenlit", false);
    return r;
}

std::optional<size_t> transferItem(const Buffer& lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
        // A cost account of class 5.  (An account with 5 only as its second
        // character, a supplier account 454 or an asset 152, carries no cost
        // to move to class 8.)
        if (lines[i][account].trimmed().startsWith(u'5')) return i;
    }
    return std::nullopt;
}

bool takesJob(const QString& account) { return startsWithDigit(account, u'5') || startsWithDigit(account, u'9'); }

namespace {

// The fields that lines A and B share.
tables::Record transferLine(const tables::Table& journal, const Row& item, const Row& head,
                            const TransferContext& ctx, int lineNo) {
    tables::Record r = journal.blankRecord();
    r.set("iktatoszam", amountOf(head[entry_no]));
    r.set("al_iktato", lineNo);
    setDates(r, ctx.documentDate, ctx.performanceDate, ctx.dueDate);
    r.set("biz_szam", utf8(ctx.documentNo));
    r.set("megnevezes", "");
    r.set("honap", ctx.month);
    r.set("osszeg", amountOf(item[net]));
    r.set("afa", 0);
    r.set("afaszaz", "");
    setPartnerName(r, journal, ctx.partnerName);
    r.set("rendezve", 0);
    r.set("kiegyenlit", false);
    return r;
}

}  // namespace

tables::Record transferLineA(const tables::Table& journal, const Row& item, const Row& head,
                             const TransferContext& ctx, int lineNo) {
    tables::Record r = transferLine(journal, item, head, ctx, lineNo);
    r.set("szamlaszam", utf8(ctx.account8));
    r.set("ellszamla", "");
    r.set("tartozik", !ctx.headDebit);
    return r;
}

tables::Record transferLineB(const tables::Table& journal, const Row& item, const Row& head,
                             const TransferContext& ctx, int lineNo) {
    tables::Record r = transferLine(journal, item, head, ctx, lineNo);
    // The cost leaves the item's class 5 account for the class 8 one; the
    // head's account (the supplier's, the bank's) was already booked by the
    // head line and is not booked a second time.
    r.set("szamlaszam", item[account].trimmed().toStdString());
    r.set("ellszamla", utf8(ctx.account8));
    r.set("tartozik", ctx.headDebit);
    r.set("partnerkod", ctx.partnerCode);
    return r;
}

// ---- Open items -------------------------------------------------------------

bool qualifiesForPartner(const Row& item, const QString& customerAccount, const QString& supplierAccount) {
    for (const QString& a : {item[account], item[contra_account]})
        if (a.startsWith(customerAccount) || a.startsWith(supplierAccount)) return true;
    return books::vatRate(item[vat_code]) > 0;
}

bool openItemSide(bool headDebit, const QString& headAccount, int64_t headGross, const QString& customerAccount,
                  const QString& supplierAccount) {
    bool k = headDebit;
    if (headAccount.startsWith(customerAccount)) k = !k;
    if (headAccount.startsWith(supplierAccount)) k = !k;
    if (headGross < 0) k = !k;
    return k;
}

QString openItemFilter(int64_t partnerCode, bool side, const QString& headAccount, const QString& customerAccount,
                       const QString& supplierAccount) {
    const QString X = quoted(QString::number(partnerCode));
    const QString S = quoted(supplierAccount + QLatin1Char('*'));
    const QString C = quoted(customerAccount + QLatin1Char('*'));
    const bool K = side;
    QString f = QStringLiteral("(partnerkod=") + X + QStringLiteral(") and (kiegyenlit=false) ");
    if (headAccount.startsWith(supplierAccount)) {
        f += QStringLiteral(" and (((szamlaszam=") + S + QStringLiteral(") and (tartozik=") + truth(K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((ellszamla=") + S + QStringLiteral(") and (tartozik=") + truth(!K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((szamlaszam=") + C + QStringLiteral(") and (tartozik=") + truth(!K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((ellszamla=") + C + QStringLiteral(") and (tartozik=") + truth(K) +
             QStringLiteral(")))");
    } else {
        f += QStringLiteral(" and (((ellszamla=") + S + QStringLiteral(") and (tartozik=") + truth(!K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((szamlaszam=") + S + QStringLiteral(") and (tartozik=") + truth(K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((ellszamla=") + C + QStringLiteral(") and (tartozik=") + truth(!K) +
             QStringLiteral("))");
        f += QStringLiteral(" or ((szamlaszam=") + C + QStringLiteral(") and (tartozik=") + truth(K) +
             QStringLiteral(")))");
    }
    return f;
}

}  // namespace posting
