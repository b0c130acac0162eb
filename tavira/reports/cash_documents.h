// The cash documents drawn through the report frame: the cash vouchers with
// their signature blocks, the periodic cash report and the itemised cost
// list.  Their rows come from a caller (cash_documents_logic.h); the company
// block's lines are passed in.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "reports/cash_documents_logic.h"
#include "reports/report_frame.h"

class Workspace;

namespace reports::cash_documents {

// The frame settings of the three documents.
ListSettings voucherSettings();
ListSettings cashReportSettings();
ListSettings costListSettings();

// The signature block at y: one, two, three or five names (any other number
// draws nothing).  dateLine: the place, ", " and today's date, printed by the
// blocks of one, two and three names.
void drawSignatures(ReportFrame& frame, int y, const std::vector<QString>& names, const QString& dateLine);

// One voucher a page, on a frame that has begun.
void drawVouchers(ReportFrame& frame, const std::vector<Voucher>& vouchers, const QStringList& company);

// The cash report's rows and its closing block, on a frame that has begun.
void drawCashReport(ReportFrame& frame, const Rows& rows, const CashClosing& closing, const QStringList& company);

// The itemised cost list, on a frame that has begun.
void drawCostList(ReportFrame& frame, const Rows& rows, const QStringList& company);

// Whether the cost list goes to the printer: cell 1 of row 2 of report_header is "nyomtato".
bool costListToPrinter(const Rows& header);

// ---- the documents of the open company ------------------------------------
// A caller fills ws.report_rows (and ws.report_header for the cost list);
// each returns false when it failed (shown).

bool masolat(Workspace& ws);           // the vouchers, one a page, on the printer
bool penztar_jelentes(Workspace& ws);  // the periodic cash report, on the printer
bool teteles_koltseg(Workspace& ws);   // the itemised cost list, printer or PDF by report_header
// The signature block of one, two, three or five names at y, with the
// company's place and today's date.
void Alairas(const Workspace& ws, ReportFrame& frame, int y, const std::vector<QString>& names);

}  // namespace reports::cash_documents
