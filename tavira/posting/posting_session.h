// A posting being recorded: its lines and the settlements it makes on open
// items are kept in memory while the record waits for the user, and written
// whole at the end.  A posting that does not finish leaves the journal as it
// was.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/dbf.h"

namespace posting {

class PostingSession {
public:
    // Lines in the order written; their posting number is set by commit().
    void addLine(const tables::Record& line) { lines_.push_back(line); }
    size_t lineCount() const { return lines_.size(); }
    tables::Record& line(size_t i) { return lines_.at(i); }

    // The open item at journal record openItem settles amount against the
    // item line numbered itemLine of this posting.
    void settle(uint32_t openItem, int64_t itemLine, int64_t amount, int64_t openPosting = 0, int64_t openLine = 0);
    // What this posting has settled so far on an open item.
    int64_t pendingOn(uint32_t openItem) const;

    bool empty() const { return lines_.empty() && settlements_.empty(); }
    void clear();

    // Writes the posting under the journal's write lock: the posting number is
    // the physically last line's + 1 (1 in an empty journal); when it settles
    // open items, the note of its links (books::notePendingLinks) is written
    // first; the lines are appended at once, then every open item gets its
    // link and settled sum, and the note is struck off.  Returns the posting
    // number.  An open item whose links cannot be read (a damaged memo) is a
    // TableError naming its posting and line, with nothing written.  An
    // interruption after the note is completed by
    // books::completePendingLinks() at the next posting or opening; a note
    // that cannot be written leaves the journal unchanged (TableError).
    int64_t commit(tables::Table& journal);

private:
    struct Settlement {
        uint32_t openItem;
        int64_t itemLine;
        int64_t amount;
        int64_t posting = 0;  // the open item's posting and line when it was chosen
        int64_t line = 0;
    };
    std::vector<tables::Record> lines_;
    std::vector<Settlement> settlements_;
};

// The settlement of a posting that another program has changed meanwhile.
class SettlementChanged : public tables::TableError {
public:
    using tables::TableError::TableError;
};
// Lines written, but not every open item got its link: the next opening completes them.
class CommitIncomplete : public tables::TableError {
public:
    using tables::TableError::TableError;
};

}  // namespace posting
