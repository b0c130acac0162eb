#include "posting/book_check_logic.h"

#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "books/journal.h"
#include "books/settlement_note.h"
#include "tables/layouts.h"

namespace bookcheck {

namespace {

namespace layout = tables::layout;

// The progress is reported every so many lines.
constexpr uint32_t kProgressStep = 4096;

bool blank(std::string_view raw) { return raw.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string trimmedText(const std::string& s) { return std::string(trimmed(s)); }

// The fields the check reads, in place.
struct Fields {
    explicit Fields(const tables::Table& journal)
        : walk(journal),
          posting(walk.field("iktatoszam")),
          line(walk.field("al_iktato")),
          date(walk.field("sz_datum")),
          account(walk.field("szamlaszam")),
          contra(walk.field("ellszamla")),
          net(walk.field("osszeg")),
          vat(walk.field("afa")),
          vatKind(walk.field("afatipus")),
          rate(walk.field("afaszaz")),
          settled(walk.field("rendezve")),
          fullySettled(walk.field("kiegyenlit")),
          links(walk.field("rend_tetel")),
          netIndex(journal.requireField("osszeg")),
          vatIndex(journal.requireField("afa")),
          settledIndex(journal.requireField("rendezve")),
          accountIndex(journal.requireField("szamlaszam")),
          wholeNumbers(decimals(journal, netIndex) == 0 && decimals(journal, vatIndex) == 0 &&
                       decimals(journal, settledIndex) == 0),
          journal_(journal) {}

    // A walk is valid until the next write through the table: after one, the
    // walk is made again.
    void renew() { walk = tables::RecordWalk(journal_); }

    static int decimals(const tables::Table& t, int field) { return t.fields()[static_cast<size_t>(field)].decimals; }

    // An amount; a field with decimals reads through the table.
    long double amount(uint32_t r, tables::RecordWalk::Field f, int index) const {
        if (wholeNumbers) return static_cast<long double>(walk.integer(r, f));
        return journal_.get(r, index).asDouble();
    }
    int64_t whole(uint32_t r, tables::RecordWalk::Field f, int index) const {
        if (wholeNumbers) return walk.integer(r, f);
        return static_cast<int64_t>(std::nearbyint(journal_.get(r, index).asDouble()));
    }
    int64_t netOf(uint32_t r) const { return whole(r, net, netIndex); }
    int64_t vatOf(uint32_t r) const { return whole(r, vat, vatIndex); }
    int64_t settledOf(uint32_t r) const { return whole(r, settled, settledIndex); }

    // The year of the line's sz_datum; 0 when it has none.
    int year(uint32_t r) const {
        const std::string_view d = walk.raw(r, date);
        int y = 0;
        for (size_t i = 0; i < 4 && i < d.size(); ++i) {
            if (d[i] < '0' || d[i] > '9') return 0;
            y = y * 10 + (d[i] - '0');
        }
        return y;
    }
    bool headLine(uint32_t r) const { return blank(walk.raw(r, contra)); }
    // Whether the line's account is the VAT placeholder "ÁFA": only an
    // account that ends in "FA" is decoded.
    bool onPlaceholder(uint32_t r) const {
        const std::string_view a = trimmed(walk.raw(r, account));
        if (a.size() < 3 || a.substr(a.size() - 2) != "FA") return false;
        return trimmedText(journal_.getText(r, accountIndex)) == books::kVatPlaceholder;
    }
    char kind(uint32_t r) const {
        const std::string_view k = trimmed(walk.raw(r, vatKind));
        return k.size() == 1 ? k[0] : '\0';
    }

    tables::RecordWalk walk;
    tables::RecordWalk::Field posting, line, date, account, contra, net, vat, vatKind, rate, settled, fullySettled,
        links;
    int netIndex, vatIndex, settledIndex, accountIndex;
    bool wholeNumbers;

private:
    const tables::Table& journal_;
};

QString number(int64_t n) { return QString::number(n); }

}  // namespace

bool fullySettled(int64_t net, int64_t vat, bool reverseCharge, int64_t settled) {
    const int64_t gross = reverseCharge ? net : net + vat;
    return gross >= 0 ? settled >= gross : settled <= gross;
}

BookCheck::BookCheck(tables::Table& journal, Events events) : journal_(journal), events_(std::move(events)) {}

void BookCheck::report(const QString& text) const {
    if (events_.finding) events_.finding(text);
}

void BookCheck::reading(uint32_t recno, int64_t posting) const {
    if (events_.reading && recno % kProgressStep == 0) events_.reading(posting);
}

void BookCheck::checkAmounts() {
    journal_.refresh();
    const Fields f(journal_);
    const QString prefix = QStringLiteral("hibás tétel : ");
    bool first = true;
    int referenceYear = 0;
    long double difference = 0;  // D
    int64_t current = -1;        // N
    f.walk.forEachLive([&](uint32_t r) {
        const int64_t posting = f.walk.integer(r, f.posting);
        reading(r, posting);
        const int year = f.year(r);
        if (first) referenceYear = year;
        first = false;
        if (year != referenceYear && posting != current) report(prefix + number(posting) + QStringLiteral(" (Dátum hiba)"));
        const bool head = f.headLine(r);
        const bool placeholder = f.onPlaceholder(r);
        if (!head) difference -= f.amount(r, f.net, f.netIndex);
        if (head) {
            if (placeholder) report(prefix + number(posting) + QStringLiteral(" (ÁFA számlaszám)"));
            if (std::nearbyint(difference) != 0)
                report(prefix + number(current) + QStringLiteral(" (két oldal összege nem egyenlő (") +
                       QString::number(static_cast<double>(difference), 'f', 2) + QStringLiteral("))"));
            current = posting;
            difference = f.amount(r, f.net, f.netIndex);
        }
        if (placeholder) report(prefix + number(current) + QStringLiteral(" (ÁFA számlaszám hiba)"));
    });
}

bool BookCheck::returnsLink(int64_t posting, int64_t line, int64_t ownPosting, int64_t ownLine, int64_t amount) const {
    const auto r = indexed_ ? index_.find(posting, line) : books::findLine(journal_, posting, line);
    if (!r) return false;
    const books::SettlementLink wanted{ownPosting, ownLine, amount};
    for (const auto& l : linksAt(*r))
        if (l == wanted) return true;
    return false;
}

const std::vector<books::SettlementLink>& BookCheck::linksAt(uint32_t recno) const {
    auto it = links_.find(recno);
    if (it == links_.end()) it = links_.emplace(recno, books::linksOf(journal_, recno)).first;
    return it->second;
}

void BookCheck::checkLinks(bool repair) {
    tables::Table::WriteLock lock(journal_);
    journal_.refresh();
    // A settlement that stopped between its two links is completed first, so
    // that its first link is not taken for a one-sided one.
    books::completeInterruptedSettlement(journal_);
    {
        // The index of the lines, in one pass over their two numbers.
        const Fields f(journal_);
        index_ = books::LineIndex();
        f.walk.forEachLive([&](uint32_t r) {
            if (blank(f.walk.raw(r, f.posting)) || blank(f.walk.raw(r, f.line))) return;
            index_.add(f.walk.integer(r, f.posting), f.walk.integer(r, f.line), r);
        });
        index_.finish();
        indexed_ = true;
        links_.clear();
    }
    const int memo = journal_.requireField("rend_tetel");
    const uint32_t count = journal_.recordCount();
    Fields f(journal_);
    for (uint32_t r = 0; r < count; ++r) {
        if (f.walk.deleted(r)) continue;
        const int64_t posting = f.walk.integer(r, f.posting);
        const int64_t lineNo = f.walk.integer(r, f.line);
        reading(r, posting);
        const int64_t settled = f.settledOf(r);
        const bool flagged = f.walk.logical(r, f.fullySettled);
        std::vector<std::string> lines;
        if (!blank(f.walk.raw(r, f.links))) {
            const std::string text = journal_.get(r, memo).asText();
            lines = books::memoLines(text);
            if (!links_.count(r)) links_.emplace(r, layout::parseLinks(text));
        }
        if (lines.empty()) {
            // Without links: no settled sum and no flag.
            if ((settled != 0 || flagged) && repair) {
                tables::Record rec = journal_.record(r);
                rec.set(memo, tables::Value());
                rec.set("rendezve", 0);
                rec.set("kiegyenlit", false);
                journal_.update(r, rec);
                f.renew();
            }
            continue;
        }
        // A link that occurs again further down is a duplicate; its last
        // occurrence is the one that counts.
        bool faulty = false;
        std::vector<books::SettlementLink> kept;
        for (size_t i = 0; i < lines.size(); ++i) {
            bool again = false;
            for (size_t j = i + 1; j < lines.size() && !again; ++j) again = lines[j] == lines[i];
            if (again) {
                faulty = true;
                continue;
            }
            const auto parsed = layout::parseLinks(lines[i]);
            if (parsed.size() == 1 && returnsLink(parsed[0].posting, parsed[0].line, posting, lineNo, parsed[0].amount))
                kept.push_back(parsed[0]);
            else
                faulty = true;  // not returned, or not a link at all
        }
        const bool rewrite = faulty && repair;
        int64_t newSettled = settled;
        if (rewrite) {
            newSettled = 0;
            for (const auto& l : kept) newSettled += l.amount;
        }
        const bool full = fullySettled(f.netOf(r), f.vatOf(r), f.kind(r) == 'F', newSettled);
        if (!rewrite && full == flagged) continue;
        tables::Record rec = journal_.record(r);
        if (rewrite) {
            if (kept.empty())
                rec.set(memo, tables::Value());
            else
                rec.set(memo, layout::formatLinks(kept));
            rec.set("rendezve", static_cast<long long>(newSettled));
            links_[r] = kept;
        }
        rec.set("kiegyenlit", full);
        journal_.update(r, rec);
        f.renew();
    }
    links_.clear();
}

void BookCheck::fillVatRates() {
    tables::Table::WriteLock lock(journal_);
    journal_.refresh();
    const int rateIndex = journal_.requireField("afaszaz");
    const QString prefix = QStringLiteral("hibás tétel(2) : ");
    const uint32_t count = journal_.recordCount();
    Fields f(journal_);
    for (uint32_t r = 0; r < count; ++r) {
        if (f.walk.deleted(r)) continue;
        const int64_t posting = f.walk.integer(r, f.posting);
        reading(r, posting);
        if (f.kind(r) != 'N' || !blank(f.walk.raw(r, f.rate))) continue;
        const long double vat = f.amount(r, f.vat, f.vatIndex);
        if (vat == 0) continue;
        // afa / (osszeg / 100), rounded to a whole number; a line without a
        // net amount has no rate that could be worked out.
        const long double net = f.amount(r, f.net, f.netIndex);
        QString rate;
        if (net != 0) {
            const long double exact = vat / (net / 100);
            if (std::isfinite(exact) && std::fabs(exact) < 1e6)
                rate = QString::number(static_cast<long long>(std::nearbyint(exact)));
        }
        tables::Record rec = journal_.record(r);
        if (rate == QStringLiteral("27") || rate == QStringLiteral("18")) {
            rec.set(rateIndex, rate.toStdString());
            journal_.update(r, rec);
            f.renew();
            report(prefix + number(posting) + QStringLiteral("- ÁFA kulcs hiba - javítva"));
        } else {
            rec.set(rateIndex, std::string("  "));
            journal_.update(r, rec);
            f.renew();
            report(prefix + number(posting) + QStringLiteral("- ÁFA kulcs hiba -  nincs javítva"));
        }
    }
}

int completeChart(tables::Table& chart, const tables::Table& reference) {
    const int number = chart.requireField("szamlaszam");
    std::set<std::string> accounts;
    for (uint32_t r = 0; r < chart.recordCount(); ++r)
        if (!chart.isDeleted(r)) accounts.insert(trimmedText(chart.getText(r, number)));
    const int refNumber = reference.requireField("szamlaszam");
    int appended = 0;
    for (uint32_t r = 0; r < reference.recordCount(); ++r) {
        if (reference.isDeleted(r)) continue;
        const std::string account = trimmedText(reference.getText(r, refNumber));
        if (!accounts.insert(account).second) continue;
        tables::Record rec = chart.blankRecord();
        for (const char* field : {"szamlaszam", "szamlanev", "hosszunev", "konyvelhet"})
            if (reference.hasField(field) && chart.hasField(field)) rec.set(field, reference.get(r, field));
        chart.append(rec);
        ++appended;
    }
    return appended;
}

}  // namespace bookcheck
