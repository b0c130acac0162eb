// The corrections of recorded postings, without a window: undoing the
// settlements of one journal line, the partner change of the lines of one
// posting, the amount search, and putting the last posting in the place of an
// earlier one.  Every function changes the journal as one unit: it checks
// first, holds the journal's write lock (or exclusive use) while it writes,
// and writes in an order that a second run after an interruption completes.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf.h"

namespace correction {

// A number field read as a whole number (blanks around it allowed), or
// fallback when the text is not one.
int64_t wholeNumberOr(const QString& text, int64_t fallback);

// ---- Undoing the settlements of one line -------------------------------------

// books::unlinkLine for the line (posting, line): its counterparts lose
// their links back to it, then the line its links and settled sum; false
// when there is no such line.
bool unlinkLine(tables::Table& journal, int64_t posting, int64_t line);

// ---- Partner change ----------------------------------------------------------

// The line gets this partner code.
void setPartner(tables::Table& journal, uint32_t recno, int64_t partnerCode);
// The line loses its partner and its settlements, both sides of them
// (books::unlinkLine, the partner in the line's one write), so that no counterpart
// keeps a link to it.
void removePartnerAndSettlements(tables::Table& journal, uint32_t recno);

// The lines of a posting from the line at recno on, in physical order, while
// the posting number stays the same.
std::vector<uint32_t> postingLinesFrom(const tables::Table& journal, uint32_t recno);

// What the partner-change stepper shows at one line and whether it waits there.
struct StepperLine {
    uint32_t recno = 0;
    // The code the stepper works with: the line's partnerkod when it has one,
    // else -1 on the first line and 0 on the others.
    int64_t code = -1;
    bool noPartner = false;  // no partner but a VAT type: "Nincs partner"
    int64_t gross = 0;       // osszeg + afa
    bool waits = false;      // code >= 0: every line but a first line with neither partner nor VAT type
};
StepperLine stepperLine(const tables::Table& journal, uint32_t recno, bool firstLine);
// The steps through the posting whose head line (line number 1) is
// (posting, 1); nullopt when there is no such head line.
std::optional<std::vector<StepperLine>> stepperLines(const tables::Table& journal, int64_t posting);
// The name (nev, trimmed) of the partner with this code; nullopt when there is none.
std::optional<std::string> partnerName(const tables::Table& partners, int64_t code);

// ---- Amount search -------------------------------------------------------------

// The journal filter of the lines whose osszeg or afa equals the amount typed
// (-1 when the text is not a whole number): "osszeg=" + n + " or afa=" + n.
std::string amountSearchFilter(const QString& typed);

// ---- Swap of the last posting into an earlier number -----------------------------

// The work copy that the swap tab takes of the journal when it is chosen: the
// journal as it was before the swap, kept in the company folder until the next
// swap (temp.dbf with temp.dbt; a stale temp.mdx is removed too).
void makeSwapWorkCopy(const std::filesystem::path& journal);
std::filesystem::path swapWorkCopyPath(const std::filesystem::path& journal);

// The posting number of the physically last line; nullopt in an empty journal.
std::optional<int64_t> lastPostingNumber(const tables::Table& journal);

// The files of a swap under way, beside the journal: the new journal being
// written, and the old pair kept under a backup name until the new one is in
// place.  Whatever is left of them after an interruption is removed by the
// next swap.
inline constexpr std::string_view kSwapNewJournal = "temp_new.dbf";
inline constexpr std::string_view kSwapOldJournal = "temp_old.dbf";

// The points of a swap where a test may inject a failure.
enum class SwapStep {
    NewJournalHalfWritten,  // half of the lines are in the new file
    NewJournalWritten,      // the new pair is complete, the old pair has its backup name, nothing renamed
    MemoRenamed,            // the new memo file has replaced the old one, the new table not yet
};

struct SwapResult {
    enum class Outcome {
        Done,
        NoJournal,         // the journal file does not exist
        SamePosting,       // the two numbers are equal
        OriginalNotFound,  // no line has the original number
        LastNotFound,      // no line has the new number
        LastNotLast,       // the new number is no longer the last posting's
    } outcome = Outcome::Done;
    int linesMoved = 0;    // lines of the last posting that took the original number
    int linesRemoved = 0;  // lines of the original posting that are gone
};

// The last posting (number last) takes the number and the place in the journal
// of posting original, whose lines are removed with their settlements undone
// as the deletion of a posting does (books::deleteTrailingPosting); every
// settlement link in the journal that names the moved posting is renumbered.
// The journal is opened exclusively and left unchanged unless the outcome is
// Done.
//
// The new journal is built beside the old one and then renamed over it, never
// emptied and refilled: its memo file starts as a copy of the old one and
// only grows, so the old table reads correctly with either memo file; the new
// memo file is renamed first, then the new table, and the old pair keeps a
// backup name until the new table is in place.  A failure before the second
// rename puts the old memo file back, so the journal stays byte for byte as
// it was; an interruption at any point leaves a table and memo file that
// belong together.
SwapResult swapLastPosting(const std::filesystem::path& journal, int64_t original, int64_t last,
                           const std::function<void(SwapStep)>& onStep = {});

// The memo's settlement links with the posting numbers a and b exchanged;
// lines that are no link are kept as they are.
std::string exchangeLinkPostings(const std::string& memo, int64_t a, int64_t b);

}  // namespace correction
