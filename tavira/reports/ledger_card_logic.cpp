#include "reports/ledger_card_logic.h"

#include <QDate>
#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "books/sums.h"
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
    // The running sum of the lines in the window, and its lowest and highest
    // values: with the opening balance they bound the printed balance, which
    // is checked before anything is printed.  128 bits hold any journal's sum.
    __int128 run = 0, low = 0, high = 0;
};

// An account in range; an account number that the chart holds twice has
// one Collected for both.
struct Account {
    QString number;
    QString name;
    size_t collected;  // in Cards::Data::collected
};

}  // namespace

struct Cards::Data {
    const tables::Table& journal;
    std::vector<Account> accounts;  // in account-number order
    std::vector<Collected> collected;
    uint64_t lines = 0;
    uint64_t journalRecords = 0;
};

Cards::Cards(const tables::Table& journal, tables::Table& chart, const Window& window,
             const trial_balance::Progress& progress)
    : d_(std::make_unique<Data>(Data{journal, {}, {}, 0, 0})) {
    const tables::TagOrder& chartOrder = chartInNumberOrder(chart);
    const int number = chart.requireField("szamlaszam");
    const int shortName = chart.requireField("szamlanev");
    const int longName = chart.fieldIndex("hosszunev");

    std::vector<Account>& accounts = d_->accounts;
    std::vector<Collected>& collected = d_->collected;
    std::unordered_map<QString, size_t> byNumber;
    for (uint32_t r : chartOrder) {
        if (chart.isDeleted(r)) continue;
        const QString a = QString::fromStdString(chart.getText(r, number));
        if (!accountInRange(a, window.from, window.to)) continue;
        QString name = longName >= 0 ? QString::fromStdString(chart.getText(r, longName)).trimmed() : QString();
        if (name.isEmpty()) name = QString::fromStdString(chart.getText(r, shortName));
        const auto [at, added] = byNumber.emplace(a, collected.size());
        if (added) collected.emplace_back();
        accounts.push_back({a, name, at->second});
    }

    const JournalWalk walk(journal);
    d_->journalRecords = walk.count();
    // The pass is the first half of the work, the printing the second.
    const uint64_t total = 2 * static_cast<uint64_t>(walk.count());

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
            const auto c = byNumber.find(QString::fromStdString(journal.codec().decode(key)));
            it = byBytes.emplace(std::string(key), c == byNumber.end() ? nullptr : &collected[c->second]).first;
        }
        Collected* c = it->second;
        if (!c) return;
        if (m >= window.firstMonth) {
            c->lines.push_back(r);
            const int64_t amount = walk.amount(r);
            c->run += walk.debit(r) ? amount : -static_cast<__int128>(amount);
            c->low = std::min(c->low, c->run);
            c->high = std::max(c->high, c->run);
            return;
        }
        books::addOrRefuse(walk.debit(r) ? c->openingDebit : c->openingCredit, walk.amount(r), journal, r, key);
    });
    for (const Account& a : accounts) d_->lines += collected[a.collected].lines.size();
    // The opening balance and the running balance of every card must fit;
    // the first line that takes one over is refused, before any page.
    std::vector<bool> checked(collected.size());
    for (const Account& a : accounts) {
        if (checked[a.collected]) continue;
        checked[a.collected] = true;
        const Collected& c = collected[a.collected];
        if (c.lines.empty()) continue;
        int64_t balance = c.openingDebit;
        if (!books::subtractAmount(balance, c.openingCredit)) books::sumTooLargeFor(a.number.toStdString());
        constexpr __int128 kHighest = std::numeric_limits<int64_t>::max();
        if (balance + c.high <= kHighest && balance + c.low >= -kHighest) continue;
        for (uint32_t r : c.lines)
            if (!books::addToBalance(balance, walk.amount(r), walk.debit(r)))
                books::sumTooLargeFor(a.number.toStdString(), &journal, r);
    }
    if (progress) progress(walk.count(), total);
}

Cards::~Cards() = default;

bool Cards::empty() const { return d_->lines == 0; }

uint64_t Cards::lineCount() const { return d_->lines; }

void Cards::forEach(const QString& dateFormat, const std::function<void(const Card&)>& onCard,
                    const std::function<void(const Line&)>& onLine, const trial_balance::Progress& progress) const {
    const tables::Table& journal = d_->journal;
    const JournalWalk walk(journal);
    const tables::RecordWalk& records = walk.records();
    const auto posting = records.field("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    const int document = journal.fieldIndex("biz_szam");
    const int description = journal.requireField("megnevezes");
    const int partner = journal.requireField("ugyfel");
    auto text = [&journal](uint32_t r, int field) {
        return field < 0 ? QString() : QString::fromStdString(journal.getText(r, field));
    };
    DateTexts dates(journal, "sz_datum", dateFormat);
    const uint64_t half = d_->journalRecords;
    const uint64_t lines = d_->lines;
    uint64_t done = 0;

    for (const Account& a : d_->accounts) {
        const Collected& c = d_->collected[a.collected];
        if (c.lines.empty()) continue;  // no line in the months: no card, not even its opening
        onCard(Card{a.number, a.name, c.openingDebit, c.openingCredit, {}});
        Line l;
        for (uint32_t r : c.lines) {
            l.posting = records.integer(r, posting);
            l.date = dates.of(r);
            l.contra = text(r, contra);
            l.document = text(r, document);
            l.description = text(r, description);
            l.debit = walk.debit(r);
            l.amount = walk.amount(r);
            l.partner = text(r, partner);
            onLine(l);
            if (progress && ++done % kProgressStep == 0) progress(half + done * half / lines, 2 * half);
        }
    }
    if (progress) progress(2 * half, 2 * half);
}

std::vector<Card> build(const tables::Table& journal, tables::Table& chart, const Window& window,
                        const QString& dateFormat, const trial_balance::Progress& progress) {
    std::vector<Card> cards;
    Cards(journal, chart, window, progress)
        .forEach(
            dateFormat, [&](const Card& c) { cards.push_back(c); },
            [&](const Line& l) { cards.back().lines.push_back(l); }, progress);
    return cards;
}

// ---- the printed rows ---------------------------------------------------------------------

void forEachPrintedRow(const Cards& cards, const QString& dateFormat,
                       const std::function<void(const PrintedRow&)>& visit, const trial_balance::Progress& progress) {
    PrintedRow row;
    cards.forEach(
        dateFormat,
        [&](const Card& c) {
            row.opening = true;
            row.title = c.account + QStringLiteral(" - /") + c.name.trimmed() + QLatin1Char('/');
            row.line = Line{};
            row.debit = c.openingDebit;
            row.credit = c.openingCredit;
            row.balance = row.debit - row.credit;
            row.longDocument = false;
            visit(row);
        },
        [&](const Line& l) {
            row.opening = false;
            row.line = l;
            row.debit = l.debit ? l.amount : 0;
            row.credit = l.debit ? 0 : l.amount;
            row.balance += row.debit - row.credit;
            row.longDocument = l.document.size() > 19;
            visit(row);
        },
        progress);
}

}  // namespace reports::ledger_card
