/*
 * Builds the current-account list from the journal in a single walk, and renders an entry's texts
 * only when it is drawn. build indexes every live line by posting and line number and selects the
 * items. It keeps each item's amount and its settlement links from the memo. Once the index is
 * finished, it emits an item row, the item's link rows and a separator holding what remains. Cells
 * keeps field handles, a cache of decoded descriptions and the partner names, so drawing reads the
 * journal by record number and needs the journal build walked. Amount reads whole-number fields in
 * place and other fields through the table's value.
 */
#include "reports/current_account_logic.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "books/journal.h"
#include "books/links.h"
#include "books/sums.h"
#include "reports/journal_walk.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace reports::current_account {

namespace {

// The stored date "yyyyMMdd" of a day.
std::string storedDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toStdString() : std::string(); }

// An amount field of the journal: read in place when it holds whole numbers.
class Amount {
public:
    // The decimals, read once here, fix the path for every call: with none the stored digits are
    // read in place as an integer, otherwise the table's value is converted with asInt.
    Amount(const tables::Table& journal, const tables::RecordWalk& walk, std::string_view name)
        : journal_(journal), walk_(walk), field_(walk.field(name)), index_(journal.requireField(name)),
          whole_(journal.fields()[static_cast<size_t>(index_)].decimals == 0) {}
    int64_t operator()(uint32_t r) const { return whole_ ? walk_.integer(r, field_) : journal_.get(r, index_).asInt(); }

private:
    const tables::Table& journal_;
    const tables::RecordWalk& walk_;
    const tables::RecordWalk::Field field_;
    const int index_;
    const bool whole_;
};

}  // namespace

QString title(Side side) {
    return side == Side::Suppliers ? QStringLiteral("Szállítói követelések") : QStringLiteral("Vevő tartozások");
}

// storedDate gives the yyyyMMdd text, whose byte order is the days' order, so raw dates are
// range-tested as strings; an invalid from date gives an empty string, which sets no lower bound.
List build(const tables::Table& journal, const Selection& s) {
    const tables::RecordWalk walk(journal);
    const auto postingField = walk.field("iktatoszam");
    const auto lineField = walk.field("al_iktato");
    const auto partnerCode = walk.field("partnerkod");
    const auto account = walk.field("szamlaszam");
    const auto contra = walk.field("ellszamla");
    const auto debitSide = walk.field("tartozik");
    const auto date = walk.field("sz_datum");
    const auto kind = walk.field("afatipus");
    const auto linksField = walk.field("rend_tetel");
    const Amount osszeg(journal, walk, "osszeg"), afa(journal, walk, "afa"), rendezve(journal, walk, "rendezve");

    const books::ControlAccounts controls(journal, {s.customerAccount, s.supplierAccount});
    const bool suppliers = s.side == Side::Suppliers;
    const std::string from = storedDate(s.from), to = storedDate(s.to);

    // One walk: every live line goes into the index by posting and line
    // number (the first one with a number pair is the one a link names); a
    // selected line has its figures taken and its links read while it is at
    // hand.
    struct Item {
        uint32_t recno;
        int64_t posting;
        int64_t amount;
        std::optional<bool> partnerDebited;
        size_t firstLink, endLink;  // in links
    };
    std::vector<Item> items;
    std::vector<tables::layout::SettlementLink> links;
    std::string spare;  // a memo that is not read in place
    books::LineIndex index;
    index.reserve(walk.count());
    walk.forEachLive(partnerCode, [&](uint32_t r) {
        // Indexing comes before every selection test, so a link can name a line of any partner,
        // side or date; a line with a blank posting or line number is never indexed.
        if (!trimmedRight(walk.raw(r, postingField)).empty() && !trimmedRight(walk.raw(r, lineField)).empty())
            index.add(walk.integer(r, postingField), walk.integer(r, lineField), r);

        const int64_t code = walk.integer(r, partnerCode);
        if (code < 1) return;
        const std::string_view own = trimmedRight(walk.raw(r, account));
        const std::string_view other = trimmedRight(walk.raw(r, contra));
        if (suppliers ? !controls.onSuppliers(own, other) : !controls.onCustomers(own, other)) return;
        if (s.partner && code != *s.partner) return;
        const std::string_view d = walk.raw(r, date);
        if (d < from || d > to) return;
        // Every sum is checked where it is made: one that does not fit is
        // refused naming the item's line and account, before any page.
        int64_t gross = osszeg(r);
        // gross, osszeg plus afa, is what openOnly compares with rendezve: 1000 + 270 against a
        // rendezve of 1270 is settled and skipped. A reverse-charge item's amount is osszeg alone,
        // though this test still uses gross.
        books::addOrRefuse(gross, afa(r), journal, r, own);
        if (s.openOnly && gross == rendezve(r)) return;

        const bool reverseCharge = trimmedRight(walk.raw(r, kind)) == "F";
        std::optional<bool> partnerDebited;
        // When partnerSide finds no side, the item gets amount cell 0, and its amount enters
        // neither the balance nor the total.
        if (const auto side = controls.partnerSide(own, other, walk.logical(r, debitSide))) partnerDebited = side->debited;

        const size_t first = links.size();
        if (!trimmedRight(walk.raw(r, linksField)).empty()) {  // a memo block
            tables::layout::appendLinks(walk.memo(r, linksField, spare), links);
            // The erase starts at first, so only this item's links with a posting of 0 or below
            // are dropped; [first, links.size()) is then this item's range.
            links.erase(std::remove_if(links.begin() + static_cast<ptrdiff_t>(first), links.end(),
                                       [](const auto& link) { return link.posting <= 0; }),
                        links.end());
        }
        items.push_back({r, walk.integer(r, postingField), reverseCharge ? osszeg(r) : gross, partnerDebited,
                         first, links.size()});
    });
    // Lookups wait for the finished index, since a link may name a line that comes later in the
    // journal than its item.
    index.finish();

    List list;
    list.entries.reserve(2 * items.size() + links.size());
    for (const Item& item : items) {
        int64_t balance = 0;
        // A cell 5 amount adds to the balance and a cell 4 amount subtracts, as the header states;
        // an overflow is refused naming the item's line and account, also when a link row caused
        // it.
        auto add = [&](Entry::Kind kind, uint32_t recno, int64_t amount, bool debitCell) {
            list.entries.push_back({kind, static_cast<uint8_t>(debitCell ? 5 : 4), recno, amount});
            if (!books::addToBalance(balance, amount, debitCell))
                books::sumTooLarge(journal, item.recno, walk.raw(item.recno, account));
        };
        if (item.partnerDebited)
            add(Entry::Kind::Item, item.recno, item.amount, *item.partnerDebited);
        else
            list.entries.push_back({Entry::Kind::Item, 0, item.recno, item.amount});
        for (size_t k = item.firstLink; k < item.endLink; ++k) {
            const tables::layout::SettlementLink& link = links[k];
            // A link whose posting and line no indexed line holds gives no row and leaves the
            // balance untouched.
            const auto c = index.find(link.posting, link.line);
            if (!c) continue;
            // In the item's own posting the line's side decides; else the
            // link settles against the partner's side.
            const bool inDebit = link.posting == item.posting
                                     ? walk.logical(*c, debitSide) == item.partnerDebited.value_or(false)
                                     : !item.partnerDebited.value_or(false);
            add(Entry::Kind::Link, *c, link.amount, inDebit);
        }
        list.entries.push_back({Entry::Kind::Separator, 0, 0, balance});
        books::addOrRefuse(list.total, balance, journal, item.recno, walk.raw(item.recno, account));
    }
    // With no item the list still holds one default entry, a separator of 0, so the drawing has a
    // row.
    if (items.empty()) list.entries.push_back({});
    return list;
}

// ---- the texts ----------------------------------------------------------------------------

struct Cells::Data {
    Data(const tables::Table& journal, const QString& dateFormat)
        : journal(journal),
          walk(journal),
          posting(walk.field("iktatoszam")),
          partnerCode(walk.field("partnerkod")),
          text(walk.field("megnevezes")),
          documentIndex(journal.fieldIndex("biz_szam")),
          document(documentIndex >= 0 ? walk.field("biz_szam") : tables::RecordWalk::Field{}),
          dates(journal, "sz_datum", dateFormat) {}

    // A stored text in the table's code page.
    QString decoded(std::string_view stored) const { return QString::fromStdString(journal.codec().decode(stored)); }
    // Each distinct description is made once: they repeat over the lines,
    // and a copy of a made text costs nothing.
    QString description(uint32_t r) {
        const std::string_view stored = trimmedRight(walk.raw(r, text));
        // The trimmed bytes are looked up as a string_view through the transparent hash, so a
        // repeated description allocates nothing.
        auto it = texts.find(stored);
        if (it == texts.end()) it = texts.emplace(std::string(stored), decoded(stored)).first;
        return it->second;
    }
    QString documentNumber(uint32_t r) const {
        return documentIndex < 0 ? QString() : decoded(trimmedRight(walk.raw(r, document)));
    }
    QString nameOf(int64_t code) const {
        const auto it = names.find(code);
        return it == names.end() ? QString() : it->second;
    }

    const tables::Table& journal;
    const tables::RecordWalk walk;
    const tables::RecordWalk::Field posting, partnerCode, text;
    const int documentIndex;
    const tables::RecordWalk::Field document;
    DateTexts dates;
    std::unordered_map<std::string, QString, StoredBytesHash, std::equal_to<>> texts;
    std::unordered_map<int64_t, QString> names;
};

// Deleted partners are skipped, and try_emplace keeps the first live record of a code, so a
// duplicate code shows the earlier name; an unknown code gets an empty name.
Cells::Cells(const tables::Table& journal, const tables::Table& partners, const QString& dateFormat)
    : d_(std::make_unique<Data>(journal, dateFormat)) {
    const int code = partners.requireField("partnerkod");
    const int name = partners.requireField("nev");
    for (uint32_t r = 0; r < partners.recordCount(); ++r)
        if (!partners.isDeleted(r)) d_->names.try_emplace(partners.getInt(r, code), QString::fromStdString(partners.getText(r, name)));
}

Cells::~Cells() = default;

// Cells 0 and 8 stay empty. A link row shows the named line's posting, date, description and
// partner name, and amount cell 0 shows no amount. A separator reads nothing from the journal.
std::vector<QString> Cells::of(const Entry& e) {
    std::vector<QString> cells(9);
    if (e.kind == Entry::Kind::Separator) {
        cells[1] = QStringLiteral("-----");
        return cells;
    }
    const uint32_t r = e.recno;
    cells[1] = QString::number(d_->walk.integer(r, d_->posting));
    cells[2] = d_->dates.of(r);
    cells[3] = d_->description(r);
    if (e.amountCell == 4 || e.amountCell == 5) cells[e.amountCell] = QString::number(e.amount);
    if (e.kind == Entry::Kind::Item) cells[6] = d_->documentNumber(r);
    cells[7] = d_->nameOf(d_->walk.integer(r, d_->partnerCode));
    return cells;
}

}  // namespace reports::current_account
