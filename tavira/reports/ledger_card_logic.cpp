#include "reports/ledger_card_logic.h"

#include <QDate>
#include <string>
#include <string_view>
#include <unordered_map>

#include "reports/journal_walk.h"
#include "tables/dbf.h"

namespace reports::ledger_card {

bool accountInRange(const QString& account, const QString& from, const QString& to) {
    const QString padded = account + QStringLiteral("00000");
    return QString::compare(account, from, Qt::CaseSensitive) >= 0 &&
           QString::compare(padded.left(to.size()), to, Qt::CaseSensitive) <= 0;
}

namespace {

// An account of the chart that the cards take, with what the journal gives it.
struct Collected {
    int64_t openingDebit = 0;
    int64_t openingCredit = 0;
    std::vector<uint32_t> lines;  // record numbers of its lines in the window
};

}  // namespace

std::vector<Card> build(const tables::Table& journal, tables::Table& chart, const Window& window,
                        const QString& dateFormat, const trial_balance::Progress& progress) {
    const tables::TagOrder& chartOrder = chartInNumberOrder(chart);
    const int number = chart.requireField("szamlaszam");
    const int shortName = chart.requireField("szamlanev");
    const int longName = chart.fieldIndex("hosszunev");

    // The accounts in range, in account-number order.
    struct Account {
        QString number;
        QString name;
    };
    std::vector<Account> accounts;
    std::unordered_map<QString, Collected> collected;
    for (uint32_t r : chartOrder) {
        if (chart.isDeleted(r)) continue;
        const QString a = QString::fromStdString(chart.getText(r, number));
        if (!accountInRange(a, window.from, window.to)) continue;
        QString name = longName >= 0 ? QString::fromStdString(chart.getText(r, longName)).trimmed() : QString();
        if (name.isEmpty()) name = QString::fromStdString(chart.getText(r, shortName));
        accounts.push_back({a, name});
        collected.emplace(a, Collected{});
    }

    const JournalWalk walk(journal);
    const uint64_t total = walk.count() + accounts.size();

    // One pass over the journal.  The accounts' stored bytes are decoded once
    // each: a line's account leads to its entry, or to none when the cards do
    // not take it.
    std::unordered_map<std::string, Collected*, StoredBytesHash, std::equal_to<>> byBytes;
    walk.forEachLive([&](uint32_t r) {
        if (progress && (r + 1) % kProgressStep == 0) progress(r + 1, total);
        const int64_t m = walk.month(r);
        if (m > window.lastMonth) return;
        const std::string_view key = walk.account(r);
        auto it = byBytes.find(key);
        if (it == byBytes.end()) {
            const auto c = collected.find(QString::fromStdString(journal.codec().decode(key)));
            it = byBytes.emplace(std::string(key), c == collected.end() ? nullptr : &c->second).first;
        }
        Collected* c = it->second;
        if (!c) return;
        if (m >= window.firstMonth) {
            c->lines.push_back(r);
            return;
        }
        (walk.debit(r) ? c->openingDebit : c->openingCredit) += walk.amount(r);
    });

    const int posting = journal.requireField("iktatoszam");
    const int date = journal.requireField("sz_datum");
    const int contra = journal.requireField("ellszamla");
    const int document = journal.fieldIndex("biz_szam");
    const int description = journal.requireField("megnevezes");
    const int partner = journal.requireField("ugyfel");
    const int side = journal.requireField("tartozik");
    auto text = [&journal](uint32_t r, int field) {
        return field < 0 ? QString() : QString::fromStdString(journal.getText(r, field));
    };

    std::vector<Card> cards;
    uint64_t done = walk.count();
    for (const Account& a : accounts) {
        ++done;
        if (progress && done % kProgressStep == 0) progress(done, total);
        const Collected& c = collected.at(a.number);
        if (c.lines.empty()) continue;  // no line in the months: no card, not even its opening
        Card card{a.number, a.name, c.openingDebit, c.openingCredit, {}};
        card.lines.reserve(c.lines.size());
        for (uint32_t r : c.lines) {
            Line l;
            l.posting = journal.get(r, posting).asInt();
            if (const auto d = journal.get(r, date).asDate(); d && d->valid())
                l.date = QDate(d->year, d->month, d->day).toString(dateFormat);
            l.contra = text(r, contra);
            l.document = text(r, document);
            l.description = text(r, description);
            l.debit = journal.get(r, side).asBool();
            l.amount = walk.amount(r);
            l.partner = text(r, partner);
            card.lines.push_back(std::move(l));
        }
        cards.push_back(std::move(card));
    }
    if (progress) progress(total, total);
    return cards;
}

// ---- the report rows ----------------------------------------------------------------------

std::vector<std::vector<QString>> reportRows(const std::vector<Card>& cards) {
    std::vector<std::vector<QString>> rows(1, std::vector<QString>(10));
    for (const Card& c : cards) {
        std::vector<QString> opening(10);
        opening[1] = QStringLiteral("0");
        opening[2] = c.account;
        opening[3] = c.name;
        opening[7] = QString::number(c.openingDebit);
        opening[8] = QString::number(c.openingCredit);
        rows.push_back(std::move(opening));
        for (const Line& l : c.lines) {
            std::vector<QString> row(10);
            row[1] = QString::number(l.posting);
            row[3] = l.date;
            row[4] = l.contra;
            row[5] = l.document;
            row[6] = l.description;
            (l.debit ? row[7] : row[8]) = QString::number(l.amount);
            row[9] = l.partner;
            rows.push_back(std::move(row));
        }
    }
    rows.emplace_back(10);  // the end row, never drawn
    return rows;
}

std::vector<PrintedRow> layOut(const std::vector<std::vector<QString>>& rows) {
    std::vector<PrintedRow> out;
    int64_t balance = 0;
    QString title;
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        PrintedRow p;
        p.cells = rows[i];
        p.cells.resize(10);
        // Line rows leave cell 2 empty: a line without a posting number is no opening row.
        p.opening = p.cells[1].trimmed() == QLatin1String("0") && !p.cells[2].isEmpty();
        p.debit = p.cells[7].trimmed().toLongLong();
        p.credit = p.cells[8].trimmed().toLongLong();
        if (p.opening) {
            title = p.cells[2] + QStringLiteral(" - /") + p.cells[3].trimmed() + QLatin1Char('/');
            balance = p.debit - p.credit;
        } else {
            balance += p.debit - p.credit;
        }
        p.title = title;
        p.balance = balance;
        p.longDocument = p.cells[5].size() > 19;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace reports::ledger_card
