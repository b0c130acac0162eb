// The book check (Panel_ellenorzes); the widgets are named in book_check.h.
#include "posting/book_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "posting/book_check_logic.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace fs = std::filesystem;

namespace {

// The status panels in the order of the phases.
const char* const kStatus[][2] = {{"Panel2", "Összegek ellenőrzése"},
                                  {"Panel3", "Összevezetések ellenőrzése"},
                                  {"Panel5", "Számlatükör ellenőrzése"},
                                  {"Panel4", "ÁFA ellenőrzése"}};

const QColor kDone(0x00, 0xFF, 0x00);  // lime green

QColor menuColour() { return QApplication::palette("QMenu").color(QPalette::Window); }

void setColour(QLabel* status, const QColor& colour) {
    QPalette p = status->palette();
    p.setColor(QPalette::Window, colour);
    status->setPalette(p);
}

}  // namespace

namespace posting {

BookCheckPanel::BookCheckPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_ellenorzes"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    Edit70 = panel_widgets::addEdit(this, form, QStringLiteral("Iktatószám :"), QStringLiteral("Edit70"));
    Edit70->setReadOnly(true);
    outer->addLayout(form);
    CheckBox17 = new QCheckBox(QStringLiteral("Hibás összevezetés szétbontása"), this);
    CheckBox17->setObjectName(QStringLiteral("CheckBox17"));
    outer->addWidget(CheckBox17);
    for (size_t i = 0; i < status.size(); ++i) {
        auto* label = new QLabel(QString::fromUtf8(kStatus[i][1]), this);
        label->setObjectName(QString::fromUtf8(kStatus[i][0]));
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Panel);
        label->setAlignment(Qt::AlignCenter);
        // Room above and below the text inside the frame: the accents of
        // capitals ("Ö") are not cut by it.
        label->setMargin(3);
        outer->addWidget(label);
        status[i] = label;
    }
    Button34 = panel_widgets::newButton(this, QStringLiteral("ellenörzés"), QStringLiteral("Button34"));
    outer->addWidget(Button34, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(Button34, &QPushButton::clicked, this, &BookCheckPanel::Button34Click);
}

void BookCheckPanel::resetBookCheckStatus() {
    for (QLabel* s : status) setColour(s, menuColour());
}

void BookCheckPanel::Knyvelsellenrzse1Click() {
    resetBookCheckStatus();
    show();
}

void BookCheckPanel::Button34Click() {
    TableComponent& Table1 = ws_.Table1;
    ws_.mode = modes::kBookCheck;
    resetBookCheckStatus();
    QLineEdit* posting = Edit70;
    auto phaseDone = [this](int phase) { setColour(status[static_cast<size_t>(phase)], kDone); };
    try {
        if (!Table1.isOpen()) throw tables::TableError("A napló nincs megnyitva.");
        bookcheck::Events events;
        events.finding = [this](const QString& text) { platform::dialogs::message(ws_.mainWindow(), text); };
        events.reading = [posting](int64_t n) { posting->setText(QString::number(n)); };
        bookcheck::BookCheck check(Table1.table(), events);

        check.checkAmounts();
        phaseDone(0);

        check.checkLinks(CheckBox17->isChecked());
        Table1.refresh();
        phaseDone(1);

        checkChartAgainstReference();
        phaseDone(2);

        check.fillVatRates();
        Table1.refresh();
        phaseDone(3);
    } catch (const std::exception& e) {
        posting->clear();
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
        return;
    }
    posting->clear();
    platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Ellenőrzés befejezve"));
    ws_.panelki();
}

// The reference chart is fetched anew when the update server answers; a
// failed fetch keeps the one the folder holds (the download goes to a
// temporary file and replaces it only when whole) and is not reported.  The
// fetch has the time the start-up's fetches have in all, so a server that
// stalls or trickles holds the check no longer, and a chart larger than
// kReferenceChartSizeLimit is dropped.
void BookCheckPanel::checkChartAgainstReference() {
    namespace files = platform::update_files;
    TableComponent& Table2 = ws_.Table2;
    {
        platform::UpdateServerOptions options = ws_.update_server_options;
        platform::FetchBudget budget(Workspace::kStartUpFetchTime);
        options.deadline = budget.start();
        platform::UpdateServer server(options);
        if (server.connect()) {
            server.fetch(files::remote(files::kReferenceChart), ws_.data_folder, files::kReferenceChart,
                         files::kReferenceChartSizeLimit);
            server.disconnect();
        }
    }
    const fs::path reference = ws_.companyFile(files::kReferenceChart);
    if (!tables::resolvePath(reference)) return;
    auto ref = tables::Table::open(reference, tables::OpenMode::Shared);
    const fs::path chartFile = ws_.companyFile(QString::fromUtf8(tables::layout::kChart.data()));
    if (Table2.isOpen() && Table2.pointsAt(chartFile)) {
        bookcheck::completeChart(Table2.table(), *ref);
        Table2.refresh();
    } else {
        auto chart = tables::Table::open(chartFile, tables::OpenMode::Shared);
        bookcheck::completeChart(*chart, *ref);
    }
}

}  // namespace posting
