// The current-account list ("Folyószámla") without a window: the suppliers'
// or customers' journal lines of a date range, each followed by the lines
// that settled it (its settlement links), and what remains unsettled after
// each item and in total.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tables {
class Table;
}

namespace reports::current_account {

using Rows = std::vector<std::vector<QString>>;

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

// report_rows of the list, nine cells a row: row 0 empty; for each selected
// line in journal order its item row ([1] posting number, [2] date, [3]
// description, [4] the partner amount when the partner's account is
// credited, [5] when it is debited, [6] document number, [7] partner name),
// then a link row for each of its links whose counterpart line exists ([1]
// to [3] and [7] of the counterpart, the link's amount in [4] or [5]); a
// separator row ("-----") between items and a final one after the last.
//
// A line is selected when its partner code is at least 1, it is on the
// side's control account, it is of the chosen partner (unless all partners
// are listed), its date lies in the range and, with openOnly, it is not
// wholly settled.  Its partner amount is osszeg, plus afa unless afatipus is
// "F" (reverse charge).  The journal is walked once in physical order; the
// counterparts of the links are found afterwards by posting and line number
// (the first live line, as everywhere).  partners: partner.dbf, for the
// names.  dateFormat: the short date format of the dates' texts.
Rows build(const tables::Table& journal, const tables::Table& partners, const Selection& selection,
           const QString& dateFormat);

// What the list prints: entries (item and link rows) and the "Rendezetlen"
// line after each item with what remains of it (the debits minus the credits
// of the item and its link rows), then the grand total.
struct PrintedRow {
    bool separator = false;
    const std::vector<QString>* cells = nullptr;  // the row's cells (at least nine)
    int64_t balance = 0;                          // a separator's: what remains of its item
};
struct Printed {
    std::vector<PrintedRow> rows;
    int64_t total = 0;  // "Összes rendezetlen"
};
// The drawn rows: 1 to the last, the final separator included.
Printed layOut(const Rows& rows);

}  // namespace reports::current_account
