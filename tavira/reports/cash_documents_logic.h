// The cash documents without a window: the amount in Hungarian words, the
// cash vouchers ("Kiadási / Bevételi pénztárbizonylat"), the closing block of
// the periodic cash report and the pages of the itemised cost list, each
// worked out from the report rows that a caller fills.
//
// Amounts of these documents carry fillér: they are held as whole fillér
// (hundredths) in 64-bit integers and printed with two decimals.
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace reports::cash_documents {

using Rows = std::vector<std::vector<QString>>;

// ---- the amount in words -------------------------------------------------------------

// The largest amount (in absolute value) that has words: the groups go up to
// "milliárd".
constexpr int64_t kLargestAmountInWords = 999'999'999'999;

// An amount outside the words' range, or a cell that holds no amount.
class AmountError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One group of up to three digits: when remaining is at least unit, "-" (when
// text is not empty), the hundreds, tens and ones of remaining / unit and the
// group's word are appended to text, and remaining keeps remaining mod unit.
void number_group_words(int64_t& remaining, const QString& groupWord, int64_t unit, QString& text);

// The value in Hungarian words: "Nulla", "Huszonegy", "Egyezer-egy",
// "Mínusz Tizenöt".  The first letter is put in upper case when it is a to z.
// Throws AmountError beyond kLargestAmountInWords: never wrong words.
QString szamkiiras(int64_t value);

// An amount text with "." as its decimal separator, in fillér (rounded half
// to even at the fillér); an empty or blank text is 0.  Throws AmountError
// for any other text and for amounts too large to hold.
int64_t filler(const QString& text);
// Fillér with two decimals: "1034.50", "-15.00".
QString twoDecimals(int64_t filler);

// The words of a voucher's total: the forint part's words and " Forint",
// then, when there are fillér, " ", their words and " Fillér".
// 103450 -> "Egyezer-harmincnégy Forint ötven Fillér".
QString totalInWords(int64_t filler);

// ---- the cash voucher ----------------------------------------------------------------

// The five signatories of a voucher, in their order.
const std::vector<QString>& voucher_signers();

struct VoucherLine {
    QString account;  // cell 6, as stored
    QString remark;   // cell 7, as stored
    QString amount;   // cell 8, trimmed, as printed
};

// One voucher: consecutive rows with the same posting number (cell 5).
struct Voucher {
    QString kind;      // cell 1 of its first row: "kiadás" or "bevétel" (title, payee line, headings)
    QString lastKind;  // cell 1 of its last row: the figure and words lines
    QString number;    // cell 3, trimmed
    QString date;      // cell 4
    QString posting;   // cell 5
    QString partner;   // cell 9 of its first row
    std::vector<VoucherLine> lines;
    int64_t total = 0;  // in fillér
    // The payee or payer line, empty for another kind.
    QString partnerLine() const;
    // The lines below the payee line at which the headings stand: 11 lines
    // below the top for a payment, 12 for a receipt, 9 for another kind.
    int headingLine() const;
};

// The vouchers of the drawn rows (1 to n-2); a change of cell 5 ends a
// voucher.  Every amount is read before anything is printed: a cell 8 that
// holds no amount throws AmountError naming the voucher, as does a total
// beyond the range of the words.
std::vector<Voucher> vouchers(const Rows& rows);

// ---- the periodic cash report --------------------------------------------------------

struct CashClosing {
    int64_t opening = 0;   // cell 8 of row 1, minus its cell 6, plus its cell 7
    int64_t turnover = 0;  // closing - opening
    int64_t closing = 0;   // cell 8 of the last drawn row
};

// The closing block of the drawn rows (1 to n-2); rows whose cell 1 is "0"
// only start a page.  Throws AmountError when no row is drawn or an amount it
// needs is no number.
CashClosing cashClosing(const Rows& rows);

// ---- the itemised cost list ----------------------------------------------------------

// A row of the cost list: a job row (cell 1 "0": job number and name) or a
// line row.
struct CostRow {
    bool job = false;
    // A job row followed by a line row: its job starts on a page of its own
    // under its number and name.
    bool startsJob = false;
    const std::vector<QString>* cells = nullptr;
};

// The drawn rows (1 to n-2) with their kinds.
std::vector<CostRow> costRows(const Rows& rows);

}  // namespace reports::cash_documents
