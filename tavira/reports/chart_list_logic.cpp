/*
 * Reads the chart table's records into accounts and then lays them out as the lines of a tree.
 * accounts keeps the given record order, skips deleted records and prefers the long name. layOut
 * compares each number with the one before it to choose the connector and the vertical lines.
 * levelFraction maps a number's length to its column on the page.
 */
#include "reports/chart_list_logic.h"

#include <algorithm>

#include "tables/dbf.h"

namespace reports::chart_list {

double levelFraction(int length) {
    static const double kFractions[kLevels] = {0.11, 0.13, 0.15, 0.17, 0.19, 0.21, 0.23, kNameFraction};
    // Lengths are clamped, so 0 or less gives 0.11 and 9 or more gives the name column.
    return kFractions[std::clamp(length, 1, kLevels) - 1];
}

std::vector<Account> accounts(const tables::Table& chart, const std::vector<uint32_t>& order) {
    const int number = chart.requireField("szamlaszam");
    const int shortName = chart.requireField("szamlanev");
    // fieldIndex may be negative for a chart without hosszunev; such a chart falls back to
    // szamlanev.
    const int longName = chart.fieldIndex("hosszunev");
    std::vector<Account> out;
    out.reserve(order.size());
    for (uint32_t r : order) {
        if (chart.isDeleted(r)) continue;
        Account a;
        a.number = QString::fromStdString(chart.getText(r, number));
        a.name = longName >= 0 ? QString::fromStdString(chart.getText(r, longName)).trimmed() : QString();
        if (a.name.isEmpty()) a.name = QString::fromStdString(chart.getText(r, shortName)).trimmed();
        out.push_back(std::move(a));
    }
    return out;
}

std::vector<TreeLine> layOut(const std::vector<Account>& accounts) {
    std::vector<TreeLine> out;
    out.reserve(accounts.size());
    // The first account is compared with itself, so every one of its positions gets a vertical.
    QString previous = accounts.empty() ? QString() : accounts.front().number;
    for (const Account& a : accounts) {
        TreeLine line;
        line.number = a.number.trimmed();
        const int length = static_cast<int>(line.number.size());
        line.level = std::min(length, kLevels);
        line.newPage = line.number == QStringLiteral("0");
        line.name = a.name;
        if (length > 1) {
            line.connector = true;
            for (int k = 1; k <= line.level; ++k)
                if (k <= previous.size() && previous[k - 1] == line.number[k - 1]) line.verticals.push_back(k);
        }
        previous = a.number;
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace reports::chart_list
