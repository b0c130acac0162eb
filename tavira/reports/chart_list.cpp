// The chart-of-accounts list (see chart_list.h).
#include "reports/chart_list.h"

#include <QPainter>
#include <stdexcept>

#include "platform/dialogs.h"
#include "reports/chart_list_logic.h"
#include "reports/report_frame.h"
#include "workspace/workspace.h"

namespace reports {

namespace cl = chart_list;

// The chart is read before any page is begun, so a closed table or a failing read only shows a
// message.
bool szamlarend(Workspace& ws, bool toPrinter) {
    std::vector<cl::TreeLine> lines;
    try {
        if (!ws.Table2.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        // The records come in the order of the table's visible cursor.
        lines = cl::layOut(cl::accounts(ws.Table2.table(), ws.Table2.cursor().visible()));
    } catch (const std::exception& e) {
        platform::dialogs::error(ws.mainWindow(), QString::fromUtf8(e.what()));
        return false;
    }
    std::unique_ptr<ReportFrame> frame =
        beginReport(ws, {QStringLiteral("Számlarend"), Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    // The array is indexed by level 1 to kLevels; index 0 is never used, because connectors only
    // occur from level 2.
    int levelX[cl::kLevels + 1] = {};
    for (int l = 1; l <= cl::kLevels; ++l) levelX[l] = g.x(cl::levelFraction(l));
    const int nameX = g.x(cl::kNameFraction);
    const int lh = g.lineHeight;

    // The lambda captures by reference and is used for the header of each page.
    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws, f, g.companyY(), g.companyX());
        f.title(QStringLiteral("Főkönyvi számlarend"));
        f.setBodyFont();
        f.y = g.lineY(3);
    });
    for (const cl::TreeLine& line : lines) {
        // The account "0" forces a new page before its line.
        frame->beforeRow(line.newPage);
        ReportFrame& f = *frame;
        f.text(levelX[line.level], f.y, line.number);
        if (line.connector) {
            // Example: with lh = 20 and f.y = 100, middle is 110 and above is 90. The verticals
            // run from the middle of this line up to the middle of the line above.
            const int middle = roundHalfEven(lh * 0.5 + f.y);
            const int above = roundHalfEven(f.y - lh * 0.5);
            f.line(levelX[line.level - 1], middle, levelX[line.level], middle);
            for (int k : line.verticals) f.line(levelX[k], middle, levelX[k], above);
        }
        f.text(nameX, f.y, line.name);
        f.down();
    }
    // An empty chart gives one empty page.
    if (frame->page() == 0) frame->beforeRow();
    return finishReport(ws, *frame);
}

}  // namespace reports
