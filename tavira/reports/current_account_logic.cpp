#include "reports/current_account_logic.h"

#include <string>
#include <unordered_map>

#include "reports/journal_walk.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace reports::current_account {

namespace {

const QString kSeparator = QStringLiteral("-----");

// A (posting, line) pair as one key: line numbers have five digits.
uint64_t lineKey(int64_t posting, int64_t line) {
    return (static_cast<uint64_t>(posting) << 20) ^ static_cast<uint64_t>(line & 0xFFFFF);
}

// A prefix in the table's bytes; nullopt when the table's code page cannot
// hold it (then no account begins with it).
std::optional<std::string> storedPrefix(const tables::Table& t, const QString& prefix) {
    std::string out;
    if (!t.codec().tryEncode(prefix.toStdString(), out)) return std::nullopt;
    return out;
}

bool beginsWith(std::string_view stored, const std::optional<std::string>& prefix) {
    return prefix && stored.substr(0, prefix->size()) == *prefix;
}

// The stored date "yyyyMMdd" of a day.
std::string storedDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toStdString() : std::string(); }

}  // namespace

QString title(Side side) {
    return side == Side::Suppliers ? QStringLiteral("Szállítói követelések") : QStringLiteral("Vevő tartozások");
}

Rows build(const tables::Table& journal, const tables::Table& partners, const Selection& s, const QString& dateFormat) {
    const tables::RecordWalk walk(journal);
    const auto partnerCode = walk.field("partnerkod");
    const auto account = walk.field("szamlaszam");
    const auto contra = walk.field("ellszamla");
    const auto debitSide = walk.field("tartozik");
    const auto date = walk.field("sz_datum");
    const auto kind = walk.field("afatipus");
    const int amountIndex = journal.requireField("osszeg");
    const int vatIndex = journal.requireField("afa");
    const int settledIndex = journal.requireField("rendezve");
    const int postingIndex = journal.requireField("iktatoszam");
    const int lineIndex = journal.requireField("al_iktato");
    const int dateIndex = journal.requireField("sz_datum");
    const int textIndex = journal.requireField("megnevezes");
    const int documentIndex = journal.fieldIndex("biz_szam");
    const int linksIndex = journal.requireField("rend_tetel");

    const auto customer = storedPrefix(journal, s.customerAccount);
    const auto supplier = storedPrefix(journal, s.supplierAccount);
    const auto& control = s.side == Side::Suppliers ? supplier : customer;
    const std::string from = storedDate(s.from), to = storedDate(s.to);

    // The names of the partners by code.
    std::unordered_map<int64_t, QString> names;
    {
        const int code = partners.requireField("partnerkod");
        const int name = partners.requireField("nev");
        for (uint32_t r = 0; r < partners.recordCount(); ++r)
            if (!partners.isDeleted(r)) names.try_emplace(partners.getInt(r, code), QString::fromStdString(partners.getText(r, name)));
    }
    auto nameOf = [&](int64_t code) {
        const auto it = names.find(code);
        return it == names.end() ? QString() : it->second;
    };
    auto text = [&journal](uint32_t r, int field) {
        return field < 0 ? QString() : QString::fromStdString(journal.getText(r, field));
    };
    auto dateText = [&](uint32_t r) {
        const auto d = journal.get(r, dateIndex).asDate();
        return d && d->valid() ? QDate(d->year, d->month, d->day).toString(dateFormat) : QString();
    };
    auto number = [&journal](uint32_t r, int field) { return journal.get(r, field).asInt(); };

    // The selected lines, in journal order.
    std::vector<uint32_t> selected;
    walk.forEachLive([&](uint32_t r) {
        const int64_t code = walk.integer(r, partnerCode);
        if (code < 1) return;
        if (!beginsWith(trimmedRight(walk.raw(r, account)), control) && !beginsWith(trimmedRight(walk.raw(r, contra)), control))
            return;
        if (s.partner && code != *s.partner) return;
        const std::string_view d = walk.raw(r, date);
        if (d < from || d > to) return;
        selected.push_back(r);
    });
    if (s.openOnly) {
        std::erase_if(selected, [&](uint32_t r) {
            return number(r, amountIndex) + number(r, vatIndex) == number(r, settledIndex);
        });
    }

    // Their links, and the counterpart lines the links name.
    std::vector<std::vector<tables::layout::SettlementLink>> links(selected.size());
    std::unordered_map<uint64_t, std::optional<uint32_t>> counterparts;
    for (size_t i = 0; i < selected.size(); ++i) {
        for (const auto& link : tables::layout::parseLinks(journal.get(selected[i], linksIndex).asText())) {
            if (link.posting <= 0) continue;
            links[i].push_back(link);
            counterparts.try_emplace(lineKey(link.posting, link.line));
        }
    }
    if (!counterparts.empty()) {
        const auto posting = walk.field("iktatoszam");
        const auto line = walk.field("al_iktato");
        size_t open = counterparts.size();
        for (uint32_t r = 0; r < walk.count() && open > 0; ++r) {
            if (walk.deleted(r) || trimmedRight(walk.raw(r, posting)).empty() || trimmedRight(walk.raw(r, line)).empty())
                continue;
            const auto it = counterparts.find(lineKey(walk.integer(r, posting), walk.integer(r, line)));
            if (it == counterparts.end() || it->second) continue;
            it->second = r;
            --open;
        }
    }

    Rows rows(1, std::vector<QString>(9));
    auto separator = [] {
        std::vector<QString> row(9);
        row[1] = kSeparator;
        return row;
    };
    for (size_t i = 0; i < selected.size(); ++i) {
        const uint32_t r = selected[i];
        if (i > 0) rows.push_back(separator());
        const bool reverseCharge = trimmedRight(walk.raw(r, kind)) == "F";
        const int64_t amount = number(r, amountIndex) + (reverseCharge ? 0 : number(r, vatIndex));
        const bool debit = walk.logical(r, debitSide);
        const std::string_view own = trimmedRight(walk.raw(r, account));
        const std::string_view other = trimmedRight(walk.raw(r, contra));
        // Four tests in this order; a later one that applies wins.  The
        // partner's account is debited when the control account is the
        // line's own and the line debits it, or the contra and it credits.
        std::optional<bool> partnerDebited;
        if (beginsWith(other, customer)) partnerDebited = !debit;
        if (beginsWith(own, customer)) partnerDebited = debit;
        if (beginsWith(other, supplier)) partnerDebited = !debit;
        if (beginsWith(own, supplier)) partnerDebited = debit;

        std::vector<QString> item(9);
        const int64_t itemPosting = number(r, postingIndex);
        item[1] = QString::number(itemPosting);
        item[2] = dateText(r);
        item[3] = text(r, textIndex);
        if (partnerDebited) (*partnerDebited ? item[5] : item[4]) = QString::number(amount);
        item[6] = text(r, documentIndex);
        item[7] = nameOf(walk.integer(r, partnerCode));
        rows.push_back(std::move(item));

        for (const auto& link : links[i]) {
            const auto& found = counterparts[lineKey(link.posting, link.line)];
            if (!found || number(*found, postingIndex) != link.posting || number(*found, lineIndex) != link.line) continue;
            const uint32_t c = *found;
            std::vector<QString> row(9);
            const int64_t cPosting = number(c, postingIndex);
            row[1] = QString::number(cPosting);
            row[2] = dateText(c);
            row[3] = text(c, textIndex);
            bool inDebit;  // cell [5]
            if (cPosting == itemPosting)
                inDebit = walk.logical(c, debitSide) == partnerDebited.value_or(false);
            else
                inDebit = !partnerDebited.value_or(false);
            (inDebit ? row[5] : row[4]) = QString::number(link.amount);
            row[7] = nameOf(walk.integer(c, partnerCode));
            rows.push_back(std::move(row));
        }
    }
    rows.push_back(separator());
    return rows;
}

Printed layOut(const Rows& rows) {
    Printed out;
    int64_t balance = 0;
    auto amount = [](const std::vector<QString>& row, size_t i) {
        return i < row.size() ? row[i].trimmed().toLongLong() : 0;
    };
    for (size_t i = 1; i < rows.size(); ++i) {
        PrintedRow p;
        p.cells = &rows[i];
        p.separator = !rows[i].empty() && rows[i].size() > 1 && rows[i][1] == kSeparator;
        if (p.separator) {
            p.balance = balance;
            out.total += balance;
            balance = 0;
        } else {
            balance += amount(rows[i], 5) - amount(rows[i], 4);
        }
        out.rows.push_back(p);
    }
    return out;
}

}  // namespace reports::current_account
