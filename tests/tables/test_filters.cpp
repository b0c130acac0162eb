// The filter expressions the program sets, on a small journal, chart and report-line table.
#include <gtest/gtest.h>

#include "scratch.h"
#include "tables/cursor.h"
#include "tables/filter.h"
#include "tables/layouts.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

// Returns the record numbers a Cursor shows under the given filter expression.
class Filters : public ScratchFolder {
protected:
    std::vector<uint32_t> matching(Table& t, const std::string& expression) {
        Cursor c(t);
        c.setFilter(expression);
        return c.visible();
    }
};

// The six lines mix blank and set flags, a blank amount, VAT and partner, and accounts that share
// prefixes.
TEST_F(Filters, JournalFilters) {
    Table::create(file("j.dbf"), layout::journalFields());
    auto t = Table::open(file("j.dbf"), OpenMode::Exclusive);
    struct Line {
        const char* account;
        const char* contra;
        std::optional<bool> debit;
        std::optional<bool> settled;
        std::optional<int> partner;
        std::optional<long long> amount, vat;
    } lines[] = {
        /*0*/ {"454", "", false, false, 12, 1270, 270},
        /*1*/ {"5211", "454", true, std::nullopt, 12, 1000, 270},  // blank flag counts as false
        /*2*/ {"311", "", true, true, 12, 500, 0},
        /*3*/ {"9111", "311", false, false, 7, 500, std::nullopt},
        /*4*/ {"4541", "384", true, false, 12, 5, 1000},
        /*5*/ {"81", "5211", true, false, std::nullopt, std::nullopt, 5},
    };
    // Optional values left empty stay blank, so the cases below can test how blanks compare.
    for (auto& l : lines) {
        Record r = t->blankRecord();
        r.set("szamlaszam", l.account);
        r.set("ellszamla", l.contra);
        if (l.debit) r.set("tartozik", *l.debit);
        if (l.settled) r.set("kiegyenlit", *l.settled);
        if (l.partner) r.set("partnerkod", *l.partner);
        if (l.amount) r.set("osszeg", *l.amount);
        if (l.vat) r.set("afa", *l.vat);
        t->append(r);
    }
    struct Case {
        std::string expression;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"kiegyenlit<>true", {0, 1, 3, 4, 5}},
        {"kiegyenlit=false", {0, 1, 3, 4, 5}},
        {"((szamlaszam>=8) and (szamlaszam<9))", {5}},
        {"((partnerkod=12) and (kiegyenlit<>true))", {0, 1, 4}},
        {"(partnerkod='12') and (kiegyenlit=false)  and (((ellszamla='454*') and (tartozik=True)) or "
         "((szamlaszam='454*') and (tartozik=False)) or ((ellszamla='311*') and (tartozik=True)) or "
         "((szamlaszam='311*') and (tartozik=False)))",
         {0, 1}},
        {"osszeg=5 or afa=5", {4, 5}},
        {"osszeg=0", {5}},  // a blank number counts as 0
        {"partnerkod=0", {5}},
        {"tartozik=FALSE", {0, 3}},
        {"not (szamlaszam='5*')", {0, 2, 3, 4, 5}},
        {"szamlaszam<>'454*'", {1, 2, 3, 5}},
        {"ELLSZAMLA = ''", {0, 2}},
    };
    // Field names and true/false literals match regardless of case, as ELLSZAMLA and True/FALSE
    // show.
    for (auto& c : cases) EXPECT_EQ(matching(*t, c.expression), c.expected) << c.expression;
}

TEST_F(Filters, ChartAndJobAndReportLineFilters) {
    Table::create(file("sz_nev.dbf"), layout::chartFields());
    auto chart = Table::open(file("sz_nev.dbf"), OpenMode::Exclusive);
    // The blank flag on 81 does not match konyvelhet=true.
    const std::pair<const char*, std::optional<bool>> accounts[] = {{"38", false}, {"384", true}, {"8", false}, {"81", {}}};
    for (auto& [account, postable] : accounts) {
        Record r = chart->blankRecord();
        r.set("szamlaszam", account);
        if (postable) r.set("konyvelhet", *postable);
        chart->append(r);
    }
    EXPECT_EQ(matching(*chart, "konyvelhet=true"), (std::vector<uint32_t>{1}));

    Table::create(file("munkak.dbf"), layout::jobFields());
    auto jobs = Table::open(file("munkak.dbf"), OpenMode::Exclusive);
    for (int kind : {1, 3, 1, 5}) {
        Record r = jobs->blankRecord();
        r.set("tipus_kod", kind);
        jobs->append(r);
    }
    EXPECT_EQ(matching(*jobs, "tipus_kod=1"), (std::vector<uint32_t>{0, 2}));

    Table::create(file("beszamolo.dbf"), layout::reportLineFields());
    auto lines = Table::open(file("beszamolo.dbf"), OpenMode::Exclusive);
    // The blank sorszam on the second line fails SORSZAM <> '', but that line's EAZON still
    // matches.
    for (auto [number, form] : {std::pair{"A", "-"}, {"", "-"}, {"A.I", "MERLEG_A_I"}}) {
        Record r = lines->blankRecord();
        r.set("sorszam", number);
        r.set("eazon", form);
        lines->append(r);
    }
    EXPECT_EQ(matching(*lines, "SORSZAM <> ''"), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(matching(*lines, "(EAZON = '-')"), (std::vector<uint32_t>{0, 1}));
    // The doubled quote parses as one quote inside the literal; no line holds that text, so
    // nothing matches.
    EXPECT_EQ(matching(*lines, "sorszam='it''s'"), (std::vector<uint32_t>{}));  // a doubled quote inside a literal
}

// Syntax errors throw at parse time. An unknown field parses without error and throws only when it
// is matched against a table.
TEST_F(Filters, BadExpressionsAndUnknownFieldsAreErrors) {
    for (const char* bad : {"(szamlaszam='3'", "szamlaszam=", "and", "szamlaszam='3", "szamlaszam ! 3"})
        EXPECT_THROW(Filter::parse(bad), TableError) << bad;
    Table::create(file("j.dbf"), layout::journalFields());
    auto t = Table::open(file("j.dbf"), OpenMode::Exclusive);
    t->append(t->blankRecord());
    Filter f = Filter::parse("nincsilyen=1");
    EXPECT_THROW(f.matches(*t, 0), TableError);
}

TEST_F(Filters, PredicatesBuiltInCode) {
    Table::create(file("j.dbf"), layout::journalFields());
    auto t = Table::open(file("j.dbf"), OpenMode::Exclusive);
    for (int i = 0; i < 5; ++i) {
        Record r = t->blankRecord();
        r.set("osszeg", i * 100);
        t->append(r);
    }
    int field = t->fieldIndex("osszeg");
    Cursor c(*t);
    // A predicate written in code filters the same way; the field index is looked up once and
    // captured.
    c.setFilter(Filter::predicate([field](const Table& tb, uint32_t r) { return tb.getInt(r, field) >= 300; }));
    EXPECT_EQ(c.visible(), (std::vector<uint32_t>{3, 4}));
}

}  // namespace
