#include "reports/trial_balance_logic.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "books/sums.h"
#include "reports/journal_walk.h"
#include "tables/dbf.h"

namespace reports::trial_balance {

const QStringList& monthNames() {
    static const QStringList names = {
        QStringLiteral("Január"),    QStringLiteral("Február"), QStringLiteral("Március"),  QStringLiteral("Április"),
        QStringLiteral("Május"),     QStringLiteral("Június"),  QStringLiteral("Július"),   QStringLiteral("Augusztus"),
        QStringLiteral("Szeptember"), QStringLiteral("Október"), QStringLiteral("November"), QStringLiteral("December"),
    };
    return names;
}

bool accountInRange(const QString& account, const QString& from, const QString& to) {
    const QString padded = account + QStringLiteral("00000");
    return QString::compare(padded.left(from.size()), from, Qt::CaseSensitive) >= 0 &&
           QString::compare(padded.left(to.size()), to, Qt::CaseSensitive) <= 0;
}

namespace {

// The sums of one account's counted lines.
struct Sums {
    int64_t debit = 0;
    int64_t credit = 0;
    // By the contra account's class ([0] before "5", [1] after "4") and side
    // ([1] debit): what the crossing postings add to the result totals.
    int64_t crossing[2][2] = {{0, 0}, {0, 0}};
    // Two ways of storing one account (trailing NULs) come together: false
    // when a sum would not fit.
    [[nodiscard]] bool add(const Sums& o) {
        bool fits = books::addAmount(debit, o.debit) && books::addAmount(credit, o.credit);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 2; ++s) fits = fits && books::addAmount(crossing[c][s], o.crossing[c][s]);
        return fits;
    }
};

std::string_view trimmed(std::string_view s) {
    s = trimmedRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

Figures build(const tables::Table& journal, tables::Table& chart, const Window& window, const Progress& progress) {
    // The records are read from the file, not through the mapping.
    const JournalWalk walk(journal, tables::RecordWalk::Pages::None);
    const auto contra = walk.records().field("ellszamla");

    const tables::TagOrder& chartOrder = chartInNumberOrder(chart);
    const uint64_t total = walk.count() + chartOrder.size();
    uint64_t done = 0;

    // One pass over the journal, in parts at once on a large one: the sums
    // of the window's months by the account's stored bytes, a map a part.
    using ByBytes = std::unordered_map<std::string, Sums, StoredBytesHash, std::equal_to<>>;
    const WalkInParts parts(walk.count(), walk.readsInPlace());
    std::vector<ByBytes> partSums(parts.parts());
    // A line's amount to its account's sums; a sum that does not fit is
    // refused naming the line.
    auto sumLine = [&](ByBytes& byBytes, const JournalWalk& piece, uint32_t r) {
        const int64_t m = piece.month(r);
        if (m < window.firstMonth || m > window.lastMonth) return;
        const std::string_view key = piece.account(r);
        auto it = byBytes.find(key);
        if (it == byBytes.end()) it = byBytes.emplace(std::string(key), Sums{}).first;
        Sums& s = it->second;
        const int64_t value = piece.amount(r);
        const bool debit = piece.debit(r);
        books::addOrRefuse(debit ? s.debit : s.credit, value, journal, r, key);
        const std::string_view other = trimmed(piece.records().raw(r, contra));
        // Digits and blanks read the same in every code page: the class
        // test needs no decoding.
        if (!other.empty())
            books::addOrRefuse(s.crossing[other.front() < '5' ? 0 : 1][debit ? 1 : 0], value, journal, r, key);
    };
    const bool alone = parts.parts() == 1;
    parts.run(
        [&](unsigned part, uint32_t from, uint32_t to, std::atomic<uint64_t>& walked) {
            ByBytes& byBytes = partSums[part];
            walk.forEachLiveRead(from, to, [&](const JournalWalk& piece, uint32_t r) {
                if ((r - from + 1) % kProgressStep == 0) {
                    if (alone && progress) progress(r + 1, total);
                    else walked.fetch_add(kProgressStep, std::memory_order_relaxed);
                }
                sumLine(byBytes, piece, r);
            });
        },
        progress && !alone ? std::function<void(uint64_t)>([&](uint64_t walked) { progress(walked, total); })
                           : std::function<void(uint64_t)>());
    done = walk.count();

    std::unordered_map<QString, Sums> byAccount;
    for (const ByBytes& byBytes : partSums)
        for (const auto& [bytes, sums] : byBytes)
            if (!byAccount[QString::fromStdString(journal.codec().decode(bytes))].add(sums)) {
                // The parts' sums fit, together they do not: walked again in
                // order, the line that takes one over is refused; else two
                // ways of storing the account do, and only it is named.
                ByBytes inOrder;
                walk.forEachLiveRead(0, walk.count(),
                                     [&](const JournalWalk& piece, uint32_t r) { sumLine(inOrder, piece, r); });
                books::sumTooLarge(journal, std::nullopt, bytes);
            }

    Figures figures;
    const int number = chart.requireField("szamlaszam");
    const int name = chart.requireField("szamlanev");
    for (uint32_t r : chartOrder) {
        ++done;
        if (progress && done % kProgressStep == 0) progress(done, total);
        if (chart.isDeleted(r)) continue;
        const QString a = QString::fromStdString(chart.getText(r, number));
        if (!accountInRange(a, window.from, window.to)) continue;
        const auto it = byAccount.find(a);
        if (it == byAccount.end()) continue;
        const Sums& s = it->second;
        if (!a.isEmpty()) {
            auto add = [&](int64_t& total, int64_t v) {
                if (!books::addAmount(total, v)) books::sumTooLargeFor(a.toStdString());
            };
            // An account of classes 5-9 against a contra account of 0-4, and the other way round.
            if (a[0] > QLatin1Char('4')) {
                add(figures.resultTotals[1], s.crossing[0][1]);
                add(figures.resultTotals[0], s.crossing[0][0]);
            }
            if (a[0] < QLatin1Char('5')) {
                add(figures.resultTotals[0], s.crossing[1][1]);
                add(figures.resultTotals[1], s.crossing[1][0]);
            }
        }
        if (s.debit != 0 || s.credit != 0)
            figures.rows.push_back({a, QString::fromStdString(chart.getText(r, name)), s.debit, s.credit});
    }
    // "EGYENLEG ÖSSZESEN" of the summary page.
    if (int64_t balance = figures.resultTotals[1]; !books::subtractAmount(balance, figures.resultTotals[0]))
        books::sumTooLargeFor("EGYENLEG ÖSSZESEN");
    if (progress) progress(total, total);
    return figures;
}

// ---- the printed lines ------------------------------------------------------------------

namespace {

struct Level {
    QString prefix;
    int64_t debit = 0, credit = 0, balance = 0;
};

PrintedLine groupLine(const Level& l, int linesAfter = 1) {
    return {PrintedLine::Kind::Group, l.prefix + QStringLiteral("..."), QStringLiteral("ŐSSZESEN"),
            l.debit, l.credit, l.balance, linesAfter};
}

}  // namespace

Layout layOut(const std::vector<AccountRow>& rows) {
    Layout out;
    if (rows.empty()) return out;
    // [1], [2], [3]: the groups of the first one, two and three characters.
    Level g[4];
    const QString first = rows.front().account.trimmed();
    for (int n = 1; n <= 3; ++n) g[n].prefix = first.left(n);

    // Every sum is checked; one that does not fit is refused naming its
    // group (the prefix and "..."), or the class.
    auto add = [](int64_t& sum, int64_t v, const QString& name) {
        if (!books::addAmount(sum, v)) books::sumTooLargeFor(name.toStdString());
    };
    auto addToClass = [&out, &add](const Level& three) {
        const bool low = three.prefix.isEmpty() || three.prefix[0] < QLatin1Char('5');
        const QString name = low ? QStringLiteral("0-4") : QStringLiteral("5-9");
        add(low ? out.classes.debit04 : out.classes.debit59, three.debit, name);
        add(low ? out.classes.credit04 : out.classes.credit59, three.credit, name);
    };
    // The three-character group's sums go up a level.
    auto carryThree = [&g, &add] {
        add(g[2].balance, g[3].balance, g[2].prefix + QStringLiteral("..."));
        g[3].balance = 0;
        add(g[1].debit, g[3].debit, g[1].prefix + QStringLiteral("..."));
        add(g[2].debit, g[3].debit, g[2].prefix + QStringLiteral("..."));
        add(g[1].credit, g[3].credit, g[1].prefix + QStringLiteral("..."));
        add(g[2].credit, g[3].credit, g[2].prefix + QStringLiteral("..."));
        g[3].debit = g[3].credit = 0;
    };

    for (const AccountRow& row : rows) {
        const QString acc = row.account.trimmed();
        std::vector<PrintedLine> lines;
        if (acc.left(3) != g[3].prefix) {
            lines.push_back(groupLine(g[3]));
            addToClass(g[3]);
            carryThree();
            g[3].prefix = acc.left(3);
        }
        if (acc.left(2) != g[2].prefix) {
            lines.push_back(groupLine(g[2]));
            add(g[1].balance, g[2].balance, g[1].prefix + QStringLiteral("..."));
            g[2].debit = g[2].credit = g[2].balance = 0;
            g[2].prefix = acc.left(2);
        }
        if (acc.left(1) != g[1].prefix) {
            lines.push_back(groupLine(g[1], 2));
            g[1].debit = g[1].credit = g[1].balance = 0;
            g[1].prefix = acc.left(1);
        }
        int64_t balance = row.debit;
        if (!books::subtractAmount(balance, row.credit)) books::sumTooLargeFor(acc.toStdString());
        add(g[3].balance, balance, g[3].prefix + QStringLiteral("..."));
        add(g[3].debit, row.debit, g[3].prefix + QStringLiteral("..."));
        add(g[3].credit, row.credit, g[3].prefix + QStringLiteral("..."));
        lines.push_back({PrintedLine::Kind::Account, acc, row.name.trimmed(), row.debit, row.credit, balance, 1});
        out.rows.push_back(std::move(lines));
    }

    // The closing groups: only the levels that the last account has.
    const qsizetype levels = std::clamp<qsizetype>(rows.back().account.trimmed().size(), 1, 3);
    addToClass(g[3]);
    if (levels >= 3) out.closing.push_back(groupLine(g[3]));
    carryThree();
    if (levels >= 2) out.closing.push_back(groupLine(g[2]));
    add(g[1].balance, g[2].balance, g[1].prefix + QStringLiteral("..."));
    out.closing.push_back(groupLine(g[1]));
    // The summary page's balances: of each class and of both.
    const ClassTotals& c = out.classes;
    int64_t b04 = c.debit04, b59 = c.debit59;
    if (!books::subtractAmount(b04, c.credit04)) books::sumTooLargeFor("0-4");
    if (!books::subtractAmount(b59, c.credit59)) books::sumTooLargeFor("5-9");
    if (!books::addAmount(b04, b59)) books::sumTooLargeFor("0-9");
    return out;
}

}  // namespace reports::trial_balance
