// The rules of a posting, without a window: the amount arithmetic, the
// checks before recording, the choice of the VAT account, the journal lines
// of a posting and the filter of a partner's open items.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "posting/posting_buffer.h"
#include "tables/dbf.h"

namespace posting {

// ---- Amounts ------------------------------------------------------------

// A whole number typed into an amount field: an optional sign and decimal
// digits, blanks around them allowed, within 64 bits; empty text is 0.
// nullopt when the text is anything else.
std::optional<int64_t> parseAmount(const QString& text);
// The buffer's reading: 0 when the text is not a whole number.
int64_t amountOf(const QString& text);
// Round: nearest whole number, exact halves to the even one.
int64_t roundHalfEven(long double value);
// The VAT in a gross amount: Round(rate * (gross / (100 + rate)) + 0.00001);
// a negative gross gives the negative of the positive gross's VAT.
int64_t vatFromGross(int64_t gross, int rate);
// The VAT on a net amount: Round(rate * (net / 100)).
int64_t vatFromNet(int64_t net, int rate);

// ---- Checks before recording -----------------------------------------------

struct CheckInput {
    const Buffer* lines = nullptr;
    QString documentNo;        // the document number field
    bool vatTypeChosen = false;
    QString previousDocument;  // the "Előzmény" field
    // Whether an account is among the chart's postable accounts (exact).
    // Unset: check 5 is skipped.
    std::function<bool(const QString&)> postableAccountExists;
    // Whether a journal line carries this document number (given trimmed;
    // letter case ignored).  Unset: check 8 is skipped.
    std::function<bool(const QString&)> documentExists;
    // The journal the lines go to: what is typed must fit its columns.
    // Unset: the widths are not checked.
    const tables::Table* journal = nullptr;
};

// The field of the posting screen that a value of the document is typed in.
enum class Field {
    None,
    DocumentNo,        // "Bizonylat száma"
    PreviousDocument,  // "Előzmény"
    HeadDescription,   // the head's "Megnevezés"
    HeadAmount,        // the head's amount
    ItemDescription,   // the item's "Megnevezés"
    ItemNet,           // the item's net
    ItemVat,           // the item's VAT (and the head's VAT total)
};

struct CheckResult {
    int failed = 0;         // 0: every check passed; else the number of the first that failed (1 to 8)
    QString message;        // the message or question text
    QString caption;        // the question's caption (checks 5 and 8)
    bool question = false;  // checks 5 and 8 ask Yes/No instead of stopping
    int row = -1;           // check 5: the row whose account is missing; check 1: the row of a bad amount
    Field field = Field::None;  // kWidthCheck: the field whose value does not fit
};

// The check of widths, made after check 4: a text or amount that its journal
// column cannot hold (or a character the journal's code page lacks).
inline constexpr int kWidthCheck = 9;

// The checks 1 to 8 in order (with the widths after check 4); the first that
// fails is returned.  Check 1 also refuses, before comparing the sums, an
// amount cell (gross, net or VAT of any row) that is not a whole number:
// "Hibás összeg: " + the text.
CheckResult check(const CheckInput& input);

// ---- VAT account ------------------------------------------------------------

struct VatAccountChoice {
    QString account;  // the payable or reclaimable account, or the placeholder "ÁFA"
    int rule = 9;     // the rule (1 to 9) that gave it
    bool write = true;  // whether the VAT line is written
};

// A = the item's account, C = its contra account (the head's), headDebit: the
// head's side is "Tartozik"; customerAccount = vat_account_table[0][0],
// payable and reclaimable = [0][1] and [1][1].  Under reverse charge the
// payable and reclaimable accounts swap, and only a line landing on the
// payable account is written.
VatAccountChoice vatAccount(const QString& itemAccount, const QString& contraAccount, bool headDebit,
                            const QString& customerAccount, const QString& payable, const QString& reclaimable,
                            bool reverseCharge);

// ---- Journal lines ----------------------------------------------------------

struct LineContext {
    int64_t month = 1;       // current_month
    bool headDebit = false;  // D
    bool reverseCharge = false;
    bool intraCommunity = false;
    QString previousDocument;  // "Előzmény", written as typed on item lines
};

// The head line: line 1, empty contra account, the head's gross, the VAT total of all rows.
tables::Record headLine(const tables::Table& journal, const Buffer& lines, const LineContext& ctx);
// An item line; withPartner: the partner grid was showing (partner code and
// name written); the job (its code and type, or an allocation key's type with
// no code) when given and the item's account begins with 5 or 9;
// the settled sum and links when settled is not 0.  A partner name longer
// than the journal's column keeps what the column holds; any other text too
// wide for its column, or a date text that is not a date, throws TableError
// (as Record::set does) instead of writing a different line.
struct ItemExtras {
    int lineNo = 2;
    bool withPartner = false;
    QString jobCode;
    int jobType = 0;  // 0: no choice in the job box
    int64_t settled = 0;
    QString links;
};
tables::Record itemLine(const tables::Table& journal, const Row& item, const Row& head, const LineContext& ctx,
                        const ItemExtras& extras);
// The VAT line of an item.
tables::Record vatLine(const tables::Table& journal, const Row& item, const Row& head, const LineContext& ctx,
                       int lineNo, const QString& vatAccount);

// The class 5 to class 8 transfer.
// The first item on a class 5 account (its account begins with "5").
std::optional<size_t> transferItem(const Buffer& lines);
// Whether an account asks for a job: its first character is 5 or 9.
bool takesJob(const QString& account);
struct TransferContext {
    QString account8;
    QString documentDate, performanceDate, dueDate;  // short-date texts
    QString documentNo;
    int64_t month = 1;
    bool headDebit = false;
    int64_t partnerCode = 0;
    QString partnerName;
};
// Lines A and B.
tables::Record transferLineA(const tables::Table& journal, const Row& item, const Row& head,
                             const TransferContext& ctx, int lineNo);
tables::Record transferLineB(const tables::Table& journal, const Row& item, const Row& head,
                             const TransferContext& ctx, int lineNo);

// ---- Open items -------------------------------------------------------------

// Whether an item qualifies for the partner choice: its account or contra
// account begins with the customers' or suppliers' account, or its rate is above 0.
bool qualifiesForPartner(const Row& item, const QString& customerAccount, const QString& supplierAccount);
// The side flag K of the open-item choice.
bool openItemSide(bool headDebit, const QString& headAccount, int64_t headGross, const QString& customerAccount,
                  const QString& supplierAccount);
// The journal filter of a partner's open items, in the supplier or the common form.
QString openItemFilter(int64_t partnerCode, bool side, const QString& headAccount, const QString& customerAccount,
                       const QString& supplierAccount);

}  // namespace posting
