// Deletion of the last posting (Panel_torles): the journal's last line is
// shown, and "Törlés" deletes the trailing run of its posting after a
// question.  The rules and the writes are in books/deletion.
//
// Widgets of the panel, all fields read-only:
//   Edit43 "Iktatószám", Edit44 "Megnevezés", Edit45 "Összeg",
//   Edit46 "Bizonylatszám", Edit47 "Dátum"; Button24 "Törlés"
#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "books/deletion.h"
#include "books/settlement_note.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {

const QString kPanel = QStringLiteral("Panel_torles");

// The fields of the panel: edit, caption, journal field.
struct Field {
    const char* edit;
    const char* caption;
    const char* field;
};
const Field kFields[] = {
    {"Edit43", "Iktatószám", "iktatoszam"}, {"Edit44", "Megnevezés", "megnevezes"}, {"Edit45", "Összeg", "osszeg"},
    {"Edit46", "Bizonylatszám", "biz_szam"}, {"Edit47", "Dátum", "sz_datum"},
};

QString shownText(const TableComponent& journal, std::string_view field) {
    if (!journal.hasRecord()) return {};
    const tables::Value v = journal.get(field);
    if (field == "osszeg") return QString::number(v.asInt());
    if (field == "sz_datum") {
        const auto d = v.isNull() ? std::nullopt : v.asDate();
        if (!d || !d->valid()) return {};
        return QDate(d->year, d->month, d->day).toString(platform::registry::shortDateFormat());
    }
    if (field == "iktatoszam") return v.isNull() ? QString() : QString::number(v.asInt());
    return journal.text(field).trimmed();
}

}  // namespace

void TForm2::buildDeletionPanel() {
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    outer->addWidget(panel_widgets::newLabel(p, QStringLiteral("Törölhető könyvelés:"), nullptr, QStringLiteral("Label_torles")));
    auto* form = new QFormLayout;
    for (const Field& f : kFields)
        panel_widgets::addEdit(p, form, QString::fromUtf8(f.caption), QString::fromUtf8(f.edit))->setReadOnly(true);
    outer->addLayout(form);
    QPushButton* remove = panel_widgets::newButton(p, QStringLiteral("Törlés"), QStringLiteral("Button24"));
    outer->addWidget(remove, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(remove, &QPushButton::clicked, this, &TForm2::Button24Click);
}

void TForm2::Knyvelstrlse1Click() {
    panelki();  // as the menu does: every panel hidden, the journal unfiltered and in physical order
    deletion_posting = 0;
    deletion_last_recno = -1;
    try {
        if (Table1.isOpen()) {
            books::completeInterruptedSettlement(Table1.table());
            Table1.refresh();
            Table1.last();
            if (auto last = deletion::lastLine(Table1.table())) {
                deletion_posting = last->posting;
                deletion_last_recno = last->recno;
            }
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    for (const Field& f : kFields) widget<QLineEdit>(f.edit)->setText(shownText(Table1, f.field));
    panel(kPanel)->show();
}

void TForm2::Button24Click() {
    if (!platform::dialogs::confirm(this, QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"))) {
        panelki();
        return;
    }
    try {
        if (!Table1.isOpen() || deletion_last_recno < 0) {
            platform::dialogs::message(this, QStringLiteral("A naplóban nincs törölhető könyvelés."));
        } else {
            const deletion::Result r = deletion::deleteLastPosting(
                Table1.table(), companyFile(QString::fromUtf8(tables::layout::kSettings.data())),
                {static_cast<uint32_t>(deletion_last_recno), deletion_posting});
            Table1.refresh();
            if (!r.refusal.isEmpty()) platform::dialogs::message(this, r.refusal);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    deletion_posting = 0;
    deletion_last_recno = -1;
    panelki();
}
