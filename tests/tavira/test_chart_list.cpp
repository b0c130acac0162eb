// The chart-of-accounts list's tree: levels, connectors and vertical lines.
#include <gtest/gtest.h>

#include "reports/chart_list_logic.h"

namespace {

namespace cl = reports::chart_list;

// Every account gets the same name, so only the numbers shape the tree. layOut returns one
// TreeLine per account, in the given order.
std::vector<cl::TreeLine> tree(std::initializer_list<const char*> numbers) {
    std::vector<cl::Account> accounts;
    for (const char* n : numbers) accounts.push_back({n, QStringLiteral("név")});
    return cl::layOut(accounts);
}

// The level is the number's length ("381" is 3, "3812" is 4). verticals lists the positions where
// a number shares a character with the number before it. "38" is compared with itself, so both of
// its positions, 1 and 2, match.
TEST(ChartTree, LevelsConnectorsAndVerticals) {
    const auto t = tree({"38", "381", "3811", "3812"});
    ASSERT_EQ(t.size(), 4u);
    // The first account's previous number is its own.
    EXPECT_EQ(t[0].verticals, (std::vector<int>{1, 2}));
    EXPECT_EQ(t[1].level, 3);
    EXPECT_TRUE(t[1].connector);  // from level 2 to level 3
    EXPECT_EQ(t[1].verticals, (std::vector<int>{1, 2}));
    EXPECT_EQ(t[2].verticals, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(t[3].level, 4);
    EXPECT_EQ(t[3].verticals, (std::vector<int>{1, 2, 3}));
}

// Positions are compared one by one. "3811" differs from "3711" only at position 2, so positions
// 1, 3 and 4 still get lines.
TEST(ChartTree, AMatchingCharacterJoinsEvenAfterADifference) {
    const auto t = tree({"3711", "3811"});
    EXPECT_EQ(t[1].verticals, (std::vector<int>{1, 3, 4}));
}

// "0" at the top starts a page. "1" shares nothing with "0", so it has no lines and no connector.
// "11" matches "1" at position 1 and connects to it.
TEST(ChartTree, OneCharacterAccountsAndTheZeroAccount) {
    const auto t = tree({"0", "1", "11"});
    EXPECT_TRUE(t[0].newPage);
    EXPECT_FALSE(t[0].connector);
    EXPECT_FALSE(t[1].newPage);
    EXPECT_FALSE(t[1].connector);
    EXPECT_TRUE(t[1].verticals.empty());
    EXPECT_TRUE(t[2].connector);
    EXPECT_EQ(t[2].verticals, (std::vector<int>{1}));
}

// The asserted levels fit 0.11 + 0.02 × (level − 1), so level 7 gives 0.23. Level 8 is the name
// column instead.
TEST(ChartTree, LevelPositions) {
    EXPECT_DOUBLE_EQ(cl::levelFraction(1), 0.11);
    EXPECT_DOUBLE_EQ(cl::levelFraction(7), 0.23);
    EXPECT_DOUBLE_EQ(cl::levelFraction(8), 0.3441);  // where the name starts
}

}  // namespace
