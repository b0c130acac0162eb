// Deletion of the last posting (Panel_torles): the journal's last line is
// shown, and "Törlés" deletes the trailing run of its posting after a
// question.  The rules and the writes are in books/deletion.
//
// Widgets of the panel, all fields read-only:
//   Edit43 "Iktatószám", Edit44 "Megnevezés", Edit45 "Összeg",
//   Edit46 "Bizonylatszám", Edit47 "Dátum"; Button24 "Törlés"
#include "posting/deletion.h"

#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "books/deletion.h"
#include "books/settlement_note.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tables/layouts.h"
#include "workspace/panel_widgets.h"
#include "workspace/workspace.h"

namespace {

// The fields of the panel: edit, caption, journal field.
struct Field {
    // A pointer to member, so the constructor and Knyvelstrlse1Click can walk all five edits in
    // one loop. The order of kFields is the order of the form's rows.
    QLineEdit* posting::DeletionPanel::*edit;
    const char* name;
    const char* caption;
    const char* field;
};
using P = posting::DeletionPanel;
// Each entry gives the widget's object name, its row caption, and the journal column that
// shownText formats for it.
const Field kFields[] = {
    {&P::Edit43, "Edit43", "Iktatószám", "iktatoszam"}, {&P::Edit44, "Edit44", "Megnevezés", "megnevezes"},
    {&P::Edit45, "Edit45", "Összeg", "osszeg"},         {&P::Edit46, "Edit46", "Bizonylatszám", "biz_szam"},
    {&P::Edit47, "Edit47", "Dátum", "sz_datum"},
};

// Reads the journal component's current record. With no current record every field shows empty.
// osszeg is shown as a whole number. sz_datum is empty when null or invalid, otherwise formatted
// in the registry's short date format. iktatoszam is empty when null, and any other field is its
// text trimmed.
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

namespace posting {

// Builds a heading label, the five read-only rows, and the left-aligned button. The closing
// stretch keeps them at the top of the panel.
DeletionPanel::DeletionPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_torles"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(panel_widgets::newLabel(this, QStringLiteral("Törölhető könyvelés:"), nullptr, QStringLiteral("Label_torles")));
    auto* form = new QFormLayout;
    for (const Field& f : kFields) {
        this->*f.edit = panel_widgets::addEdit(this, form, QString::fromUtf8(f.caption), QString::fromUtf8(f.name));
        (this->*f.edit)->setReadOnly(true);
    }
    outer->addLayout(form);
    Button24 = panel_widgets::newButton(this, QStringLiteral("Törlés"), QStringLiteral("Button24"));
    outer->addWidget(Button24, 0, Qt::AlignLeft);
    outer->addStretch();
    connect(Button24, &QPushButton::clicked, this, &DeletionPanel::Button24Click);
}

// The shown line is reset first, so any failure or an empty journal leaves deletion_last_recno at
// -1, and Button24Click then refuses.
void DeletionPanel::Knyvelstrlse1Click() {
    TableComponent& Table1 = ws_.Table1;
    ws_.panelki();  // as the menu does: every panel hidden, the journal unfiltered and in physical order
    deletion_posting = 0;
    deletion_last_recno = -1;
    try {
        if (Table1.isOpen()) {
            // An interrupted settlement is completed before the last line is chosen. refresh lets
            // the component see what that wrote, and last() puts the component on the record that
            // shownText reads.
            books::completeInterruptedSettlement(Table1.table());
            Table1.refresh();
            Table1.last();
            // lastLine gives nothing when the last line has a null iktatoszam. The posting then
            // stays 0 and the record -1.
            if (auto last = deletion::lastLine(Table1.table())) {
                deletion_posting = last->posting;
                deletion_last_recno = last->recno;
            }
        }
    } catch (const std::exception& e) {
        // The error is reported, but the panel is still filled and shown.
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // The fields come from Table1's current record even when lastLine found no deletable posting.
    for (const Field& f : kFields) (this->*f.edit)->setText(shownText(Table1, f.field));
    show();
}

void DeletionPanel::Button24Click() {
    // Declining only hides the panels; nothing is written.
    if (!platform::dialogs::confirm(ws_.mainWindow(), QStringLiteral("Törlés megerősítése"), QStringLiteral("Törölhetem ?"))) {
        ws_.panelki();
        return;
    }
    TableComponent& Table1 = ws_.Table1;
    try {
        // A record of -1 means the menu found no deletable line when the panel was filled.
        if (!Table1.isOpen() || deletion_last_recno < 0) {
            platform::dialogs::message(ws_.mainWindow(), QStringLiteral("A naplóban nincs törölhető könyvelés."));
        } else {
            // The shown record and posting are passed in, so deleteLastPosting can refuse if
            // another program changed the journal after the panel was filled. The cast relies on
            // the check above that the record is not negative.
            const deletion::Result r = deletion::deleteLastPosting(
                Table1.table(), ws_.companyFile(QString::fromUtf8(tables::layout::kSettings.data())),
                {static_cast<uint32_t>(deletion_last_recno), deletion_posting});
            // Refreshed after a refusal as well, since deleteLastPosting may already have
            // completed an interrupted settlement.
            Table1.refresh();
            if (!r.refusal.isEmpty()) platform::dialogs::message(ws_.mainWindow(), r.refusal);
        }
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    // Cleared in every outcome, so another deletion needs the menu to choose the last line again.
    deletion_posting = 0;
    deletion_last_recno = -1;
    ws_.panelki();
}

}  // namespace posting
