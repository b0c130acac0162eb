// Journal lines as the tests and the benchmarks write them: one line of a
// posting with its accounts, amount, VAT, settlement links and settled sum,
// and the fields that only some lines give.  What a line does not give stays
// blank.  The one writer of journal lines field by field; plain C++ over the
// table layer, so that the benchmark of the table layer uses it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace journal_lines {

struct Line {
    int64_t posting = 0;  // iktatoszam; 0 leaves it blank
    std::optional<long long> line;  // al_iktato
    std::string account;  // szamlaszam
    std::string contra;   // ellszamla
    std::optional<long long> amount;       // osszeg
    std::optional<long long> vat = 0;      // afa
    std::string links;                     // rend_tetel
    std::optional<long long> settled = 0;  // rendezve
    std::string kind;                      // afatipus
    std::optional<bool> covered = false;   // kiegyenlit
    // Blank unless given.
    std::optional<bool> debit;              // tartozik
    int64_t partner = 0;                    // partnerkod; 0 leaves it blank
    std::optional<tables::Date> date;       // sz_datum
    std::optional<long long> month;         // honap
    std::string text;                       // megnevezes
    std::string document;                   // biz_szam
    std::string customer;                   // ugyfel
    std::string rate;                       // afaszaz
    std::string job;                        // munkaszam
    std::optional<long long> jobType;       // munkatip
    std::string type;                       // tipus
    std::optional<tables::Date> performed;  // telj_datum
    std::optional<tables::Date> issued;     // biz_datum
    std::optional<tables::Date> due;        // fiz_hatar
    std::optional<long long> vatAmount;     // afa_osszeg
    std::optional<tables::Date> vatDate;    // afa_datum
    std::string voucher;                    // bizonylat
    std::string previous;                   // elozmeny
    std::string payment;                    // fiz_mod
};

// A line with every field blank, VAT, settled sum and kiegyenlit too: for
// the writers that give each field themselves.
inline Line blank() {
    Line l;
    l.vat.reset();
    l.settled.reset();
    l.covered.reset();
    return l;
}

// A line settled through links: its links written out, the sum they settle
// (their total unless given) and kiegyenlit when that covers its gross amount.
inline void settle(Line& l, const std::vector<tables::layout::SettlementLink>& links,
                   std::optional<long long> settled = std::nullopt) {
    long long sum = 0;
    for (const auto& link : links) sum += link.amount;
    l.links = tables::layout::formatLinks(links);
    l.settled = settled.value_or(sum);
    l.covered = *l.settled == l.amount.value_or(0) + l.vat.value_or(0);
}

// Writes lines into one journal; the fields are looked up once, not per line.
class Writer {
public:
    explicit Writer(const tables::Table& journal)
        : journal_(journal),
          posting_(journal.fieldIndex("iktatoszam")),
          line_(journal.fieldIndex("al_iktato")),
          account_(journal.fieldIndex("szamlaszam")),
          contra_(journal.fieldIndex("ellszamla")),
          amount_(journal.fieldIndex("osszeg")),
          vat_(journal.fieldIndex("afa")),
          links_(journal.fieldIndex("rend_tetel")),
          settled_(journal.fieldIndex("rendezve")),
          kind_(journal.fieldIndex("afatipus")),
          covered_(journal.fieldIndex("kiegyenlit")),
          debit_(journal.fieldIndex("tartozik")),
          partner_(journal.fieldIndex("partnerkod")),
          date_(journal.fieldIndex("sz_datum")),
          month_(journal.fieldIndex("honap")),
          text_(journal.fieldIndex("megnevezes")),
          document_(journal.fieldIndex("biz_szam")),
          customer_(journal.fieldIndex("ugyfel")),
          rate_(journal.fieldIndex("afaszaz")),
          job_(journal.fieldIndex("munkaszam")),
          jobType_(journal.fieldIndex("munkatip")),
          type_(journal.fieldIndex("tipus")),
          performed_(journal.fieldIndex("telj_datum")),
          issued_(journal.fieldIndex("biz_datum")),
          due_(journal.fieldIndex("fiz_hatar")),
          vatAmount_(journal.fieldIndex("afa_osszeg")),
          vatDate_(journal.fieldIndex("afa_datum")),
          voucher_(journal.fieldIndex("bizonylat")),
          previous_(journal.fieldIndex("elozmeny")),
          payment_(journal.fieldIndex("fiz_mod")) {}

    tables::Record record(const Line& l) const {
        tables::Record r = journal_.blankRecord();
        if (l.posting) r.set(posting_, static_cast<long long>(l.posting));
        if (l.line) r.set(line_, *l.line);
        // An empty text is the blank field; setting it would write the same bytes.
        if (!l.account.empty()) r.set(account_, l.account);
        if (!l.contra.empty()) r.set(contra_, l.contra);
        if (l.amount) r.set(amount_, *l.amount);
        if (l.vat) r.set(vat_, *l.vat);
        if (!l.links.empty()) r.set(links_, l.links);
        if (l.settled) r.set(settled_, *l.settled);
        if (!l.kind.empty()) r.set(kind_, l.kind);
        if (l.covered) r.set(covered_, *l.covered);
        if (l.debit) r.set(debit_, *l.debit);
        if (l.partner) r.set(partner_, static_cast<long long>(l.partner));
        if (l.date) r.set(date_, *l.date);
        if (l.month) r.set(month_, *l.month);
        if (!l.text.empty()) r.set(text_, l.text);
        if (!l.document.empty()) r.set(document_, l.document);
        if (!l.customer.empty()) r.set(customer_, l.customer);
        if (!l.rate.empty()) r.set(rate_, l.rate);
        if (!l.job.empty()) r.set(job_, l.job);
        if (l.jobType) r.set(jobType_, *l.jobType);
        if (!l.type.empty()) r.set(type_, l.type);
        if (l.performed) r.set(performed_, *l.performed);
        if (l.issued) r.set(issued_, *l.issued);
        if (l.due) r.set(due_, *l.due);
        if (l.vatAmount) r.set(vatAmount_, *l.vatAmount);
        if (l.vatDate) r.set(vatDate_, *l.vatDate);
        if (!l.voucher.empty()) r.set(voucher_, l.voucher);
        if (!l.previous.empty()) r.set(previous_, l.previous);
        if (!l.payment.empty()) r.set(payment_, l.payment);
        return r;
    }

private:
    const tables::Table& journal_;
    int posting_, line_, account_, contra_, amount_, vat_, links_, settled_, kind_, covered_, debit_, partner_, date_,
        month_, text_, document_, customer_, rate_, job_, jobType_, type_, performed_, issued_, due_, vatAmount_,
        vatDate_, voucher_, previous_, payment_;
};

inline tables::Record record(const tables::Table& journal, const Line& l) { return Writer(journal).record(l); }

// Appends lines; returns their record numbers.
inline std::vector<uint32_t> append(tables::Table& journal, const std::vector<Line>& lines) {
    const Writer w(journal);
    std::vector<uint32_t> out;
    out.reserve(lines.size());
    for (const Line& l : lines) out.push_back(journal.append(w.record(l)));
    return out;
}

inline std::vector<uint32_t> append(const std::filesystem::path& journal, const std::vector<Line>& lines,
                                    tables::OpenMode mode = tables::OpenMode::Exclusive) {
    auto t = tables::Table::open(journal, mode);
    return append(*t, lines);
}

}  // namespace journal_lines
