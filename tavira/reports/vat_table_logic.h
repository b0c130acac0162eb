// The VAT table's figures without a window: which journal lines the list
// takes for the panel's choices (side, kind, month window, account prefix),
// the row each of them prints with its amount split by rate, the totals of
// the lines booked on the two VAT accounts, and the column sums.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tables {
class Table;
}

namespace reports::vat_table {

// The items of the panel's lists.
inline const QString kGeneral = QStringLiteral("Általános számlák");
inline const QString kReverseCharge = QStringLiteral("Fordítottan adózó");
inline const QString kCommunity = QStringLiteral("Közösségi számlák");
inline const QString kPayable = QStringLiteral("Befizetendő");
inline const QString kReclaimable = QStringLiteral("Visszaigényelhető");

// The texts of the panel's lists, each as the user left it.
struct Choice {
    QString kind;        // ComboBox1: kGeneral, kReverseCharge or kCommunity
    QString startMonth;  // ComboBox2: "1" to "12"
    QString monthCount;  // ComboBox4: "1", "3", "6", "12" or "Gyakorított"
    QString listKind;    // ComboBox5: kPayable or kReclaimable
    QString prefix;      // ComboBox6: an account prefix, as typed
};

// A whole number written with optional leading blanks and a sign; nullopt
// for anything else (empty text, trailing blanks, letters, out of range).
std::optional<int64_t> wholeNumber(const QString& text);

// The list's title: the reverse-charge title for that kind whatever the
// side, else the payable title on the "Befizetendő" side and the
// reclaimable one on any other.
QString title(const Choice& choice);
// "a - b hónap ": a the start month (1 when it is no number), b the smaller
// of a + c - 1 and 12, c the month count (1 when it is no number, so
// "Gyakorított" names the start month alone).
QString periodText(const Choice& choice);
// The report header of the list: 12 rows of 2 cells; cell 1 of row 1 the
// title, of row 2 the period text, of rows 3, 5, 7 and 9 the rate headings.
std::vector<std::vector<QString>> header(const Choice& choice);

// What the journal is searched for.
struct Selection {
    char kindCode = 0;  // afatipus: 'N', 'F' or 'K'; 0 (a kind typed by hand) takes no line
    bool payableSide = true;  // credit lines; false: debit lines
    // honap from firstMonth to lastMonth: the start month (0 when it is no
    // number) and as many months as the count says (12 when it is no
    // number, so "Gyakorított" runs to the year's end and beyond).
    int64_t firstMonth = 0;
    int64_t lastMonth = 0;
    QString prefix;  // as typed; empty when it is blank
};
Selection selection(const Choice& choice);

// The accounts of payable and reclaimable VAT as the settings table holds
// them (rows "ált_be" and "ált_vissza", value in megnevezes), trimmed; "--"
// for a missing row or a value that is no whole number.
struct VatAccounts {
    QString payable = QStringLiteral("--");
    QString reclaimable = QStringLiteral("--");
};
VatAccounts readVatAccounts(const tables::Table& settings);

// Cells of a line row (20 cells; 0 and 4 empty).
namespace cell {
inline constexpr int kPosting = 1;      // iktatoszam
inline constexpr int kDocument = 2;     // biz_szam
inline constexpr int kDocDate = 3;      // sz_datum
inline constexpr int kDocDate2 = 5;     // sz_datum again
inline constexpr int kAccount = 6;      // szamlaszam
inline constexpr int kPartner = 7;      // ugyfel, 20 characters
inline constexpr int kPerfDate = 8;     // telj_datum
inline constexpr int kText = 9;         // megnevezes, 28 characters
inline constexpr int kGross = 10;       // osszeg + afa
inline constexpr int kFirstAmount = 10; // cells 10 to 19 are the amount columns
inline constexpr int kCount = 20;
}  // namespace cell
inline constexpr int kAmountColumns = 10;

// The net and VAT cells of a rate (27, 18, 5, 0, 12); nullopt for a rate the
// table has no column for.  The exempt rate 0 has no VAT cell (-1).
std::optional<std::pair<int, int>> rateCells(int rate);

// The totals of the lines booked on the two VAT accounts, and the sums of the
// ten amount columns (cells 10 to 19) over the listed lines.
struct Totals {
    int64_t payableTotal = 0;
    int64_t reclaimableTotal = 0;
    std::array<int64_t, kAmountColumns> columns{};
};

struct Listing {
    // One row per listed line in the journal's physical order, then the
    // totals row: cell 1 "afa", cell 2 the payable-account total, cell 3 the
    // reclaimable-account total.
    std::vector<std::vector<QString>> rows;
    int64_t payableTotal = 0;
    int64_t reclaimableTotal = 0;
    std::array<int64_t, kAmountColumns> columns{};
};

// Walks the journal's live lines.  A line is listed when its honap lies in
// the window, its ellszamla is not blank (head lines are not), its afaszaz
// is neither empty nor "--" (VAT lines are not), its side fits (a blank
// tartozik fits both), its szamlaszam begins with the prefix and its
// afatipus is the kind's code.  A listed line on a VAT account whose
// ellszamla is no whole number adds its osszeg to that account's total.
// Dates are written in dateFormat (QDate::toString); sums are 64-bit, and a
// sum (a line's gross, a total, a column's sum) that does not fit is refused
// (books::sumTooLarge, naming the line and its account) at the line that
// takes it over.
//
// forEachRow hands each listed line's row to visit as soon as it is made (the
// row is valid during the call), so that the table is drawn while the
// journal is read, and returns the totals; build gathers the rows and ends
// them with the totals row.
Totals forEachRow(const tables::Table& journal, const Selection& selection, const VatAccounts& accounts,
                  const QString& dateFormat, const std::function<void(const std::vector<QString>&)>& visit);
Listing build(const tables::Table& journal, const Selection& selection, const VatAccounts& accounts,
              const QString& dateFormat);
// The totals row: cell 1 "afa", cell 2 the payable-account total, cell 3 the
// reclaimable-account total.
std::vector<QString> totalsRow(const Totals& totals);

}  // namespace reports::vat_table
