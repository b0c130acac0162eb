#include "posting/invoice_posting.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "company/partner_logic.h"
#include "platform/quoted_text.h"
#include "posting/posting_session.h"
#include "tables/layouts.h"

namespace invoice_posting {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }
using platform::qs;

// A date as the invoice tables give it: "yyyy.MM.dd.", "yyyy-MM-dd" or a
// date field; blank is no date.
class BadDate : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
tables::Value dateOf(const tables::Value& v) {
    if (v.kind() == tables::Value::Kind::Date || v.isNull()) return v;
    std::string text = v.asText();
    for (char& c : text)
        if (c == '-') c = '.';
    if (text.find_first_not_of(' ') == std::string::npos) return {};
    const auto d = tables::Date::parse(text);
    if (!d) throw BadDate(v.asText());
    return *d;
}

// One invoice header as the posting reads it.
struct Invoice {
    QString number, debit, credit, payMode, name, taxNumber, address, bank, bankAccount, evNumber, corrected;
    tables::Value issueDate, deliveryDate, dueDate;
    std::optional<tables::Date> issued;
    int64_t gross = 0, base5 = 0, vat5 = 0, base18 = 0, vat18 = 0, base27 = 0, vat27 = 0, exemptBase = 0, otherBase = 0;
    QString exemptCode;
    bool grossSet = false, exemptSet = false;
    bool cash() const { return payMode == QStringLiteral("készpénz"); }
};

Invoice readInvoice(const tables::Table& t, uint32_t r, bool outgoing) {
    const auto text = [&](const char* f) { return t.hasField(f) ? qs(t.getText(r, t.fieldIndex(f))) : QString(); };
    const auto value = [&](const char* f) { return t.hasField(f) ? t.get(r, f) : tables::Value(); };
    const auto amount = [&](const char* f) { return value(f).asInt(); };
    Invoice inv;
    inv.number = text("szamlaszam");
    inv.debit = text("tartozik");
    inv.credit = text("kovetel");
    inv.payMode = text("fiz_mod");
    inv.name = outgoing ? text("nev1") : text("e_nev1");
    inv.taxNumber = outgoing ? text("adoszam") : text("e_adoszam");
    inv.address = outgoing ? text("cim") : text("e_cim");
    inv.bank = outgoing ? text("banknev") : text("e_banknev");
    inv.bankAccount = outgoing ? text("bankszam") : text("e_bankszam");
    inv.evNumber = outgoing ? text("ev_szam") : text("e_ev_szam");
    inv.corrected = text("e_szamlasz");
    inv.issueDate = value("sz_kelte");
    inv.issued = inv.issueDate.asDate();
    inv.deliveryDate = value("teljesites");
    inv.dueDate = value("fiz_hatar");
    inv.grossSet = !value("vegosszeg").isNull();
    inv.gross = amount("vegosszeg");
    inv.base5 = amount("alap5");
    inv.vat5 = amount("afa5");
    inv.base18 = amount("alap18");
    inv.vat18 = amount("afa18");
    inv.base27 = amount("alap27");
    inv.vat27 = amount("afa27");
    inv.exemptSet = !value("afam_alap").isNull();
    inv.exemptBase = amount("afam_alap");
    inv.otherBase = amount("alape");
    inv.exemptCode = text("afam_tipus");
    return inv;
}

// The partners by tax key and by name, as the run finds and adds them.
class PartnerIndex {
public:
    explicit PartnerIndex(const tables::Table& partners) {
        const int code = partners.requireField("partnerkod");
        const int name = partners.requireField("nev");
        const int tax = partners.requireField("adoszam");
        for (uint32_t r = 0; r < partners.recordCount(); ++r) {
            if (partners.isDeleted(r)) continue;
            add(partners.get(r, code).asInt(), qs(partners.getText(r, name)), qs(partners.getText(r, tax)));
        }
    }
    void add(int64_t code, const QString& name, const QString& taxNumber) {
        byKey_.emplace(taxKey(taxNumber), code);
        byName_.emplace(name.trimmed().toCaseFolded(), code);
        codes_.insert(code);
    }
    // The first code from `from` on that no partner has.
    int64_t freeCode(int64_t from) const {
        while (codes_.count(from)) ++from;
        return from;
    }
    std::optional<int64_t> byKey(const QString& taxNumber) const { return find(byKey_, taxKey(taxNumber)); }
    std::optional<int64_t> byName(const QString& name) const { return find(byName_, name.trimmed().toCaseFolded()); }

private:
    static std::optional<int64_t> find(const std::map<QString, int64_t>& m, const QString& k) {
        auto it = m.find(k);
        if (it == m.end()) return std::nullopt;
        return it->second;
    }
    std::map<QString, int64_t> byKey_, byName_;  // the first partner of each, in table order
    std::set<int64_t> codes_;
};

// How long a run writes before its invoices are made durable: a kill loses
// at most the invoices of this last stretch.
constexpr std::chrono::milliseconds kCheckpointEvery{1000};

QString quotedNumber(const QString& number) { return platform::quotedValue(number); }

class Run {
public:
    Run(tables::Table& headers, tables::Table& journal, tables::Table& partners, const Settings& s)
        : headers_(headers), journal_(journal), partners_(partners), s_(s), index_(partners) {
        // The double-post guard: the document numbers of the imported
        // invoices' lines, as the journal stores them.
        // The head lines (line 1) tell the direction: an outgoing invoice's
        // head line is debited, an incoming one's credited.
        const tables::RecordWalk walk(journal);
        const auto kind = walk.field("tipus");
        const auto document = walk.field("biz_szam");
        const auto line = walk.field("al_iktato");
        const auto debit = walk.field("tartozik");
        walk.forEachLive([&](uint32_t r) {
            const std::string_view k = walk.raw(r, kind);
            if (k.size() != 1 || k[0] != '9') return;
            std::string_view d = walk.raw(r, document);
            while (!d.empty() && (d.back() == ' ' || d.back() == '\0')) d.remove_suffix(1);
            posted_.emplace(d);
            if (walk.integer(r, line) != 1) return;
            if (walk.logical(r, debit) == s.outgoing) postedHere_.emplace(d);
        });
        const auto& fields = journal.fields();
        documentWidth_ = fields[static_cast<size_t>(journal.requireField("biz_szam"))].length;
        nameWidth_ = fields[static_cast<size_t>(journal.requireField("ugyfel"))].length;
        nextCode_ = partners::nextPartnerCode(partners);
    }

    // The invoices are made durable together, every second or so and at the
    // end: their partners counted, then their lines, and only when those are
    // on the disk are the headers marked posted.  After any interruption an
    // invoice is in the journal whole or not at all, and a header is never
    // marked before its lines are there.
    Result run(const std::function<void()>& step) {
        Result result;
        tables::SyncGroup books{&partners_, &journal_};
        int written = 0;             // invoices posted since the last checkpoint
        std::vector<uint32_t> marks;  // headers to mark posted at the next checkpoint
        auto lastCheckpoint = std::chrono::steady_clock::now();
        // False, with the error set, when the disk did not take them.
        const auto checkpoint = [&] {
            std::vector<uint32_t> now;
            now.swap(marks);
            const int posted = written;
            written = 0;
            try {
                books.commit();
                result.posted += posted;
                tables::SyncGroup marking{&headers_};
                for (const uint32_t r : now) markPosted(r);
                marking.commit();
            } catch (const std::exception& e) {
                const QString stopped =
                    QStringLiteral("A könyvelés nem írható a lemezre: %1. A könyvelés megállt.").arg(qs(e.what()));
                result.error = result.error.isEmpty() ? stopped : result.error + QLatin1Char(' ') + stopped;
                return false;
            }
            lastCheckpoint = std::chrono::steady_clock::now();
            return true;
        };
        for (uint32_t r = 0; r < headers_.recordCount(); ++r) {
            if (step) step();
            if (headers_.isDeleted(r)) continue;
            const Invoice inv = readInvoice(headers_, r, s_.outgoing);
            try {
                if (inJournal(inv)) {
                    // Posted by an earlier run of this direction that stopped before it
                    // marked the header; an invoice of the other direction with the
                    // same number is left as it is (not posted, and not marked).
                    if (postedHere_.count(stored(inv.number)) > 0 && !headers_.get(r, "konyvelt").asBool())
                        marks.push_back(r);
                    continue;
                }
                if (!selected(inv)) continue;
                if (inv.number.size() > documentWidth_) {
                    result.refused.push_back({inv.number, QStringLiteral("a számlaszám hosszabb %1 karakternél, a "
                                                                         "napló bizonylatszáma nem tudná megőrizni")
                                                              .arg(documentWidth_)});
                    continue;
                }
                QString why;
                if (!post(inv, why)) {
                    result.refused.push_back({inv.number, why});
                    continue;
                }
                ++written;
                marks.push_back(r);
            } catch (const BadDate& e) {
                result.error = QStringLiteral("A(z) %1 számla egyik dátuma (%2) nem dátum; a könyvelés megállt.")
                                   .arg(quotedNumber(inv.number), platform::quotedValue(qs(e.what())));
                break;
            } catch (const std::exception& e) {
                result.error = QStringLiteral("A(z) %1 számla nem könyvelhető: %2. A könyvelés megállt.")
                                   .arg(quotedNumber(inv.number), qs(e.what()));
                break;
            }
            if (std::chrono::steady_clock::now() - lastCheckpoint > kCheckpointEvery && !checkpoint()) break;
        }
        if (result.error.isEmpty() || written > 0 || !marks.empty()) checkpoint();
        if (!result.error.isEmpty())
            result.error += QStringLiteral(" Az előtte könyvelt %1 számla könyvelve maradt.").arg(result.posted);
        return result;
    }

private:
    // A document number in the journal's code page; one it cannot hold
    // matches no line.
    std::string stored(const QString& number) const {
        std::string bytes;
        if (!journal_.codec().tryEncode(utf8(number), bytes)) return "\x01" + utf8(number);
        return bytes;
    }

    bool selected(const Invoice& inv) const {
        if (inv.debit.trimmed().isEmpty() || inv.debit.trimmed().startsWith(QLatin1Char('-'))) return false;
        if (inv.issued && *inv.issued > s_.lastIssueDate) return false;
        if (inv.name.trimmed().isEmpty() && !s_.privatePersons) return false;
        return inv.grossSet && inv.gross != 0;
    }

    // The double-post guard: the journal holds lines of this invoice.
    bool inJournal(const Invoice& inv) const { return posted_.count(stored(inv.number)) > 0; }

    void markPosted(uint32_t r) {
        tables::Record h = headers_.record(r);
        h.set("konyvelt", true);
        headers_.update(r, h);
    }

    // The partner's code: found by tax key (or, for an outgoing invoice
    // without a tax number, by name), else created.
    int64_t partnerOf(const Invoice& inv) {
        const bool byName = s_.outgoing && inv.taxNumber.trimmed().isEmpty();
        if (auto found = byName ? index_.byName(inv.name) : index_.byKey(inv.taxNumber)) return *found;
        tables::Record p = partners_.blankRecord();
        p.set("nev", utf8(inv.name));
        p.set("cim", utf8(partners::addressFromText(inv.address)));
        p.set("adoszam", utf8(inv.taxNumber));
        p.set("banknev", utf8(inv.bank));
        p.set("bankszam", utf8(inv.bankAccount));
        p.set("ev_szam", utf8(inv.evNumber));
        const int64_t code = nextCode_;
        p.set("partnerkod", static_cast<long long>(code));
        partners_.append(p);
        index_.add(code, inv.name, inv.taxNumber);
        nextCode_ = index_.freeCode(code + 1);
        return code;
    }

    // The fields every line of the invoice's posting shares.
    tables::Record common(const Invoice& inv, int lineNo) const {
        tables::Record l = journal_.blankRecord();
        l.set("al_iktato", lineNo);
        l.set("ugyfel", utf8(inv.name.left(nameWidth_)));
        l.set("megnevezes", utf8(inv.cash() ? s_.cashText : s_.otherText));
        l.set("sz_datum", inv.issueDate);
        l.set("telj_datum", dateOf(inv.deliveryDate));
        l.set("afa_datum", dateOf(inv.deliveryDate));
        l.set("honap", static_cast<long long>(s_.month));
        l.set("biz_szam", utf8(inv.number));
        l.set("bizonylat", utf8(inv.number));
        l.set("tipus", tables::layout::kind::kImportedInvoice);
        return l;
    }

    bool post(const Invoice& inv, QString& why) {
        const bool out = s_.outgoing;
        const QString headAccount = out ? inv.debit : inv.credit;
        const QString itemAccount = out ? inv.credit : inv.debit;
        const QString itemContra = out ? inv.debit : inv.credit;
        const int64_t vatTotal = inv.vat5 + inv.vat18 + inv.vat27;
        int64_t remainder = inv.gross - (inv.exemptBase + inv.base5 + inv.base18 + inv.base27 + inv.otherBase) - vatTotal;

        posting::PostingSession session;
        tables::Record head = common(inv, 1);
        head.set("szamlaszam", utf8(headAccount));
        head.set("ellszamla", "");
        head.set("tartozik", out);
        head.set("osszeg", static_cast<long long>(inv.gross));
        head.set("afa_osszeg", static_cast<long long>(vatTotal));
        head.set("fiz_hatar", dateOf(inv.dueDate));
        head.set("fiz_mod", utf8(inv.payMode));
        head.set("afaszaz", "");
        head.set("afatipus", "");
        session.addLine(head);

        int lineNo = 2;
        int64_t credited = 0;
        std::vector<size_t> itemLines;  // they carry the partner's code
        const auto item = [&](int64_t base, int64_t vat, const QString& code, bool withDue) {
            tables::Record l = common(inv, lineNo++);
            const int64_t amount = base + remainder;
            remainder = 0;
            l.set("szamlaszam", utf8(itemAccount));
            l.set("ellszamla", utf8(itemContra));
            l.set("tartozik", !out);
            l.set("osszeg", static_cast<long long>(amount));
            l.set("afa", static_cast<long long>(vat));
            l.set("afaszaz", utf8(code));
            l.set("afatipus", "N");
            // A cash invoice is paid on the spot: each line settled in full.
            l.set("rendezve", static_cast<long long>(inv.cash() ? amount + vat : 0));
            l.set("kiegyenlit", inv.cash());
            l.set("fiz_mod", utf8(inv.payMode));
            l.set("elozmeny", utf8(inv.corrected));
            if (withDue) l.set("fiz_hatar", dateOf(inv.dueDate));
            itemLines.push_back(session.lineCount());
            session.addLine(l);
            credited += amount;
        };
        const QString vatAccount = (out ? s_.payableVat : s_.reclaimableVat).trimmed();
        const auto vatLine = [&](int64_t vat) {
            // A VAT line on no account would leave the invoice's VAT out of every balance.
            if (vatAccount.isEmpty())
                throw std::runtime_error(out ? "nincs megadva a Befizetendő ÁFA számlaszáma"
                                             : "nincs megadva a Visszaigényelhető ÁFA számlaszáma");
            tables::Record l = common(inv, lineNo++);
            l.set("szamlaszam", utf8(vatAccount));
            l.set("ellszamla", utf8(inv.credit));
            l.set("tartozik", !out);
            l.set("osszeg", static_cast<long long>(vat));
            l.set("fiz_hatar", dateOf(inv.dueDate));
            l.set("afatipus", "");
            session.addLine(l);
            credited += vat;
        };
        if ((inv.exemptSet && inv.exemptBase != 0) || inv.exemptCode == QStringLiteral("KM"))
            item(inv.exemptBase, 0, inv.exemptCode, false);
        const struct {
            int64_t base, vat;
            const char* code;
        } rates[] = {{inv.base5, inv.vat5, "05"}, {inv.base18, inv.vat18, "18"}, {inv.base27, inv.vat27, "27"}};
        for (const auto& rate : rates) {
            if (rate.base == 0) continue;
            item(rate.base, rate.vat, QString::fromLatin1(rate.code), true);
            vatLine(rate.vat);
        }
        if (session.lineCount() == 1) {
            why = QStringLiteral("a végösszegét egyetlen adóalap sem fedi, a könyvelés nem lenne egyenlegben");
            return false;
        }
        if (credited != inv.gross) {
            why = QStringLiteral("a tételei (%1) nem adják ki a végösszegét (%2)").arg(credited).arg(inv.gross);
            return false;
        }
        const int64_t partnerCode = partnerOf(inv);
        for (size_t i : itemLines) session.line(i).set("partnerkod", static_cast<long long>(partnerCode));
        session.commit(journal_);
        posted_.insert(stored(inv.number));
        return true;
    }

    tables::Table& headers_;
    tables::Table& journal_;
    tables::Table& partners_;
    const Settings& s_;
    PartnerIndex index_;
    std::set<std::string> posted_;
    std::set<std::string> postedHere_;  // of them, those whose head line is of this direction
    qsizetype documentWidth_ = 25;
    qsizetype nameWidth_ = 60;
    int64_t nextCode_ = 1;
};

}  // namespace

QString taxKey(const QString& taxNumber) { return taxNumber.trimmed().left(8); }

Result postInvoices(tables::Table& headers, tables::Table& journal, tables::Table& partners,
                    const Settings& settings, const std::function<void()>& step) {
    Run run(headers, journal, partners, settings);
    return run.run(step);
}

QString closingMessage(const Result& result) {
    QString m = QStringLiteral("Adatátvétel befejezve. ") + QString::number(result.posted) +
                QStringLiteral(" számla könyvelve.");
    if (!result.refused.isEmpty()) {
        m += QStringLiteral("\nNem könyvelt számlák:");
        for (const Refusal& r : result.refused) m += QStringLiteral("\n") + quotedNumber(r.number) + ": " + r.reason;
    }
    return m;
}

}  // namespace invoice_posting
