// The chart-of-accounts list ("Főkönyvi számlarend") without a window: each
// account of the chart as a line of a tree, its number indented by its
// length, with the connector to its level and the vertical lines that join
// it to the accounts above that share its characters.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tables {
class Table;
}

namespace reports::chart_list {

// The longest account number that has a level position of its own; longer
// numbers stand at the last one.
constexpr int kLevels = 8;

// The fraction of the page width at which a number of `length` characters
// stands (1 to 8; 0.3441, the name column, for 8).
double levelFraction(int length);
// The name column.
constexpr double kNameFraction = 0.3441;

struct Account {
    QString number;  // szamlaszam as stored, without trailing blanks
    QString name;    // hosszunev trimmed, or szamlanev trimmed when hosszunev is blank
};

// The chart's accounts in the order of records given (the shared chart
// table's current order).
std::vector<Account> accounts(const tables::Table& chart, const std::vector<uint32_t>& order);

struct TreeLine {
    QString number;   // the account number, trimmed
    int level = 0;    // its length, at most kLevels
    bool newPage = false;  // the account "0" starts a new page
    // From level-1 to level in the middle of the line; only below level 1.
    bool connector = false;
    // The levels (1 to level) whose character equals the previous account's
    // character at the same position: a vertical line up to the line above.
    std::vector<int> verticals;
    QString name;
};

// The lines of the tree.  The previous number of the first account is its
// own number.
std::vector<TreeLine> layOut(const std::vector<Account>& accounts);

}  // namespace reports::chart_list
