// Repairs of the journal's end after a posting that was never finished.
#pragma once

#include "tables/dbf.h"

namespace repair {

// From the physically last line backwards, lines without a posting number are
// deleted; then a last line that is a head line (empty contra account) with no
// items after it is deleted too, unless keepTrailingHead.  Returns how many
// lines were deleted.
int removeUnfinishedTail(tables::Table& journal, bool keepTrailingHead);

// The physically last line that is not deleted; false when there is none.
bool lastLine(const tables::Table& journal, uint32_t& recno);

}  // namespace repair
