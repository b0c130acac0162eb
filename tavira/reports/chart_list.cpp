// The chart-of-accounts list: the menu Listák / Számlarend draws the shared
// chart table as a tree, "Nyomtatóra" on the printer and "Képernyőre" as a
// PDF in the viewer.  The tree's lines come from chart_list_logic.
#include <QPainter>
#include <stdexcept>

#include "platform/dialogs.h"
#include "reports/chart_list_logic.h"
#include "reports/report_frame.h"
#include "tavira1.h"

namespace cl = reports::chart_list;
using reports::Align;
using reports::ReportFrame;

void TForm2::Nyomtatra1Click() { szamlarend(true); }

void TForm2::Kpernyre1Click() { szamlarend(false); }

bool TForm2::szamlarend(bool toPrinter) {
    std::vector<cl::TreeLine> lines;
    try {
        if (!Table2.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        lines = cl::layOut(cl::accounts(Table2.table(), Table2.cursor().visible()));
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return false;
    }
    std::unique_ptr<ReportFrame> frame =
        reports::beginReport(*this, {QStringLiteral("Számlarend"), reports::Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const reports::PageGeometry& g = frame->geometry();
    int levelX[cl::kLevels + 1] = {};
    for (int l = 1; l <= cl::kLevels; ++l) levelX[l] = g.x(cl::levelFraction(l));
    const int nameX = g.x(cl::kNameFraction);
    const int lh = g.lineHeight;

    frame->setPageHeader([&](ReportFrame& f) {
        reports::Cegnev(*this, f, g.companyY(), g.companyX());
        f.title(QStringLiteral("Főkönyvi számlarend"));
        f.setBodyFont();
        f.y = g.lineY(3);
    });
    for (const cl::TreeLine& line : lines) {
        frame->beforeRow(line.newPage);
        ReportFrame& f = *frame;
        f.text(levelX[line.level], f.y, line.number);
        if (line.connector) {
            const int middle = reports::roundHalfEven(lh * 0.5 + f.y);
            const int above = reports::roundHalfEven(f.y - lh * 0.5);
            f.line(levelX[line.level - 1], middle, levelX[line.level], middle);
            for (int k : line.verticals) f.line(levelX[k], middle, levelX[k], above);
        }
        f.text(nameX, f.y, line.name);
        f.down();
    }
    // An empty chart gives one empty page.
    if (frame->page() == 0) frame->beforeRow();
    return reports::finishReport(*this, *frame);
}
