// Forints as whole thousands, as the VAT return's main sheet and the report
// lines of the annual report carry them.
#pragma once

#include <cstdint>

namespace reports {

// Nearest, an exact half to the even number; never -0.
inline int64_t roundedThousands(int64_t forints) {
    int64_t q = forints / 1000;
    const int64_t r = forints % 1000;  // the sign of forints
    if (r > 500 || (r == 500 && q % 2 != 0)) ++q;
    if (r < -500 || (r == -500 && q % 2 != 0)) --q;
    return q;
}

}  // namespace reports
