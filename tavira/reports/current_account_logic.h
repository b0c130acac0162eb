// The current-account list ("Folyószámla") without a window: the suppliers'
// or customers' journal lines of a date range, each followed by the lines
// that settled it (its settlement links), and what remains unsettled after
// each item and in total.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tables {
class Table;
}

namespace reports::current_account {

enum class Side { Suppliers, Customers };

// The list's title by its side.
QString title(Side side);

struct Selection {
    Side side = Side::Suppliers;
    QString customerAccount;  // account prefixes; a line is on one through its account or its contra account
    QString supplierAccount;
    std::optional<int64_t> partner;  // one partner's code; none: "Minden partner"
    QDate from;                      // "Kezdő dátum"
    QDate to;                        // "Végdátum", included
    bool openOnly = false;           // "Csak rendezetlen tételek": osszeg + afa differs from rendezve
};

// One row of the list as the walk finds it.  Its texts are read from the
// journal only when it is drawn (Cells), so that a list of a whole year holds
// sixteen bytes a row.
struct Entry {
    enum class Kind : uint8_t { Item, Link, Separator };
    Kind kind = Kind::Separator;
    uint8_t amountCell = 0;  // the cell of amount: 4 ("Teljesítés") or 5 ("Összeg"); 0 none
    uint32_t recno = 0;      // an item's line, or the line a link names
    int64_t amount = 0;      // an item's partner amount or a link's amount; a separator's: what remains of its item
};

struct List {
    // Each selected line in journal order as an item, then a link row for
    // each of its links whose line exists, then a separator; the last item's
    // separator is the final one.
    std::vector<Entry> entries;
    int64_t total = 0;  // "Összes rendezetlen": the sum of the separators' amounts
};

// The list of a selection.  A line is selected when its partner code is at
// least 1, it is on the side's control account, it is of the chosen partner
// (unless all partners are listed), its date lies in the range and, with
// openOnly, it is not wholly settled.  Its partner amount is osszeg, plus afa
// unless afatipus is "F" (reverse charge); it goes to cell 5 when the
// partner's account is debited, to 4 when it is credited.  A link row's line
// is the first live line with the link's posting and line number; its amount
// goes to cell 5 when, in the item's own posting, that line's side is the
// partner's, or, in another posting, the partner's account is credited by
// the item.  A separator's amount is what remains of its item: the cell 5
// amounts minus the cell 4 amounts of the item and its link rows.  The
// journal is walked once in physical order.
List build(const tables::Table& journal, const Selection& selection);

// The texts of the entries' cells, as the list prints them.
class Cells {
public:
    // partners: partner.dbf, for the names.  dateFormat: the short date
    // format of the dates' texts.  The journal must be the one of the list,
    // unchanged since.
    Cells(const tables::Table& journal, const tables::Table& partners, const QString& dateFormat);
    ~Cells();
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;

    // Nine cells: an item's [1] posting number, [2] date, [3] description,
    // [4] or [5] the amount, [6] document number, [7] partner name; a link
    // row's the same of the line it names, its amount and no document
    // number; a separator's [1] "-----".
    std::vector<QString> of(const Entry& entry);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

}  // namespace reports::current_account
