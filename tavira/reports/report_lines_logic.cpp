/*
 * Parses, edits and evaluates the formulas of report lines, where a formula is a run of signed
 * tokens, each naming either an account or another line's number. compute first totals the journal
 * per account and adds each total to every chart account whose number is a prefix of it.
 * computeLines then works out the lines over three passes, so a line can use lines resolved in an
 * earlier place or pass. Every new record is built before any is written, which lets an overflow
 * abort with both tables untouched. Line states are "0" (waiting), "2" (done), "3" (an operand not
 * found) and "4" (excluded).
 */
#include "report_lines_logic.h"

#include <string>
#include <string_view>

#include "books/sums.h"
#include "journal_walk.h"
#include "reports/thousands.h"
#include "tables/dbf.h"

namespace reports::report_lines {

namespace {

// These three characters end a token, so no token can contain them.
bool separator(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('('); }

// The sign at position i (a separator), and how many characters it takes.
// A "(" that does not open "(+)" or "(-)" is no sign: it begins a token.
std::pair<Sign, int> signAt(const QString& s, qsizetype i) {
    const QChar c = s[i];
    if (c == QLatin1Char('+')) return {Sign::Plus, 1};
    if (c == QLatin1Char('-')) return {Sign::Minus, 1};
    if (s.mid(i, 3) == QLatin1String("(+)")) return {Sign::PlusIfPositive, 3};
    if (s.mid(i, 3) == QLatin1String("(-)")) return {Sign::MinusIfNegative, 3};
    return {Sign::None, 0};
}

// A term with its place in the formula.
struct Placed {
    Term term;
    qsizetype start = 0;
    qsizetype length = 0;
};

// Each Placed covers its sign and token, so withTerm can copy the original text. For example,
// "12+3(9-4" gives {None,"12"}, {Plus,"3"}, {None,"(9"} and {Minus,"4"}.
std::vector<Placed> placedTerms(const QString& s) {
    std::vector<Placed> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype start = i;
        auto [sign, width] = signAt(s, i);
        i += width;
        // The token: everything up to the next separator; a "(" that is no
        // sign is the token's first character.
        const qsizetype tokenStart = i;
        // With zero sign width the first character is always consumed; without this, a "(" that is
        // not a sign would stop the inner loop at once and the outer loop would never advance.
        if (width == 0) ++i;
        while (i < s.size() && !separator(s[i])) ++i;
        out.push_back({{sign, s.mid(tokenStart, i - tokenStart)}, start, i - start});
    }
    return out;
}

// Strips only trailing spaces, as in fixed-width field padding.
QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

// The term applied to the value so far: an account's balance b by its own
// sign, a line's value by the value so far.  false when the value would not
// fit in 64 bits.
bool applyAccount(Sign sign, int64_t& running, int64_t b) {
    switch (sign) {
    case Sign::Plus: return books::addAmount(running, b);
    case Sign::Minus: return books::subtractAmount(running, b);
    // The condition tests the account's own balance, e.g. with b = -50 "(+)" adds nothing, while
    // "(-)" takes running from 100 to 150.
    case Sign::PlusIfPositive: return b <= 0 || books::addAmount(running, b);
    case Sign::MinusIfNegative: return b >= 0 || books::subtractAmount(running, b);
    case Sign::None: return true;
    }
    return true;
}

bool applyLine(Sign sign, int64_t& running, int64_t v) {
    switch (sign) {
    case Sign::Plus: return books::addAmount(running, v);
    case Sign::Minus: return books::subtractAmount(running, v);
    // Here the condition tests the value so far, not the named line's value: with running 0, "(+)"
    // on a line worth 70 adds nothing.
    case Sign::PlusIfPositive: return running <= 0 || books::addAmount(running, v);
    case Sign::MinusIfNegative: return running >= 0 || books::subtractAmount(running, v);
    case Sign::None: return true;
    }
    return true;
}

// A report line whose value does not fit: names the line and the term.
[[noreturn]] void lineTooLarge(const Line& line, const Term& term) {
    // Thrown while computing, before compute writes any record.
    throw tables::TableError("Túl nagy összeg a(z) " + line.number.trimmed().toStdString() +
                             " sorszámú beszámolósor számításában (" + term.token.trimmed().toStdString() +
                             "): az összeg nem fér el az összesítésben. Nem íródott semmi; javítsa a képletet "
                             "vagy a tételek összegét.");
}

std::string_view trimmedBoth(std::string_view s) {
    // Uses the string_view trimmedRight from the reports namespace, then strips leading spaces.
    s = reports::trimmedRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

}  // namespace

// Sign::None gives an empty string, so a signless term is written as its bare token.
QString signText(Sign sign) {
    switch (sign) {
    case Sign::Plus: return QStringLiteral("+");
    case Sign::Minus: return QStringLiteral("-");
    case Sign::PlusIfPositive: return QStringLiteral("(+)");
    case Sign::MinusIfNegative: return QStringLiteral("(-)");
    case Sign::None: break;
    }
    return {};
}

// withTerm uses this to find the term that a new term cancels.
Sign opposite(Sign sign) {
    switch (sign) {
    case Sign::Plus: return Sign::Minus;
    case Sign::Minus: return Sign::Plus;
    case Sign::PlusIfPositive: return Sign::MinusIfNegative;
    case Sign::MinusIfNegative: return Sign::PlusIfPositive;
    case Sign::None: break;
    }
    return Sign::None;
}

std::vector<Term> parseFormula(const QString& formula) {
    const QString s = formula.trimmed();
    std::vector<Term> out;
    // A formula of one character holds no term.
    if (s.size() < 2) return out;
    for (Placed& p : placedTerms(s)) out.push_back(std::move(p.term));
    return out;
}

// Only digits with at least one non-zero digit count as an account: "0" and "00" do not, and
// neither does "12a". Any other token is looked up as a line number.
bool namesAccount(const QString& token) {
    if (token.isEmpty()) return false;
    bool above0 = false;
    for (QChar c : token) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        if (c != QLatin1Char('0')) above0 = true;
    }
    return above0;
}

// A "(" marks the next character as a continuation, so a "+" or "-" inside "(+)" or "(-)" does not
// start a new row.
QStringList editorLines(const QString& formula) {
    QStringList lines;
    bool keepNext = false;
    for (QChar c : formula) {
        const bool starts = separator(c) && !keepNext;
        keepNext = c == QLatin1Char('(');
        if (starts || lines.isEmpty())
            lines << QString(c);
        else
            lines.last() += c;
    }
    return lines;
}

// Adding a term cancels its opposite: "+12-3" with "+3" gives "+12", with every "-3" removed and
// nothing appended. Otherwise the term is appended, so "+12" with "+5" gives "+12+5", and a
// repeated "+12" gives "+12+12".
QString withTerm(const QString& formula, const Term& term) {
    const QString stored = trimmedRight(formula);
    const Term oppositeTerm{opposite(term.sign), term.token};
    QString kept;
    bool removed = false;
    for (const Placed& p : placedTerms(stored)) {
        if (p.term == oppositeTerm) {
            removed = true;
            continue;
        }
        kept += stored.mid(p.start, p.length);
    }
    if (removed) return kept;
    return stored + signText(term.sign) + term.token;
}

// Every live chart account with a non-empty number starts at 0, and a duplicated number keeps a
// single entry.
Balances accountBalances(const tables::Table& journal, const tables::Table& chart) {
    Balances balances;
    const int number = chart.requireField("szamlaszam");
    for (uint32_t r = 0; r < chart.recordCount(); ++r) {
        if (chart.isDeleted(r)) continue;
        const QString a = QString::fromStdString(chart.getText(r, number));
        if (!a.isEmpty()) balances.emplace(a, 0);
    }

    // One pass over the journal: the signed sums by the account's stored bytes.
    const JournalWalk walk(journal);
    // Sums are keyed by the raw stored bytes, so each distinct account is decoded once rather than
    // once per journal record.
    std::unordered_map<std::string, int64_t, StoredBytesHash, std::equal_to<>> byBytes;
    walk.forEachLive([&](uint32_t r) {
        const std::string_view key = trimmedBoth(walk.account(r));
        if (key.empty()) return;
        auto it = byBytes.find(key);
        if (it == byBytes.end()) it = byBytes.emplace(std::string(key), 0).first;
        if (!books::addToBalance(it->second, walk.amount(r), walk.debit(r))) books::sumTooLarge(journal, r, key);
    });

    // Each account sum counts in every chart account that its number begins with.
    for (const auto& [bytes, sum] : byBytes) {
        const QString a = QString::fromStdString(journal.codec().decode(bytes));
        // For example, a journal account "4511" adds its sum to whichever of chart accounts "4",
        // "45", "451" and "4511" exist.
        for (qsizetype k = 1; k <= a.size(); ++k) {
            auto it = balances.find(a.left(k));
            if (it != balances.end() && !books::addAmount(it->second, sum)) books::sumTooLargeFor(it->first.toStdString());
        }
    }
    return balances;
}

void computeLines(std::vector<Line>& lines, const Balances& balances) {
    // Keys are the untrimmed numbers, and the first of two equal numbers wins.
    std::unordered_map<QString, size_t> byNumber;
    for (size_t i = 0; i < lines.size(); ++i) byNumber.emplace(lines[i].number, i);  // the first of a number

    // Within a pass each line sees the states already set by earlier lines, so a reference to a
    // later line costs one more pass. A line still waiting after the third pass keeps "0" and its
    // partial value.
    for (int pass = 0; pass < 3; ++pass) {
        for (Line& line : lines) {
            // Only "0" and "3" lines are worked out again; excluded lines keep value 0, and a term
            // naming one adds 0.
            if (line.state == QLatin1String("2") || line.state == QLatin1String("4")) continue;
            // The line's own state is stored only when it is done: a line
            // that names itself finds itself still waiting.
            QString state = QStringLiteral("2");
            int64_t running = 0;
            for (const Term& term : parseFormula(line.formula)) {
                if (term.token.isEmpty()) continue;
                if (namesAccount(term.token)) {
                    const auto it = balances.find(term.token);
                    if (it == balances.end())
                        state = QStringLiteral("3");
                    else if (!applyAccount(term.sign, running, it->second))
                        lineTooLarge(line, term);
                    continue;
                }
                const auto it = byNumber.find(term.token);
                if (it == byNumber.end()) {
                    state = QStringLiteral("3");
                    continue;
                }
                const Line& named = lines[it->second];
                if (named.state == QLatin1String("0")) {
                    // "3" outranks "0": a line with both a missing operand and a waiting one is
                    // marked "3".
                    if (state != QLatin1String("3")) state = QStringLiteral("0");
                    continue;
                }
                if (!applyLine(term.sign, running, named.value)) lineTooLarge(line, term);
            }
            line.value = running;
            line.state = state;
        }
    }
}

// Lines with a blank number are neither computed nor written.
void compute(tables::Table& reportLines, const tables::Table& journal, tables::Table& chart) {
    const Balances balances = accountBalances(journal, chart);

    const int number = reportLines.requireField("sorszam");
    const int formula = reportLines.requireField("szamitas");
    const int state = reportLines.requireField("allapot");
    const int amount = reportLines.requireField("osszeg");
    std::vector<Line> lines;
    std::vector<uint32_t> recnos;
    for (uint32_t r = 0; r < reportLines.recordCount(); ++r) {
        if (reportLines.isDeleted(r)) continue;
        const QString n = QString::fromStdString(reportLines.getText(r, number));
        if (n.trimmed().isEmpty()) continue;
        // Excluded lines stay excluded and count 0; every other line is
        // worked out afresh.
        const bool excluded = QString::fromStdString(reportLines.getText(r, state)) == QLatin1String("4");
        lines.push_back({n, QString::fromStdString(reportLines.getText(r, formula)),
                         excluded ? QStringLiteral("4") : QStringLiteral("0"), 0});
        recnos.push_back(r);
    }
    computeLines(lines, balances);

    // Every record is made before the first is written, so that a sum too
    // large, or a value its column cannot hold, leaves both tables as they were.
    std::vector<std::pair<uint32_t, tables::Record>> chartRecords;
    {
        const int chartNumber = chart.requireField("szamlaszam");
        const int chartAmount = chart.requireField("osszeg");
        for (uint32_t r = 0; r < chart.recordCount(); ++r) {
            if (chart.isDeleted(r)) continue;
            const auto it = balances.find(QString::fromStdString(chart.getText(r, chartNumber)));
            const int64_t b = it == balances.end() ? 0 : it->second;
            // Chart records whose stored amount already equals the balance are not rewritten.
            if (chart.get(r, chartAmount).asInt() == b && !chart.get(r, chartAmount).isNull()) continue;
            tables::Record rec = chart.record(r);
            rec.set(chartAmount, tables::Value(static_cast<long long>(b)));
            chartRecords.emplace_back(r, std::move(rec));
        }
    }
    std::vector<tables::Record> lineRecords;
    for (size_t i = 0; i < lines.size(); ++i) {
        tables::Record rec = reportLines.record(recnos[i]);
        // The line stores its value passed through roundedThousands, while the chart keeps the
        // full balance.
        rec.set(amount, tables::Value(static_cast<long long>(roundedThousands(lines[i].value))));
        rec.set(state, tables::Value(lines[i].state.toStdString()));
        lineRecords.push_back(std::move(rec));
    }
    for (const auto& [r, rec] : chartRecords) chart.update(r, rec);
    for (size_t i = 0; i < lines.size(); ++i) reportLines.update(recnos[i], lineRecords[i]);
}

// The stored number is trimmed before comparing but the argument is not, so callers pass it
// trimmed, as Panel1Click does. Only the first matching live line is changed, and false means
// there was none.
bool addTermToLine(tables::Table& reportLines, const QString& number, const Term& term) {
    const int numberField = reportLines.requireField("sorszam");
    const int formulaField = reportLines.requireField("szamitas");
    for (uint32_t r = 0; r < reportLines.recordCount(); ++r) {
        if (reportLines.isDeleted(r) || QString::fromStdString(reportLines.getText(r, numberField)).trimmed() != number)
            continue;
        tables::Record rec = reportLines.record(r);
        const QString formula = QString::fromStdString(reportLines.getText(r, formulaField));
        rec.set(formulaField, tables::Value(withTerm(formula, term).toStdString()));
        reportLines.update(r, rec);
        return true;
    }
    return false;
}

// Every live line is reset, excluded ones included.
void clearComputation(tables::Table& reportLines) {
    const int amount = reportLines.requireField("osszeg");
    const int state = reportLines.requireField("allapot");
    for (uint32_t r = 0; r < reportLines.recordCount(); ++r) {
        if (reportLines.isDeleted(r)) continue;
        tables::Record rec = reportLines.record(r);
        rec.set(amount, tables::Value(0));
        rec.set(state, tables::Value("0"));
        reportLines.update(r, rec);
    }
}

// "4" becomes "2", and any other state becomes "4".
void toggleExclusion(tables::Table& reportLines, uint32_t record) {
    const int state = reportLines.requireField("allapot");
    const bool excluded = QString::fromStdString(reportLines.getText(record, state)) == QLatin1String("4");
    tables::Record rec = reportLines.record(record);
    rec.set(state, tables::Value(excluded ? "2" : "4"));
    reportLines.update(record, rec);
}

}  // namespace reports::report_lines
