// The posting buffer: the rows of the document on the posting screen, row 0
// the bank or cash side (the head), rows 1 and up the items.  Each row holds
// 20 texts, of which the columns below carry data.
#pragma once

#include <QString>
#include <array>
#include <vector>

namespace posting {

enum Column : int {
    entry_no = 0,          // posting number, the same in every row
    account = 1,           // head: bank/cash account; item: invoice-side account
    contra_account = 2,    // items: the head's account
    document_date = 3,
    document_no = 4,
    spare_date = 5,
    performance_date = 6,
    due_date = 7,
    description = 8,
    gross = 9,             // whole forints as text
    net = 10,
    vat = 11,
    vat_code = 12,         // a code of TForm2::vat_types()
    partner_code = 13,
    partner_name = 14,
};

using Row = std::array<QString, 20>;
using Buffer = std::vector<Row>;

}  // namespace posting
