// The cash vouchers, the periodic cash report and the itemised cost list
// drawn through the report frame (see cash_documents.h), and their routines
// over the open company.  No screen starts them: a caller fills report_rows
// (and report_header for the cost list) and calls them.
#include "reports/cash_documents.h"

#include <QDate>
#include <QPainter>
#include <stdexcept>

#include "platform/dialogs.h"
#include "workspace/workspace.h"

namespace reports::cash_documents {

namespace {

// The row's i-th text, or an empty string when the row is shorter, so a short row draws blanks
// instead of reading past its end.
QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

}  // namespace

// The three settings differ only in title and the last value, which is 10 for vouchers and 8 for
// both lists.
ListSettings voucherSettings() { return {QStringLiteral("Pénztár bizonylat"), Orientation::Portrait, 0.018, 10}; }
ListSettings cashReportSettings() {
    return {QStringLiteral("Időszaki pénztárjelentés"), Orientation::Portrait, 0.018, 8};
}
ListSettings costListSettings() { return {QStringLiteral("Tételes költség"), Orientation::Portrait, 0.018, 8}; }

// Each name gets a column of dots at y with the name one step below, both centred on the column's
// x. The step is the page height over 58, rounded half to even: a height of 5800 gives 100. The
// date line sits on y for one name and three steps down for two or three. Any other count but five
// draws nothing.
void drawSignatures(ReportFrame& f, int y, const std::vector<QString>& names, const QString& dateLine) {
    const PageGeometry& g = f.geometry();
    const int step = roundHalfEven(g.height / 58.0);
    const int x05 = g.x(0.05);
    const QString dots27(27, QLatin1Char('.'));
    auto column = [&](int x, const QString& dots, const QString& name) {
        f.text(x, y, dots, Align::Center);
        f.text(x, y + step, name, Align::Center);
    };
    // A column's centre is the page width over divisor, rounded: with width 4000, at(1.46) is
    // 2739.7, so 2740.
    auto at = [&](double divisor) { return roundHalfEven(g.width / divisor); };
    switch (names.size()) {
    case 1:
        f.text(x05, y, dateLine);
        column(at(1.46), dots27, names[0]);
        break;
    case 2:
        column(at(3.9), dots27, names[0]);
        column(at(1.5), dots27, names[1]);
        f.text(x05, y + 3 * step, dateLine);
        break;
    case 3:
        column(at(4.7), dots27, names[0]);
        column(at(2.13), dots27, names[1]);
        column(at(1.37), dots27, names[2]);
        f.text(x05, y + 3 * step, dateLine);
        break;
    // Five columns need the smaller font and shorter dots, the fourth one dot shorter still. The
    // attachment line four steps down replaces the date line, which is not drawn.
    case 5: {
        f.setFontSize(7);
        const double xs[] = {0.1, 0.3, 0.5, 0.7, 0.9};
        for (size_t i = 0; i < 5; ++i) column(g.x(xs[i]), QString(i == 3 ? 23 : 24, QLatin1Char('.')), names[i]);
        f.setFontSize(10);
        f.text(x05, y + 4 * step, QStringLiteral("Melléklet  :    db."));
        break;
    }
    default:
        break;
    }
}

// Each voucher gets a page of its own with no page header. The top carries the company block and
// the number, date and posting at the right. Then come the title for its kind, the partner line,
// the headed item lines and total, and the signatures four lines below the total.
void drawVouchers(ReportFrame& f, const std::vector<Voucher>& vouchers, const QStringList& company) {
    const PageGeometry& g = f.geometry();
    const int lh = g.lineHeight;
    const int top = roundHalfEven(g.height * 0.035);
    const int x05 = g.x(0.05), x10 = g.x(0.1), x35 = g.x(0.35), x75 = g.x(0.75), x88 = g.x(0.88), x90 = g.x(0.9);
    const QString payment = QStringLiteral("kiadás"), receipt = QStringLiteral("bevétel");
    f.setPageHeader({});
    for (const Voucher& v : vouchers) {
        f.newPage();
        f.setStyle(false);
        f.setFontSize(10);
        f.companyBlock(company, top, g.x(0.0898));
        f.text(x75, top, QStringLiteral("Sorszám         : "));
        f.text(x88, top, v.number);
        f.text(x75, top + lh, QStringLiteral("Dátum           : "));
        f.text(x88, top + lh, v.date);
        f.text(x75, top + 2 * lh, QStringLiteral("Naplósorszám : "));
        f.text(x88, top + 2 * lh, v.posting);

        f.setStyle(true);
        f.setFontSize(17);
        // A kind that is neither word gets no title; the amount block below is chosen by lastKind,
        // not kind.
        if (v.kind == payment) f.text(g.x(0.5), top + 5 * lh, QStringLiteral("Kiadási pénztárbizonylat"), Align::Center);
        if (v.kind == receipt) f.text(g.x(0.5), top + 5 * lh, QStringLiteral("Bevételi pénztárbizonylat"), Align::Center);
        f.setFontSize(10);
        f.setStyle(false);
        f.text(x05, top + 7 * lh, v.partnerLine());
        const int amountLine = top + 8 * lh;

        const int headings = top + v.headingLine() * lh;
        f.text(g.x(0.07), headings, QStringLiteral("Számlaszám"));
        f.text(x35, headings, QStringLiteral("M e g j e g y z é s"));
        f.text(g.x(0.8), headings, QStringLiteral("Ö s s z e g"));
        // The rule lies a fixed 50 units below its line.
        f.line(g.x(0.02), headings + lh + 50, g.x(0.98), headings + lh + 50);
        // Items start two lines below the headings, leaving room for the rule beneath them.
        int y = headings + 2 * lh;
        for (const VoucherLine& line : v.lines) {
            f.text(x10, y, line.account);
            f.text(x35, y, line.remark);
            f.text(x90, y, line.amount, Align::Right);
            y += lh;
        }
        const QString total = twoDecimals(v.total);
        f.text(x35, y, QStringLiteral("Ö s s z e s e n"));
        f.text(x90, y, total, Align::Right);

        // The total in figures and in words goes at amountLine, eight lines below the top, only
        // for a payment or receipt lastKind; only a receipt adds the booking line.
        if (v.lastKind == payment || v.lastKind == receipt) {
            f.text(g.x(0.5), amountLine, total + QStringLiteral(" Ft."), Align::Center);
            f.text(x05, amountLine + lh, QStringLiteral(" Azaz ") + totalInWords(v.total) + QStringLiteral(" -ot"));
            if (v.lastKind == receipt)
                f.text(x05, amountLine + 2 * lh, QStringLiteral("az alábbiak szerint kell bevételezni :"));
        }
        drawSignatures(f, y + 4 * lh, voucher_signers(), QString());
    }
}

void drawCashReport(ReportFrame& f, const Rows& rows, const CashClosing& closing, const QStringList& company) {
    const PageGeometry& g = f.geometry();
    f.setPageHeader([&](ReportFrame& p) {
        p.companyBlock(company, g.companyY(), g.companyX());
        p.title(QStringLiteral("Időszaki pénztárjelentés"));
        p.setStyle(false);
        p.setFontSize(8);
        p.rule(g.lineY(2));
        p.setStyle(true);
        const std::pair<double, const char*> headings[] = {
            {0.03, "Ikt.szám"},       {0.103, "Dátum"},   {0.1739, "Ügyfél neve"}, {0.2807, "P.biz sorszám"},
            {0.3976, "Szöveg"},       {0.5739, "Bevétel"}, {0.7007, "Kiadás"},     {0.8076, "Egyenleg"},
        };
        for (const auto& [x, text] : headings) p.text(g.x(x), g.lineY(3), QString::fromUtf8(text));
        p.rule(g.lineY(4));
        p.setBodyFont();
        p.y = g.lineY(5);
    });
    // The first and last rows are skipped: with ten rows, rows 1 to 8 are drawn, and with fewer
    // than three nothing is drawn.
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        const std::vector<QString>& c = rows[i];
        // A row whose second cell reads "0" is passed to beforeRow as a page row and draws nothing
        // itself.
        const bool pageRow = cell(c, 1).trimmed() == QStringLiteral("0");
        f.beforeRow(pageRow);
        if (pageRow) continue;
        f.text(g.x(0.0751), f.y, cell(c, 1).trimmed(), Align::Right);
        f.text(g.x(0.1524), f.y, cell(c, 2).trimmed(), Align::Right);
        f.text(g.x(0.1632), f.y, cell(c, 3).trimmed());
        f.text(g.x(0.3041), f.y, cell(c, 4).trimmed());
        f.text(g.x(0.3941), f.y, cell(c, 5).trimmed());
        f.text(g.x(0.6232), f.y, cell(c, 6), Align::Right);
        f.text(g.x(0.7441), f.y, cell(c, 7).trimmed(), Align::Right);
        f.text(g.x(0.8841), f.y, cell(c, 8).trimmed(), Align::Right);
        f.down();
    }
    // The closing block follows the rows: opening balance, turnover and closing balance. Each is
    // checked for room first and shown with two decimals.
    const std::pair<const char*, int64_t> block[] = {
        {"Nyitó egyenleg : ", closing.opening},
        {"Forgalom         : ", closing.turnover},
        {"Záró egyenleg : ", closing.closing},
    };
    for (const auto& [label, amount] : block) {
        f.ensureRoom();
        f.text(g.x(0.0751), f.y, QString::fromUtf8(label));
        f.text(g.x(0.3041), f.y, twoDecimals(amount), Align::Right);
        f.down();
    }
}

void drawCostList(ReportFrame& f, const Rows& rows, const QStringList& company) {
    const PageGeometry& g = f.geometry();
    // The header lambda reads this pointer, so the job number and name it prints come from the row
    // being placed when the header is drawn.
    const CostRow* current = nullptr;  // the row that opens the page
    auto header = [&](ReportFrame& p) {
        p.companyBlock(company, g.companyY(), g.companyX());
        p.title(QStringLiteral("Költségkimutatás"));
        p.setFontSize(8);
        p.setStyle(false);
        int shift = 0;
        if (current && current->startsJob) {
            p.text(g.x(0.0351), g.lineY(2), QStringLiteral("Munkaszám :  ") + cell(*current->cells, 2).trimmed());
            p.text(g.x(0.0351), g.lineY(3), QStringLiteral("Megnevezés:  ") + cell(*current->cells, 3).trimmed());
            shift = 1;
        }
        p.rule(g.lineY(3 + shift));
        p.setStyle(true);
        const std::pair<double, const char*> headings[] = {
            {0.03, "Ikt.szám"},    {0.103, "Dátum"},     {0.1539, "Számlászám"}, {0.2607, "Biz. szám"},
            {0.4276, "Megnevezés"}, {0.6539, "Tartozik"}, {0.7807, "Követel"},   {0.8897, "Egyenleg"},
        };
        for (const auto& [x, text] : headings) p.text(g.x(x), g.lineY(4 + shift), QString::fromUtf8(text));
        p.rule(g.lineY(5 + shift));
        p.setBodyFont();
        p.y = g.lineY(6 + shift);
    };
    // The lines before the first job are drawn from the top of the first
    // page, without a header.  A header goes on a new page, or on the first
    // page while nothing is drawn on it.
    f.setPageHeader({});
    f.newPage();
    f.setBodyFont();
    // Rows before the first job start at the very top of the first page, with no header drawn.
    f.y = 1;
    f.setPageHeader(header);
    bool pageUsed = false;
    const std::vector<CostRow> costRowList = costRows(rows);
    for (const CostRow& r : costRowList) {
        current = &r;
        // A row that starts a job meets the room check with y at the page's height.
        if (r.startsJob) f.y = g.height;
        if (g.rowNeedsNewPage(f.y)) {
            if (pageUsed) {
                f.newPage();
            } else {
                f.setStyle(false);
                f.setFontSize(10);
                header(f);
            }
            pageUsed = true;
        }
        // A job row only triggers the page break and header; it has no cells of its own to draw.
        if (r.job) continue;
        const std::vector<QString>& c = *r.cells;
        f.text(g.x(0.0351), f.y, cell(c, 1).trimmed());
        f.text(g.x(0.1024), f.y, cell(c, 2).trimmed());
        f.text(g.x(0.1832), f.y, cell(c, 3).trimmed());
        f.text(g.x(0.2641), f.y, cell(c, 4).trimmed());
        f.text(g.x(0.4041), f.y, cell(c, 5).trimmed());
        f.text(g.x(0.7032), f.y, cell(c, 6).trimmed(), Align::Right);
        f.text(g.x(0.8241), f.y, cell(c, 7).trimmed(), Align::Right);
        f.text(g.x(0.9441), f.y, cell(c, 8).trimmed(), Align::Right);
        f.down();
        pageUsed = true;
    }
}

bool costListToPrinter(const Rows& header) {
    // Row 2's second cell must equal "nyomtato" exactly, untrimmed; a header with fewer than three
    // rows gives false. The other two reports pass true in this place.
    return header.size() > 2 && cell(header[2], 1) == QStringLiteral("nyomtato");
}

// ---- the documents of the open company ---------------------------------------------------

void Alairas(const Workspace& ws, ReportFrame& frame, int y, const std::vector<QString>& names) {
    // The date line is company_data[6], a comma and reportDate().
    drawSignatures(frame, y, names, ws.company_data[6] + QStringLiteral(", ") + reportDate());
}

// The vouchers are built from report_rows before the frame begins. A throw while building, drawing
// or finishing is shown and gives false; a null frame gives false with no message here.
bool masolat(Workspace& ws) {
    try {
        const std::vector<Voucher> list = vouchers(ws.report_rows);
        std::unique_ptr<ReportFrame> frame = beginReport(ws, voucherSettings(), true);
        if (!frame) return false;
        drawVouchers(*frame, list, companyBlockLines(ws));
        return finishReport(ws, *frame);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
}

bool penztar_jelentes(Workspace& ws) {
    try {
        const CashClosing closing = cashClosing(ws.report_rows);
        std::unique_ptr<ReportFrame> frame = beginReport(ws, cashReportSettings(), true);
        if (!frame) return false;
        drawCashReport(*frame, ws.report_rows, closing, companyBlockLines(ws));
        return finishReport(ws, *frame);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
}

bool teteles_koltseg(Workspace& ws) {
    // Unlike the other two routines, exceptions from here reach the caller unhandled.
    std::unique_ptr<ReportFrame> frame = beginReport(ws, costListSettings(), costListToPrinter(ws.report_header));
    if (!frame) return false;
    drawCostList(*frame, ws.report_rows, companyBlockLines(ws));
    return finishReport(ws, *frame);
}

}  // namespace reports::cash_documents
