// The journal list ("Főkönyvi napló") without a window: the postings of a
// range of posting numbers in the order they were written, optionally only
// those of one partner, and the printed lines that the list draws.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tables {
class Table;
}

namespace reports::journal_list {

// A posting-number box's number: its text as a whole number, 0 when it is
// empty or no whole number.
int64_t postingNumberOf(const QString& text);

// The posting number of the journal's last line; 0 for an empty journal.
int64_t lastPostingNumber(const tables::Table& journal);

struct Selection {
    int64_t first = 0;  // "Sorszámtól"
    int64_t last = 0;   // "Sorszámig"
    // "Egy partner": only the postings that have a line of this partner code.
    std::optional<int64_t> partner;
};

// A line of the list.  A posting starts at its head line (the contra account
// without blanks is empty); the lines after it up to the next head line are
// its item lines.
struct Entry {
    bool head = false;
    bool debit = false;        // tartozik
    int64_t posting = 0;       // iktatoszam
    QString account;           // szamlaszam
    QString date;              // sz_datum in the short date format
    int64_t amount = 0;        // osszeg
    QString description;       // megnevezes
    QString document;          // biz_szam
    QString partner;           // ugyfel
    bool operator==(const Entry&) const = default;
};

// The lines of the selected postings, in journal order.  A posting is
// selected when its head line's number lies from first to last and, with a
// partner given, when any of its lines (head or item) carries that partner's
// code: the posting record writes the partner on the item lines only.  A
// partner code of 0 matches nothing.  Lines before the first head line
// belong to no posting and are never selected.  One pass over the journal.
std::vector<Entry> build(const tables::Table& journal, const Selection& selection, const QString& dateFormat);

// ---- the report rows ------------------------------------------------------------

// report_rows of the entries, eleven cells a row: row 0 empty; a head row
// [1] "T" or "K", [2] posting number, [3] account; an item row [4] account,
// [5] date, [6] amount, [7] description, [8] document number, [9] partner;
// then an empty end row.
std::vector<std::vector<QString>> reportRows(const std::vector<Entry>& entries);

// One printed line of the list: a head row, an item row, or a head row with
// the item row that follows it (they share the line).
struct PrintedLine {
    std::vector<QString> head;  // empty when the line has no head row
    std::vector<QString> item;  // empty when the line has no item row
};

// The printed lines of the drawn rows (1 to n-2).  A head row shares its
// line with the item row after it; a head row with no item row after it has
// a line of its own, so the next posting does not print over it.
std::vector<PrintedLine> layOut(const std::vector<std::vector<QString>>& rows);

}  // namespace reports::journal_list
