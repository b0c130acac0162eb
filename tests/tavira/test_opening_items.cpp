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
using Link = layout::SettlementLink;

// One line of the old year.
struct Line {
    int64_t posting, line;
    const char* account;
    const char* contra;
    bool debit;
    int64_t amount;
    int64_t vat = 0;
    int64_t partner = 0;
    const char* document = "";
    std::vector<Link> links = {};
    const char* vatKind = "";  // afatipus
    const char* kind = "";     // tipus: "0" a line of the opening posting
};

// Customers 311, suppliers 454 (the fixture's settings); partners 1 and 2.
const std::vector<Line> kYear = {
    // Carried from the year before: 900 for partner 2, of which a payment below settles 400.
    {1, 2, "491", "", false, 900, 0, 2, "V-24/9", {}, "", "0"},
    {1, 3, "311", "491", true, 900, 0, 2, "V-24/9", {{7, 2, 400}}, "", "0"},
    // Customer invoice settled in full (partner 1).
    {2, 1, "311", "", true, 1270, 0, 0, "V-1"},
    {2, 2, "911", "311", false, 1000, 270, 1, "V-1", {{6, 2, 1270}}},
    {2, 3, "467", "311", false, 270, 0, 0, "V-1"},
    // Customer invoice paid in part (partner 1).
    {3, 1, "311", "", true, 2540, 0, 0, "V-2"},
    {3, 2, "911", "311", false, 2000, 540, 1, "V-2", {{6, 2, 1000}}},
    {3, 3, "467", "311", false, 540, 0, 0, "V-2"},
    // Customer invoice over-paid: settled in full by a larger payment (partner 2).
    {4, 1, "311", "", true, 635, 0, 0, "V-3"},
    {4, 2, "911", "311", false, 500, 135, 2, "V-3", {{7, 2, 635}}},
    {4, 3, "467", "311", false, 135, 0, 0, "V-3"},
    // Customer invoice not paid (partner 2).
    {5, 1, "311", "", true, 127, 0, 0, "V-4"},
    {5, 2, "911", "311", false, 100, 27, 2, "V-4"},
    {5, 3, "467", "311", false, 27, 0, 0, "V-4"},
    // One payment settling two invoices (partner 1).
    {6, 1, "384", "", true, 2270, 0, 0, "K-6"},
    {6, 2, "311", "384", false, 2270, 0, 1, "K-6", {{2, 2, 1270}, {3, 2, 1000}}},
    // A payment settling the carried item and the over-paid invoice, 65 beyond them (partner 2).
    {7, 1, "384", "", true, 1100, 0, 0, "K-7"},
    {7, 2, "311", "384", false, 1100, 0, 2, "K-7", {{1, 3, 400}, {4, 2, 635}}},
    // Credit note, not settled (partner 1).
    {8, 1, "311", "", true, -254, 0, 0, "J-1"},
    {8, 2, "911", "311", false, -200, -54, 1, "J-1"},
    {8, 3, "467", "311", false, -54, 0, 0, "J-1"},
    // Supplier invoice not paid (partner 2).
    {10, 1, "454", "", false, 5080, 0, 0, "B-10"},
    {10, 2, "5211", "454", true, 4000, 1080, 2, "B-10"},
    {10, 3, "466", "454", true, 1080, 0, 0, "B-10"},
    // Supplier invoice paid in part, and its payment (partner 1).
    {11, 1, "454", "", false, 1270, 0, 0, "B-11"},
    {11, 2, "5211", "454", true, 1000, 270, 1, "B-11", {{12, 2, 500}}},
    {11, 3, "466", "454", true, 270, 0, 0, "B-11"},
    {12, 1, "384", "", false, 500, 0, 0, "K-12"},
    {12, 2, "454", "384", true, 500, 0, 1, "K-12", {{11, 2, 500}}},
    // Reverse charge: the supplier is paid the net; the VAT is not his (partner 2).
    {13, 1, "454", "", false, 800, 0, 0, "B-13"},
    {13, 2, "5211", "454", true, 800, 216, 2, "B-13", {{14, 2, 800}}, "F"},
    {14, 1, "384", "", false, 800, 0, 0, "K-14"},
    {14, 2, "454", "384", true, 800, 0, 2, "K-14", {{13, 2, 800}}},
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
    {2, "V-24/9", "311", true, 500},  // carried from the year before, paid in part
    {1, "V-2", "311", true, 1540},    // invoice paid in part: its remainder
    {2, "V-4", "311", true, 127},     // invoice not paid
    {2, "K-7", "311", false, 65},     // what a payment paid beyond the invoices it settled
    {1, "J-1", "311", false, 254},    // credit note: the partner's credit
    {2, "B-10", "454", false, 5080},  // supplier invoice not paid
    {1, "B-11", "454", false, 770},   // supplier invoice paid in part
    // not carried: the invoices settled in full (V-1, V-3), the payments
    // used up (K-6, K-12, K-14) and the reverse-charge invoice paid its net (B-13)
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
            journal_lines::Line out{.posting = l.posting,
                                    .line = l.line,
                                    .account = l.account,
                                    .contra = l.contra,
                                    .amount = l.amount,
                                    .vat = l.vat,
                                    .kind = l.vatKind,
                                    .debit = l.debit,
                                    .partner = l.partner,
                                    .date = tables::Date{2025, 6, 10},
                                    .month = 6,
                                    .document = l.document,
                                    .customer = l.partner ? "Partner " + std::to_string(l.partner) : "",
                                    .type = l.kind};
            journal_lines::settle(out, l.links);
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
    EXPECT_EQ(offered(*j, 1, true, "384", 1540), std::vector<std::string>{"V-2"});
    EXPECT_EQ(offered(*j, 2, false, "384", 5080), (std::vector<std::string>{"K-7", "B-10"}));

    // The payment of 1000 from partner 1, settling the carried invoice as the posting records it.
    const auto invoice = carriedLine(*j, "V-2");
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
