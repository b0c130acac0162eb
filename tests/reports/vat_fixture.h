// Small journals for the VAT-return tests: postings written line by line as
// the posting record writes them (head line, each item followed by its VAT
// line), each item tagged with the return total that it should feed.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace vat_fixture {

// One journal row; an unset number or an empty string leaves that field of the blank record as it
// is when written, and feeds is never stored in the table.
struct Line {
    std::optional<int64_t> posting;
    std::optional<int64_t> line;
    std::string account;
    std::string contra;
    bool debit = false;
    std::optional<int64_t> amount;
    std::optional<int64_t> vat;
    std::string rate;
    std::string kind;
    // March by default, like the default dates below.
    std::optional<int64_t> month = 3;
    std::optional<int64_t> partner;
    std::string doc;
    std::string previous;
    std::optional<tables::Date> docDate = tables::Date{2026, 3, 10};
    std::optional<tables::Date> perfDate = tables::Date{2026, 3, 8};
    // The total the line feeds: "out27", "out18", "out5", "in27", "in18",
    // "in5", "rc", "r12", or "-" for none.
    std::string feeds = "-";
};

// One counter-line of a posting; net and vat are whole amounts, for example 50 000 and 13 500.
struct Item {
    std::string account;
    int64_t net = 0;
    int64_t vat = 0;
    std::string rate;
    std::string feeds;
    std::optional<int64_t> partner;
    std::string vatAccount;  // empty: the item has no VAT line
    std::string kind = "N";
    std::string vatLineKind;  // a VAT line marked by another writer
    std::string previous;
    std::string doc;  // empty: the posting's document number
    std::optional<tables::Date> perf = tables::Date{2026, 3, 8};
};

// The head line's data; its amount and VAT are summed from the items by add.
struct Posting {
    int64_t no = 0;
    std::string headAccount;
    bool headDebit = false;
    std::string doc;
    std::vector<Item> items;
    std::optional<int64_t> month = 3;
    std::optional<tables::Date> headPerf = tables::Date{2026, 3, 8};
};

inline void add(std::vector<Line>& journal, const Posting& p) {
    int64_t gross = 0, vat = 0;
    for (const Item& i : p.items) {
        // Posting 2 of the screen test: 50 000 + 13 500 gives a head amount of 63 500 with VAT 13
        // 500.
        gross += i.net + i.vat;
        vat += i.vat;
    }
    // The head line has no contra account and no rate, so those fields stay blank.
    journal.push_back({.posting = p.no, .line = 1, .account = p.headAccount, .contra = "", .debit = p.headDebit,
                       .amount = gross, .vat = vat, .month = p.month, .doc = p.doc, .perfDate = p.headPerf});
    int64_t n = 2;
    for (const Item& i : p.items) {
        // Items sit on the side opposite the head; an item without its own document number takes
        // the posting's.
        journal.push_back({.posting = p.no, .line = n++, .account = i.account, .contra = p.headAccount,
                           .debit = !p.headDebit, .amount = i.net, .vat = i.vat, .rate = i.rate, .kind = i.kind,
                           .month = p.month, .partner = i.partner, .doc = i.doc.empty() ? p.doc : i.doc,
                           .previous = i.previous, .perfDate = i.perf, .feeds = i.feeds});
        // The VAT line carries the VAT as its amount, has no VAT amount of its own, and takes the
        // posting's document number and the head's performance date, not the item's.
        if (!i.vatAccount.empty())
            journal.push_back({.posting = p.no, .line = n++, .account = i.vatAccount, .contra = p.headAccount,
                               .debit = !p.headDebit, .amount = i.vat, .vat = std::nullopt, .kind = i.vatLineKind,
                               .month = p.month, .doc = p.doc, .perfDate = p.headPerf});
    }
}

inline void write(const std::filesystem::path& path, const std::vector<Line>& journal) {
    // Creates the journal table anew, so it ends up holding only these lines.
    tables::Table::create(path, tables::layout::journalFields());
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    for (const Line& l : journal) {
        tables::Record r = t->blankRecord();
        // Sets a number field only when the value is present.
        auto number = [&](const char* field, const std::optional<int64_t>& v) {
            if (v) r.set(field, static_cast<long long>(*v));
        };
        auto text = [&](const char* field, const std::string& v) {
            if (!v.empty()) r.set(field, v);
        };
        number("iktatoszam", l.posting);
        number("al_iktato", l.line);
        text("szamlaszam", l.account);
        text("ellszamla", l.contra);
        // The debit flag is always set, false as well as true.
        r.set("tartozik", l.debit);
        number("osszeg", l.amount);
        number("afa", l.vat);
        text("afaszaz", l.rate);
        text("afatipus", l.kind);
        number("honap", l.month);
        number("partnerkod", l.partner);
        text("biz_szam", l.doc);
        text("elozmeny", l.previous);
        if (l.docDate) r.set("sz_datum", *l.docDate);
        if (l.perfDate) r.set("telj_datum", *l.perfDate);
        t->append(r);
    }
}

struct PartnerRecord {
    int64_t code;
    std::string name;
    std::string taxNumber;
};

// Creates the partner table anew with the given rows; all three fields are set on every row.
inline void writePartners(const std::filesystem::path& path, const std::vector<PartnerRecord>& partners) {
    tables::Table::create(path, tables::layout::partnerFields());
    auto t = tables::Table::open(path, tables::OpenMode::Exclusive);
    for (const PartnerRecord& p : partners) {
        tables::Record r = t->blankRecord();
        r.set("partnerkod", static_cast<long long>(p.code));
        r.set("nev", p.name);
        r.set("adoszam", p.taxNumber);
        t->append(r);
    }
}

}  // namespace vat_fixture
