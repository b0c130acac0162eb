// The partners' open items across the turn of the year: one small year of
// customers' and suppliers' invoices, payments and credit notes, opened by
// the year-change program's opening and by the opening-balance transfer.
// The new year carries each open item at what is not settled of it, its
// current-account list equals the old year's partner by partner, every
// account opens at its closing balance, and a carried item is settled in the
// new year by a posting's open-item choice and by the manual settlement.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "books/year_change.h"
#include "journal_lines.h"
#include "posting/manual_settlement.h"
#include "posting/posting_logic.h"
#include "posting/posting_session.h"
#include "reports/current_account_logic.h"
#include "settlement_fixture.h"
#include "tables/dbf.h"
#include "tables/filter.h"
#include "tables/layouts.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
namespace ca = reports::current_account;

constexpr bool T = true;
constexpr bool K = false;

// One line of the old year: the settlement fixture's line (its document
// number "B-" + posting number), its VAT kind and the kind of its posting.
struct Line {
    settlement_fixture::Line line;
    const char* vatKind = "";  // afatipus
    const char* type = "";     // tipus: "0" a line of the opening posting
};

// Customers 311, suppliers 454 (the fixture's settings); partners 1 and 2.
// A line: posting, line, account, contra, side, amount, text, partner, VAT,
// settled sum, links.
const std::vector<Line> kYear = {
    // Carried from the year before: 900 for partner 2, of which a payment below settles 400.
    {{1, 2, "491", "", K, 900, "", 2}, "", "0"},
    {{1, 3, "311", "491", T, 900, "", 2, 0, 400, {{7, 2, 400}}}, "", "0"},
    // Customer invoice settled in full (partner 1).
    {{2, 1, "311", "", T, 1270}},
    {{2, 2, "911", "311", K, 1000, "", 1, 270, 1270, {{6, 2, 1270}}}},
    {{2, 3, "467", "311", K, 270}},
    // Customer invoice paid in part (partner 1).
    {{3, 1, "311", "", T, 2540}},
    {{3, 2, "911", "311", K, 2000, "", 1, 540, 1000, {{6, 2, 1000}}}},
    {{3, 3, "467", "311", K, 540}},
    // Customer invoice over-paid: settled in full by a larger payment (partner 2).
    {{4, 1, "311", "", T, 635}},
    {{4, 2, "911", "311", K, 500, "", 2, 135, 635, {{7, 2, 635}}}},
    {{4, 3, "467", "311", K, 135}},
    // Customer invoice not paid (partner 2).
    {{5, 1, "311", "", T, 127}},
    {{5, 2, "911", "311", K, 100, "", 2, 27}},
    {{5, 3, "467", "311", K, 27}},
    // One payment settling two invoices (partner 1).
    {{6, 1, "384", "", T, 2270}},
    {{6, 2, "311", "384", K, 2270, "", 1, 0, 2270, {{2, 2, 1270}, {3, 2, 1000}}}},
    // A payment settling the carried item and the over-paid invoice, 65 beyond them (partner 2).
    {{7, 1, "384", "", T, 1100}},
    {{7, 2, "311", "384", K, 1100, "", 2, 0, 1035, {{1, 3, 400}, {4, 2, 635}}}},
    // Credit note, not settled (partner 1).
    {{8, 1, "311", "", T, -254}},
    {{8, 2, "911", "311", K, -200, "", 1, -54}},
    {{8, 3, "467", "311", K, -54}},
    // Supplier invoice not paid (partner 2).
    {{10, 1, "454", "", K, 5080}},
    {{10, 2, "5211", "454", T, 4000, "", 2, 1080}},
    {{10, 3, "466", "454", T, 1080}},
    // Supplier invoice paid in part, and its payment (partner 1).
    {{11, 1, "454", "", K, 1270}},
    {{11, 2, "5211", "454", T, 1000, "", 1, 270, 500, {{12, 2, 500}}}},
    {{11, 3, "466", "454", T, 270}},
    {{12, 1, "384", "", K, 500}},
    {{12, 2, "454", "384", T, 500, "", 1, 0, 500, {{11, 2, 500}}}},
    // Reverse charge: the supplier is paid the net; the VAT is not his (partner 2).
    {{13, 1, "454", "", K, 800}},
    {{13, 2, "5211", "454", T, 800, "", 2, 216, 800, {{14, 2, 800}}}, "F"},
    {{14, 1, "384", "", K, 800}},
    {{14, 2, "454", "384", T, 800, "", 2, 0, 800, {{13, 2, 800}}}},
};

const std::vector<std::string> kChart = {"384", "311", "454", "466", "467", "491", "911", "5211"};

// A carried item as the new year holds it: the control account's line of its pair.
struct Carried {
    int64_t partner;
    std::string document;
    std::string account;
    bool debit;
    int64_t amount;
    bool operator==(const Carried&) const = default;
};

void PrintTo(const Carried& c, std::ostream* os) {
    *os << "{p" << c.partner << " " << c.document << " " << c.account << (c.debit ? " T " : " K ") << c.amount << "}";
}

// What the new year carries, in the chart's and the journal's order, and why.
const std::vector<Carried> kCarried = {
    {2, "B-1", "311", true, 500},     // carried from the year before, paid in part
    {1, "B-3", "311", true, 1540},    // invoice paid in part: its remainder
    {2, "B-5", "311", true, 127},     // invoice not paid
    {2, "B-7", "311", false, 65},     // what a payment paid beyond the invoices it settled
    {1, "B-8", "311", false, 254},    // credit note: the partner's credit
    {2, "B-10", "454", false, 5080},  // supplier invoice not paid
    {1, "B-11", "454", false, 770},   // supplier invoice paid in part
    // not carried: the invoices settled in full (B-2, B-4), the payments
    // used up (B-6, B-12, B-14) and the reverse-charge invoice paid its net (B-13)
};

enum class Way { YearOpening, Transfer };

class OpeningItems : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        oldYear_ = dir_.path() + QStringLiteral("/2025");
        newYear_ = dir_.path() + QStringLiteral("/2026");
        for (const QString& folder : {oldYear_, newYear_}) {
            fs::create_directories(folder.toStdString() + "/nav");
            settlement_fixture::newCompany(folder, 12, {});
            for (auto [table, fields] : {std::pair{layout::kIncomingHeaders, &layout::invoiceHeaderFields},
                                         {layout::kOutgoingHeaders, &layout::invoiceHeaderFields},
                                         {layout::kIncomingLines, &layout::invoiceLineFields},
                                         {layout::kOutgoingLines, &layout::invoiceLineFields}})
                tables::Table::create(file(folder, layout::kNavFolder) / std::string(table), fields());
            auto chart = tables::Table::open(file(folder, layout::kChart), tables::OpenMode::Exclusive);
            for (const std::string& a : kChart) {
                tables::Record r = chart->blankRecord();
                r.set("szamlaszam", a);
                chart->append(r);
            }
        }
        std::vector<journal_lines::Line> lines;
        for (const Line& l : kYear) {
            journal_lines::Line out = settlement_fixture::journalLine(l.line);
            out.kind = l.vatKind;
            out.type = l.type;
            if (l.line.partner) out.customer = "Partner " + std::to_string(l.line.partner);
            lines.push_back(out);
        }
        journal_lines::append(file(oldYear_, layout::kJournal), lines, tables::OpenMode::Exclusive);
    }

    // The new year opened from the old year's journal, by the way of the test.
    void open() {
        if (GetParam() == Way::YearOpening) {
            // The year-change program opens the new tree's copy of the company
            // from the old year's journal.
            books::OpeningInput input;
            input.posting.date = QDate(2025, 12, 31);
            input.writeEntries = true;
            input.source = file(oldYear_, layout::kJournal);
            ASSERT_TRUE(books::openYear(newYear_.toStdString(), input).isEmpty());
        } else {
            auto chart = tables::Table::open(file(oldYear_, layout::kChart), tables::OpenMode::ReadOnly);
            const auto result = books::transferOpening(oldYear_.toStdString(), *chart, newYear_.toStdString(),
                                                       QStringLiteral("491"), QDate(2026, 1, 1));
            ASSERT_TRUE(result.targetFound);
        }
    }

    static fs::path file(const QString& folder, std::string_view name) { return settlement_fixture::file(folder, name); }
    std::unique_ptr<tables::Table> journal(const QString& folder) const {
        return tables::Table::open(file(folder, layout::kJournal), tables::OpenMode::Shared);
    }

    // "Csak rendezetlen tételek" of one side, one partner or every partner
    // (0), over every date.
    static int64_t unsettled(const tables::Table& j, ca::Side side, int64_t partner) {
        ca::Selection s;
        s.side = side;
        s.customerAccount = QStringLiteral("311");
        s.supplierAccount = QStringLiteral("454");
        if (partner) s.partner = partner;
        s.from = QDate(2000, 1, 1);
        s.to = QDate(2099, 12, 31);
        s.openOnly = true;
        return ca::build(j, s).total;
    }

    // Every account's balance, debits less credits.
    static std::map<std::string, int64_t> balances(const tables::Table& j) {
        std::map<std::string, int64_t> out;
        for (uint32_t r = 0; r < j.recordCount(); ++r) {
            if (j.isDeleted(r)) continue;
            const int64_t amount = j.get(r, "osszeg").asInt();
            out[j.get(r, "szamlaszam").asText()] += j.get(r, "tartozik").asBool() ? amount : -amount;
        }
        std::erase_if(out, [](const auto& balance) { return balance.second == 0; });
        return out;
    }

    // The partners' open lines that a posting's open-item choice offers:
    // head on account, on the debit side when headDebit.
    static std::vector<std::string> offered(const tables::Table& j, int64_t partner, bool headDebit,
                                            const QString& account, int64_t gross) {
        const bool side = posting::openItemSide(headDebit, account, gross, "311", "454");
        const auto filter =
            tables::Filter::parse(posting::openItemFilter(partner, side, account, "311", "454").toStdString());
        std::vector<std::string> out;
        for (uint32_t r = 0; r < j.recordCount(); ++r)
            if (!j.isDeleted(r) && filter.matches(j, r)) out.push_back(j.get(r, "biz_szam").asText());
        return out;
    }

    static std::optional<uint32_t> carriedLine(const tables::Table& j, const std::string& document) {
        for (uint32_t r = 0; r < j.recordCount(); ++r)
            if (j.get(r, "biz_szam").asText() == document && j.get(r, "ellszamla").asText() == "491") return r;
        return std::nullopt;
    }

    QTemporaryDir dir_;
    QString oldYear_, newYear_;
};

TEST_P(OpeningItems, CarriesEachOpenItemAtItsRemainderWithItsPartner) {
    open();
    auto j = journal(newYear_);
    std::vector<Carried> carried;
    for (uint32_t r = 0; r < j->recordCount(); ++r) {
        if (j->get(r, "partnerkod").asInt() == 0) continue;
        const bool itemLine = j->get(r, "ellszamla").asText() == "491";
        if (!itemLine) {
            // The opening account's line of the pair: the same partner, the other side.
            ASSERT_LT(r + 1, j->recordCount());
            EXPECT_EQ(j->get(r, "szamlaszam").asText(), "491");
            EXPECT_EQ(j->get(r + 1, "partnerkod").asInt(), j->get(r, "partnerkod").asInt());
            EXPECT_NE(j->get(r + 1, "tartozik").asBool(), j->get(r, "tartozik").asBool());
            continue;
        }
        const int64_t partner = j->get(r, "partnerkod").asInt();
        carried.push_back({partner, j->get(r, "biz_szam").asText(), j->get(r, "szamlaszam").asText(),
                           j->get(r, "tartozik").asBool(), j->get(r, "osszeg").asInt()});
        // Open, with the partner's name, and nothing settled yet.
        EXPECT_EQ(j->get(r, "ugyfel").asText(), "Partner " + std::to_string(partner));
        EXPECT_EQ(j->get(r, "rendezve").asInt(), 0);
        EXPECT_FALSE(j->get(r, "kiegyenlit").asBool());
        EXPECT_TRUE(j->get(r, "rend_tetel").asText().empty());
    }
    EXPECT_EQ(carried, kCarried);
}

TEST_P(OpeningItems, TheNewYearOpensAtTheOldYearsBalancesAndCurrentAccounts) {
    open();
    auto before = journal(oldYear_);
    auto after = journal(newYear_);

    // Every balance-sheet account opens at its balance; the opening account takes the other side.
    std::map<std::string, int64_t> expected;
    int64_t total = 0;
    for (const auto& [account, balance] : balances(*before))
        if (account < "5") {
            expected[account] = balance;
            total += balance;
        }
    expected["491"] -= total;
    std::erase_if(expected, [](const auto& balance) { return balance.second == 0; });
    EXPECT_EQ(balances(*after), expected);

    // The open items partner by partner, each side, and all partners.
    const std::map<std::tuple<ca::Side, int64_t>, int64_t> lists = {
        {{ca::Side::Customers, 1}, 1540 - 254}, {{ca::Side::Customers, 2}, 500 + 127 - 65},
        {{ca::Side::Suppliers, 1}, -770},       {{ca::Side::Suppliers, 2}, -5080},
        {{ca::Side::Customers, 0}, 1848},       {{ca::Side::Suppliers, 0}, -5850},
    };
    for (const auto& [which, amount] : lists) {
        const auto [side, partner] = which;
        SCOPED_TRACE((side == ca::Side::Customers ? "customers, partner " : "suppliers, partner ") +
                     std::to_string(partner));
        EXPECT_EQ(unsettled(*before, side, partner), amount);
        EXPECT_EQ(unsettled(*after, side, partner), amount);
    }
}

TEST_P(OpeningItems, ACarriedItemIsSettledInTheNewYear) {
    open();
    auto j = journal(newYear_);

    // A posting's open-item choice: a payment received from partner 1 offers
    // its carried invoice, one paid to partner 2 offers its carried supplier
    // invoice and its credit.
    EXPECT_EQ(offered(*j, 1, true, "384", 1540), std::vector<std::string>{"B-3"});
    EXPECT_EQ(offered(*j, 2, false, "384", 5080), (std::vector<std::string>{"B-7", "B-10"}));

    // The payment of 1000 from partner 1, settling the carried invoice as the posting records it.
    const auto invoice = carriedLine(*j, "B-3");
    ASSERT_TRUE(invoice);
    const int64_t invoicePosting = j->get(*invoice, "iktatoszam").asInt();
    const int64_t invoiceLine = j->get(*invoice, "al_iktato").asInt();
    posting::PostingSession payment;
    payment.addLine(journal_lines::record(*j, {0, 1, "384", "", 1000}));
    journal_lines::Line item{0, 2, "311", "384", 1000};
    item.debit = false;
    item.partner = 1;
    item.date = tables::Date{2026, 1, 20};
    journal_lines::settle(item, {{invoicePosting, invoiceLine, 1000}});
    payment.addLine(journal_lines::record(*j, item));
    payment.settle(*invoice, 2, 1000, invoicePosting, invoiceLine);
    const int64_t paymentPosting = payment.commit(*j);
    EXPECT_EQ(j->get(*invoice, "rendezve").asInt(), 1000);
    EXPECT_FALSE(j->get(*invoice, "kiegyenlit").asBool());
    EXPECT_EQ(j->get(*invoice, "rend_tetel").asText(), layout::formatLink({paymentPosting, 2, 1000}));

    // A payment of 600 settled against the rest by hand.
    payment.clear();
    payment.addLine(journal_lines::record(*j, {0, 1, "384", "", 600}));
    journal_lines::Line rest{0, 2, "311", "384", 600};
    rest.debit = false;
    rest.partner = 1;
    rest.date = tables::Date{2026, 1, 20};
    payment.addLine(journal_lines::record(*j, rest));
    payment.commit(*j);
    const uint32_t restLine = j->recordCount() - 1;
    EXPECT_EQ(settlement::settlePair(*j, restLine, *invoice, 540).outcome, settlement::Outcome::Recorded);
    EXPECT_EQ(j->get(*invoice, "rendezve").asInt(), 1540);
    EXPECT_TRUE(j->get(*invoice, "kiegyenlit").asBool());

    // Partner 1's customer items: the credit note and the 60 paid beyond the invoice.
    EXPECT_EQ(unsettled(*j, ca::Side::Customers, 1), -254 - 60);
}

INSTANTIATE_TEST_SUITE_P(Ways, OpeningItems, ::testing::Values(Way::YearOpening, Way::Transfer),
                         [](const auto& info) {
                             return std::string(info.param == Way::YearOpening ? "YearOpening" : "Transfer");
                         });

}  // namespace
