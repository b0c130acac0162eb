// The settlement links of the journal.  A line's rend_tetel holds one link a
// text line, "posting;line;amount;" CR LF (tables::layout::formatLink), each
// naming the line it was settled with; the two lines of a settled pair name
// each other with the same amount.  rendezve is the line's settled sum and
// kiegyenlit its fully-settled flag.  These are the rules every part of the
// program reads, adds and removes links by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace books {

using tables::layout::SettlementLink;

// A memo's text lines split at CR LF (a lone CR or LF is dropped).
std::vector<std::string> memoLines(const std::string& memo);

// The links of a journal line, in order; malformed lines are skipped.  A
// memo that cannot be read (tables::Table::memoFault) is a TableError naming
// the line: read as "no links", it would make every writer of links drop the
// line's links and cut the links back from its counterparts.
std::vector<SettlementLink> linksOf(const tables::Table& journal, uint32_t recno);

// The message of a line whose links cannot be read: its posting and line
// number and why.
std::string unreadableLinksText(int64_t posting, int64_t line, const std::string& reason);
// How many links of the line equal the given one.
int64_t countLinks(const tables::Table& journal, uint32_t recno, const SettlementLink& wanted);

// The first live line, in physical order, with this posting and line number;
// a line whose posting or line number is blank is never found.
std::optional<uint32_t> findLine(const tables::Table& journal, int64_t posting, int64_t line);

// A line's gross amount, osszeg + afa, and what of it is not settled yet,
// gross - rendezve; blank fields count as 0.
int64_t grossOf(const tables::Table& journal, uint32_t recno);
int64_t remainderOf(const tables::Table& journal, uint32_t recno);

// Whether a line of this gross amount, settled so far, can take amount more:
// its settled sum stays between nothing and its gross amount, on the side of
// its gross (a credit note's amounts are negative).  amount 0 settles nothing.
bool settlementFits(int64_t gross, int64_t settled, int64_t amount);

// Whether two lines can be settled against each other.  Both links of a
// pair carry one amount, which must move each line's settled sum toward its
// own gross amount; that is possible only when the two grosses lie on the
// same side of nothing.  A credit note (negative) and an invoice (positive)
// are refused as a pair: settled with one amount, one of them would look
// less paid than it is.
bool canSettleTogether(int64_t grossA, int64_t grossB);
inline constexpr const char* kOppositeSignsRefused =
    "Negatív (jóváíró) tétel pozitív tétellel nem vezethető össze: az összevezetés az egyik tétel "
    "rendezett összegét csökkentené. A tételek összevezetés nélkül maradnak.";

// Adds a link to a line's memo and settled sum; fully settled when its
// osszeg + afa equals the new sum.  A memo that cannot be read is a
// TableError naming the line, with nothing written.
void addLink(tables::Table& journal, uint32_t recno, int64_t posting, int64_t line, int64_t amount);

// The journal's lines by (posting number, line number), for walks that look
// up many counterparts: built in one pass, each key the first live line in
// physical order that carries it (as findLine finds it); lines whose posting
// or line number is blank are left out.
class LineIndex {
public:
    // Room for so many lines, for a walk that knows how many it may add.
    void reserve(size_t lines) { entries_.reserve(lines); }
    // Adds the lines in physical order.
    void add(int64_t posting, int64_t line, uint32_t recno);
    // After the last add, before the first find.
    void finish();
    std::optional<uint32_t> find(int64_t posting, int64_t line) const;
    size_t size() const { return entries_.size(); }

    // Every live line of the journal.
    static LineIndex of(const tables::Table& journal);

private:
    struct Entry {
        int64_t posting;
        int64_t line;
        uint32_t recno;
    };
    std::vector<Entry> entries_;
    bool sorted_ = true;
    // When the posting numbers are dense (the usual journal), the position
    // in entries_ of each posting's first line, by posting - firstPosting_,
    // with one more for the end: a find goes straight to its posting.
    std::vector<uint32_t> postingStart_;
    int64_t firstPosting_ = 0;
};

// One link of a line that goes away: the counterpart it named, and the line's own number.
struct RemovedLink {
    int64_t counterpartPosting = 0;
    int64_t counterpartLine = 0;
    int64_t deletedLine = 0;  // al_iktato of the line that goes
};

// Takes the links to (posting, deleted line) out of every counterpart named;
// each counterpart's settled sum becomes the sum of the links it keeps and it
// is fully settled when that equals its gross.  A counterpart that no longer
// exists is passed over.
void removeLinksTo(tables::Table& journal, int64_t posting, const std::vector<RemovedLink>& links);

}  // namespace books
