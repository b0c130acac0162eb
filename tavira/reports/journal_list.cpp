// The journal list ("Főkönyvi napló") and its panel Panel_naplo (see
// journal_list.h).  The lines are chosen by journal_list_logic; this file
// reads the panel and draws each line through the report frame as the
// journal is read, so that no list holds more than the page being drawn.
#include "reports/journal_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <stdexcept>

#include "workspace/panel_widgets.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/journal_list_logic.h"
#include "reports/report_frame.h"
#include "workspace/workspace.h"

namespace reports {

namespace jl = journal_list;

namespace {

const QString kPanel = QStringLiteral("Panel_naplo");
const QString kTitle = QStringLiteral("Főkönyvi napló");

// The partners by name, each with its code.
void fillPartnerBox(QComboBox* box, TableComponent& partners) {
    const QVariant chosen = box->currentData();
    // Blocks the box's signals so that clearing it and adding items do not report selection
    // changes.
    const QSignalBlocker quiet(box);
    box->clear();
    // When the partner table is closed the box stays empty, and the earlier choice is lost.
    if (!partners.isOpen()) return;
    tables::Table& t = partners.table();
    const int code = t.requireField("partnerkod");
    const int name = t.requireField("nev");
    auto add = [&](uint32_t r) {
        if (!t.isDeleted(r))
            box->addItem(QString::fromStdString(t.getText(r, name)).trimmed(),
                         QVariant::fromValue<qlonglong>(t.get(r, code).asInt()));
    };
    // The "nev" tag gives alphabetical order when it exists; otherwise the records come in
    // physical order.
    if (tables::Tag* byName = t.tag("nev")) {
        for (uint32_t r : byName->order()) add(r);
    } else {
        for (uint32_t r = 0; r < t.recordCount(); ++r) add(r);
    }
    // If the earlier code is gone, findData returns -1 and nothing is chosen; a run then uses
    // partner 0, which matches no posting.
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

}  // namespace

JournalListPanel::JournalListPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    using namespace panel_widgets;
    setObjectName(kPanel);
    QWidget* p = this;
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    Edit35 = addEdit(p, form, QStringLiteral("Sorszámtól"), QStringLiteral("Edit35"));
    Edit36 = addEdit(p, form, QStringLiteral("Sorszámig"), QStringLiteral("Edit36"));
    // The posting range boxes accept whole numbers only, which postingNumberOf reads.
    ws_.useWholeNumberKeys(Edit35);
    ws_.useWholeNumberKeys(Edit36);
    outer->addLayout(form);

    CheckBox4 = new QCheckBox(QStringLiteral("          Egy partner"), p);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    DBLookupCombo6 = new QComboBox(p);
    DBLookupCombo6->setObjectName(QStringLiteral("DBLookupCombo6"));
    DBLookupCombo6->setMinimumContentsLength(30);
    auto* partnerRow = new QHBoxLayout;
    partnerRow->addWidget(CheckBox4);
    partnerRow->addWidget(DBLookupCombo6, 1);
    outer->addLayout(partnerRow);

    CheckBox5 = new QCheckBox(QStringLiteral("       Nyomtatás"), p);
    CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
    outer->addWidget(CheckBox5);
    auto* buttons = new QHBoxLayout;
    Button20 = addButton(p, buttons, QStringLiteral("Napló készítése"), QStringLiteral("Button20"));
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    QWidget::setTabOrder(Edit35, Edit36);
    QWidget::setTabOrder(Edit36, CheckBox4);
    QWidget::setTabOrder(CheckBox4, DBLookupCombo6);
    QWidget::setTabOrder(DBLookupCombo6, CheckBox5);
    QWidget::setTabOrder(CheckBox5, Button20);
    connect(Button20, &QPushButton::clicked, this, &JournalListPanel::Button20Click);
}

// Fills the range with 1 up to the last posting number. If reading the journal fails, the error is
// shown and the upper bound stays 0.
void JournalListPanel::Napl1Click() {
    int64_t last = 0;
    try {
        if (ws_.Table1.isOpen()) last = jl::lastPostingNumber(ws_.Table1.table());
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
    Edit35->setText(QStringLiteral("1"));
    Edit36->setText(QString::number(last));
    // The partner list is refilled each time the panel opens, so partners added since then appear.
    fillPartnerBox(DBLookupCombo6, ws_.Table3);
    show();
}

void JournalListPanel::Button20Click() {
    try {
        // Thrown here so the catch below shows the message.
        if (!ws_.Table1.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        ws_.Table1.reopen();    // with what other programs wrote since
        ws_.Table1.setTag({});  // the journal in posting order, and left so

        const QString first = Edit35->text().trimmed();
        const QString last = Edit36->text().trimmed();
        std::vector<std::vector<QString>>& report_header = ws_.report_header;
        // Row 1, cells 2 and 3, hold the range as typed; naplo reads them back for the page
        // header.
        report_header.assign(2, std::vector<QString>());
        report_header[1].assign(4, QString());
        report_header[1][2] = first;
        report_header[1][3] = last;

        // Bounds that are not numbers become 0: "abc" to "10" selects postings 0 to 10.
        jl::Selection selection{jl::postingNumberOf(first), jl::postingNumberOf(last), std::nullopt};
        if (CheckBox4->isChecked()) {
            // No partner chosen: no posting is of that partner.
            const QVariant code = DBLookupCombo6->currentData();
            selection.partner = code.isValid() ? code.toLongLong() : 0;
        }
        // The lines go to the page as they are read; report_rows keeps none.
        ws_.report_rows.clear();
        naplo(selection);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

bool JournalListPanel::naplo(const jl::Selection& selection) {
    const bool toPrinter = CheckBox5->isChecked();
    std::unique_ptr<ReportFrame> frame = beginReport(ws_, {kTitle, Orientation::Portrait, 0.018, 6}, toPrinter);
    // No frame means the report could not begin, and the run ends as failed.
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    // Column positions are fractions of the page width, turned into coordinates by the page
    // geometry.
    const int xSide = g.x(0.0151), xPosting = g.x(0.0424), xHeadAccount = g.x(0.1132), xAccount = g.x(0.2041),
              xDate = g.x(0.3041), xAmount = g.x(0.471), xText = g.x(0.4841), xDocument = g.x(0.6841),
              xPartner = g.x(0.8041);
    // An empty cell stands in when report_header is shorter than expected, so the header shows " -
    // " rather than failing.
    auto headerCell = [&report_header = ws_.report_header](size_t i) {
        return report_header.size() > 1 && i < report_header[1].size() ? report_header[1][i] : QString();
    };
    const QString range = headerCell(2) + QStringLiteral(" - ") + headerCell(3);

    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
        f.title(kTitle);
        f.setFontSize(10);
        f.text(g.x(0.5), g.lineY(1), range, Align::Center);
        f.setFontSize(6);
        f.rule(g.lineY(3));
        const std::pair<double, const char*> headings[] = {
            {0.03, "Sorszám"},      {0.103, "Számlaszám"},  {0.1939, "Ell.száml."},       {0.3051, "Dátum"},
            {0.41, "Összeg"},       {0.5339, "Megnevezés"}, {0.6807, "Bizonylat száma"}, {0.86, "Partner"},
        };
        for (const auto& [x, text] : headings) f.text(g.x(x), g.lineY(4), QString::fromUtf8(text));
        f.rule(g.lineY(5));
        f.setBodyFont();
        f.y = g.lineY(6);
    });

    // Each printed line calls beforeRow before anything is drawn. A head and its first item share
    // one line, so the head's columns sit left of the item's.
    jl::LineMaker lines([&](const jl::PrintedLine& line) {
        frame->beforeRow();
        ReportFrame& f = *frame;
        if (const auto& head = line.head) {
            f.text(xSide, f.y, head->debit ? QStringLiteral("T") : QStringLiteral("K"));
            f.text(xPosting, f.y, QString::number(head->posting));
            f.text(xHeadAccount, f.y, head->account);
        }
        if (const auto& item = line.item) {
            f.text(xAccount, f.y, item->account.trimmed());
            f.text(xDate, f.y, item->date.trimmed());
            f.text(xAmount, f.y, QString::number(item->amount), Align::Right);
            // Descriptions are cut to 22 characters to fit before the document column.
            f.text(xText, f.y, item->description.trimmed().left(22));
            f.text(xDocument, f.y, item->document.trimmed());
            f.text(xPartner, f.y, item->partner.trimmed());
        }
        f.down();
    });
    // Entries go straight from the journal into the line maker, so only the posting being read is
    // held.
    jl::forEachEntry(ws_.Table1.table(), selection, platform::registry::shortDateFormat(),
                     [&](const jl::Entry& e) { lines.add(e); });
    // Prints a final head line that no item followed.
    lines.finish();
    // An empty list still has its page with the header.
    if (frame->page() == 0) frame->beforeRow();
    // The closing rule under the last line needs room on the page first.
    frame->ensureRoom();
    frame->rule(frame->y);
    return finishReport(ws_, *frame);
}

}  // namespace reports
