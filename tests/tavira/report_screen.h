// What the screen tests of the lists share: viewer starts recorded instead of
// run, the company block the lists print, the PDFs made, and the lines under
// a page's column headings.
#pragma once

#include <QComboBox>
#include <QDir>

#include "company_fixture.h"
#include "pdf_reader.h"
#include "reports/report_frame.h"
#include "tavira1.h"

namespace report_screen {

class ReportScreenTest : public company_fixture::ScreenTest {
protected:
    QList<reports::ViewerStart> viewerStarts_;

    // The viewer's starts are recorded from here on (call in initTestCase).
    void recordViewerStarts() {
        reports::setViewerStarter([this](const reports::ViewerStart& s) {
            viewerStarts_ << s;
            return true;
        });
    }
    static void stopRecordingViewerStarts() { reports::setViewerStarter({}); }

    // The company block the lists print and an installed viewer; no dialog or
    // viewer start counted yet.  withAddressAndTaxNumber: the street line and
    // the tax number too.
    void readyForLists(TForm2& w, bool withAddressAndTaxNumber = true) {
        w.company_data[1] = QStringLiteral("Őrség Fűszer Kft.");
        w.company_data[2] = QStringLiteral("9021 Győr");
        if (withAddressAndTaxNumber) {
            w.company_data[3] = QStringLiteral("Bárány utca 3.");
            w.company_data[7] = QStringLiteral("12345678-2-08");
        }
        w.pdf_viewer = QStringLiteral("/bin/true");
        asked_.clear();
        viewerStarts_.clear();
    }

    // The months and account range of the trial balance and ledger card panel.
    static void setWindow(TForm2& w, int firstMonth, int lastMonth, const QString& from, const QString& to) {
        combo(w, "ComboBox9")->setCurrentIndex(firstMonth - 1);
        combo(w, "ComboBox10")->setCurrentIndex(lastMonth - 1);
        combo(w, "DBLookupCombo3")->setEditText(from);
        combo(w, "DBLookupCombo5")->setEditText(to);
    }

    QStringList pdfsInFolder() const { return QDir(company_->path()).entryList({"_*.pdf"}, QDir::Files); }
    std::vector<pdf_reader::Page> lastPdf() const {
        return viewerStarts_.isEmpty() ? std::vector<pdf_reader::Page>{}
                                       : pdf_reader::read(viewerStarts_.last().arguments.last());
    }
    // The lines under the column headings.
    static QStringList bodyUnder(const pdf_reader::Page& page, const QString& headings) {
        const QStringList lines = page.lines();
        const qsizetype at = lines.indexOf(headings);
        return at < 0 ? QStringList{"<no headings>"} + lines : lines.mid(at + 1);
    }
};

}  // namespace report_screen
