// The book check (Panel_ellenorzes): four passes over the company's books,
// each shown by a status panel that turns lime green when it is done.  The
// rules are in book_check_logic.
//
// Widgets of the panel:
//   Edit70 "Iktatószám :" (read-only), CheckBox17 "Hibás összevezetés
//   szétbontása", Button34 "ellenörzés"; the status panels Panel2
//   "Összegek ellenőrzése", Panel3 "Összevezetések ellenőrzése", Panel5
//   "Számlatükör ellenőrzése", Panel4 "ÁFA ellenőrzése".
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "posting/book_check_logic.h"
#include "tables/layouts.h"
#include "tables/schema.h"
#include "tavira1.h"

namespace fs = std::filesystem;

namespace {

const QString kPanel = QStringLiteral("Panel_ellenorzes");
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

void TForm2::buildBookCheckPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    panel_widgets::addEdit(p, form, QStringLiteral("Iktatószám :"), QStringLiteral("Edit70"))->setReadOnly(true);
    outer->addLayout(form);
    auto* repair = new QCheckBox(QStringLiteral("Hibás összevezetés szétbontása"), p);
    repair->setObjectName(QStringLiteral("CheckBox17"));
    outer->addWidget(repair);
    for (const auto& s : kStatus) {
        auto* status = new QLabel(QString::fromUtf8(s[1]), p);
        status->setObjectName(QString::fromUtf8(s[0]));
        status->setAutoFillBackground(true);
        status->setFrameShape(QFrame::Panel);
        status->setAlignment(Qt::AlignCenter);
        // Room above and below the text inside the frame: the accents of
        // capitals ("Ö") are not cut by it.
        status->setMargin(3);
        outer->addWidget(status);
    }
    QPushButton* run = panel_widgets::newButton(p, QStringLiteral("ellenörzés"), QStringLiteral("Button34"));
    outer->addWidget(run, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(run, &QPushButton::clicked, this, &TForm2::Button34Click);
}

void TForm2::resetBookCheckStatus() {
    for (const auto& s : kStatus) setColour(widget<QLabel>(s[0]), menuColour());
}

void TForm2::Knyvelsellenrzse1Click() {
    resetBookCheckStatus();
    panel(kPanel)->show();
}

void TForm2::Button34Click() {
    mode = modes::kBookCheck;
    resetBookCheckStatus();
    auto* posting = widget<QLineEdit>("Edit70");
    auto phaseDone = [this](int phase) { setColour(widget<QLabel>(kStatus[phase][0]), kDone); };
    try {
        if (!Table1.isOpen()) throw tables::TableError("A napló nincs megnyitva.");
        bookcheck::Events events;
        events.finding = [this](const QString& text) { platform::dialogs::message(this, text); };
        events.reading = [posting](int64_t n) { posting->setText(QString::number(n)); };
        bookcheck::BookCheck check(Table1.table(), events);

        check.checkAmounts();
        phaseDone(0);

        check.checkLinks(widget<QCheckBox>("CheckBox17")->isChecked());
        Table1.refresh();
        phaseDone(1);

        checkChartAgainstReference();
        phaseDone(2);

        check.fillVatRates();
        Table1.refresh();
        phaseDone(3);
    } catch (const std::exception& e) {
        posting->clear();
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
        return;
    }
    posting->clear();
    platform::dialogs::message(this, QStringLiteral("Ellenőrzés befejezve"));
    panelki();
}

// The reference chart is fetched anew when the update server answers; a
// failed fetch keeps the one the folder holds (the download goes to a
// temporary file and replaces it only when whole) and is not reported.  The
// fetch has the time the start-up's fetches have in all, so a server that
// stalls or trickles holds the check no longer, and a chart larger than
// kReferenceChartSizeLimit is dropped.
void TForm2::checkChartAgainstReference() {
    namespace files = platform::update_files;
    {
        platform::UpdateServerOptions options = update_server_options;
        platform::FetchBudget budget(kStartUpFetchTime);
        options.deadline = budget.start();
        platform::UpdateServer server(options);
        if (server.connect()) {
            server.fetch(files::remote(files::kReferenceChart), data_folder, files::kReferenceChart,
                         files::kReferenceChartSizeLimit);
            server.disconnect();
        }
    }
    const fs::path reference = companyFile(files::kReferenceChart);
    if (!tables::resolvePath(reference)) return;
    auto ref = tables::Table::open(reference, tables::OpenMode::Shared);
    const fs::path chartFile = companyFile(QString::fromUtf8(tables::layout::kChart.data()));
    if (Table2.isOpen() && Table2.pointsAt(chartFile)) {
        bookcheck::completeChart(Table2.table(), *ref);
        Table2.refresh();
    } else {
        auto chart = tables::Table::open(chartFile, tables::OpenMode::Shared);
        bookcheck::completeChart(*chart, *ref);
    }
}
