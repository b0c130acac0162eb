// The ledger card ("Főkönyvi számla"): made on the trial balance's panel
// Panel_kivonat when Button19's caption is "Karton készítése".  The cards are
// computed by ledger_card_logic; this file reads the panel and draws each
// line through the report frame, one account a page, as it is read from the
// journal, so that no card is held whole.
#include <QCheckBox>
#include <QPushButton>
#include <memory>
#include <stdexcept>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "reports/ledger_card_logic.h"
#include "reports/report_frame.h"
#include "reports/trial_balance.h"
#include "reports/trial_balance_logic.h"
#include "workspace/workspace.h"

namespace reports {

namespace lc = ledger_card;

namespace {

const QString kLedgerCardCaption = QStringLiteral("Karton készítése");
const QString kTitle = QStringLiteral("Főkönyvi számla");

}  // namespace

void TrialBalancePanel::Fknyvikarton1Click() {
    // The trial balance's opening of the panel (progress, months, the account
    // boxes), then the card's caption.
    Fknyvikivonat1Click();
    Button19->setText(kLedgerCardCaption);
}

void TrialBalancePanel::buildLedgerCard() {
    try {
        const lc::Window window = startAccountReport();
        const lc::Cards cards(ws_.Table1.table(), ws_.Table2.table(), window,
                              [this](uint64_t done, uint64_t total) { showAccountReportProgress(done, total); });
        // The lines go to the pages as they are read; report_rows keeps none.
        ws_.report_rows.clear();
        fokonyvi_szamla(cards);
    } catch (const std::exception& e) {
        platform::dialogs::error(ws_.mainWindow(), QString::fromUtf8(e.what()));
    }
}

bool TrialBalancePanel::fokonyvi_szamla(const lc::Cards& cards) {
    if (cards.empty()) {
        platform::dialogs::message(ws_.mainWindow(), QStringLiteral("Nincs megjelenítendő adat"));
        ws_.panelki();
        return false;
    }
    const bool toPrinter = CheckBox3->isChecked();
    std::unique_ptr<ReportFrame> frame = beginReport(ws_, {kTitle, Orientation::Portrait, 0.018, 6}, toPrinter);
    if (!frame) return false;
    const PageGeometry& g = frame->geometry();
    const int xPosting = g.x(0.0751), xDate = g.x(0.0924), xContra = g.x(0.1832), xDocument = g.x(0.2541),
              xText = g.x(0.3741), xDebit = g.x(0.6232), xCredit = g.x(0.7441), xBalance = g.x(0.8441),
              xPartner = g.x(0.8541);
    auto headerCell = [&report_header = ws_.report_header](size_t i) {
        return report_header.size() > 1 && i < report_header[1].size() ? report_header[1][i] : QString();
    };
    const QString period = QStringLiteral("20") + ws_.current_year + " " + headerCell(2) + QStringLiteral(" - 20") +
                           ws_.current_year + " " + headerCell(3);
    const QString date = reportDate();
    QString accountTitle;  // of the account whose rows the page holds

    frame->setPageHeader([&](ReportFrame& f) {
        Cegnev(ws_, f, g.companyY(), g.companyX());
        f.dateAndPageLines(date);
        f.title(kTitle);
        f.setFontSize(10);
        f.text(g.x(0.5), g.lineY(2), period, Align::Center);
        f.setFontSize(6);
        f.text(g.x(0.0186), g.lineY(4), accountTitle);
        f.rule(g.lineY(5));
        const std::pair<double, const char*> headings[] = {
            {0.03, "Ikt.szám"},  {0.103, "Dátum"},    {0.1639, "Ell.száml."}, {0.2407, "Bizonylat sz."},
            {0.3976, "Megnevezés"}, {0.5739, "Tartozik"}, {0.6807, "Követel"}, {0.7876, "Egyenleg"},
            {0.8676, "Partner"},
        };
        for (const auto& [x, text] : headings) f.text(g.x(x), g.lineY(6), QString::fromUtf8(text));
        f.rule(g.lineY(7));
        f.setBodyFont();
        f.y = g.lineY(8);
    });

    auto draw = [&](const lc::PrintedRow& row) {
        accountTitle = row.title;
        // Every account starts a page; a full page goes on with its title.
        frame->beforeRow(row.opening);
        ReportFrame& f = *frame;
        const lc::Line& l = row.line;
        if (row.opening) {
            f.text(xDocument, f.y, QStringLiteral("Nyitó egyenleg"));
        } else {
            f.text(xPosting, f.y, QString::number(l.posting), Align::Right);
            f.text(xDate, f.y, l.date.trimmed());
            f.text(xContra, f.y, l.contra.trimmed());
            if (row.longDocument) {
                f.setFontSize(4);
                f.text(xDocument, f.y + 3, l.document.trimmed());
                f.setBodyFont();
            } else {
                f.text(xDocument, f.y, l.document.trimmed());
            }
            f.text(xText, f.y, l.description.trimmed().left(20));
            f.text(xPartner, f.y, l.partner.trimmed());
        }
        // The opening row shows both sides, a line only its own.
        if (row.opening || l.debit) f.text(xDebit, f.y, QString::number(row.debit), Align::Right);
        if (row.opening || !l.debit) f.text(xCredit, f.y, QString::number(row.credit), Align::Right);
        f.text(xBalance, f.y, QString::number(row.balance), Align::Right);
        f.down();
    };
    lc::forEachPrintedRow(cards, platform::registry::shortDateFormat(), draw,
                          [this](uint64_t done, uint64_t total) { showAccountReportProgress(done, total); });
    return finishReport(ws_, *frame);
}

}  // namespace reports
