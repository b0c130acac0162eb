/*
 * Turns the VAT table panel's choices into a journal query and walks the journal once to build the
 * table. selection() maps the list texts to a kind code, a month window, a side and a prefix, and
 * readVatAccounts() reads the two VAT accounts from the settings table. forEachRow() tests each
 * live journal line against the selection, builds its row with the amount split into rate columns,
 * and adds to the column sums and the VAT-account totals with overflow checks. build() collects
 * those rows and appends totalsRow(); the panel can instead draw each row inside forEachRow's
 * visit callback.
 */
#include "reports/vat_table_logic.h"

#include <QDate>
#include <algorithm>
#include <limits>
#include <string_view>

#include "books/journal.h"
#include "books/sums.h"
#include "reports/journal_walk.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace reports::vat_table {

// Leading blanks are skipped, then one optional sign, and every remaining character must be a
// digit. For example "  -42" gives -42, while "+", "4 2" and "42 " give nullopt.
std::optional<int64_t> wholeNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
    if (i == text.size()) return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text.at(k) < QLatin1Char('0') || text.at(k) > QLatin1Char('9')) return std::nullopt;
    // The digits have already been checked, so toLongLong fails only when the value falls outside
    // qlonglong, and that also yields nullopt.
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

namespace {

// A month read from a list: in the range of a 32-bit whole number, as the
// lists' readings always were; none for anything else.
std::optional<int64_t> monthNumber(const QString& text) {
    // A number such as "99999999999" passes wholeNumber but is outside int32 and is treated as no
    // number, so callers fall back to their defaults.
    const std::optional<int64_t> v = wholeNumber(text);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return v;
}

bool payableSide(const Choice& c) { return c.listKind == kPayable; }

}  // namespace

QString title(const Choice& c) {
    // The reverse-charge kind settles the title before the side is looked at.
    if (c.kind == kReverseCharge) return QStringLiteral("FORDÍTOTTAN ADÓZÓK BEFIZETENDŐ");
    return payableSide(c) ? QStringLiteral("B E F I Z E T E N D Ő   Á F A") : QStringLiteral("VISSZAIGÉNYELHETŐ ÁFA");
}

QString periodText(const Choice& c) {
    // Example: start "10" with count "6" gives min(15, 12) = 12 and the text "10 - 12 hónap ".
    // "Gyakorított" is no number, so the count is 1 and the result is "10 - 10 hónap ".
    const int64_t a = monthNumber(c.startMonth).value_or(1);
    const int64_t count = monthNumber(c.monthCount).value_or(1);
    return QString::number(a) + QStringLiteral(" - ") + QString::number(std::min<int64_t>(a + count - 1, 12)) +
           QStringLiteral(" hónap ");
}

std::vector<std::vector<QString>> header(const Choice& c) {
    // Only the listed cells are filled; every other cell of the 12 x 2 grid stays an empty string.
    std::vector<std::vector<QString>> h(12, std::vector<QString>(2));
    h[1][1] = title(c);
    h[2][1] = periodText(c);
    h[3][1] = QStringLiteral("27 %-os ÁFA");
    h[5][1] = QStringLiteral("18 %-os ÁFA");
    h[7][1] = QStringLiteral("5 %-os ÁFA");
    h[9][1] = QStringLiteral("12 %-os ÁFA");
    return h;
}

Selection selection(const Choice& c) {
    Selection s;
    // Any other kind text leaves kindCode at 0, and forEachRow then lists no line.
    if (c.kind == kGeneral) s.kindCode = 'N';
    else if (c.kind == kReverseCharge) s.kindCode = 'F';
    else if (c.kind == kCommunity) s.kindCode = 'K';
    s.payableSide = payableSide(c);
    s.firstMonth = monthNumber(c.startMonth).value_or(0);
    // Example: start "4" with count "3" gives months 4 to 6. An unreadable start gives 0, and with
    // "Gyakorított" the count falls back to 12, so the window is 0 to 11.
    s.lastMonth = s.firstMonth + monthNumber(c.monthCount).value_or(12) - 1;
    // A non-blank prefix keeps its blanks as typed; forEachRow compares it against the account cut
    // to the trimmed length.
    s.prefix = c.prefix.trimmed().isEmpty() ? QString() : c.prefix;
    return s;
}

VatAccounts readVatAccounts(const tables::Table& settings) {
    namespace keys = tables::layout::settings;
    const int key = settings.requireField("szoveg");
    const int value = settings.requireField("megnevezes");
    // The first live row whose szoveg equals the key decides the result, and later rows with the
    // same key are ignored. A value that is no whole number gives "--", the same result as a
    // missing row.
    auto find = [&](std::string_view wanted) -> QString {
        for (uint32_t r = 0; r < settings.recordCount(); ++r) {
            if (settings.isDeleted(r) || settings.getText(r, key) != wanted) continue;
            const QString text = QString::fromStdString(settings.getText(r, value)).trimmed();
            return wholeNumber(text) ? text : QStringLiteral("--");
        }
        return QStringLiteral("--");
    };
    return {find(keys::kPayableVat), find(keys::kReclaimableVat)};
}

std::optional<std::pair<int, int>> rateCells(int rate) {
    switch (rate) {
        // Each pair holds the net cell and the VAT cell of one rate. A cell minus kFirstAmount
        // gives its column, so rate 27 sums into columns 1 and 2, and column 0 holds the gross.
        case 27: return std::pair{11, 12};
        case 18: return std::pair{13, 14};
        case 5: return std::pair{15, 16};
        case 0: return std::pair{17, -1};
        case 12: return std::pair{18, 19};
        default: return std::nullopt;
    }
}

namespace {

// Only spaces and NUL bytes count as blank, so an empty field is blank as well.
bool blank(std::string_view s) { return s.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

// A logical field: true, false, or blank (neither).
std::optional<bool> logical(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Only the first character is read: T/t/Y/y means true, F/f/N/n means false, and anything else
    // counts as blank.
    switch (s.front()) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return std::nullopt;
    }
}

}  // namespace

Totals forEachRow(const tables::Table& journal, const Selection& sel, const VatAccounts& accounts,
                  const QString& dateFormat, const std::function<void(const std::vector<QString>&)>& visit) {
    Totals out;
    const tables::RecordWalk walk(journal);
    const auto month = walk.field("honap");
    const auto contra = walk.field("ellszamla");
    const auto rateCode = walk.field("afaszaz");
    const auto debit = walk.field("tartozik");
    const auto kind = walk.field("afatipus");
    const int monthIndex = journal.requireField("honap");
    // A month field with decimals is read through the general value instead of the integer reader.
    const bool wholeMonths = journal.fields()[static_cast<size_t>(monthIndex)].decimals == 0;
    const int posting = journal.requireField("iktatoszam");
    const int document = journal.requireField("biz_szam");
    const int account = journal.requireField("szamlaszam");
    const int contraIndex = journal.requireField("ellszamla");
    const int partner = journal.requireField("ugyfel");
    const int text = journal.requireField("megnevezes");
    const int amount = journal.requireField("osszeg");
    const int vat = journal.requireField("afa");
    const int rateIndex = journal.requireField("afaszaz");

    // The prefix is cut to its trimmed length before the comparison. For example, a prefix "46"
    // matches the accounts 466 and 467.
    const qsizetype prefixLength = sel.prefix.trimmed().size();
    DateTexts docDates(journal, "sz_datum", dateFormat);
    DateTexts perfDates(journal, "telj_datum", dateFormat);
    // One row buffer is reused for every line and cleared before each is filled, so visit must
    // copy a row it wants to keep.
    std::vector<QString> row(cell::kCount);

    walk.forEachLive([&](uint32_t r) {
        const int64_t m = wholeMonths ? walk.integer(r, month) : journal.get(r, monthIndex).asInt();
        // The tests run from the cheapest to the dearest, and the account text is read only after
        // the month, contra, rate, side and kind tests pass.
        if (m < sel.firstMonth || m > sel.lastMonth) return;
        if (blank(walk.raw(r, contra))) return;
        const std::string_view code = trimmedRight(walk.raw(r, rateCode));
        if (code.empty() || code == "--") return;
        const std::optional<bool> side = logical(walk.raw(r, debit));
        // On the payable side a line with a true tartozik is dropped, and on the reclaimable side
        // a line with a false one. A blank tartozik is null, so it passes on both sides.
        if (sel.payableSide ? side == true : side == false) return;
        const std::string_view k = trimmedRight(walk.raw(r, kind));
        // The trimmed afatipus must be exactly the one kind character; a longer or empty code is
        // never listed.
        if (sel.kindCode == 0 || k.size() != 1 || k.front() != sel.kindCode) return;
        const QString acc = QString::fromStdString(journal.getText(r, account));
        if (!sel.prefix.isEmpty() && acc.left(prefixLength) != sel.prefix) return;

        const int64_t net = journal.get(r, amount).asInt();
        const int64_t tax = journal.get(r, vat).asInt();
        // Every sum is checked as the line is read: one that does not fit
        // stops the list at this line, before the file takes its name.
        auto add = [&](int64_t& sum, int64_t v) {
            if (!books::addAmount(sum, v)) books::sumTooLargeFor(acc.toStdString(), &journal, r);
        };
        // Only lines whose ellszamla is not a whole number count towards the VAT-account totals.
        // Those lines are still listed and still add to the columns below.
        if (!wholeNumber(QString::fromStdString(journal.getText(r, contraIndex)))) {
            if (acc == accounts.payable) add(out.payableTotal, net);
            if (acc == accounts.reclaimable) add(out.reclaimableTotal, net);
        }
        int64_t gross = net;
        // The gross goes through the same checked addition, so an overflowing osszeg + afa is
        // refused just like an overflowing sum.
        add(gross, tax);
        add(out.columns[0], gross);

        std::fill(row.begin(), row.end(), QString());
        row[cell::kPosting] = QString::fromStdString(journal.get(r, posting).asText());
        row[cell::kDocument] = QString::fromStdString(journal.getText(r, document));
        row[cell::kDocDate] = row[cell::kDocDate2] = docDates.of(r);
        row[cell::kAccount] = acc;
        // The partner is cut to 20 characters and the text to 28; the cell table in the header
        // lists the same widths.
        row[cell::kPartner] = QString::fromStdString(journal.getText(r, partner)).left(20);
        row[cell::kPerfDate] = perfDates.of(r);
        row[cell::kText] = QString::fromStdString(journal.getText(r, text)).left(28);
        row[cell::kGross] = QString::number(gross);
        // A rate with no column still lists the line with its gross, but neither its net nor its
        // VAT fills a rate cell or a column sum. Rate 0 fills only the net cell 17, which is
        // column 7.
        if (const auto cells = rateCells(books::vatRate(QString::fromStdString(journal.getText(r, rateIndex))))) {
            row[static_cast<size_t>(cells->first)] = QString::number(net);
            add(out.columns[static_cast<size_t>(cells->first - cell::kFirstAmount)], net);
            if (cells->second >= 0) {
                row[static_cast<size_t>(cells->second)] = QString::number(tax);
                add(out.columns[static_cast<size_t>(cells->second - cell::kFirstAmount)], tax);
            }
        }
        visit(row);
    });
    return out;
}

std::vector<QString> totalsRow(const Totals& totals) {
    // The totals row has the line row's width, and only cells 1 to 3 are filled.
    std::vector<QString> row(cell::kCount);
    row[1] = QStringLiteral("afa");
    row[2] = QString::number(totals.payableTotal);
    row[3] = QString::number(totals.reclaimableTotal);
    return row;
}

Listing build(const tables::Table& journal, const Selection& selection, const VatAccounts& accounts,
              const QString& dateFormat) {
    Listing out;
    // Each row is copied into the listing as it is visited, because forEachRow reuses its buffer.
    const Totals totals = forEachRow(journal, selection, accounts, dateFormat,
                                     [&](const std::vector<QString>& row) { out.rows.push_back(row); });
    out.payableTotal = totals.payableTotal;
    out.reclaimableTotal = totals.reclaimableTotal;
    out.columns = totals.columns;
    // The totals row is always appended, so even an empty selection yields one row.
    out.rows.push_back(totalsRow(totals));
    return out;
}

}  // namespace reports::vat_table
