// Rows of the settings table m1adatok.dbf that several screens read.
#pragma once

#include <cstdint>

#include "tables/dbf.h"

namespace settings_rows {

// The current accounting month, the row "aktuális hónap" (its ertek1); a
// missing row is appended with month 1.  The table must be open for writing.
int64_t currentMonth(tables::Table& settings);

}  // namespace settings_rows
