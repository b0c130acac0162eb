// Job costing and its panel Panel_kalk_lista: the cost summary of every job
// ("Költség összesítés") or the costing sheet of the chosen job ("Kalkulációs
// lap").  The figures come from job_costing_logic; this file reads the
// panel, resets the job table, fills the report arrays and draws them
// through the report frame.  The costing sheet's working rows stay in
// memory: the job table keeps only the keys' sums and the names they lacked.
#include "job_costing.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "platform/dialogs.h"
#include "reports/job_costing_logic.h"
#include "reports/report_frame.h"
#include "tables/layouts.h"
#include "workspace/db_grid.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace reports {

namespace jc = job_costing;

namespace {

// An index past the row's end gives an empty text, so a short row prints blanks.
QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

}  // namespace

// Only the two list boxes and the button are connected; Nyomtatóra is read when a report is drawn,
// and the grid's visibility is set by the menu and the boxes.
JobCostingPanel::JobCostingPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using namespace panel_widgets;
    setObjectName(QStringLiteral("Panel_kalk_lista"));
    auto* outer = new QVBoxLayout(this);
    DBGrid8 = new DbGrid(this);
    DBGrid8->setObjectName(QStringLiteral("DBGrid8"));
    outer->addWidget(DBGrid8, 1);
    CheckBox14 = newCheckBox(this, QStringLiteral("Költség összesítés"), "CheckBox14");
    CheckBox15 = newCheckBox(this, QStringLiteral("Kalkulációs lap"), "CheckBox15");
    CheckBox16 = newCheckBox(this, QStringLiteral("Nyomtatóra"), "CheckBox16");
    for (QCheckBox* c : {CheckBox14, CheckBox15, CheckBox16}) outer->addWidget(c, 0, Qt::AlignLeft);
    ProgressBar3 = new QProgressBar(this);
    ProgressBar3->setObjectName(QStringLiteral("ProgressBar3"));
    outer->addWidget(ProgressBar3);
    auto* buttons = new QHBoxLayout;
    Button31 = addButton(this, buttons, QStringLiteral("Lista készítés"), QStringLiteral("Button31"));
    buttons->addStretch();
    outer->addLayout(buttons);
    QWidget::setTabOrder(DBGrid8, CheckBox14);
    QWidget::setTabOrder(CheckBox14, CheckBox15);
    QWidget::setTabOrder(CheckBox15, CheckBox16);
    QWidget::setTabOrder(CheckBox16, Button31);
    connect(CheckBox14, &QCheckBox::clicked, this, &JobCostingPanel::CheckBox14Click);
    connect(CheckBox15, &QCheckBox::clicked, this, &JobCostingPanel::CheckBox15Click);
    connect(Button31, &QPushButton::clicked, this, &JobCostingPanel::Button31Click);
}

// The job list is opened exclusively, filtered to tipus_kod 1, with the grid hidden; on any
// exception the error is shown and the panel stays hidden.
void JobCostingPanel::Utkalkulci1Click() {
    try {
        DBGrid8->bind(&ws_.Table4, ws_.job_grid_columns);
        ws_.Table4.openFile(ws_.companyFile(QString::fromUtf8(tables::layout::kJobs.data())), tables::OpenMode::Exclusive);
        ws_.Table4.setFilter("tipus_kod=1");
        ws_.Table4.first();
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    DBGrid8->hide();
    show();
}

// Unchecking does nothing, so the boxes exclude each other only when one is checked; with neither
// checked the button still resets the job table and draws nothing.
void JobCostingPanel::CheckBox14Click() {
    if (!CheckBox14->isChecked()) return;
    CheckBox15->setChecked(false);
    DBGrid8->hide();
}

// The grid is shown only for the costing sheet, whose job is the row the grid shows.
void JobCostingPanel::CheckBox15Click() {
    if (!CheckBox15->isChecked()) return;
    CheckBox14->setChecked(false);
    DBGrid8->show();
}

void JobCostingPanel::Button31Click() {
    TableComponent& journal = ws_.Table1;
    TableComponent& jobs = ws_.Table4;
    try {
        // Both the journal and the chart of accounts must be open; otherwise the error dialog is
        // the only result.
        if (!journal.isOpen() || !ws_.Table2.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        // The chosen job: the row the job list shows.
        QString jobCode, jobName;
        // The job is read while the grid still shows the user's row, before openFile below reopens
        // the job table; with no row the code stays empty and no group counts as the job's.
        if (jobs.isOpen() && jobs.hasRecord()) {
            jobCode = jobs.text("m_szam");
            jobName = jobs.text("megnevezes");
        }
        journal.reopen();  // with what other programs wrote since
        // The munkaszam tag's key is the job code and account, the pair the summary groups by.
        journal.setTag("munkaszam");
        DBGrid8->bind(&jobs, {{QStringLiteral("Munka kódja"), QStringLiteral("m_szam"), 250},
                              {QStringLiteral("Megnevezés"), QStringLiteral("megnevezes"), 350}});
        jobs.openFile(ws_.companyFile(QString::fromUtf8(tables::layout::kJobs.data())), tables::OpenMode::Exclusive, "m_szam");
        ws_.report_rows.clear();
        // QProgressBar takes an int range, so the record count is clamped to INT32_MAX; the bar
        // jumps to its end only when a list is ready, and returns to 0 after success or failure.
        ProgressBar3->setRange(0, static_cast<int>(std::min<uint32_t>(journal.table().recordCount(), INT32_MAX)));
        ProgressBar3->setValue(0);

        // Both lists are worked out before anything is written: a sum too
        // large for them is refused with the job table as it was.  The sheet
        // works on the rows as the reset leaves them.
        const bool summaryChecked = CheckBox14->isChecked();
        const bool sheetChecked = CheckBox15->isChecked();
        jc::Rows summary;
        if (summaryChecked) summary = jc::summaryRows(jc::costSummary(journal.table()));
        std::optional<jc::Sheet> sheet;
        if (sheetChecked) {
            // Account names, keyed by the trimmed number with the first live record of a number
            // kept, fill the sheet rows that have no name.
            std::map<QString, QString> names;
            tables::Table& chart = ws_.Table2.table();
            const int number = chart.requireField("szamlaszam");
            const int name = chart.requireField("szamlanev");
            for (uint32_t r = 0; r < chart.recordCount(); ++r)
                if (!chart.isDeleted(r))
                    names.try_emplace(QString::fromStdString(chart.getText(r, number)).trimmed(),
                                      QString::fromStdString(chart.getText(r, name)));
            // afterReset gives the rows as resetJobTable will leave them, so the sheet, record
            // numbers included, is worked out on that state before the table is written;
            // storedDecimals rounds the shares as osszeg holds them.
            sheet = jc::costingSheet(journal.table(), jc::afterReset(jc::readJobRows(jobs.table())), jobCode, names,
                                     jc::storedDecimals(jobs.table()));
        }

        // The reset runs whenever nothing above threw, even with neither box checked; refresh lets
        // the grid show the zeroed table.
        jc::resetJobTable(jobs.table());
        jobs.refresh();
        if (summaryChecked) {
            ws_.report_rows = std::move(summary);
            ProgressBar3->setValue(ProgressBar3->maximum());
            kalkulacios_lista();
        }
        if (sheet) {
            ProgressBar3->setValue(ProgressBar3->maximum());
            // writeBack runs on the reset table and finds the rows by the record numbers read
            // before the reset.
            jc::writeBack(jobs.table(), *sheet);
            jobs.refresh();
            ws_.report_rows = sheet->reportRows;
            // There are four header rows of two cells: [1][1] and [2][1] hold the job's code and
            // name, and [3][1], the processing end, stays empty.
            ws_.report_header.assign(4, std::vector<QString>(2));
            ws_.report_header[1][1] = jobCode;
            ws_.report_header[2][1] = jobName;
            utokalkulacio();
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    ProgressBar3->setValue(0);
}

bool JobCostingPanel::kalkulacios_lista() {
    const bool toPrinter = CheckBox16->isChecked();
    std::unique_ptr<ReportFrame> frame =
        beginReport(ws_, {QStringLiteral("Kalkulációs lista"), Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    // The header callback draws the company, the title and the column headings, and leaves f.y at
    // the first body line.
    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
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
    for (const jc::SummaryLine& line : jc::summaryLines(ws_.report_rows)) {
        ReportFrame& f = *frame;
        if (line.total) {
            // Room for two lines is ensured so that a total's rule and text stay on one page; the
            // total then steps two lines, leaving a gap before the next job.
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
        // The header is cleared first, so the page that beforeRow opens holds no headings.
        frame->setPageHeader({});
        frame->beforeRow();
    }
    return finishReport(ws_, *frame);
}

bool JobCostingPanel::utokalkulacio() {
    const bool toPrinter = CheckBox16->isChecked();
    std::unique_ptr<ReportFrame> frame =
        beginReport(ws_, {QStringLiteral("utókalkuláció"), Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    // headerCell guards against a report_header shorter than four rows.
    auto headerCell = [this](size_t row) {
        return row < ws_.report_header.size() ? cell(ws_.report_header[row], 1) : QString();
    };
    const int x1 = g.x(0.0351), xValue = g.x(0.2151), xAmount = g.x(0.4224);
    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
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
    // The first and last report rows are the empty frame rows that costingSheet adds, so only the
    // rows between them are drawn.
    for (size_t i = 1; i + 1 < ws_.report_rows.size(); ++i) {
        const std::vector<QString>& c = ws_.report_rows[i];
        ReportFrame& f = *frame;
        f.beforeRow();
        // A "-----" in cell 2 marks a section heading. Each heading after the first gets a rule
        // and a line of space, and is drawn in the style setStyle sets before the body font
        // returns.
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
    // An empty sheet still opens one page, with its header kept.
    if (frame->page() == 0) frame->beforeRow();
    return finishReport(ws_, *frame);
}

}  // namespace reports
