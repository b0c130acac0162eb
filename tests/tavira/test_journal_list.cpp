// The journal list's lines without a window: the range of posting numbers,
// the one-partner choice, the rows and how they share printed lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <random>
#include <set>

#include "report_books.h"
#include "reports/journal_list_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

namespace {

namespace jl = reports::journal_list;
namespace layout = tables::layout;
using report_books::Line;

class Journal {
public:
    explicit Journal(const std::vector<Line>& lines) {
        const std::filesystem::path path = std::filesystem::path(dir_.path().toStdString()) / std::string(layout::kJournal);
        tables::Table::create(path, layout::journalFields());
        table_ = tables::Table::open(path, tables::OpenMode::Exclusive);
        report_books::write(*table_, lines);
    }
    std::vector<jl::Entry> build(const jl::Selection& s) { return jl::build(*table_, s, "yyyy.MM.dd."); }
    tables::Table& table() { return *table_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> table_;
};

// Head lines: the posting numbers; items: "number/account".
std::vector<std::string> shape(const std::vector<jl::Entry>& entries) {
    std::vector<std::string> out;
    for (const jl::Entry& e : entries)
        out.push_back(e.head ? std::to_string(e.posting) : std::to_string(e.posting) + "/" + e.account.toStdString());
    return out;
}

TEST(JournalListNumbers, TheBoxesTextAsAWholeNumber) {
    const std::pair<const char*, int64_t> cases[] = {
        {"", 0}, {"   ", 0}, {"12", 12}, {" 7 ", 7}, {"-3", -3}, {"1.5", 0}, {"12a", 0}, {"abc", 0},
        {"9999999999", 9999999999},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(jl::postingNumberOf(text), number) << text;
}

TEST(JournalListNumbers, LastPostingNumberOfTheJournal) {
    Journal empty({});
    EXPECT_EQ(jl::lastPostingNumber(empty.table()), 0);
    Journal journal({{1, "384", "", true, 10, 1}, {1, "911", "384", false, 10, 1},
                     {2, "384", "", true, 20, 1}, {2, "911", "384", false, 20, 1}});
    EXPECT_EQ(jl::lastPostingNumber(journal.table()), 2);
    journal.table().remove(3);
    journal.table().remove(2);
    EXPECT_EQ(jl::lastPostingNumber(journal.table()), 1) << "deleted lines are not the last";
}

// Five postings of a supplier invoice, a payment, a sale, a bank charge and
// a head line alone; partner 3 on the items of postings 1 and 2, partner 4
// on the sale's item.
const std::vector<Line> kJournal = {
    {0, "911", "384", false, 5, 1},  // a stray line before the first head line
    {1, "454", "", false, 12700, 1, 2700, "SZ-1", "Anyagbeszerzés"},
    {1, "511", "454", true, 10000, 1, 2700, "SZ-1", "Anyagbeszerzés", 3, "Alfa Kft", 5},
    {1, "466", "454", true, 2700, 1, 0, "SZ-1", "Anyagbeszerzés"},
    {2, "384", "", false, 12700, 2, 0, "B-1", "Kiegyenlítés"},
    {2, "454", "384", true, 12700, 2, 0, "B-1", "Kiegyenlítés", 3, "Alfa Kft"},
    {3, "311", "", true, 5080, 2, 0, "V-1", "Eladás"},
    {3, "911", "311", false, 4000, 2, 1080, "V-1", "Eladás", 4, "Béta Bt"},
    {3, "467", "311", false, 1080, 2, 0, "V-1", "Eladás"},
    {4, "384", "", false, 300, 3, 0, "B-2", "Bankköltség"},
    {4, "5291", "384", true, 300, 3, 0, "B-2", "Bankköltség"},
    {5, "384", "", true, 1, 3},
};

TEST(JournalList, PostingsByTheirHeadLinesNumber) {
    Journal journal(kJournal);
    struct Case {
        int64_t first, last;
        std::vector<std::string> shape;
    } cases[] = {
        {1, 5, {"1", "1/511", "1/466", "2", "2/454", "3", "3/911", "3/467", "4", "4/5291", "5"}},
        {2, 3, {"2", "2/454", "3", "3/911", "3/467"}},
        {4, 4, {"4", "4/5291"}},
        {0, 0, {}},  // an empty "Sorszámig"
        {3, 2, {}},
        {0, 1, {"1", "1/511", "1/466"}},  // the stray line before it stays out
    };
    for (const Case& c : cases) EXPECT_EQ(shape(journal.build({c.first, c.last, std::nullopt})), c.shape) << c.first << "-" << c.last;
}

TEST(JournalList, OnePartnerTakesThePostingsWithALineOfThePartner) {
    Journal journal(kJournal);
    // The correction screen may put a partner on a head line too.
    journal.table().update(9, [&] {
        tables::Record r = journal.table().record(9);
        r.set("partnerkod", 4LL);
        return r;
    }());
    struct Case {
        std::optional<int64_t> partner;
        std::vector<std::string> shape;
    } cases[] = {
        {3, {"1", "1/511", "1/466", "2", "2/454"}},
        {4, {"3", "3/911", "3/467", "4", "4/5291"}},
        {7, {}},
        {0, {}},  // no partner chosen
    };
    for (const Case& c : cases) EXPECT_EQ(shape(journal.build({1, 5, c.partner})), c.shape) << c.partner.value_or(-1);
    EXPECT_EQ(shape(journal.build({2, 5, 3})), (std::vector<std::string>{"2", "2/454"})) << "range and partner both hold";
}

TEST(JournalList, EveryPostingOfTheRangeWithAllItsLines) {
    std::mt19937 random(7);
    std::vector<Line> lines;
    std::vector<size_t> linesOf(301);
    for (int64_t p = 1; p <= 300; ++p) {
        const int items = static_cast<int>(random() % 4);
        lines.push_back({p, "384", "", true, p, 1});
        for (int i = 0; i < items; ++i) lines.push_back({p, "911", "384", false, p, 1});
        linesOf[p] = 1 + items;
    }
    Journal journal(lines);
    const std::pair<int64_t, int64_t> ranges[] = {{1, 300}, {17, 17}, {100, 250}, {290, 1000}};
    for (const auto& [first, last] : ranges) {
        const std::vector<jl::Entry> entries = journal.build({first, last, std::nullopt});
        std::set<int64_t> heads;
        size_t expectedLines = 0;
        for (int64_t p = first; p <= std::min<int64_t>(last, 300); ++p) expectedLines += linesOf[p];
        for (const jl::Entry& e : entries) {
            if (e.head) heads.insert(e.posting);
            EXPECT_EQ(e.amount == 0 ? e.posting : e.amount, e.posting);
        }
        EXPECT_EQ(heads.size(), static_cast<size_t>(std::min<int64_t>(last, 300) - first + 1)) << first;
        EXPECT_EQ(*heads.begin(), first);
        EXPECT_EQ(entries.size(), expectedLines) << first;
    }
}

TEST(JournalListLines, WhatHeadAndItemLinesCarry) {
    Journal journal(kJournal);
    const std::vector<jl::Entry> entries = journal.build({1, 1, std::nullopt});
    ASSERT_EQ(entries.size(), 3u);
    // A head line: its side, number and account; nothing of its amount or text.
    EXPECT_EQ(entries[0], (jl::Entry{true, false, 1, "454", "", 0, "", "", ""}));
    EXPECT_EQ(entries[1], (jl::Entry{false, true, 1, "511", "2026.01.05.", 10000, "Anyagbeszerzés", "SZ-1", "Alfa Kft"}));
}

TEST(JournalListLines, AHeadLineSharesItsPrintedLineOnlyWithAnItemLineAfterIt) {
    auto head = [](int64_t n) { return jl::Entry{true, true, n, "384", "", 0, "", "", ""}; };
    auto item = [](int64_t n, const char* a) { return jl::Entry{false, false, n, a, "", 1, "", "", ""}; };
    const std::vector<jl::Entry> entries = {head(1), item(1, "911"), item(1, "467"), head(2), head(3), item(3, "5291"),
                                            head(4)};
    const std::vector<jl::PrintedLine> lines = jl::layOut(entries);
    // Head 1 with its first item; the second item; head 2 alone (not printed
    // over by head 3); head 3 with its item; head 4 alone at the end.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].head, head(1));
    EXPECT_EQ(lines[0].item, item(1, "911"));
    EXPECT_FALSE(lines[1].head);
    EXPECT_EQ(lines[1].item, item(1, "467"));
    EXPECT_EQ(lines[2].head, head(2));
    EXPECT_FALSE(lines[2].item);
    EXPECT_EQ(lines[3].head, head(3));
    EXPECT_EQ(lines[3].item, item(3, "5291"));
    EXPECT_EQ(lines[4].head, head(4));
    EXPECT_FALSE(lines[4].item);
    EXPECT_TRUE(jl::layOut({}).empty());
}

TEST(JournalListLines, EachLineIsHandedOnAsSoonAsItIsComplete) {
    // The list draws while it reads: a head line waits only for the next
    // entry, an item line goes at once.
    auto head = [](int64_t n) { return jl::Entry{true, true, n, "384", "", 0, "", "", ""}; };
    auto item = [](int64_t n) { return jl::Entry{false, false, n, "911", "", 1, "", "", ""}; };
    int printed = 0;
    jl::LineMaker maker([&](const jl::PrintedLine&) { ++printed; });
    maker.add(head(1));
    EXPECT_EQ(printed, 0);
    maker.add(item(1));
    EXPECT_EQ(printed, 1);
    maker.add(item(1));
    EXPECT_EQ(printed, 2);
    maker.add(head(2));
    maker.add(head(3));
    EXPECT_EQ(printed, 3);
    maker.finish();
    EXPECT_EQ(printed, 4);
}

}  // namespace
