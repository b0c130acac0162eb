// A report line's formula from outside bytes: read into terms, shown as the
// editor shows it, each of its terms added to it, and computed among lines
// that name each other and accounts.
#include <QString>

#include "fuzz_target.h"
#include "reports/report_lines_logic.h"

namespace rl = reports::report_lines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The formula field holds 200 characters; a little more is read.
    const QString formula = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(std::min<size_t>(size, 800)));
    const std::vector<rl::Term> terms = rl::parseFormula(formula);
    (void)rl::editorLines(formula);
    for (const rl::Term& t : terms) {
        (void)rl::namesAccount(t.token);
        (void)rl::withTerm(formula, t);
        (void)rl::withTerm(formula, {rl::opposite(t.sign), t.token});
    }
    std::vector<rl::Line> lines = {
        {"A", formula, "0", 0}, {"B", "+A" + formula, "0", 0}, {"12", formula, "4", 0}, {"C", formula + "-B", "0", 0}};
    const rl::Balances balances = {{"1", 999'999'999'999}, {"12", -999'999'999'999}, {"311", 5}};
    rl::computeLines(lines, balances);
    return 0;
}
