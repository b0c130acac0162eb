// Job costing and its panel Panel_kalk_lista: the cost summary of every job
// ("Költség összesítés") or the costing sheet of the chosen job ("Kalkulációs
// lap").  The figures come from job_costing_logic; this file reads the
// panel, resets the job table, fills the report arrays and draws them
// through the report frame.  The costing sheet's working rows stay in
// memory: the job table keeps only the keys' sums and the names they lacked.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "reports/job_costing_logic.h"
#include "reports/report_frame.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace jc = reports::job_costing;
using reports::Align;
using reports::ReportFrame;

namespace {

const QString kPanel = QStringLiteral("Panel_kalk_lista");

QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

}  // namespace

void TForm2::buildJobCostingPanel() {
    using namespace panel_widgets;
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    auto* grid = new DbGrid(p);
    grid->setObjectName(QStringLiteral("DBGrid8"));
    outer->addWidget(grid, 1);
    QCheckBox* summary = panel_widgets::newCheckBox(p, QStringLiteral("Költség összesítés"), "CheckBox14");
    QCheckBox* sheet = panel_widgets::newCheckBox(p, QStringLiteral("Kalkulációs lap"), "CheckBox15");
    QCheckBox* print = panel_widgets::newCheckBox(p, QStringLiteral("Nyomtatóra"), "CheckBox16");
    for (QCheckBox* c : {summary, sheet, print}) outer->addWidget(c, 0, Qt::AlignLeft);
    auto* progress = new QProgressBar(p);
    progress->setObjectName(QStringLiteral("ProgressBar3"));
    outer->addWidget(progress);
    auto* buttons = new QHBoxLayout;
    QPushButton* make = addButton(p, buttons, QStringLiteral("Lista készítés"), QStringLiteral("Button31"));
    buttons->addStretch();
    outer->addLayout(buttons);
    QWidget::setTabOrder(grid, summary);
    QWidget::setTabOrder(summary, sheet);
    QWidget::setTabOrder(sheet, print);
    QWidget::setTabOrder(print, make);
    connect(summary, &QCheckBox::clicked, this, &TForm2::CheckBox14Click);
    connect(sheet, &QCheckBox::clicked, this, &TForm2::CheckBox15Click);
    connect(make, &QPushButton::clicked, this, &TForm2::Button31Click);
}

void TForm2::Utkalkulci1Click() {
    try {
        widget<DbGrid>("DBGrid8")->bind(&Table4, job_grid_columns);
        Table4.openFile(companyFile(QString::fromUtf8(tables::layout::kJobs.data())), tables::OpenMode::Exclusive);
        Table4.setFilter("tipus_kod=1");
        Table4.first();
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    widget<DbGrid>("DBGrid8")->hide();
    panel(kPanel)->show();
}

void TForm2::CheckBox14Click() {
    if (!widget<QCheckBox>("CheckBox14")->isChecked()) return;
    widget<QCheckBox>("CheckBox15")->setChecked(false);
    widget<DbGrid>("DBGrid8")->hide();
}

void TForm2::CheckBox15Click() {
    if (!widget<QCheckBox>("CheckBox15")->isChecked()) return;
    widget<QCheckBox>("CheckBox14")->setChecked(false);
    widget<DbGrid>("DBGrid8")->show();
}

void TForm2::Button31Click() {
    auto* progress = widget<QProgressBar>("ProgressBar3");
    try {
        if (!Table1.isOpen() || !Table2.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        // The chosen job: the row the job list shows.
        QString jobCode, jobName;
        if (Table4.isOpen() && Table4.hasRecord()) {
            jobCode = Table4.text("m_szam");
            jobName = Table4.text("megnevezes");
        }
        Table1.reopen();  // with what other programs wrote since
        Table1.setTag("munkaszam");
        widget<DbGrid>("DBGrid8")->bind(&Table4, {{QStringLiteral("Munka kódja"), QStringLiteral("m_szam"), 250},
                                                 {QStringLiteral("Megnevezés"), QStringLiteral("megnevezes"), 350}});
        Table4.openFile(companyFile(QString::fromUtf8(tables::layout::kJobs.data())), tables::OpenMode::Exclusive, "m_szam");
        report_rows.clear();
        progress->setRange(0, static_cast<int>(std::min<uint32_t>(Table1.table().recordCount(), INT32_MAX)));
        progress->setValue(0);

        // Both lists are worked out before anything is written: a sum too
        // large for them is refused with the job table as it was.  The sheet
        // works on the rows as the reset leaves them.
        const bool summaryChecked = widget<QCheckBox>("CheckBox14")->isChecked();
        const bool sheetChecked = widget<QCheckBox>("CheckBox15")->isChecked();
        jc::Rows summary;
        if (summaryChecked) summary = jc::summaryRows(jc::costSummary(Table1.table()));
        std::optional<jc::Sheet> sheet;
        if (sheetChecked) {
            std::map<QString, QString> names;
            tables::Table& chart = Table2.table();
            const int number = chart.requireField("szamlaszam");
            const int name = chart.requireField("szamlanev");
            for (uint32_t r = 0; r < chart.recordCount(); ++r)
                if (!chart.isDeleted(r))
                    names.try_emplace(QString::fromStdString(chart.getText(r, number)).trimmed(),
                                      QString::fromStdString(chart.getText(r, name)));
            sheet = jc::costingSheet(Table1.table(), jc::afterReset(jc::readJobRows(Table4.table())), jobCode, names,
                                     jc::storedDecimals(Table4.table()));
        }

        jc::resetJobTable(Table4.table());
        Table4.refresh();
        if (summaryChecked) {
            report_rows = std::move(summary);
            progress->setValue(progress->maximum());
            kalkulacios_lista();
        }
        if (sheet) {
            progress->setValue(progress->maximum());
            jc::writeBack(Table4.table(), *sheet);
            Table4.refresh();
            report_rows = sheet->reportRows;
            report_header.assign(4, std::vector<QString>(2));
            report_header[1][1] = jobCode;
            report_header[2][1] = jobName;
            utokalkulacio();
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    progress->setValue(0);
}

bool TForm2::kalkulacios_lista() {
    const bool toPrinter = widget<QCheckBox>("CheckBox16")->isChecked();
    std::unique_ptr<ReportFrame> frame =
        reports::beginReport(*this, {QStringLiteral("Kalkulációs lista"), reports::Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const reports::PageGeometry& g = frame->geometry();
    frame->setPageHeader([&](ReportFrame& f) {
        reports::Cegnev(*this, f, g.companyY(), g.companyX());
        f.title(QStringLiteral("Utókalkulációs összesítő"));
        f.setFontSize(8);
        f.rule(g.lineY(2));
        const std::pair<double, const char*> headings[] = {
            {0.05, "Munkaszám"}, {0.203, "Számlaszám"}, {0.39, "Tartozik"}, {0.583, "Követel"}, {0.76, "Egyenleg"},
        };
        for (const auto& [x, text] : headings) f.text(g.x(x), g.lineY(3), QString::fromUtf8(text));
        f.rule(g.lineY(4));
        f.setBodyFont();
        f.y = g.lineY(5);
    });
    const int x1 = g.x(0.0351), x2 = g.x(0.2151), x3 = g.x(0.4224), x4 = g.x(0.6224), x5 = g.x(0.8224);
    for (const jc::SummaryLine& line : jc::summaryLines(report_rows)) {
        ReportFrame& f = *frame;
        if (line.total) {
            f.ensureRoom(2);
            f.rule(f.y);
            f.down();
            f.text(x1, f.y, QStringLiteral(" Összesen :"));
        } else {
            f.beforeRow();
            f.text(x1, f.y, line.cells[1].trimmed());
            f.text(x2, f.y, line.cells[2].trimmed());
        }
        f.text(x3, f.y, line.cells[3].trimmed(), Align::Right);
        f.text(x4, f.y, line.cells[4].trimmed(), Align::Right);
        f.text(x5, f.y, line.cells[5].trimmed(), Align::Right);
        f.down(line.total ? 2 : 1);
    }
    // No counting line: one empty page.
    if (frame->page() == 0) {
        frame->setPageHeader({});
        frame->beforeRow();
    }
    return reports::finishReport(*this, *frame);
}

bool TForm2::utokalkulacio() {
    const bool toPrinter = widget<QCheckBox>("CheckBox16")->isChecked();
    std::unique_ptr<ReportFrame> frame =
        reports::beginReport(*this, {QStringLiteral("utókalkuláció"), reports::Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const reports::PageGeometry& g = frame->geometry();
    auto headerCell = [this](size_t row) { return row < report_header.size() ? cell(report_header[row], 1) : QString(); };
    const int x1 = g.x(0.0351), xValue = g.x(0.2151), xAmount = g.x(0.4224);
    frame->setPageHeader([&](ReportFrame& f) {
        reports::Cegnev(*this, f, g.companyY(), g.companyX());
        f.title(QStringLiteral("Utókalkulációs lap"));
        f.setFontSize(8);
        f.text(x1, g.lineY(2), QStringLiteral("Munka száma :"));
        f.text(xValue, g.lineY(2), headerCell(1));
        f.text(x1, g.lineY(3), QStringLiteral("Munka megnevezése :"));
        f.text(xValue, g.lineY(3), headerCell(2));
        f.text(x1, g.lineY(4), QStringLiteral("Feldolgozás vége :"));
        f.text(xValue, g.lineY(4), headerCell(3));
        f.rule(g.lineY(5));
        f.text(g.x(0.05), g.lineY(6), QStringLiteral("Megnevezés"));
        f.text(g.x(0.403), g.lineY(6), QStringLiteral("Összeg"));
        f.rule(g.lineY(7));
        f.setBodyFont();
        f.y = g.lineY(8);
    });
    for (size_t i = 1; i + 1 < report_rows.size(); ++i) {
        const std::vector<QString>& c = report_rows[i];
        ReportFrame& f = *frame;
        f.beforeRow();
        if (cell(c, 2) == QStringLiteral("-----")) {
            if (i > 1) {
                f.rule(f.y);
                f.down();
                f.ensureRoom();
            }
            f.setStyle(false, false, true);
            f.text(x1, f.y, cell(c, 1));
            f.setBodyFont();
        } else {
            f.text(x1, f.y, cell(c, 1));
            f.text(xAmount, f.y, cell(c, 2) + QStringLiteral(" Ft."), Align::Right);
        }
        f.down();
    }
    if (frame->page() == 0) frame->beforeRow();
    return reports::finishReport(*this, *frame);
}
