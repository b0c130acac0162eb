// The VAT return's figures, without a window: the period, the totals by side
// and rate, reverse charge and the 12 % rate, and one partner sheet for each
// partner with reclaimable VAT in the period, listing its purchase documents.
// The journal and the partner table go in, a Result comes out; nothing in
// the tables is changed.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tables/dbf.h"

namespace vat_return {

// The items of the screen's two lists.
const QStringList& startMonthItems();  // "Január" to "December"
const QStringList& frequencyItems();   // "H - Havi", "N - Negyedéves", "E - Éves"

// A start month or frequency that is not one of the lists' items, or a year
// that gives no date: no period can be formed.
class PeriodError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Period {
    int startMonth = 1;         // m, 1 to 12
    int endMonth = 2;           // e, the first month after the period (13 = past December)
    QChar frequency = u'H';     // 'H', 'N' or 'E'
    int startIndex = 0;         // the start month's position in its list, 0 to 11
    QDate start;
    QDate end;
    // A journal line belongs to the period when m <= honap < e.
    bool contains(int64_t month) const { return startMonth <= month && month < endMonth; }
};

// twoDigitYear: current_year; the texts as the two lists show them.
// PeriodError when either text is not an item or the year gives no date.
Period period(const QString& twoDigitYear, const QString& startMonthText, const QString& frequencyText);

struct Sums {
    int64_t base = 0;
    int64_t vat = 0;
    bool operator==(const Sums&) const = default;
};

// Whole forints.
struct Totals {
    Sums output5, output18, output27;
    Sums input5, input18, input27;
    Sums reverseCharge;
    Sums rate12;
    int64_t rate12Count = 0;
    bool operator==(const Totals&) const = default;
};

// An invoice row of a partner sheet: document number, date (yyyymmdd), net, VAT.
struct InvoiceRow {
    QString documentNo;
    QString date;
    int64_t net = 0;
    int64_t vat = 0;
    bool operator==(const InvoiceRow&) const = default;
};

// A correction row: the values of the columns A to G as written.
struct CorrectionRow {
    QString a, b, c, d, e, f, g;
    bool operator==(const CorrectionRow&) const = default;
};

// A correcting document ("KT") and the document it corrects ("E").
struct CorrectionPair {
    CorrectionRow correcting;
    CorrectionRow corrected;
};

struct PartnerSheet {
    int64_t code = 0;
    QString name;       // the partner's nev (empty when the code has no partner record)
    QString taxNumber;  // its adoszam as stored
    bool known = false; // a partner record with the code exists
    std::vector<InvoiceRow> invoices;        // in the order in which they arose
    std::vector<CorrectionPair> corrections; // likewise
};

struct Result {
    Period period;
    Totals totals;
    std::vector<PartnerSheet> sheets;  // ascending partner code
};

struct Partner {
    QString name;
    QString taxNumber;
};
using PartnerLookup = std::function<std::optional<Partner>(int64_t code)>;

// The first record of the partner table with each code.  The table must stay
// open while the lookup is used.
PartnerLookup partnerTableLookup(const tables::Table& partners);

// The computation over the journal.  payable and reclaimable are the account
// numbers of the settings rows "ált_be" and "ált_vissza".  Throws
// tables::TableError when the journal lacks a field it needs.
Result compute(const tables::Table& journal, const PartnerLookup& partners, const Period& period,
               const QString& payable, const QString& reclaimable);

// A date field's value written yyyymmdd; empty when blank.
QString dateDigits(const std::optional<tables::Date>& date);

}  // namespace vat_return
