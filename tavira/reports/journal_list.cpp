// The journal list ("Főkönyvi napló") and its panel Panel_naplo: the range of
// posting numbers, the one-partner choice and the target.  The lines are
// chosen by journal_list_logic; this file reads the panel and draws each
// line through the report frame as the journal is read, so that no list
// holds more than the page being drawn.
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
#include "tavira1.h"

namespace jl = reports::journal_list;
using reports::Align;
using reports::ReportFrame;

namespace {

const QString kPanel = QStringLiteral("Panel_naplo");
const QString kTitle = QStringLiteral("Főkönyvi napló");

// The partners by name, each with its code.
void fillPartnerBox(QComboBox* box, TableComponent& partners) {
    const QVariant chosen = box->currentData();
    const QSignalBlocker quiet(box);
    box->clear();
    if (!partners.isOpen()) return;
    tables::Table& t = partners.table();
    const int code = t.requireField("partnerkod");
    const int name = t.requireField("nev");
    auto add = [&](uint32_t r) {
        if (!t.isDeleted(r))
            box->addItem(QString::fromStdString(t.getText(r, name)).trimmed(),
                         QVariant::fromValue<qlonglong>(t.get(r, code).asInt()));
    };
    if (tables::Tag* byName = t.tag("nev")) {
        for (uint32_t r : byName->order()) add(r);
    } else {
        for (uint32_t r = 0; r < t.recordCount(); ++r) add(r);
    }
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

}  // namespace

void TForm2::buildJournalListPanel() {
    using namespace panel_widgets;
    QWidget* p = panel(kPanel);
    auto* outer = new QVBoxLayout(p);
    auto* form = new QFormLayout;
    QLineEdit* from = addEdit(p, form, QStringLiteral("Sorszámtól"), QStringLiteral("Edit35"));
    QLineEdit* to = addEdit(p, form, QStringLiteral("Sorszámig"), QStringLiteral("Edit36"));
    useWholeNumberKeys(from);
    useWholeNumberKeys(to);
    outer->addLayout(form);

    auto* onePartner = new QCheckBox(QStringLiteral("          Egy partner"), p);
    onePartner->setObjectName(QStringLiteral("CheckBox4"));
    auto* partner = new QComboBox(p);
    partner->setObjectName(QStringLiteral("DBLookupCombo6"));
    partner->setMinimumContentsLength(30);
    auto* partnerRow = new QHBoxLayout;
    partnerRow->addWidget(onePartner);
    partnerRow->addWidget(partner, 1);
    outer->addLayout(partnerRow);

    auto* print = new QCheckBox(QStringLiteral("       Nyomtatás"), p);
    print->setObjectName(QStringLiteral("CheckBox5"));
    outer->addWidget(print);
    auto* buttons = new QHBoxLayout;
    QPushButton* make = addButton(p, buttons, QStringLiteral("Napló készítése"), QStringLiteral("Button20"));
    buttons->addStretch();
    outer->addLayout(buttons);
    outer->addStretch();
    QWidget::setTabOrder(from, to);
    QWidget::setTabOrder(to, onePartner);
    QWidget::setTabOrder(onePartner, partner);
    QWidget::setTabOrder(partner, print);
    QWidget::setTabOrder(print, make);
    connect(make, &QPushButton::clicked, this, &TForm2::Button20Click);
}

void TForm2::Napl1Click() {
    int64_t last = 0;
    try {
        if (Table1.isOpen()) last = jl::lastPostingNumber(Table1.table());
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
    widget<QLineEdit>("Edit35")->setText(QStringLiteral("1"));
    widget<QLineEdit>("Edit36")->setText(QString::number(last));
    fillPartnerBox(widget<QComboBox>("DBLookupCombo6"), Table3);
    panel(kPanel)->show();
}

void TForm2::Button20Click() {
    try {
        if (!Table1.isOpen()) throw std::runtime_error("A könyvelés táblái nincsenek megnyitva");
        Table1.reopen();  // with what other programs wrote since
        Table1.setTag({});  // the journal in posting order, and left so

        const QString first = widget<QLineEdit>("Edit35")->text().trimmed();
        const QString last = widget<QLineEdit>("Edit36")->text().trimmed();
        report_header.assign(2, std::vector<QString>());
        report_header[1].assign(4, QString());
        report_header[1][2] = first;
        report_header[1][3] = last;

        jl::Selection selection{jl::postingNumberOf(first), jl::postingNumberOf(last), std::nullopt};
        if (widget<QCheckBox>("CheckBox4")->isChecked()) {
            // No partner chosen: no posting is of that partner.
            const QVariant code = widget<QComboBox>("DBLookupCombo6")->currentData();
            selection.partner = code.isValid() ? code.toLongLong() : 0;
        }
        // The lines go to the page as they are read; report_rows keeps none.
        report_rows.clear();
        naplo(selection);
    } catch (const std::exception& e) {
        platform::dialogs::error(this, QString::fromUtf8(e.what()));
    }
}

bool TForm2::naplo(const jl::Selection& selection) {
    const bool toPrinter = widget<QCheckBox>("CheckBox5")->isChecked();
    std::unique_ptr<ReportFrame> frame = reports::beginReport(*this, {kTitle, reports::Orientation::Portrait, 0.018, 6}, toPrinter);
    if (!frame) return false;
    const reports::PageGeometry& g = frame->geometry();
    const int xSide = g.x(0.0151), xPosting = g.x(0.0424), xHeadAccount = g.x(0.1132), xAccount = g.x(0.2041),
              xDate = g.x(0.3041), xAmount = g.x(0.471), xText = g.x(0.4841), xDocument = g.x(0.6841),
              xPartner = g.x(0.8041);
    auto headerCell = [this](size_t i) {
        return report_header.size() > 1 && i < report_header[1].size() ? report_header[1][i] : QString();
    };
    const QString range = headerCell(2) + QStringLiteral(" - ") + headerCell(3);

    frame->setPageHeader([&](ReportFrame& f) {
        reports::Cegnev(*this, f, g.companyY(), g.companyX());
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
            f.text(xText, f.y, item->description.trimmed().left(22));
            f.text(xDocument, f.y, item->document.trimmed());
            f.text(xPartner, f.y, item->partner.trimmed());
        }
        f.down();
    });
    jl::forEachEntry(Table1.table(), selection, platform::registry::shortDateFormat(),
                     [&](const jl::Entry& e) { lines.add(e); });
    lines.finish();
    // An empty list still has its page with the header.
    if (frame->page() == 0) frame->beforeRow();
    frame->ensureRoom();
    frame->rule(frame->y);
    return reports::finishReport(*this, *frame);
}
