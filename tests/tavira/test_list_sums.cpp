// Sums beyond 64 bits: every list and the VAT return refuse a sum that a
// 64-bit number cannot hold, naming the line that takes it over and its
// account, as the year change does, and write nothing; a sum just short of
// the limit is still made right.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>

#include "books/year_change.h"
#include "journal_lines.h"
#include "reports/current_account_logic.h"
#include "reports/job_costing_logic.h"
#include "reports/ledger_card_logic.h"
#include "reports/report_lines_logic.h"
#include "reports/trial_balance_logic.h"
#include "reports/vat_return_logic.h"
#include "reports/vat_table_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace layout = tables::layout;
namespace fs = std::filesystem;
namespace tb = reports::trial_balance;
namespace lc = reports::ledger_card;
namespace vt = reports::vat_table;
namespace ca = reports::current_account;
namespace jc = reports::job_costing;
namespace rl = reports::report_lines;
namespace vr = vat_return;
using journal_lines::Line;

// Two of these pass 2^63 - 1; two of kFits stay just below it.
constexpr long long kHalf = 5'000'000'000'000'000'000;
constexpr long long kFits = 4'611'686'018'427'387'903;
// The largest amount the installation's osszeg (N 15) holds.
constexpr long long kLargest = 999'999'999'999'999;

const char* const kAccounts[] = {"311", "384", "3841", "3842", "454", "466", "467", "511", "9111"};

// A chart and a journal of their own.  wide: the amount columns take 19
// digits (as a journal whose columns were made wider elsewhere may), so that
// a few lines pass 64 bits.
class Books {
public:
    explicit Books(const std::vector<Line>& lines, bool wide = true) {
        tables::setSyncWrites(false);
        std::vector<tables::FieldDef> fields = layout::journalFields();
        if (wide)
            for (tables::FieldDef& f : fields)
                if (f.name == "OSSZEG" || f.name == "AFA" || f.name == "RENDEZVE") f.length = 20;
        tables::Table::create(folder() / layout::kJournal, fields);
        tables::Table::create(folder() / layout::kChart, layout::chartFields());
        tables::Table::create(folder() / layout::kJobs, layout::jobFields());
        journal_ = tables::Table::open(folder() / layout::kJournal, tables::OpenMode::Exclusive);
        chart_ = tables::Table::open(folder() / layout::kChart, tables::OpenMode::Exclusive);
        for (const char* a : kAccounts) {
            tables::Record r = chart_->blankRecord();
            r.set("szamlaszam", a);
            r.set("szamlanev", std::string("Számla ") + a);
            r.set("konyvelhet", true);
            chart_->append(r);
        }
        const journal_lines::Writer w(*journal_);
        std::vector<tables::Record> records;
        for (const Line& l : lines) records.push_back(w.record(l));
        journal_->appendBatch(records);
    }
    fs::path folder() const { return dir_.path().toStdString(); }
    tables::Table& journal() { return *journal_; }
    tables::Table& chart() { return *chart_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> journal_, chart_;
};

// A line of posting n, month 3, dated 2026-03-10.
Line line(int64_t n, const char* account, const char* contra, bool debit, long long amount) {
    Line l;
    l.posting = n;
    l.line = std::string(contra).empty() ? 1 : 2;
    l.account = account;
    l.contra = contra;
    l.amount = amount;
    l.debit = debit;
    l.month = 3;
    l.date = tables::Date{2026, 3, 10};
    return l;
}

// The text of what run throws; empty when it throws nothing.
std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The year change's words for a sum that took an account over at a line.
std::string tooLarge(int line, int posting, const char* account) {
    return "Túl nagy összeg a napló " + std::to_string(line) + ". sorában (iktatószám: " + std::to_string(posting) +
           ") a(z) " + account + " számlán: a számla egyenlege nem fér el az összesítésben. Nem íródott semmi; "
           "javítsa a tétel összegét.";
}

// ---- every list, on the smallest journal that takes one of its sums over -------------------

struct Case {
    const char* list;
    std::vector<Line> lines;
    std::function<void(Books&)> run;
    std::string refused;  // the words
};

std::vector<Case> cases() {
    // Two postings debiting 384 (the head lines, records 1 and 3), each against 9111.
    const std::vector<Line> twoOn384 = {line(1, "384", "", true, kHalf), line(1, "9111", "384", false, kHalf),
                                        line(2, "384", "", true, kHalf), line(2, "9111", "384", false, kHalf)};
    // Sales of 27 % on 9111, each with its partner's item on 311.
    auto sale = [](int64_t n, long long net, long long vat) {
        Line head = line(n, "311", "", true, net);
        head.partner = 1;
        Line item = line(n, "9111", "311", false, net);
        item.vat = vat;
        item.rate = "27";
        item.kind = "N";
        return std::vector<Line>{head, item};
    };
    auto joined = [](std::vector<std::vector<Line>> parts) {
        std::vector<Line> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto jobLine = [](int64_t n, long long amount, long long vat) {
        Line l = line(n, "511", "454", true, amount);
        l.vat = vat;
        l.job = "M1";
        l.jobType = 1;
        return l;
    };
    return {
        {"trial balance: an account's debit turnover", twoOn384,
         [](Books& b) { tb::build(b.journal(), b.chart(), tb::Window{}); }, tooLarge(3, 2, "384")},
        {"ledger card: the running balance", twoOn384,
         [](Books& b) { lc::Cards(b.journal(), b.chart(), tb::Window{}); }, tooLarge(3, 2, "384")},
        {"ledger card: the opening balance (months before the window)", twoOn384,
         [](Books& b) { lc::Cards(b.journal(), b.chart(), tb::Window{4, 12, "0", "9"}); }, tooLarge(3, 2, "384")},
        {"report lines: an account's balance", twoOn384,
         [](Books& b) { rl::accountBalances(b.journal(), b.chart()); }, tooLarge(3, 2, "384")},
        {"year change: the opening's balance", twoOn384,
         [](Books& b) {
             tables::Table::create(b.folder() / "uj_naplo.dbf", layout::journalFields());
             auto target = tables::Table::open(b.folder() / "uj_naplo.dbf", tables::OpenMode::ReadOnly);
             books::openingEntries(b.journal(), b.chart(), *target, books::OpeningPosting{}, books::AccountPrefixes{});
         },
         tooLarge(3, 2, "384")},
        {"VAT table: the gross column", joined({sale(1, kHalf, 0), sale(2, kHalf, 0)}),
         [](Books& b) {
             vt::build(b.journal(), vt::Selection{'N', true, 1, 12, {}}, {"467", "466"}, "yyyy.MM.dd.");
         },
         tooLarge(4, 2, "9111")},
        {"VAT table: a line's gross", sale(1, kHalf, kHalf),
         [](Books& b) {
             vt::build(b.journal(), vt::Selection{'N', true, 1, 12, {}}, {"467", "466"}, "yyyy.MM.dd.");
         },
         tooLarge(2, 1, "9111")},
        {"current account: the unsettled total", joined({sale(1, kHalf, 0), sale(2, kHalf, 0)}),
         [](Books& b) {
             ca::build(b.journal(), {ca::Side::Customers, "311", "454", std::nullopt, QDate(2026, 1, 1),
                                     QDate(2026, 12, 31), false});
         },
         tooLarge(3, 2, "311")},
        {"job costing: the cost summary", {jobLine(1, kHalf, 0), jobLine(2, kHalf, 0)},
         [](Books& b) { jc::costSummary(b.journal()); }, tooLarge(2, 2, "511")},
        {"job costing: the costing sheet (osszeg + afa)", {jobLine(1, kHalf, 0), jobLine(2, kFits, kFits)},
         [](Books& b) { jc::costingSheet(b.journal(), {}, "M1", {}, 0); }, tooLarge(2, 2, "511")},
        {"VAT return: a rate's total", joined({sale(1, kHalf, 1), sale(2, kHalf, 1)}),
         [](Books& b) {
             vr::Period p;
             p.startMonth = 1;
             p.endMonth = 13;
             vr::compute(b.journal(), {}, p, "9111", "466");
         },
         tooLarge(4, 2, "9111")},
    };
}

TEST(ListSumsBeyond64Bits, EveryListRefusesThemNamingTheLineAndTheAccount) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.list);
        Books books(c.lines);
        const std::string before = journal_lines::TempJournal::bytes(books.folder() / layout::kJournal);
        EXPECT_EQ(refusal([&] { c.run(books); }), c.refused);
        EXPECT_EQ(journal_lines::TempJournal::bytes(books.folder() / layout::kJournal), before);
    }
}

// Sums of sums: each account fits, their group, class or total does not.
TEST(ListSumsBeyond64Bits, GroupsClassesAndTotalsOfTheTrialBalance) {
    const std::vector<tb::AccountRow> twoAccounts = {{"3841", "A", kHalf, 0}, {"3842", "B", kHalf, 0}};
    EXPECT_EQ(refusal([&] { tb::layOut(twoAccounts); }).find("Túl nagy összeg a(z) 384... számlán:"), 0u);
    const std::vector<tb::AccountRow> twoClasses = {{"1", "A", kHalf, 0}, {"2", "B", kHalf, 0}};
    EXPECT_NE(refusal([&] { tb::layOut(twoClasses); }).find("a(z) 0-4 számlán"), std::string::npos);
    const std::vector<tb::AccountRow> bothSides = {{"384", "A", kHalf, 0}, {"9111", "B", kHalf, 0}};
    EXPECT_NE(refusal([&] { tb::layOut(bothSides); }).find("a(z) 0-9 számlán"), std::string::npos);
    const std::vector<tb::AccountRow> oneBalance = {{"384", "A", kHalf, -kHalf}};
    EXPECT_NE(refusal([&] { tb::layOut(oneBalance); }).find("a(z) 384 számlán"), std::string::npos);
    // Just below the limit the sums are right.
    const tb::Layout fits = tb::layOut({{"3841", "A", kFits, 0}, {"3842", "B", kFits, 0}});
    EXPECT_EQ(fits.classes.debit04, 2 * kFits);
    EXPECT_EQ(fits.closing.back().debit, 2 * kFits);
}

// A report line's formula that takes its value over names the line and the term.
TEST(ListSumsBeyond64Bits, AReportLineBeyondThemIsRefused) {
    std::vector<rl::Line> lines = {{"1", "+384+9111", "0", 0}, {"2", "+1-9", "0", 0}};
    EXPECT_EQ(refusal([&] { rl::computeLines(lines, {{"384", kHalf}, {"9111", kHalf}, {"9", -kHalf}}); }),
              "Túl nagy összeg a(z) 1 sorszámú beszámolósor számításában (9111): az összeg nem fér el az "
              "összesítésben. Nem íródott semmi; javítsa a képletet vagy a tételek összegét.");
    lines = {{"1", "+384+9111", "0", 0}};
    rl::computeLines(lines, {{"384", kFits}, {"9111", kFits}});
    EXPECT_EQ(lines[0].value, 2 * kFits);
}

// Just below the limit every list makes its sums right.
TEST(ListSumsBeyond64Bits, SumsJustBelowTheLimitAreMade) {
    Books books({line(1, "384", "", true, kFits), line(1, "9111", "384", false, kFits), line(2, "384", "", true, kFits),
                 line(2, "9111", "384", false, kFits)});
    const tb::Figures f = tb::build(books.journal(), books.chart(), {});
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].debit, 2 * kFits);
    EXPECT_EQ(f.rows[1].credit, 2 * kFits);
    std::vector<int64_t> balances;
    lc::forEachPrintedRow(lc::Cards(books.journal(), books.chart(), {}), "yyyy.MM.dd.",
                          [&](const lc::PrintedRow& r) { balances.push_back(r.balance); });
    EXPECT_EQ(balances, (std::vector<int64_t>{0, kFits, 2 * kFits, 0, -kFits, -2 * kFits}));
}

// A journal long enough for the trial balance to walk it in parts at once:
// 384's first and last lines fall into different parts, whose sums fit, and
// together do not.  The last line is the one refused.
TEST(ListSumsBeyond64Bits, TheTrialBalanceWalkedInParts) {
    std::vector<Line> lines(140000, line(1, "9111", "384", false, 1));
    lines.front() = line(1, "384", "", true, kHalf);
    lines.back() = line(2, "384", "", true, kHalf);
    Books books(lines);
    EXPECT_EQ(refusal([&] { tb::build(books.journal(), books.chart(), {}); }), tooLarge(140000, 2, "384"));
}

// The journal of the report: 10,000 postings of 999,999,999,999,999 on the
// installation's own columns.  Posting 9224's head line (record 18447) takes
// 384's debit turnover, and its running balance, over.
TEST(ListSumsBeyond64Bits, TenThousandPostingsOfTheLargestAmount) {
    std::vector<Line> lines;
    for (int64_t n = 1; n <= 10000; ++n) {
        lines.push_back(line(n, "384", "", true, kLargest));
        lines.push_back(line(n, "9111", "384", false, kLargest));
    }
    Books books(lines, false);
    const std::string refused = tooLarge(18447, 9224, "384");
    EXPECT_EQ(refusal([&] { tb::build(books.journal(), books.chart(), {}); }), refused);
    EXPECT_EQ(refusal([&] { lc::Cards(books.journal(), books.chart(), {}); }), refused);
    EXPECT_EQ(refusal([&] { rl::accountBalances(books.journal(), books.chart()); }), refused);
}

}  // namespace
