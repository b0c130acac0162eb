// The turn of the year in one company folder: the closing posting of the old
// year, the opening posting of the new year and the opening-balance transfer
// into another folder's journal.  The year-change program and the
// bookkeeping program both call these; no widget is involved.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "books/journal.h"
#include "tables/dbf.h"

namespace books {

// The files and folders of a program folder that the year change does not
// carry into the new year (relative: the path below the program folder):
// the notes of operations left unfinished ("*.pending"), the temporary
// files and folders that a crash of the program can leave (leftovers.h) and
// the journal's work copies ("_*.db*").
bool leftOutOfNewYear(const std::filesystem::path& relative, bool folder);

// Whether name is the note of an operation that a crash left unfinished
// ("settlement.pending", "deletion.pending", "links.pending" and every other
// "*.pending" of the program): the bookkeeping program completes it when it
// next opens the company.
bool pendingNote(std::string_view name);

// Whether the file at relative below the program folder root is a company's
// journal ("sz_tavir.dbf", in any letter case) or the memo or index file
// beside it, in a folder that the year change opens as a company (none of the
// folders on the way hidden).  The year change makes the new year's journal
// an empty table of the same layout instead of copying these: the opening
// empties it anyway, and makes its posting from the old year's journal.
bool journalOfCompany(const std::filesystem::path& root, const std::filesystem::path& relative);

// Called once per account of the chart: (accounts done, accounts in all).
using AccountProgress = std::function<void(int done, int total)>;

// The message of a closing that finds the year closed already.
inline constexpr const char* kAlreadyClosed = "Az év már korábban lezárva";

struct ClosingInput {
    QString resultAccount = QStringLiteral("493");   // contra of accounts of classes 5 to 9
    QString closingAccount = QStringLiteral("492");  // contra of the balance-sheet accounts
    QDate date;                                      // date of every closing line
    QString oldYear;                                 // two digits: the backup's prefix
};

enum class ClosingResult { Closed, AlreadyClosed };

// Closes the year of the company in folder: backs up the journal as
// oldYear + "sz_tavir.dbf" (with its memo file), refuses a journal whose last
// line is a closing line, and otherwise appends, in one batch, a closing pair
// for every account of the chart in its physical order.  TableError when the
// chart or the journal cannot be read or written; the journal then stays as
// it was.
ClosingResult closeYear(const std::filesystem::path& folder, const ClosingInput& input,
                        const AccountProgress& progress = {});

// Where the opening entries go and how they are numbered and dated.
struct OpeningPosting {
    QString openingAccount = QStringLiteral("491");
    int64_t posting = 1;  // iktatoszam
    int64_t month = 1;    // honap
    QDate date;           // the four dates of every line
};

// The opening entries of the chart's balance-sheet accounts (first character
// before "5"), computed from journal in one walk, as records of target: each
// open partner item on its own, the rest of each account as one balance
// pair, one line number skipped after every balance pair.
//
// An open partner item is a line with a partner code whose own or contra
// account begins with the customers' or suppliers' prefix of
// partnerAccounts (as the current-account list reads it) and whose gross
// amount, osszeg + afa, differs from its settled sum, rendezve; a carried
// item of an earlier opening is read the same way.  Its remainder is what
// the partner owes or is owed by it: its gross amount (osszeg alone on a
// reverse-charge line, afatipus "F", whose VAT is not the partner's) less
// its settled sum.  It is carried on that customers' or suppliers' account
// (the line's own, else its contra; the suppliers' when both), debited when
// the remainder stands on the partner's debit side there (the line debited
// the partner's account by a positive remainder or credited it by a
// negative one), else credited, at the remainder's absolute value, open,
// with the line's document number, partner code and name (biz_szam,
// partnerkod, bizonylat, ugyfel) on both lines of its pair.  A remainder of
// 0 is not carried.  The balance pair of an account is its balance less its
// carried items, so every account's opening balance is its closing balance.
// A sum beyond 64 bits is a TableError naming the line or the account.
std::vector<tables::Record> openingEntries(const tables::Table& journal, const tables::Table& chart,
                                           const tables::Table& target, const OpeningPosting& posting,
                                           const AccountPrefixes& partnerAccounts, const AccountProgress& progress = {});

struct OpeningInput {
    OpeningPosting posting;  // the date is that of the closing: the lines take the next day
    bool writeEntries = false;
    // The journal the opening posting is made from when not the folder's
    // own: the old year's journal as it was before its closing (the
    // year-change program makes the new year's journal empty, not a copy).
    std::filesystem::path source;
};

// Opens the new year of the company in folder: the opening posting made
// from the journal when asked (its partner items by the customers' and
// suppliers' prefixes of the folder's settings table, m1adatok) (TableError, with nothing changed, when its
// sums cannot be made), the four invoice tables of the nav folder emptied
// (with their memo files) and the journal emptied, then the opening posting
// appended in one batch.  The
// tables that could not be emptied are reported as
// class name + " error raised, with message : " + message; the opening goes
// on after them, except that the opening posting is never written into a
// journal that could not be emptied (TableError then).
QStringList openYear(const std::filesystem::path& folder, const OpeningInput& input,
                     const AccountProgress& progress = {});

// The opening-balance transfer: the opening entries of the company in
// folder (its chart given open, as the program holds it; its partner items
// by the prefixes of its settings table) appended in one batch to targetFolder's journal after its last
// line, under its next posting number and in its month.
struct TransferResult {
    bool targetFound = false;  // false: no journal in the target folder, nothing written
    int64_t posting = 0;
    int64_t month = 0;
    size_t lines = 0;
};
TransferResult transferOpening(const std::filesystem::path& folder, const tables::Table& chart,
                               const std::filesystem::path& targetFolder,
                               const QString& openingAccount, const QDate& date,
                               const AccountProgress& progress = {});

}  // namespace books
