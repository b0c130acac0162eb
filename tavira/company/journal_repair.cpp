/*
 * Deletes from the journal's physical end the lines a posting left unfinished. lastLine gives each
 * time the current last live line, so deleted rows in between are skipped.
 */
#include "journal_repair.h"

#include <string>

namespace repair {

bool lastLine(const tables::Table& journal, uint32_t& recno) {
    // r-- > 0 tests before decrementing, so an empty table stops at once and row 0 is still
    // visited.
    for (uint32_t r = journal.recordCount(); r-- > 0;)
        if (!journal.isDeleted(r)) {
            recno = r;
            return true;
        }
    return false;
}

int removeUnfinishedTail(tables::Table& journal, bool keepTrailingHead) {
    const int number = journal.requireField("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    int deleted = 0;
    uint32_t last;
    while (lastLine(journal, last) && journal.get(last, number).isNull()) {
        journal.remove(last);
        ++deleted;
    }
    if (!keepTrailingHead && lastLine(journal, last) && journal.get(last, contra).asText().find_first_not_of(' ') == std::string::npos) {
        journal.remove(last);
        ++deleted;
    }
    return deleted;
}

}  // namespace repair
