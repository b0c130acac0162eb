// The journal list ("Főkönyvi napló") without a window: the postings of a
// range of posting numbers in the order they were written, optionally only
// those of one partner, and the printed lines that the list draws.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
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

// Visits the lines of the selected postings, in journal order, as they are
// read.  A posting is selected when its head line's number lies from first
// to last and, with a partner given, when any of its lines (head or item)
// carries that partner's code: the posting record writes the partner on the
// item lines only.  A partner code of 0 matches nothing.  Lines before the
// first head line belong to no posting and are never selected.  One pass
// over the journal; nothing is held but the record numbers of the posting
// being read.
void forEachEntry(const tables::Table& journal, const Selection& selection, const QString& dateFormat,
                  const std::function<void(const Entry&)>& visit);
// The same lines gathered.
std::vector<Entry> build(const tables::Table& journal, const Selection& selection, const QString& dateFormat);

// ---- the printed lines ------------------------------------------------------------

// One printed line of the list: a head line, an item line, or a head line
// with the item line that follows it (they share the line).
struct PrintedLine {
    std::optional<Entry> head;
    std::optional<Entry> item;
};

// Makes the printed lines of the entries given one by one, each line handed
// to print as soon as it is complete: a head line shares its printed line
// with the item line after it; a head line with no item line after it has a
// line of its own, so the next posting does not print over it.
class LineMaker {
public:
    explicit LineMaker(std::function<void(const PrintedLine&)> print) : print_(std::move(print)) {}
    void add(const Entry& entry);
    // After the last entry: a head line still waiting for its item.
    void finish();

private:
    std::function<void(const PrintedLine&)> print_;
    std::optional<Entry> head_;
};

// The printed lines of the entries, gathered.
std::vector<PrintedLine> layOut(const std::vector<Entry>& entries);

}  // namespace reports::journal_list
