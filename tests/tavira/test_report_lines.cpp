// The report lines without a window: reading formulas, adding and taking away
// terms, the accounts' balances, the three passes with their states, and
// "Számítás" over the tables, pressed once and twice.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <map>

#include "reports/report_lines_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace rl = reports::report_lines;
namespace layout = tables::layout;
using rl::Sign;
using rl::Term;

TEST(ReportLineFormula, TermsAreReadAtEverySign) {
    const std::vector<std::pair<const char*, std::vector<Term>>> cases = {
        {"+1(+)A", {{Sign::Plus, "1"}, {Sign::PlusIfPositive, "A"}}},
        {"+311+312-319(+)A.II", {{Sign::Plus, "311"}, {Sign::Plus, "312"}, {Sign::Minus, "319"}, {Sign::PlusIfPositive, "A.II"}}},
        {"  (-)C. I +5  ", {{Sign::MinusIfNegative, "C. I "}, {Sign::Plus, "5"}}},
        {"A+1", {{Sign::None, "A"}, {Sign::Plus, "1"}}},
        {"", {}},
        {"+", {}},
        {"A", {}},
        {"(x)+1", {{Sign::None, "(x)"}, {Sign::Plus, "1"}}},
    };
    for (const auto& [formula, terms] : cases) EXPECT_EQ(rl::parseFormula(formula), terms) << formula;
}

// namesAccount accepts only digit strings whose value is above zero, so leading zeros pass ("012")
// while all-zero text, letters, empty text and a leading blank fail; the computation tests expect
// such a token to be read as an account even where a line has the same number.
TEST(ReportLineFormula, ATokenNamesAnAccountWhenItIsAWholeNumberAboveNought) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"12", true}, {"012", true}, {"3111", true}, {"0", false}, {"00", false}, {"A", false}, {"1a", false}, {"", false}, {" 1", false},
    };
    for (const auto& [token, account] : cases) EXPECT_EQ(rl::namesAccount(token), account) << token;
}

// editorLines gives one entry per term with its sign written in front, and the unsigned leading
// operand ("A") keeps its own entry.
TEST(ReportLineFormula, TheEditorShowsATermALine) {
    EXPECT_EQ(rl::editorLines("+311+312-319(+)A.II(-)B"), (QStringList{"+311", "+312", "-319", "(+)A.II", "(-)B"}));
    EXPECT_EQ(rl::editorLines("A+1"), (QStringList{"A", "+1"}));
    EXPECT_EQ(rl::editorLines(""), QStringList{});
}

// withTerm removes every copy of the term's exact opposite and appends the term only when none was
// there; the opposite of (+) is (-), so "(+)A" with (-)A empties the formula, while a plain minus
// against (+)A is no opposite and is appended.
TEST(ReportLineFormula, AddingATermTakesItsOppositeAwayOrAppendsIt) {
    struct Case {
        const char* formula;
        Term term;
        const char* result;
    };
    const Case cases[] = {
        {"+311", {Sign::Minus, "311"}, ""},
        {"", {Sign::Plus, "311"}, "+311"},
        {"+311+5+311", {Sign::Minus, "311"}, "+5"},
        {"+5", {Sign::Plus, "311"}, "+5+311"},
        // A term ends at the next sign: the opposite of +12 is not the start of -123.
        {"-123", {Sign::Plus, "12"}, "-123+12"},
        {"+12-123", {Sign::Minus, "12"}, "-123"},
        {"(+)A", {Sign::MinusIfNegative, "A"}, ""},
        {"(+)A", {Sign::Minus, "A"}, "(+)A-A"},
    };
    // The formula is streamed so a failure names its case.
    for (const Case& c : cases) EXPECT_EQ(rl::withTerm(c.formula, c.term), c.result) << c.formula;
    // Taken away, then added again.
    EXPECT_EQ(rl::withTerm(rl::withTerm("+311", {Sign::Minus, "311"}), {Sign::Plus, "311"}), "+311");
}

// The defaults, state "0" and value 0, describe a line that has not been computed yet.
rl::Line line(const char* number, const char* formula, const char* state = "0", int64_t value = 0) {
    return {number, formula, state, value};
}

// Account terms test the account's own balance: (+) adds it only when positive, so -500 gives 0;
// (-) subtracts it only when negative, so -500 gives 500. Every case still ends in state "2".
TEST(ReportLineComputation, ABalanceOfMinus500UnderTheFourSigns) {
    const rl::Balances balances = {{"3", -500}};
    const std::vector<std::pair<const char*, int64_t>> cases = {{"+3", -500}, {"-3", 500}, {"(+)3", 0}, {"(-)3", 500}};
    for (const auto& [formula, value] : cases) {
        std::vector<rl::Line> lines = {line("A", formula)};
        rl::computeLines(lines, balances);
        EXPECT_EQ(lines[0].value, value) << formula;
        EXPECT_EQ(lines[0].state, "2") << formula;
    }
}

// For a line operand, (+) and (-) test the running total of the formula so far, not the named
// line's value. That total starts at 0, so a leading (+) adds nothing. Trace for F: -100 - 100 +
// 100 = -100.
TEST(ReportLineComputation, LineTermsGoByTheValueSoFar) {
    const rl::Balances balances = {{"1", 100}, {"2", -300}};
    std::vector<rl::Line> lines = {
        line("A", "+1"),            // 100
        line("B", "(+)A+1"),        // (+) at the start adds nothing: 100
        line("C", "+1(+)A"),        // 100 so far, positive: 200
        line("D", "+2(-)A"),        // -300 so far, negative: -400
        line("E", "+2(+)A"),        // -300 so far: nothing
        line("F", "-A-A+B"),        // -200 + 100
    };
    rl::computeLines(lines, balances);
    // Expected values in the same order as the lines above.
    const std::vector<int64_t> values = {100, 100, 200, -400, -300, -100};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].value, values[i]) << lines[i].number.toStdString();
        EXPECT_EQ(lines[i].state, "2") << lines[i].number.toStdString();
    }
}

// States: "2" is computed, "3" has a reference error but keeps the sum of the terms it could read,
// "0" is still unresolved after all passes, and "4" is excluded and left untouched.
TEST(ReportLineComputation, StatesOfReferencesErrorsWaitsAndExclusions) {
    const rl::Balances balances = {{"1", 1000}, {"12", 7}};
    std::vector<rl::Line> lines = {
        line("A", "+1+999"),           // no account 999: "3" with the rest
        line("B", "+1+NINCS"),         // no line NINCS: "3"
        line("C", "+1+C"),             // names itself: waits for good
        line("D", "+E+1"),             // E is computed later in the first pass: D in the second
        line("E", "+1"),
        line("12", "+1"),              // a line numbered 12 ...
        line("F", "+12"),              // ... is never named: 12 is the account
        line("G", "+X+1", "4", 0),     // excluded: never computed
        line("H", "+G+1"),             // an excluded line counts its value, 0
        line("I", "+J"), line("J", "+K"), line("K", "+L"), line("L", "+1"),  // a chain too long for three passes
        line("M", ""), line("N", "+"),  // no terms
    };
    rl::computeLines(lines, balances);
    // The results are keyed by line number, so the comparison does not depend on the order of the
    // vector.
    std::map<QString, std::pair<QString, int64_t>> got;
    for (const rl::Line& l : lines) got[l.number] = {l.state, l.value};
    const std::map<QString, std::pair<QString, int64_t>> expected = {
        {"A", {"3", 1000}}, {"B", {"3", 1000}}, {"C", {"0", 1000}}, {"D", {"2", 2000}}, {"E", {"2", 1000}},
        {"12", {"2", 1000}}, {"F", {"2", 7}}, {"G", {"4", 0}}, {"H", {"2", 1000}}, {"I", {"0", 0}},
        {"J", {"2", 1000}}, {"K", {"2", 1000}}, {"L", {"2", 1000}}, {"M", {"2", 0}}, {"N", {"2", 0}},
    };
    EXPECT_EQ(got, expected);
}

// A company's chart, journal and report lines in a temporary folder.
class Books : public ::testing::Test {
protected:
    // Credits subtract from an account and debits add to it. Entries in any month count, including
    // month 0 and month 12, as the balance test below shows.
    struct JournalLine {
        const char* account;
        bool debit;
        int64_t amount;
        int month = 1;
    };
    // A seeded line is uncomputed ("0") unless a state is given, for example "4" for an excluded
    // line.
    struct ReportLine {
        const char* number;
        const char* formula;
        const char* state = "0";
    };

    // Creates the three tables fresh in the temporary folder, opens each one exclusively and
    // appends one record per item. Write syncing is switched off before any table is created.
    void make(const std::vector<const char*>& chart, const std::vector<JournalLine>& journal,
              const std::vector<ReportLine>& reportLines) {
        tables::setSyncWrites(false);
        const std::filesystem::path folder = dir_.path().toStdString();
        tables::Table::create(folder / std::string(layout::kChart), layout::chartFields());
        tables::Table::create(folder / std::string(layout::kJournal), layout::journalFields());
        tables::Table::create(folder / std::string(layout::kReportLines), layout::reportLineFields());
        chart_ = tables::Table::open(folder / std::string(layout::kChart), tables::OpenMode::Exclusive);
        journal_ = tables::Table::open(folder / std::string(layout::kJournal), tables::OpenMode::Exclusive);
        lines_ = tables::Table::open(folder / std::string(layout::kReportLines), tables::OpenMode::Exclusive);
        for (const char* number : chart) {
            tables::Record r = chart_->blankRecord();
            r.set("szamlaszam", number);
            chart_->append(r);
        }
        for (const JournalLine& l : journal) {
            tables::Record r = journal_->blankRecord();
            r.set("szamlaszam", l.account);
            r.set("tartozik", l.debit);
            r.set("osszeg", static_cast<long long>(l.amount));
            r.set("honap", l.month);
            journal_->append(r);
        }
        for (const ReportLine& l : reportLines) {
            tables::Record r = lines_->blankRecord();
            r.set("sorszam", l.number);
            // eazon is derived from the number, so each seeded line gets a distinct one; a line
            // without a number gets "sor".
            r.set("eazon", std::string("sor") + l.number);
            r.set("szamitas", l.formula);
            r.set("allapot", l.state);
            lines_->append(r);
        }
    }

    // Each report line's state and value, by number ("" for a line without one).
    std::map<std::string, std::pair<std::string, int64_t>> reportLines() const {
        // Records that share a number overwrite each other here. The line without a number sits
        // under the key "".
        std::map<std::string, std::pair<std::string, int64_t>> out;
        for (uint32_t r = 0; r < lines_->recordCount(); ++r)
            out[lines_->get(r, "sorszam").asText()] = {lines_->get(r, "allapot").asText(), lines_->get(r, "osszeg").asInt()};
        return out;
    }
    std::map<std::string, int64_t> chartBalances() const {
        // After compute, the osszeg field of each chart record holds its balance in full units,
        // not in thousands.
        std::map<std::string, int64_t> out;
        for (uint32_t r = 0; r < chart_->recordCount(); ++r)
            out[chart_->get(r, "szamlaszam").asText()] = chart_->get(r, "osszeg").asInt();
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> chart_, journal_, lines_;
};

// Trace: 3111 (+1000), 311 (-300) and 3112 (+5) all begin with 3, so "3", "31" and "311" each get
// 705. Only 3111 counts for "3111". 45's -200 goes to "4" and "45". 99 counts for "9". Journal
// accounts missing from the chart (3112, 99) still feed the chart accounts their numbers begin
// with.
TEST_F(Books, ALineCountsInTheBalanceOfEveryAccountItsNumberBeginsWith) {
    make({"3", "31", "311", "3111", "4", "45", "9"},
         {{"3111", true, 1000, 1}, {"311", false, 300, 12}, {"45", false, 200, 0}, {"3112", true, 5}, {"99", true, 1}}, {});
    const rl::Balances b = rl::accountBalances(*journal_, *chart_);
    const std::map<QString, int64_t> got(b.begin(), b.end());
    const std::map<QString, int64_t> expected = {{"3", 705}, {"31", 705}, {"311", 705}, {"3111", 1000},
                                                 {"4", -200}, {"45", -200}, {"9", 1}};
    EXPECT_EQ(got, expected);
}

TEST_F(Books, SzamitasStoresThousandsAndTheChartBalances) {
    // Trace: 311 = 1500; 1 = 2500 - 4000 = -1500; 3 = 500 plus 311's 1500 = 2000. The lines store
    // these in thousands, rounded half to even, while the chart gets the full amounts.
    make({"1", "3", "311"}, {{"311", true, 1500}, {"1", true, 2500}, {"1", false, 4000}, {"3", true, 500}},
         {{"A", "+311"}, {"B", "+1"}, {"C", "+A+B"}, {"D", "+3+999"}, {"", "+3"}});
    rl::compute(*lines_, *journal_, *chart_);
    const std::map<std::string, std::pair<std::string, int64_t>> expected = {
        {"A", {"2", 2}},    // 1500: the half to the even 2
        {"B", {"2", -2}},   // -1500
        {"C", {"2", 0}},    // 0
        {"D", {"3", 2}},    // 2000 with the reference error
        {"", {"0", 0}},     // a line without a number is left alone
    };
    EXPECT_EQ(reportLines(), expected);
    EXPECT_EQ(chartBalances(), (std::map<std::string, int64_t>{{"1", -1500}, {"3", 2000}, {"311", 1500}}));
}

TEST_F(Books, ASecondSzamitasGivesWhatTheFirstGaveAndKeepsTheExcludedLines) {
    // Trace: A = 1 234 567 → 1235. B = A - (-89 000) = 1 323 567 → 1324. C is excluded and stays
    // "4" with 0, so D = 0 - 89 000 → -89. E names F, which comes later, so E is filled in a later
    // pass with 1235.
    make({"1", "2"}, {{"1", true, 1234567}, {"2", false, 89000}},
         {{"A", "+1"}, {"B", "+A-2"}, {"C", "+1", "4"}, {"D", "+C+2"}, {"E", "+F"}, {"F", "+1"}});
    rl::compute(*lines_, *journal_, *chart_);
    const auto first = reportLines();
    EXPECT_EQ(first.at("A"), (std::pair<std::string, int64_t>{"2", 1235}));
    EXPECT_EQ(first.at("B"), (std::pair<std::string, int64_t>{"2", 1324}));
    EXPECT_EQ(first.at("C"), (std::pair<std::string, int64_t>{"4", 0}));
    EXPECT_EQ(first.at("D"), (std::pair<std::string, int64_t>{"2", -89}));
    EXPECT_EQ(first.at("E"), (std::pair<std::string, int64_t>{"2", 1235}));
    // A second run gives the same values without piling onto the stored ones, and the excluded C
    // keeps its state.
    rl::compute(*lines_, *journal_, *chart_);
    EXPECT_EQ(reportLines(), first);
}

// The editor's "Rögzítés" writes the term into the line of the number shown,
// taking an opposite term away; a number no line has writes nothing.
TEST_F(Books, TheEditorsTermGoesIntoTheLineOfItsNumber) {
    // On B, -A takes away +A. On C, (+)311 is appended. X has no line, so the call returns false
    // and no formula changes.
    make({}, {}, {{"A", "+1"}, {"B", "+A+2"}, {"C", "+B"}});
    EXPECT_TRUE(rl::addTermToLine(*lines_, "B", {rl::Sign::Minus, "A"}));
    EXPECT_TRUE(rl::addTermToLine(*lines_, "C", {rl::Sign::PlusIfPositive, "311"}));
    EXPECT_FALSE(rl::addTermToLine(*lines_, "X", {rl::Sign::Plus, "311"}));
    std::map<std::string, std::string> formulas;
    for (uint32_t r = 0; r < lines_->recordCount(); ++r)
        formulas[lines_->get(r, "sorszam").asText()] = lines_->get(r, "szamitas").asText();
    EXPECT_EQ(formulas, (std::map<std::string, std::string>{{"A", "+1"}, {"B", "+2"}, {"C", "+B(+)311"}}));
}

// The computation screen starts with every line uncomputed; a double click
// on the amount excludes a line, and a second one counts it again.
TEST_F(Books, TheComputationStartsUncomputedAndTheExclusionSwitches) {
    make({"1"}, {{"1", true, 5000}}, {{"A", "+1"}, {"B", "+1", "4"}, {"C", "+X"}});
    rl::compute(*lines_, *journal_, *chart_);
    ASSERT_EQ(reportLines().at("A"), (std::pair<std::string, int64_t>{"2", 5}));
    // clearComputation resets every line to "0" with 0, including the excluded B and the errored
    // C.
    rl::clearComputation(*lines_);
    const std::pair<std::string, int64_t> uncomputed{"0", 0};
    EXPECT_EQ(reportLines(), (std::map<std::string, std::pair<std::string, int64_t>>{
                                 {"A", uncomputed}, {"B", uncomputed}, {"C", uncomputed}}));
    // toggleExclusion works on record 0. From "0" it gives "4", and the second call gives "2", not
    // the earlier "0".
    rl::toggleExclusion(*lines_, 0);
    EXPECT_EQ(reportLines().at("A").first, "4");
    rl::toggleExclusion(*lines_, 0);
    EXPECT_EQ(reportLines().at("A").first, "2");
}

}  // namespace
