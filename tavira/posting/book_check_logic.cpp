#include "posting/book_check_logic.h"

#include <cmath>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "books/journal.h"
#include "books/link_repair.h"
#include "books/links.h"
#include "books/settlement_note.h"
#include "tables/layouts.h"

namespace bookcheck {

namespace {

namespace layout = tables::layout;

constexpr uint32_t kAhead = tables::RecordWalk::ReadAhead::kRecords;

// The progress is reported every so many lines.
constexpr uint32_t kProgressStep = 4096;

bool blank(std::string_view raw) {
    for (const char c : raw)
        if (c != ' ' && c != '\0') return false;
    return true;
}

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
    f.walk.forEachLive({f.posting, f.date, f.account, f.contra, f.net}, [&](uint32_t r) {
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
            // Whole amounts sum exactly: only amounts with decimals are rounded.
            if ((f.wholeNumbers ? difference : std::nearbyint(difference)) != 0)
                report(prefix + number(current) + QStringLiteral(" (két oldal összege nem egyenlő (") +
                       QString::number(static_cast<double>(difference), 'f', 2) + QStringLiteral("))"));
            current = posting;
            difference = f.amount(r, f.net, f.netIndex);
        }
        if (placeholder) report(prefix + number(current) + QStringLiteral(" (ÁFA számlaszám hiba)"));
    });
}

namespace {

// What the link pass keeps of one line of a memo, or of one link that the
// lines of the journal look for in it.
struct MemoEntry {
    enum : uint8_t {
        kMemoLine = 1,    // a line of the memo, checked in turn
        kWellFormed = 2,  // the line holds one link
        kRepeated = 4,    // the same text comes again further down the memo
        kLookedUp = 8,    // a link that a counterpart finds here
        kKept = 16,       // returned by its counterpart (while the line is checked)
    };
    books::SettlementLink link;
    uint8_t flags = 0;
};

// A line that holds links.
struct LinkedLine {
    int64_t posting, line;
    uint32_t recno;
    bool flagged;  // kiegyenlit
    bool full;     // whether its settled sum as it stands makes it fully settled
};

// The link of a memo line in its usual form, "posting;line;amount;" with
// numbers of up to 18 digits, read in one sweep; false for anything else,
// which tables::layout::parseLink then reads.
bool usualLink(std::string_view line, books::SettlementLink& link) {
    const char* p = line.data();
    const char* const end = p + line.size();
    int64_t parts[3];
    for (int64_t& part : parts) {
        const bool negative = p < end && *p == '-';
        p += negative;
        const char* const digits = p;
        int64_t v = 0;
        // Read no further than 18 digits, which always fit.
        while (p < end && static_cast<unsigned>(*p - '0') < 10u) {
            if (p - digits == 18) return false;
            v = v * 10 + (*p++ - '0');
        }
        if (p == digits || p == end || *p != ';') return false;
        part = negative ? -v : v;
        ++p;
    }
    link = {parts[0], parts[1], parts[2]};
    return true;
}

// The memos of the journal's linked lines, each read once, in a compact form.
class MemoTable {
public:
    // Room is set aside for a line and a link in every record: the memory
    // is taken only as far as it is used, and nothing is moved as it grows.
    explicit MemoTable(uint32_t records) : begin_(static_cast<size_t>(records) + 1, 0) {
        lines_.reserve(records);
        entries_.reserve(records);
    }

    // Reads the memo of record recno (its bytes in the table's code page)
    // into entries; false, with nothing kept, when it has no line at all.
    // Records are read in ascending order.
    //
    // The memo's lines are its text split at CR LF, a lone CR or LF dropped
    // (books::memoLines); a counterpart looks for the links of the whole
    // text (tables::layout::parseLinks).  In a memo of plain ASCII without a
    // lone CR or LF the two are one reading, taken in place; any other memo
    // is decoded and read the long way.
    bool read(uint32_t recno, std::string_view bytes, const tables::Codec& codec) {
        fillTo(recno);
        const size_t begin = entries_.size();
        if (splitPlain(bytes)) {
            for (size_t i = 0; i < pieces_.size(); ++i) {
                MemoEntry e;
                e.flags = MemoEntry::kMemoLine;
                if (usualLink(pieces_[i], e.link)) {
                    e.flags |= MemoEntry::kWellFormed | MemoEntry::kLookedUp;
                } else if (const auto link = tables::layout::parseLink(pieces_[i])) {
                    e.link = *link;
                    e.flags |= MemoEntry::kWellFormed | MemoEntry::kLookedUp;
                }
                if (repeatedLater(pieces_, i)) e.flags |= MemoEntry::kRepeated;
                entries_.push_back(e);
            }
        } else {
            const std::string text = codec.decode(bytes);
            const std::vector<std::string> lines = books::memoLines(text);
            for (size_t i = 0; i < lines.size(); ++i) {
                MemoEntry e;
                e.flags = MemoEntry::kMemoLine;
                if (const auto link = tables::layout::parseLink(lines[i])) {
                    e.link = *link;
                    e.flags |= MemoEntry::kWellFormed;
                }
                if (repeatedLater(lines, i)) e.flags |= MemoEntry::kRepeated;
                entries_.push_back(e);
            }
            for (const auto& link : tables::layout::parseLinks(text)) entries_.push_back({link, MemoEntry::kLookedUp});
        }
        return entries_.size() != begin;
    }

    // Keeps the line whose memo read() took last.
    void keep(const LinkedLine& line) { lines_.push_back(line); }
    // After the last read.
    void finish() { fillTo(static_cast<uint32_t>(begin_.size() - 1)); }

    const std::vector<LinkedLine>& lines() const { return lines_; }
    std::span<MemoEntry> entries(const LinkedLine& l) {
        return {entries_.data() + begin_[l.recno], begin_[l.recno + 1] - begin_[l.recno]};
    }

    // Whether the line at recno holds the link wanted among those looked up.
    bool holds(uint32_t recno, const books::SettlementLink& wanted) const {
        for (size_t i = begin_[recno]; i < begin_[recno + 1]; ++i)
            if ((entries_[i].flags & MemoEntry::kLookedUp) && entries_[i].link == wanted) return true;
        return false;
    }

private:
    // Splits a memo of ASCII only, every CR followed by LF and every LF after
    // a CR, into pieces_ at its CR LFs (the last piece kept when it is not
    // empty); false for any other memo.
    bool splitPlain(std::string_view bytes) {
        pieces_.clear();
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c >= 0x80 || c == '\n') return false;
            if (c == '\r') {
                if (i + 1 == bytes.size() || bytes[i + 1] != '\n') return false;
                pieces_.push_back(bytes.substr(start, i - start));
                start = ++i + 1;
            }
        }
        if (start < bytes.size()) pieces_.push_back(bytes.substr(start));
        return true;
    }
    template <typename Lines>
    static bool repeatedLater(const Lines& lines, size_t i) {
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (lines[j] == lines[i]) return true;
        return false;
    }

    // The records up to recno have all their entries.
    void fillTo(uint32_t recno) {
        const size_t at = entries_.size();
        if (at >= UINT32_MAX) throw tables::TableError("A napló túl sok összevezetést tartalmaz.");
        for (; filled_ <= recno; ++filled_) begin_[filled_] = static_cast<uint32_t>(at);
    }

    // By record number, where its entries begin; one more for the end.
    std::vector<uint32_t> begin_;
    uint32_t filled_ = 0;
    std::vector<LinkedLine> lines_;
    std::vector<MemoEntry> entries_;
    std::vector<std::string_view> pieces_;
};

// A line whose memo cannot be read.
struct DamagedMemo {
    int64_t posting, line;
    std::string reason;
};

std::string unreadableMemosText(const std::vector<DamagedMemo>& damaged) {
    if (damaged.size() == 1) {
        const DamagedMemo& d = damaged.front();
        return books::unreadableLinksText(d.posting, d.line, d.reason) +
               "\nAz összevezetések ellenőrzése leállt; a program semmit nem javított.";
    }
    constexpr size_t kNamed = 20;
    std::string text = "A napló " + std::to_string(damaged.size()) +
                       " sorának összevezetései (rend_tetel) nem olvashatók, mert a memójuk sérült:";
    for (size_t i = 0; i < damaged.size() && i < kNamed; ++i)
        text += "\n" + std::to_string(damaged[i].posting) + ". könyvelés " + std::to_string(damaged[i].line) +
                ". sora: " + damaged[i].reason;
    if (damaged.size() > kNamed) text += "\n… és további " + std::to_string(damaged.size() - kNamed) + " sor";
    return text +
           "\nAz összevezetések ellenőrzése leállt; a program semmit nem javított. A naplót (sz_tavir.dbf és "
           "sz_tavir.dbt) helyre kell állítani, például mentésből.";
}

}  // namespace

void BookCheck::checkLinks(bool repair) {
    // A journal cut short is read only: the pass would write its records
    // counted down to what is there.
    if (journal_.cutShort()) throw tables::TableError(journal_.report());
    tables::Table::WriteLock lock(journal_);
    journal_.refresh();
    // A settlement that stopped between its two links is completed first, so
    // that its first link is not taken for a one-sided one.
    books::completeInterruptedSettlement(journal_);

    // One walk: the index of the lines by posting and line number, and the
    // memo of every line that has one, read once.
    books::LineIndex index;
    index.reserve(journal_.recordCount());
    std::vector<uint32_t> unlinked;  // with the repair: lines without links that keep a settled sum or flag
    MemoTable memos(journal_.recordCount());
    std::vector<DamagedMemo> damaged;
    {
        const Fields f(journal_);
        const tables::Codec& codec = journal_.codec();
        std::string spare;
        f.walk.forEachLive({f.posting, f.line, f.settled, f.fullySettled, f.links}, [&](uint32_t r) {
            const int64_t posting = f.walk.integer(r, f.posting);
            const int64_t lineNo = f.walk.integer(r, f.line);
            reading(r, posting);
            if (!blank(f.walk.raw(r, f.posting)) && !blank(f.walk.raw(r, f.line))) index.add(posting, lineNo, r);
            const int64_t settled = f.settledOf(r);
            const bool flagged = f.walk.logical(r, f.fullySettled);
            std::string_view bytes;
            if (!blank(f.walk.raw(r, f.links))) {
                try {
                    bytes = f.walk.memo(r, f.links, spare);
                } catch (const tables::MemoUnreadable& e) {
                    damaged.push_back({posting, lineNo, e.reason()});
                    return;
                }
            }
            if (!bytes.empty() && memos.read(r, bytes, codec)) {
                const bool full = fullySettled(f.netOf(r), f.vatOf(r), f.kind(r) == 'F', settled);
                memos.keep({posting, lineNo, r, flagged, full});
                return;
            }
            if ((settled != 0 || flagged) && repair) unlinked.push_back(r);
        });
        index.finish();
        memos.finish();
    }
    // A memo that cannot be read would count as no links: the line would lose
    // its settled sum and its counterparts their links to it.  Nothing is
    // settled or repaired while one is there.
    if (!damaged.empty()) throw tables::TableError(unreadableMemosText(damaged));

    // The lines are settled in physical order; a line repaired before its
    // counterpart is checked shows the counterpart only the links it kept.
    // The repair is written whole or not at all (books::writeLinkRepair): its
    // note first, then the lines, made durable together.
    std::vector<books::RepairedLine> changes;
    Fields f(journal_);
    auto clearLinks = [&](uint32_t r) {
        // Without links: no settled sum and no flag.
        changes.push_back({r, f.walk.integer(r, f.posting), f.walk.integer(r, f.line), false, true, 0, {}});
    };
    size_t next = 0;
    for (const LinkedLine& l : memos.lines()) {
        while (next < unlinked.size() && unlinked[next] < l.recno) clearLinks(unlinked[next++]);
        // A link that occurs again further down is a duplicate; its last
        // occurrence is the one that counts.  A link is kept when the line it
        // names holds the link back, with the same amount.
        bool faulty = false;
        int64_t keptSum = 0;
        const auto entries = memos.entries(l);
        for (MemoEntry& e : entries) {
            if (!(e.flags & MemoEntry::kMemoLine)) continue;
            e.flags &= static_cast<uint8_t>(~MemoEntry::kKept);
            if ((e.flags & MemoEntry::kRepeated) || !(e.flags & MemoEntry::kWellFormed)) {
                faulty = true;  // a duplicate, or not a link at all
                continue;
            }
            const auto other = index.find(e.link.posting, e.link.line);
            if (!other || !memos.holds(*other, {l.posting, l.line, e.link.amount})) {
                faulty = true;
                continue;
            }
            e.flags |= MemoEntry::kKept;
            keptSum += e.link.amount;
        }
        const bool rewrite = faulty && repair;
        if (!rewrite && l.full == l.flagged) continue;
        const bool full =
            rewrite ? fullySettled(f.netOf(l.recno), f.vatOf(l.recno), f.kind(l.recno) == 'F', keptSum) : l.full;
        books::RepairedLine change{l.recno, l.posting, l.line, full, rewrite, keptSum, {}};
        if (rewrite) {
            for (MemoEntry& e : entries) {
                const bool keptHere = e.flags & MemoEntry::kKept;
                if (keptHere) change.links.push_back(e.link);
                e.flags = static_cast<uint8_t>(keptHere ? e.flags | MemoEntry::kLookedUp : e.flags & ~MemoEntry::kLookedUp);
            }
        }
        changes.push_back(std::move(change));
    }
    while (next < unlinked.size()) clearLinks(unlinked[next++]);
    books::writeLinkRepair(journal_, changes);
}

void BookCheck::fillVatRates() {
    if (journal_.cutShort()) throw tables::TableError(journal_.report());
    tables::Table::WriteLock lock(journal_);
    journal_.refresh();
    tables::SyncGroup group{&journal_};  // each line whole; the pass made durable at its end
    const int rateIndex = journal_.requireField("afaszaz");
    const QString prefix = QStringLiteral("hibás tétel(2) : ");
    const uint32_t count = journal_.recordCount();
    Fields f(journal_);
    const tables::RecordWalk::ReadAhead ahead({f.posting, f.vatKind, f.rate, f.net, f.vat});
    for (uint32_t r = 0; r < count; ++r) {
        if (r + kAhead < count) ahead.ask(f.walk.record(r + kAhead));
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
    group.commit();
}

int completeChart(tables::Table& chart, const tables::Table& reference) {
    const int number = chart.requireField("szamlaszam");
    std::set<std::string> accounts;
    for (uint32_t r = 0; r < chart.recordCount(); ++r)
        if (!chart.isDeleted(r)) accounts.insert(trimmedText(chart.getText(r, number)));
    const int refNumber = reference.requireField("szamlaszam");
    tables::SyncGroup group{&chart};  // the accounts counted together at the end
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
    group.commit();
    return appended;
}

}  // namespace bookcheck
