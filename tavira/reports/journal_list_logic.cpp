#include "reports/journal_list_logic.h"

#include <QDate>
#include <string_view>

#include "tables/dbf.h"

namespace reports::journal_list {

int64_t postingNumberOf(const QString& text) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

int64_t lastPostingNumber(const tables::Table& journal) {
    const int posting = journal.requireField("iktatoszam");
    for (uint32_t r = journal.recordCount(); r-- > 0;)
        if (!journal.isDeleted(r)) return journal.get(r, posting).asInt();
    return 0;
}

namespace {

bool blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\0') return false;
    return true;
}

}  // namespace

std::vector<Entry> build(const tables::Table& journal, const Selection& selection, const QString& dateFormat) {
    const tables::RecordWalk walk(journal);
    const auto contra = walk.field("ellszamla");
    const auto posting = walk.field("iktatoszam");
    const auto partnerCode = walk.field("partnerkod");
    const int amountIndex = journal.requireField("osszeg");
    const bool wholeAmounts = journal.fields()[static_cast<size_t>(amountIndex)].decimals == 0;
    const auto amount = walk.field("osszeg");
    const int account = journal.requireField("szamlaszam");
    const int side = journal.requireField("tartozik");
    const int date = journal.requireField("sz_datum");
    const int description = journal.requireField("megnevezes");
    const int document = journal.fieldIndex("biz_szam");
    const int partner = journal.requireField("ugyfel");
    auto text = [&journal](uint32_t r, int field) {
        return field < 0 ? QString() : QString::fromStdString(journal.getText(r, field));
    };

    std::vector<Entry> entries;
    // The lines of the posting being read, from its head line on.
    std::vector<uint32_t> lines;
    bool inRange = false;
    bool hasPartner = false;
    auto flush = [&] {
        if (lines.empty() || !inRange || (selection.partner && !hasPartner)) return;
        for (uint32_t r : lines) {
            Entry e;
            e.head = r == lines.front();
            e.posting = walk.integer(r, posting);
            e.account = text(r, account);
            e.debit = journal.get(r, side).asBool();
            if (!e.head) {
                if (const auto d = journal.get(r, date).asDate(); d && d->valid())
                    e.date = QDate(d->year, d->month, d->day).toString(dateFormat);
                e.amount = wholeAmounts ? walk.integer(r, amount) : journal.get(r, amountIndex).asInt();
                e.description = text(r, description);
                e.document = text(r, document);
                e.partner = text(r, partner);
            }
            entries.push_back(std::move(e));
        }
    };

    walk.forEachLive([&](uint32_t r) {
        if (blank(walk.raw(r, contra))) {
            flush();
            lines.clear();
            const int64_t n = walk.integer(r, posting);
            inRange = selection.first <= n && n <= selection.last;
            hasPartner = false;
        } else if (lines.empty()) {
            return;  // before the first head line
        }
        lines.push_back(r);
        if (selection.partner && *selection.partner != 0 && walk.integer(r, partnerCode) == *selection.partner)
            hasPartner = true;
    });
    flush();
    return entries;
}

// ---- the report rows ------------------------------------------------------------------------

std::vector<std::vector<QString>> reportRows(const std::vector<Entry>& entries) {
    std::vector<std::vector<QString>> rows(1, std::vector<QString>(11));
    for (const Entry& e : entries) {
        std::vector<QString> row(11);
        if (e.head) {
            row[1] = e.debit ? QStringLiteral("T") : QStringLiteral("K");
            row[2] = QString::number(e.posting);
            row[3] = e.account;
        } else {
            row[4] = e.account;
            row[5] = e.date;
            row[6] = QString::number(e.amount);
            row[7] = e.description;
            row[8] = e.document;
            row[9] = e.partner;
        }
        rows.push_back(std::move(row));
    }
    rows.emplace_back(11);  // the end row, never drawn
    return rows;
}

std::vector<PrintedLine> layOut(const std::vector<std::vector<QString>>& rows) {
    std::vector<PrintedLine> out;
    auto isHead = [](const std::vector<QString>& row) { return row.size() > 1 && !row[1].trimmed().isEmpty(); };
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        std::vector<QString> row = rows[i];
        row.resize(11);
        if (isHead(row)) {
            out.push_back({std::move(row), {}});
            continue;
        }
        // An item row right after a head row shares its line.
        if (!out.empty() && !out.back().head.empty() && out.back().item.empty() && isHead(rows[i - 1]))
            out.back().item = std::move(row);
        else
            out.push_back({{}, std::move(row)});
    }
    return out;
}

}  // namespace reports::journal_list
