// The opening-balance transfer; see opening_balances.h.
#include "company/opening_balances.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "books/year_change.h"
#include "platform/dialogs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace company {

using panel_widgets::addButton;
using panel_widgets::addEdit;

// Lays out the target-folder, opening-account (prefilled with 491) and date edits, a progress bar
// and two buttons. Start runs the transfer; kilépés only calls ws_.panelki().
OpeningBalancePanel::OpeningBalancePanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("panel_nyitoadatok"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Nyitó adatok átadása"), this);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    Edit86 = addEdit(this, form, QStringLiteral("2023-as tavira könyvtár neve"), QStringLiteral("Edit86"));
    Edit89 = addEdit(this, form, QStringLiteral("Nyitó számlaszám"), QStringLiteral("Edit89"));
    Edit89->setText(QStringLiteral("491"));
    DateTimePicker1 = panel_widgets::newDatePicker(this, "DateTimePicker1");
    form->addRow(QStringLiteral("Nyitás dátuma"), DateTimePicker1);
    ProgressBar6 = new QProgressBar(this);
    ProgressBar6->setObjectName(QStringLiteral("ProgressBar6"));
    form->addRow(ProgressBar6);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Button52 = addButton(this, buttons, QStringLiteral("Start"), QStringLiteral("Button52"));
    Button53 = addButton(this, buttons, QStringLiteral("kilépés"), QStringLiteral("Button53"));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(Button52, &QPushButton::clicked, this, &OpeningBalancePanel::Nyitegyenlegektadsa1Click);
    connect(Button53, &QPushButton::clicked, this, [this] { ws_.panelki(); });
}

void OpeningBalancePanel::NyitoAdatokShow() {
    ws_.panelki();
    show();
}

// Reads the three inputs once, then runs books::transferOpening against the chart. An empty target
// skips the transfer and leaves result default-constructed, so the message shown then follows its
// targetFound default. ws_.panelki() runs after success or an error, but not after the
// wrong-folder message, which returns early.
void OpeningBalancePanel::Nyitegyenlegektadsa1Click() {
    const QString target = Edit86->text().trimmed();
    const QString account = Edit89->text().trimmed();
    const QDate date = DateTimePicker1->date();
    QProgressBar* bar = ProgressBar6;
    QWidget* parent = ws_.mainWindow();

    // The journal and Table5 components are closed for the transfer and are reopened only in the
    // success loop below.
    ws_.Table1.close();
    ws_.Table5.close();
    try {
        books::TransferResult result;
        if (!target.isEmpty()) {
            // The chart as the program holds it open; read on its own otherwise.
            const auto chartFile = ws_.companyFile(QString::fromUtf8(tables::layout::kChart.data()));
            // ownChart stays null when Table2 already has the chart file open. Otherwise it owns a
            // read-only table that lives until the end of the try block, past the transfer call.
            std::unique_ptr<tables::Table> ownChart;
            if (!ws_.Table2.isOpen() || !ws_.Table2.pointsAt(chartFile))
                ownChart = tables::Table::open(chartFile, tables::OpenMode::ReadOnly);
            result = books::transferOpening(ws_.data_folder.toStdString(), ownChart ? *ownChart : ws_.Table2.table(),
                                            target.toStdString(), account, date, [bar](int done, int total) {
                                                bar->setMaximum(total);
                                                bar->setValue(done);
                                                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                            });
        }
        if (!result.targetFound) {
            platform::dialogs::message(parent, QStringLiteral("Hibás nyitókönytár"));
            return;
        }
        // The callback is optional; when it is set, it receives the month the transfer reports.
        if (ws_.posting_month_changed) ws_.posting_month_changed(result.month);
        platform::dialogs::message(parent, QStringLiteral("Átadás befejezve"));
        // Both components again on their tables, in physical order.
        for (TableComponent* component : {&ws_.Table1, &ws_.Table5})
            if (!component->file().empty()) {
                component->setTag({});
                component->reopen();
            }
    } catch (const std::exception& e) {
        // The exception text goes through tables::userText before it is shown; execution then
        // reaches ws_.panelki() below.
        platform::dialogs::error(parent, QString::fromStdString(tables::userText(e.what())));
    }
    ws_.panelki();
}

}  // namespace company
