// The VAT return's figures.  The journal is read in the order of its partner
// codes: first the lines without a code in posting order (the first pass),
// then the lines with a code, ascending, equal codes in posting order (the
// second pass).  Each selected line is classified by the line that follows it
// in its posting (its VAT line, normally): on the reclaimable VAT account it
// is an input line, on the payable one an output line.  Its VAT kind
// (reverse charge, intra-community) is its own.
#include "reports/vat_return_logic.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "books/journal.h"
#include "books/sums.h"

namespace vat_return {

const QStringList& startMonthItems() {
    static const QStringList items = {
        QStringLiteral("Január"),    QStringLiteral("Február"), QStringLiteral("Március"),  QStringLiteral("Április"),
        QStringLiteral("Május"),     QStringLiteral("Június"),  QStringLiteral("Július"),   QStringLiteral("Augusztus"),
        QStringLiteral("Szeptember"), QStringLiteral("Október"), QStringLiteral("November"), QStringLiteral("December"),
    };
    return items;
}

const QStringList& frequencyItems() {
    static const QStringList items = {QStringLiteral("H - Havi"), QStringLiteral("N - Negyedéves"),
                                      QStringLiteral("E - Éves")};
    return items;
}

Period period(const QString& twoDigitYear, const QString& startMonthText, const QString& frequencyText) {
    const qsizetype startIndex = startMonthItems().indexOf(startMonthText);
    if (startIndex < 0) throw PeriodError("'" + startMonthText.toStdString() + "' nem érvényes hónap");
    const qsizetype frequencyIndex = frequencyItems().indexOf(frequencyText);
    if (frequencyIndex < 0) throw PeriodError("'" + frequencyText.toStdString() + "' nem érvényes gyakoriság");
    bool ok = false;
    const int year = (QStringLiteral("20") + twoDigitYear.trimmed()).toInt(&ok);
    if (!ok || twoDigitYear.trimmed().size() != 2)
        throw PeriodError("'20" + twoDigitYear.toStdString() + "' nem érvényes év");

    Period p;
    p.startIndex = static_cast<int>(startIndex);
    p.startMonth = p.startIndex + 1;
    p.frequency = frequencyText.at(0);
    p.endMonth = p.frequency == u'H' ? p.startMonth + 1 : p.frequency == u'N' ? p.startMonth + 3 : 13;
    p.start = QDate(year, p.startMonth, 1);
    p.end = p.endMonth > 12 ? QDate(year, 12, 31) : QDate(year, p.endMonth, 1).addDays(-1);
    return p;
}

QString dateDigits(const std::optional<tables::Date>& date) {
    if (!date || !date->valid()) return {};
    return QStringLiteral("%1%2%3")
        .arg(date->year, 4, 10, QLatin1Char('0'))
        .arg(date->month, 2, 10, QLatin1Char('0'))
        .arg(date->day, 2, 10, QLatin1Char('0'));
}

PartnerLookup partnerTableLookup(const tables::Table& partners) {
    const int code = partners.requireField("partnerkod");
    const int name = partners.requireField("nev");
    const int tax = partners.requireField("adoszam");
    auto first = std::make_shared<std::unordered_map<int64_t, uint32_t>>();
    for (uint32_t r = 0; r < partners.recordCount(); ++r) {
        if (partners.isDeleted(r) || partners.get(r, code).isNull()) continue;
        first->emplace(partners.getInt(r, code), r);
    }
    return [&partners, first, name, tax](int64_t c) -> std::optional<Partner> {
        auto it = first->find(c);
        if (it == first->end()) return std::nullopt;
        return Partner{QString::fromStdString(partners.getText(it->second, name)),
                       QString::fromStdString(partners.getText(it->second, tax))};
    };
}

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string_view trimmedRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// The journal's fields as the computation reads them.  An empty numeric or
// logical field is told apart: it fails every comparison and equality.
class Journal {
public:
    explicit Journal(const tables::Table& t) : t_(t) {
        posting = t.requireField("iktatoszam");
        line = t.requireField("al_iktato");
        month = t.requireField("honap");
        account = t.requireField("szamlaszam");
        contra = t.requireField("ellszamla");
        debit = t.requireField("tartozik");
        amount = t.requireField("osszeg");
        vat = t.requireField("afa");
        rateCode = t.requireField("afaszaz");
        vatKind = t.requireField("afatipus");
        partnerCode = t.requireField("partnerkod");
        previous = t.requireField("elozmeny");
        documentNo = t.requireField("biz_szam");
        documentDate = t.requireField("sz_datum");
        performanceDate = t.requireField("telj_datum");
    }

    const tables::Table& table() const { return t_; }
    uint32_t count() const { return t_.recordCount(); }
    bool live(uint32_t r) const { return !t_.isDeleted(r); }
    bool blank(uint32_t r, int f) const { return trimmed(t_.raw(r, f)).empty(); }
    int64_t number(uint32_t r, int f) const { return blank(r, f) ? 0 : t_.getInt(r, f); }
    std::optional<int64_t> maybe(uint32_t r, int f) const {
        if (blank(r, f)) return std::nullopt;
        return t_.getInt(r, f);
    }
    QString text(uint32_t r, int f) const { return QString::fromStdString(t_.getText(r, f)); }
    bool isDebit(uint32_t r) const {
        const char c = t_.raw(r, debit)[0];
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
    char kind(uint32_t r) const { return trimmed(t_.raw(r, vatKind)).empty() ? ' ' : trimmed(t_.raw(r, vatKind))[0]; }
    QString date(uint32_t r, int f) const { return dateDigits(t_.get(r, f).asDate()); }
    // telj_datum, or sz_datum when that is empty.
    QString performanceOrDocumentDate(uint32_t r) const {
        const QString d = date(r, performanceDate);
        return d.isEmpty() ? date(r, documentDate) : d;
    }
    bool samePosting(uint32_t a, uint32_t b) const {
        auto pa = maybe(a, posting), pb = maybe(b, posting);
        return pa && pb && *pa == *pb;
    }

    int posting, line, month, account, contra, debit, amount, vat, rateCode, vatKind, partnerCode, previous,
        documentNo, documentDate, performanceDate;

private:
    const tables::Table& t_;
};

class Computation {
public:
    Computation(const tables::Table& table, const PartnerLookup& partners, const Period& period, const QString& payable,
                const QString& reclaimable)
        : j_(table), partners_(partners), period_(period) {
        const tables::Codec& codec = table.codec();
        std::string bytes;
        if (!payable.trimmed().isEmpty() && codec.tryEncode(payable.trimmed().toStdString(), bytes)) payable_ = bytes;
        bytes.clear();
        if (!reclaimable.trimmed().isEmpty() && codec.tryEncode(reclaimable.trimmed().toStdString(), bytes))
            reclaimable_ = bytes;
    }

    Result run() {
        result_.period = period_;
        // Scan order: lines without a partner code in posting order, then the
        // lines with a code, ascending, equal codes in posting order.  A line
        // with code 0 falls after the lines without a code, as the partner
        // code tag orders it, so the second pass takes it; it never opens a
        // partner sheet.
        for (uint32_t r = 0; r < j_.count(); ++r) {
            if (!j_.live(r)) continue;
            if (auto code = j_.maybe(r, j_.partnerCode)) coded_.push_back({*code, r});
            else uncoded_.push_back(r);
        }
        std::stable_sort(coded_.begin(), coded_.end(),
                         [](const CodedLine& a, const CodedLine& b) { return a.code < b.code; });
        firstPass();
        secondPass();
        resolveCorrectedDocuments();
        return std::move(result_);
    }

private:
    struct CodedLine {
        int64_t code;
        uint32_t recno;
    };

    bool inPeriod(uint32_t r) const {
        auto m = j_.maybe(r, j_.month);
        return m && period_.contains(*m);
    }

    // The line of the same posting whose line number is one above r's; r
    // itself when the posting has no such line.
    uint32_t classifyingLine(uint32_t r) {
        auto p = j_.maybe(r, j_.posting);
        auto n = j_.maybe(r, j_.line);
        if (!p || !n) return r;
        const uint32_t next = r + 1;  // where the VAT line of an item stands
        if (next < j_.count() && j_.live(next) && j_.maybe(next, j_.posting) == p && j_.maybe(next, j_.line) == *n + 1)
            return next;
        if (!lineIndexBuilt_) {
            lineIndexBuilt_ = true;
            for (uint32_t x = 0; x < j_.count(); ++x) {
                if (!j_.live(x)) continue;
                auto xp = j_.maybe(x, j_.posting);
                auto xn = j_.maybe(x, j_.line);
                if (xp && xn) lineIndex_.emplace(key(*xp, *xn), x);
            }
        }
        auto it = lineIndex_.find(key(*p, *n + 1));
        return it == lineIndex_.end() ? r : it->second;
    }
    static uint64_t key(int64_t posting, int64_t line) {
        return (static_cast<uint64_t>(posting) << 32) ^ static_cast<uint32_t>(line);
    }

    // sum += v, or the refusal naming line r and its account: every sum of
    // the return is made before its file is written.
    void add(int64_t& sum, int64_t v, uint32_t r) const {
        if (!books::addAmount(sum, v)) books::sumTooLarge(j_.table(), r, j_.table().raw(r, j_.account));
    }

    bool onAccount(uint32_t r, const std::optional<std::string>& account) const {
        return account && trimmed(j_.table().raw(r, j_.account)) == *account;
    }

    // Classifies line r and adds it to the totals; true when it is still an
    // input line afterwards (the lines that give partner rows).
    bool classify(uint32_t r, int pass) {
        Totals& t = result_.totals;
        const uint32_t c = classifyingLine(r);
        bool input = onAccount(c, reclaimable_);
        bool output = onAccount(c, payable_);
        if (output) input = false;  // both accounts the same number: output wins
        // The VAT kind is the item's own: the posting writes it on the item
        // line and never on its VAT line.  (Under reverse charge the VAT line
        // lands on the payable account, so read from there a purchase would
        // count as a domestic sale.)
        const char kind = j_.kind(r);
        const auto vat = j_.maybe(r, j_.vat);
        if (kind == 'F' && vat != 0 && j_.isDebit(r)) {  // an empty VAT passes the non-zero test
            add(t.reverseCharge.base, j_.number(r, j_.amount), r);
            add(t.reverseCharge.vat, j_.number(r, j_.vat), r);
            // No domestic total; an item whose VAT line stands on the
            // reclaimable account still gives its partner row.
            return input;
        }
        if (pass == 1 && (input || output) && kind == 'K') input = output = false;
        if (pass == 2 && kind == 'F') return input;  // reverse charge adds to no rate total
        const int rate = books::vatRate(j_.text(r, j_.rateCode));
        const int64_t base = j_.number(r, j_.amount);
        const int64_t amountOfVat = j_.number(r, j_.vat);
        if (rate == 12) {
            add(t.rate12.base, base, r);
            add(t.rate12.vat, amountOfVat, r);
            ++t.rate12Count;
            return false;
        }
        Sums* sums = nullptr;
        if (output) sums = rate == 5 ? &t.output5 : rate == 18 ? &t.output18 : rate == 27 ? &t.output27 : nullptr;
        else if (input) sums = rate == 5 ? &t.input5 : rate == 18 ? &t.input18 : rate == 27 ? &t.input27 : nullptr;
        if (sums) {
            add(sums->base, base, r);
            add(sums->vat, amountOfVat, r);
        }
        return input;
    }

    // Lines without a partner code: only those with a contra account (no head
    // lines) and VAT.  A credit note's negative VAT lowers the totals here as
    // it does in the second pass, where the partner's lines are.
    void firstPass() {
        for (uint32_t r : uncoded_) {
            if (!inPeriod(r) || j_.blank(r, j_.contra)) continue;
            auto vat = j_.maybe(r, j_.vat);
            if (!vat || *vat == 0) continue;
            classify(r, 1);
        }
    }

    // Lines with a partner code: every line of the period.  An input line of a
    // partner gives a row of that partner's sheet.
    //
    // A row merges the line with the lines that follow it in the scan and
    // belong to the same posting, so that an invoice of several items gives
    // one row.  Two things differ from merely skipping those lines:
    //  - every merged line is classified too, each once and without a row of
    //    its own; otherwise the second item of a purchase invoice with two
    //    rates (27 % and 5 %, say) would reach the partner sheet but never the
    //    return's totals, which are meant to cover every line of the period;
    //  - only lines of the same partner merge: a posting with items of two
    //    partners would otherwise put the second partner's item into the
    //    first partner's row, and the second partner would lose its row.
    void secondPass() {
        PartnerSheet* sheet = nullptr;
        size_t i = 0;
        while (i < coded_.size()) {
            const auto [code, r] = coded_[i];
            ++i;
            if (!inPeriod(r)) continue;
            const bool input = classify(r, 2);
            if (!input || code <= 0) continue;

            int64_t net = j_.number(r, j_.amount);
            int64_t vat = j_.number(r, j_.vat);
            uint32_t last = r;
            while (i < coded_.size() && coded_[i].code == code && j_.samePosting(coded_[i].recno, r) &&
                   inPeriod(coded_[i].recno)) {
                last = coded_[i].recno;
                ++i;
                classify(last, 2);
                add(net, j_.number(last, j_.amount), last);
                add(vat, j_.number(last, j_.vat), last);
            }

            if (!sheet || sheet->code != code) {
                // A code without a partner record gives a sheet without name and
                // tax number, never another partner's.
                PartnerSheet s;
                s.code = code;
                if (auto p = partners_ ? partners_(code) : std::nullopt) {
                    s.name = p->name;
                    s.taxNumber = p->taxNumber;
                    s.known = true;
                }
                result_.sheets.push_back(std::move(s));
                sheet = &result_.sheets.back();
            }

            const QString documentNo = j_.text(r, j_.documentNo);
            const QString date = j_.performanceOrDocumentDate(r);
            const QString previous = j_.text(r, j_.previous);
            const auto lastAmount = j_.maybe(last, j_.amount);
            if (previous.trimmed().isEmpty() && lastAmount && *lastAmount > 0) {
                sheet->invoices.push_back({documentNo, date, net, vat});
                continue;
            }
            CorrectionPair pair;
            pair.correcting = {j_.text(last, j_.documentNo), QStringLiteral("KT"), previous,
                               j_.date(last, j_.documentDate), date, QString::number(net), QString::number(vat)};
            pair.corrected.a = previous;
            pair.corrected.b = QStringLiteral("E");
            sheet->corrections.push_back(std::move(pair));
            // An empty reference names no document: its row keeps E to G empty.
            if (!previous.trimmed().isEmpty())
                pending_.push_back({result_.sheets.size() - 1, sheet->corrections.size() - 1, previous});
        }
    }

    // The "E" rows: the first line, in the scan order, whose document number
    // is the reference exactly.
    void resolveCorrectedDocuments() {
        if (pending_.empty()) return;
        std::unordered_map<std::string, std::optional<uint32_t>> wanted;  // encoded reference -> first line
        std::vector<std::optional<std::string>> encoded;
        for (const Pending& p : pending_) {
            std::string bytes;
            if (j_.table().codec().tryEncode(p.reference.toStdString(), bytes)) {
                wanted.emplace(bytes, std::nullopt);
                encoded.push_back(bytes);
            } else {
                encoded.push_back(std::nullopt);  // no line can hold it
            }
        }
        size_t open = wanted.size();
        auto look = [&](uint32_t r) {
            auto it = wanted.find(std::string(trimmedRight(j_.table().raw(r, j_.documentNo))));
            if (it != wanted.end() && !it->second) {
                it->second = r;
                --open;
            }
        };
        for (uint32_t r : uncoded_) {
            if (open == 0) break;
            look(r);
        }
        for (const CodedLine& c : coded_) {
            if (open == 0) break;
            look(c.recno);
        }
        for (size_t k = 0; k < pending_.size(); ++k) {
            if (!encoded[k]) continue;
            const std::optional<uint32_t> found = wanted[*encoded[k]];
            if (!found) continue;
            CorrectionRow& row = result_.sheets[pending_[k].sheet].corrections[pending_[k].pair].corrected;
            const int64_t amount = j_.number(*found, j_.amount);
            const int64_t vat = j_.number(*found, j_.vat);
            row.e = j_.performanceOrDocumentDate(*found);
            int64_t base = amount;
            if (!books::subtractAmount(base, vat))
                books::sumTooLarge(j_.table(), *found, j_.table().raw(*found, j_.account));
            row.f = QString::number(base);
            row.g = QString::number(vat);
        }
    }

    struct Pending {
        size_t sheet;
        size_t pair;
        QString reference;
    };

    Journal j_;
    const PartnerLookup& partners_;
    Period period_;
    std::optional<std::string> payable_, reclaimable_;  // in the table's code page
    std::vector<uint32_t> uncoded_;
    std::vector<CodedLine> coded_;
    bool lineIndexBuilt_ = false;
    std::unordered_map<uint64_t, uint32_t> lineIndex_;
    std::vector<Pending> pending_;
    Result result_;
};

}  // namespace

Result compute(const tables::Table& journal, const PartnerLookup& partners, const Period& period,
               const QString& payable, const QString& reclaimable) {
    return Computation(journal, partners, period, payable, reclaimable).run();
}

}  // namespace vat_return
