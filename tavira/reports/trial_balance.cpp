// The trial balance ("Főkönyvi kivonat") and its panel Panel_kivonat, which the
// ledger card shares (see trial_balance.h).  The figures are computed by
// trial_balance_logic; this file reads the panel, fills the report arrays and
// draws them through the report frame.
#include "reports/trial_balance.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "reports/report_frame.h"
#include "reports/trial_balance_logic.h"
#include "workspace/workspace.h"

namespace reports {

namespace tb = trial_balance;

namespace {

const QString kPanel = QStringLiteral("Panel_kivonat");
const QString kTrialBalanceCaption = QStringLiteral("Kivonat készítése");
const QString kLedgerCardCaption = QStringLiteral("Karton készítése");
const QString kTitle = QStringLiteral("Főkönyvi kivonat");
const QString kNoData = QStringLiteral("Nincs megjelenítendő adat");


// The chart's accounts in account-number order; the typed text stays.
void fillAccountBox(QComboBox* box, TableComponent& chart) {
    const QString text = box->currentText();
    const QSignalBlocker quiet(box);
    box->clear();
    if (chart.isOpen()) {
        tables::Table& t = chart.table();
        if (tables::Tag* tag = t.tag("szamlaszam")) {
            const int number = t.requireField("szamlaszam");
            const int name = t.requireField("szamlanev");
            for (uint32_t r : tag->order()) {
                if (t.isDeleted(r)) continue;
                const QString n = QString::fromStdString(t.getText(r, number)).trimmed();
                const QString a = QString::fromStdString(t.getText(r, name)).trimmed();
                box->addItem(a.isEmpty() ? n : n + QLatin1Char(' ') + a, n);
            }
        }
    }
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// A bound box's account: its text up to the first blank, trimmed.
QString boundOf(const QComboBox* box, const QString& whenEmpty) {
    const QString text = box->currentText().trimmed();
    const QString number = text.section(QLatin1Char(' '), 0, 0);
    return number.isEmpty() ? whenEmpty : number;
}

QString cell(const std::vector<QString>& row, size_t i) { return i < row.size() ? row[i] : QString(); }

QString amount(int64_t value) { return QString::number(value); }

}  // namespace

TrialBalancePanel::TrialBalancePanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using namespace panel_widgets;
    setObjectName(kPanel);
    QWidget* p = this;
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    ComboBox9 = new QComboBox(p);
    ComboBox9->setObjectName(QStringLiteral("ComboBox9"));
    ComboBox10 = new QComboBox(p);
    ComboBox10->setObjectName(QStringLiteral("ComboBox10"));
    // The twelve month names; a box takes no other text.
    ComboBox9->addItems(tb::monthNames());
    ComboBox10->addItems(tb::monthNames());
    DBLookupCombo3 = newAccountBox(p, "DBLookupCombo3", 10);
    DBLookupCombo5 = newAccountBox(p, "DBLookupCombo5", 10);
    ws_.useWholeNumberKeys(DBLookupCombo3);
    ws_.useWholeNumberKeys(DBLookupCombo5);
    form->addRow(newLabel(p, QStringLiteral("Kezdő könyvelési hónap"), ComboBox9), ComboBox9);
    form->addRow(newLabel(p, QStringLiteral("Utolsó könyvelési hónap"), ComboBox10), ComboBox10);
    form->addRow(newLabel(p, QStringLiteral("Kezdő számlaszám"), DBLookupCombo3), DBLookupCombo3);
    form->addRow(newLabel(p, QStringLiteral("Végső számlaszám"), DBLookupCombo5), DBLookupCombo5);
    outer->addLayout(form);

    CheckBox3 = new QCheckBox(QStringLiteral("Nyomtatás"), p);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    outer->addWidget(CheckBox3);
    auto* buttons = new QHBoxLayout;
    Button19 = addButton(p, buttons, kTrialBalanceCaption, QStringLiteral("Button19"));
    buttons->addStretch();
    outer->addLayout(buttons);

    ProgressBar1 = new QProgressBar(p);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(newLabel(p, QStringLiteral("Feldolgozva"), ProgressBar1));
    barRow->addWidget(ProgressBar1, 1);
    outer->addLayout(barRow);
    outer->addStretch();
    QWidget::setTabOrder(ComboBox9, ComboBox10);
    QWidget::setTabOrder(ComboBox10, DBLookupCombo3);
    QWidget::setTabOrder(DBLookupCombo3, DBLookupCombo5);
    QWidget::setTabOrder(DBLookupCombo5, CheckBox3);
    QWidget::setTabOrder(CheckBox3, Button19);
    connect(Button19, &QPushButton::clicked, this, &TrialBalancePanel::Button19Click);
}

void TrialBalancePanel::Fknyvikivonat1Click() {
    ProgressBar1->setValue(0);
    ws_.mainWindow()->repaint();
    ComboBox9->setCurrentIndex(0);
    ComboBox10->setCurrentIndex(11);
    Button19->setText(kTrialBalanceCaption);
    // The bounds keep their texts; their lists follow the chart.
    fillAccountBox(DBLookupCombo3, ws_.Table2);
    fillAccountBox(DBLookupCombo5, ws_.Table2);
    show();
}

void TrialBalancePanel::Button19Click() {
    if (Button19->text() == kLedgerCardCaption) {
        buildLedgerCard();
        return;
    }
    try {
        const tb::Window window = startAccountReport();
        std::vector<std::vector<QString>>& report_rows = ws_.report_rows;
        report_rows.assign(1, std::vector<QString>(5));

        const tb::Figures figures =
            tb::build(ws_.Table1.table(), ws_.Table2.table(), window,
                      [this](uint64_t done, uint64_t total) { showAccountReportProgress(done, total); });
        for (const tb::AccountRow& r : figures.rows)
            report_rows.push_back({QString(), r.account, r.name, amount(r.debit), amount(r.credit)});
        // The end row, never drawn.
        const tb::AccountRow end = figures.rows.empty() ? tb::AccountRow{} : figures.rows.back();
        report_rows.push_back({QString(), end.account, end.name, amount(end.debit), amount(end.credit)});
        fokonyvi_kivonat(figures.resultTotals);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

tb::Window TrialBalancePanel::startAccountReport() {
    if (!ws_.Table1.isOpen() || !ws_.Table2.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
    // The journal again, with what other programs wrote since.
    ws_.Table1.reopen();
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->repaint();

    tb::Window window;
    window.firstMonth = ComboBox9->currentIndex() + 1;
    window.lastMonth = ComboBox10->currentIndex() + 1;
    window.from = boundOf(DBLookupCombo3, QStringLiteral("0"));
    window.to = boundOf(DBLookupCombo5, QStringLiteral("9"));
    std::vector<std::vector<QString>>& report_header = ws_.report_header;
    report_header.assign(2, std::vector<QString>());
    report_header[1].assign(4, QString());
    const QStringList& months = tb::monthNames();
    report_header[1][2] = months.value(window.firstMonth - 1);
    report_header[1][3] = months.value(window.lastMonth - 1);
    return window;
}

void TrialBalancePanel::showAccountReportProgress(uint64_t done, uint64_t total) {
    QProgressBar* bar = ProgressBar1;
    const int value = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
    // Each move of the bar paints it again, which costs about as much as
    // reading 5,000 journal lines: the bar moves by twentieths, and by
    // hundredths once a tenth of a second has gone since the window last had
    // its turn, so that a quick list is not slowed down by its bar and a long
    // one still shows it moving.  Its end is always shown, and the window
    // handles its events at least every tenth of a second.
    const auto now = std::chrono::steady_clock::now();
    const bool aWhile = now - account_progress_shown_ >= std::chrono::milliseconds(100);
    const int moved = value - bar->value();
    const bool move = value == bar->maximum() || moved >= 50 || (moved >= 10 && aWhile);
    if (!move && !aWhile) return;
    account_progress_shown_ = now;
    if (move) bar->setValue(value);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TrialBalancePanel::fokonyvi_kivonat(const std::array<int64_t, 2>& result_totals) {
    const std::vector<std::vector<QString>>& report_rows = ws_.report_rows;
    const std::vector<std::vector<QString>>& report_header = ws_.report_header;
    // Rows 1 to n-2 are drawn; row 0 and the end row never.
    std::vector<tb::AccountRow> rows;
    for (size_t i = 1; i + 1 < report_rows.size(); ++i) {
        const auto& r = report_rows[i];
        rows.push_back({cell(r, 1), cell(r, 2), cell(r, 3).toLongLong(), cell(r, 4).toLongLong()});
    }
    if (rows.empty()) {
        platform::dialogs::message(ws_.mainWindow(), kNoData);
        ws_.panelki();
        return false;
    }
    // Every sum is made (and one too large refused) before the list's file is begun.
    const tb::Layout layout = tb::layOut(rows);
    const bool toPrinter = CheckBox3->isChecked();
    std::unique_ptr<ReportFrame> frame = beginReport(ws_, {kTitle, Orientation::Portrait, 0.018, 8}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    const int x1 = g.x(0.0701), x2 = g.x(0.16), x3 = g.x(0.5032), x4 = g.x(0.7041), x5 = g.x(0.9041);
    const QString header2 = report_header.size() > 1 ? cell(report_header[1], 2) : QString();
    const QString header3 = report_header.size() > 1 ? cell(report_header[1], 3) : QString();
    const QString period =
        QStringLiteral("20") + ws_.current_year + " " + header2 + QStringLiteral(" - 20") + ws_.current_year + " " + header3;
    const QString date = reportDate();
    // The head of every page: the company, date and page, title and period.
    auto pageHead = [&](ReportFrame& f, int periodFontSize) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
        f.dateAndPageLines(date);
        f.title(kTitle);
        f.setFontSize(periodFontSize);
        f.text(g.x(0.5), g.lineY(2), period, Align::Center);
        f.setFontSize(8);
    };

    frame->setPageHeader([&](ReportFrame& f) {
        pageHead(f, 9);
        f.rule(g.lineY(4));
        f.setStyle(true);
        f.text(g.x(0.102), g.lineY(5), QStringLiteral("Számlászám"));
        f.text(g.x(0.283), g.lineY(5), QStringLiteral("Megnevezés"));
        f.text(g.x(0.4839), g.lineY(5), QStringLiteral("Tartozik"));
        f.text(g.x(0.6807), g.lineY(5), QStringLiteral("Követel"));
        f.text(g.x(0.8676), g.lineY(5), QStringLiteral("Egyenleg"));
        f.rule(g.lineY(6));
        f.setBodyFont();
        f.y = g.lineY(7);
    });
    auto draw = [&](const tb::PrintedLine& line) {
        ReportFrame& f = *frame;
        const bool group = line.kind == tb::PrintedLine::Kind::Group;
        if (group) f.setStyle(true, true, true);
        f.text(x1, f.y, line.label);
        if (group) f.setStyle(true, true);
        f.text(x2, f.y, line.name);
        f.text(x3, f.y, amount(line.debit), Align::Right);
        f.text(x4, f.y, amount(line.credit), Align::Right);
        f.text(x5, f.y, amount(line.balance), Align::Right);
        if (group) f.setStyle(false);
    };

    // Group lines and gaps come after a row's page-break test; each of them
    // makes sure of its own room, so that none is drawn below the page (a
    // change of class near the page's end used to lose its lines there).
    for (const std::vector<tb::PrintedLine>& lines : layout.rows) {
        frame->beforeRow();
        for (const tb::PrintedLine& line : lines) {
            frame->ensureRoom();
            draw(line);
            frame->down(line.linesAfter);
        }
    }
    for (const tb::PrintedLine& line : layout.closing) {
        frame->ensureRoom();
        draw(line);
        frame->down();
    }

    // The summary page.
    frame->setPageHeader([&](ReportFrame& f) {
        f.setStyle(true);
        pageHead(f, 10);
        f.y = g.lineY(5);
    });
    frame->newPage();
    const tb::ClassTotals& c = layout.classes;
    const auto ft = [](int64_t v) { return QString::number(v) + QStringLiteral(" Ft."); };
    struct SummaryLine {
        int line;
        const char* text;
        std::optional<int64_t> value;
        bool underlined = false;
    };
    const SummaryLine summary[] = {
        {5, "Összesítés", std::nullopt, true},
        {6, "TARTOZIK 0-4 :", c.debit04},
        {7, "KÖVETEL 0-4 :", c.credit04},
        {8, "EGYENLEG 0-4 :", c.balance04()},
        {9, "TARTOZIK 5-9 :", c.debit59},
        {10, "KÖVETEL 5-9 :", c.credit59},
        {11, "EGYENLEG 5-9 :", c.balance59()},
        {13, "Főkönyvi egyezőség:", c.balance04() + c.balance59()},
        {15, "Eredmény", std::nullopt, true},
        {16, "TARTOZIK ÖSSZESEN :", result_totals[0]},
        {17, "KÖVETEL ÖSSZESEN :", result_totals[1]},
        {18, "EGYENLEG ÖSSZESEN :", result_totals[1] - result_totals[0]},
    };
    for (const SummaryLine& s : summary) {
        frame->setStyle(true, false, s.underlined);
        frame->text(x1, g.lineY(s.line), QString::fromUtf8(s.text));
        if (s.value) frame->text(x3, g.lineY(s.line), ft(*s.value), Align::Right);
    }
    frame->setStyle(false);
    return finishReport(ws_, *frame);
}

}  // namespace reports
