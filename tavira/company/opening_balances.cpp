// The opening-balance transfer: the open company's opening entries appended
// to the journal of another folder (normally the same company in the next
// year's program folder).  The entries are computed by the books layer, as
// the year-change program computes them.
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt_texts.h"
#include "books/year_change.h"
#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

using panel_widgets::addButton;
using panel_widgets::addEdit;

void TForm2::buildOpeningBalancePanel() {
    QWidget* p = panel(QStringLiteral("panel_nyitoadatok"));
    auto* layout = new QVBoxLayout(p);
    auto* title = new QLabel(QStringLiteral("Nyitó adatok átadása"), p);
    layout->addWidget(title);
    auto* form = new QFormLayout;
    addEdit(p, form, QStringLiteral("2023-as tavira könyvtár neve"), QStringLiteral("Edit86"));
    addEdit(p, form, QStringLiteral("Nyitó számlaszám"), QStringLiteral("Edit89"))->setText(QStringLiteral("491"));
    auto* date = new QDateEdit(QDate::currentDate(), p);
    date->setObjectName(QStringLiteral("DateTimePicker1"));
    date->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    date->setCalendarPopup(true);
    platform::useHungarianCalendar(date);
    form->addRow(QStringLiteral("Nyitás dátuma"), date);
    auto* bar = new QProgressBar(p);
    bar->setObjectName(QStringLiteral("ProgressBar6"));
    form->addRow(bar);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    QPushButton* start = addButton(p, buttons, QStringLiteral("Start"), QStringLiteral("Button52"));
    QPushButton* leave = addButton(p, buttons, QStringLiteral("kilépés"), QStringLiteral("Button53"));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
    connect(start, &QPushButton::clicked, this, &TForm2::Nyitegyenlegektadsa1Click);
    connect(leave, &QPushButton::clicked, this, &TForm2::panelki);
}

void TForm2::NyitoAdatokShow() {
    panelki();
    panel(QStringLiteral("panel_nyitoadatok"))->show();
}

void TForm2::Nyitegyenlegektadsa1Click() {
    QWidget* p = panel(QStringLiteral("panel_nyitoadatok"));
    const QString target = p->findChild<QLineEdit*>(QStringLiteral("Edit86"))->text().trimmed();
    const QString account = p->findChild<QLineEdit*>(QStringLiteral("Edit89"))->text().trimmed();
    const QDate date = p->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"))->date();
    auto* bar = p->findChild<QProgressBar*>(QStringLiteral("ProgressBar6"));

    Table1.close();
    Table5.close();
    try {
        books::TransferResult result;
        if (!target.isEmpty()) {
            // The chart as the program holds it open; read on its own otherwise.
            const auto chartFile = companyFile(QString::fromUtf8(tables::layout::kChart.data()));
            std::unique_ptr<tables::Table> ownChart;
            if (!Table2.isOpen() || !Table2.pointsAt(chartFile))
                ownChart = tables::Table::open(chartFile, tables::OpenMode::ReadOnly);
            result = books::transferOpening(data_folder.toStdString(), ownChart ? *ownChart : Table2.table(), target.toStdString(), account,
                                            date,
                                            [bar](int done, int total) {
                                                bar->setMaximum(total);
                                                bar->setValue(done);
                                                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                            });
        }
        if (!result.targetFound) {
            platform::dialogs::message(this, QStringLiteral("Hibás nyitókönytár"));
            return;
        }
        current_month = result.month;
        platform::dialogs::message(this, QStringLiteral("Átadás befejezve"));
        // Both components again on their tables, in physical order.
        for (TableComponent* component : {&Table1, &Table5})
            if (!component->file().empty()) {
                component->setTag({});
                component->reopen();
            }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromStdString(tables::userText(e.what())));
    }
    panelki();
}
