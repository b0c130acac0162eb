// Undoing settlements when journal lines go away: the links that other lines
// hold to them are taken out, and those lines' settled sums and flags are
// worked out again from the links they keep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/dbf.h"

namespace settlement {

// One link of a deleted line: the counterpart it named, and the deleted line's own number.
struct RemovedLink {
    int64_t counterpartPosting = 0;
    int64_t counterpartLine = 0;
    int64_t deletedLine = 0;  // al_iktato of the deleted line
};

// The memo's lines split at CR LF (a lone CR or LF is dropped).
std::vector<std::string> memoLines(const std::string& memo);

// Takes the links to (posting, deleted line) out of every counterpart named;
// a counterpart that no longer exists is passed over.
void removeLinksTo(tables::Table& journal, int64_t posting, const std::vector<RemovedLink>& links);

// Deletes the trailing run of lines of posting N (the physically last lines
// that carry N) and undoes their settlements.  The counterparts are mended
// before the lines go, so an interruption leaves a posting that the next
// run deletes again with the same result.  Returns the number of lines deleted.
int deleteTrailingPosting(tables::Table& journal, int64_t posting);

}  // namespace settlement
