// The correction screen offscreen, driven by objectName: the settled lines on
// the first page and their unlinking, the partner-change stepper with its
// "Csere", "Tovább", "Törlés" and "Kilépés", the amount search, and the swap
// of the last posting with its preparation.
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "books/links.h"
#include "company_fixture.h"
#include "correction_fixture.h"
#include "platform/dialogs.h"
#include "posting/correction.h"
#include "posting/correction_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tavira1.h"

namespace {
using correction_fixture::Line;
using platform::dialogs::Request;
namespace layout = tables::layout;

layout::SettlementLink link(int64_t posting, int64_t line, int64_t amount) { return {posting, line, amount}; }

// Four balanced postings: an invoice of Alfa Kft. (1) paid in full by posting
// 2, and an invoice of Béta Bt. (2) paid in part by posting 4.
//   recno 0..2: 1/1 head, 1/2 item 10000 + VAT 2700, 1/3 VAT line
//   recno 3, 4: 2/1 head, 2/2 payment 12700
//   recno 5..7: 3/1 head, 3/2 item 100000 + VAT 27000, 3/3 VAT line 27000
//   recno 8, 9: 4/1 head, 4/2 payment 50000
const std::vector<Line> kPostings = {
    {1, 1, 12700, 0, {}, {}, "", "1/1"},
    {1, 2, 10000, 2700, {link(2, 2, 12700)}, 1, "N", "1/2"},
    {1, 3, 2700, 0, {}, {}, "", "1/3"},
    {2, 1, 12700, 0, {}, {}, "", "2/1"},
    {2, 2, 12700, 0, {link(1, 2, 12700)}, 1, "", "2/2"},
    {3, 1, 127000, 0, {}, {}, "", "3/1"},
    {3, 2, 100000, 27000, {link(4, 2, 50000)}, 2, "N", "3/2"},
    {3, 3, 27000, 0, {}, {}, "", "3/3"},
    {4, 1, 50000, 0, {}, {}, "", "4/1"},
    {4, 2, 50000, 0, {link(3, 2, 50000)}, 2, "", "4/2"},
};
}  // namespace

class CorrectionScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::filesystem::path path(std::string_view name) const { return file(name).toStdString(); }
    std::filesystem::path journal() const { return path(layout::kJournal); }

    void newCompany() {
        newCompanyFolder({.partners = {{1, "Alfa Kft."}, {2, "Béta Bt."}}});
        correction_fixture::writeLines(journal(), kPostings);
    }

    std::unique_ptr<TForm2> openScreen() {
        auto w = showWindow();  // the activation opens the company right after the first show
        w->findChild<QAction*>("Sztvezets1")->trigger();
        asked_.clear();
        return w;
    }

    static QTabWidget* pages(TForm2& w) { return w.findChild<QTabWidget*>("Pagecontrol1"); }
    static std::vector<uint32_t> rows(TForm2& w, const char* grid) {
        std::vector<uint32_t> out;
        auto* model = w.findChild<DbGrid*>(grid)->tableModel();
        for (int i = 0; i < model->rowCount(); ++i) out.push_back(model->recnoAt(i));
        return out;
    }
    std::unique_ptr<tables::Table> readJournal() const {
        return tables::Table::open(journal(), tables::OpenMode::ReadOnly);
    }
    static uint32_t at(const tables::Table& t, int64_t posting, int64_t line) {
        return books::findLine(t, posting, line).value();
    }

    // Starts the stepper on posting and plays one action at each line where it
    // waits; an action ends the wait itself.  What the partner and amount
    // fields showed at each wait is returned.
    QStringList step(TForm2& w, const QString& posting, std::vector<std::function<void()>> actions) {
        QStringList shown;
        size_t next = 0;
        std::optional<uint32_t> handled;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &w, [&] {
            const posting::CorrectionPanel& c = w.correctionPanel();
            if (c.partner_change_wait != 1 || !c.partner_change_line || c.partner_change_line == handled) return;
            handled = c.partner_change_line;
            shown << edit(w, "Edit81")->text() + " | " + edit(w, "Edit83")->text();
            if (next < actions.size()) actions[next++]();
            else button(w, "Button46")->click();  // a wait nobody expected: leave
        });
        poll.start();
        QTimer::singleShot(10000, &w, [&] { w.close(); });  // never hang the run
        edit(w, "Edit78")->setText(posting);
        button(w, "Button48")->click();
        poll.stop();
        return shown;
    }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
    }
    void init() { confirmAnswer_ = platform::dialogs::kYes; }

    // The screen opens on its first page with the settled lines; "Szétvezetés"
    // undoes the settlements of the line under the cursor on both sides.
    void theFirstPageUnlinksTheLineUnderTheCursor() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(2);
        w->findChild<QAction*>("Sztvezets1")->trigger();
        QVERIFY(w->correctionPanel().isVisible());
        QCOMPARE(pages(*w)->currentIndex(), 0);
        QCOMPARE(rows(*w, "DBGrid10"), (std::vector<uint32_t>{1, 4, 6, 9}));

        QVERIFY(w->Table1.moveTo(6));  // 3/2
        button(*w, "Button45")->click();
        QCOMPARE(texts(), QStringList{});
        QCOMPARE(rows(*w, "DBGrid10"), (std::vector<uint32_t>{1, 4}));
        auto t = readJournal();
        for (auto [posting, line] : {std::pair{3, 2}, {4, 2}}) {
            const uint32_t r = at(*t, posting, line);
            QCOMPARE(QString::fromStdString(t->get(r, "rend_tetel").asText()), QString());
            QCOMPARE(t->get(r, "rendezve").asInt(), 0);
            QVERIFY(!t->get(r, "kiegyenlit").asBool());
        }
        QCOMPARE(correction_fixture::settlementProblems(*t), std::vector<std::string>{});
    }

    // Posting 1: no stop at the head line; the item shows Alfa Kft. and its
    // gross, gets Béta Bt. by "Csere"; the VAT line has no partner.
    void theStepperStopsAtTheItemsAndTheVatLine() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(1);
        bool restricted = false, searchOff = false, changeOn = false;
        const QStringList shown = step(*w, "1",
                                       {[&] {
                                            restricted = !w->menuBar()->isEnabled();
                                            searchOff = !button(*w, "Button48")->isEnabled();
                                            changeOn = button(*w, "Button47")->isEnabled();
                                            edit(*w, "Edit82")->setText("bét");  // the partner search
                                            button(*w, "Button47")->click();
                                            QCOMPARE(edit(*w, "Edit81")->text(), QString("Béta Bt."));
                                            button(*w, "Button49")->click();
                                        },
                                        [&] { button(*w, "Button49")->click(); }});
        QCOMPARE(shown, (QStringList{"Alfa Kft. | 12700", " | 2700"}));
        QVERIFY(restricted && searchOff && changeOn);
        QCOMPARE(edit(*w, "Edit78")->text(), QString());
        QCOMPARE(edit(*w, "Edit81")->text(), QString());
        QVERIFY(w->menuBar()->isEnabled());
        QVERIFY(!button(*w, "Button47")->isEnabled());
        auto t = readJournal();
        QCOMPARE(t->get(at(*t, 1, 2), "partnerkod").asInt(), 2);
        QVERIFY(t->get(at(*t, 1, 3), "partnerkod").isNull());
        QVERIFY(t->get(at(*t, 1, 1), "partnerkod").isNull());
    }

    // "Törlés" takes the partner and the settlements of the line; its
    // counterpart loses its link to it too, and the stepper goes on no more.
    void removingThePartnerUndoesTheLinesSettlements() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(1);
        const QStringList shown = step(*w, "2", {[&] { button(*w, "Button51")->click(); }});
        QCOMPARE(shown, QStringList{"Alfa Kft. | 12700"});
        auto t = readJournal();
        const uint32_t line = at(*t, 2, 2);
        QVERIFY(t->get(line, "partnerkod").isNull());
        QCOMPARE(t->get(line, "rendezve").asInt(), 0);
        QVERIFY(!t->get(line, "kiegyenlit").asBool());
        QCOMPARE(QString::fromStdString(t->get(at(*t, 1, 2), "rend_tetel").asText()), QString());
        QCOMPARE(correction_fixture::settlementProblems(*t), std::vector<std::string>{});
    }

    void theStepperRefusesWhatItCannotStepThrough() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(1);
        const std::string before = correction_fixture::bytesOf(journal());
        QCOMPARE(step(*w, "9", {}), QStringList{});
        QCOMPARE(edit(*w, "Edit81")->text(), QString("Ismeretlen iktatószám"));
        QCOMPARE(w->correctionPanel().partner_change_wait, 0);
        QCOMPARE(step(*w, "", {}), QStringList{});
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].kind, Request::Kind::Message);
        // "Csere" and "Törlés" change nothing while the stepper does not wait.
        w->Table3.first();
        w->correctionPanel().Button47Click();
        w->correctionPanel().Button51Click();
        QCOMPARE(correction_fixture::bytesOf(journal()), before);
    }

    // "Kilépés" while the stepper waits ends it and hides the panel.
    void leavingEndsTheStepper() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(1);
        const QStringList shown = step(*w, "3", {[&] { button(*w, "Button46")->click(); }});
        QCOMPARE(shown, QStringList{"Béta Bt. | 127000"});
        QVERIFY(!w->correctionPanel().isVisible());
        QVERIFY(!w->correctionPanel().partner_change_running);
        QVERIFY(w->menuBar()->isEnabled());
        QVERIFY(button(*w, "Button48")->isEnabled());
    }

    void theAmountSearchListsAmountsAndVat() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(2);
        edit(*w, "Edit84")->setText("27000");
        button(*w, "Button50")->click();
        QVERIFY(w->findChild<DbGrid*>("DBGrid12")->isVisible());
        QCOMPARE(rows(*w, "DBGrid12"), (std::vector<uint32_t>{6, 7}));
        edit(*w, "Edit84")->setText("12700");
        button(*w, "Button50")->click();
        QCOMPARE(rows(*w, "DBGrid12"), (std::vector<uint32_t>{0, 3, 4}));
    }

    // Choosing the swap page asks first; "Nem" goes back to the first page.
    void theSwapPageAsksFirst() {
        newCompany();
        auto w = openScreen();
        confirmAnswer_ = platform::dialogs::kNo;
        pages(*w)->setCurrentIndex(3);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].caption, QString("Csere megerősítése"));
        QCOMPARE(asked_[0].text, QString("Folytatja a cserét ?"));
        QCOMPARE(pages(*w)->currentIndex(), 0);
        QVERIFY(!w->correctionPanel().isVisible());
        QVERIFY(!std::filesystem::exists(path("temp.dbf")));
    }

    // Posting 4 takes the place of posting 2: the links that named 4 name 2,
    // the invoice that posting 2 paid is open again, the journal ends with 3.
    void theSwapMovesTheLastPostingAndItsLinks() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(3);
        QCOMPARE(texts(), QStringList{"Folytatja a cserét ?"});
        QCOMPARE(edit(*w, "Edit53")->text(), QString("4"));
        QCOMPARE(correction_fixture::bytesOf(path("temp.dbf")), correction_fixture::bytesOf(journal()));
        QVERIFY(w->Table1.isOpen() && !w->Table1.filter());

        edit(*w, "Edit52")->setText("2");
        asked_.clear();
        button(*w, "Button61")->click();
        QCOMPARE(texts(), QStringList{"kész"});
        QVERIFY(w->Table1.isOpen());
        QCOMPARE(edit(*w, "Edit53")->text(), QString("3"));
        QCOMPARE(edit(*w, "Edit52")->text(), QString());
        auto t = readJournal();
        QCOMPARE(QString::fromStdString(t->get(at(*t, 2, 2), "megnevezes").asText()), QString("4/2"));
        QCOMPARE(QString::fromStdString(t->get(at(*t, 2, 2), "rend_tetel").asText()), QString("3;2;50000;\r\n"));
        QCOMPARE(QString::fromStdString(t->get(at(*t, 3, 2), "rend_tetel").asText()), QString("2;2;50000;\r\n"));
        QCOMPARE(t->get(at(*t, 1, 2), "rendezve").asInt(), 0);
        QVERIFY(!books::findLine(*t, 4, 1));
        QCOMPARE(correction_fixture::settlementProblems(*t), std::vector<std::string>{});
        // The same numbers again: posting 3 is now the last one, and 2 ... a
        // swap that cannot be made says so and changes nothing.
        t.reset();
        const std::string after = correction_fixture::bytesOf(journal());
        asked_.clear();
        edit(*w, "Edit52")->setText("3");
        button(*w, "Button61")->click();
        QCOMPARE(texts(), QStringList{"Az eredeti és az új iktatószám azonos: nincs mit cserélni."});
        QCOMPARE(correction_fixture::bytesOf(journal()), after);
        // "Újraindítás" closes the program.
        button(*w, "Button60")->click();
        QVERIFY(w->closing());
    }

    // The swap page's Edit52 and Edit53 are the only widgets of those names.
    void theSwapEditsAreTheOnlyOnesOfTheirNames() {
        newCompany();
        auto w = openScreen();
        auto* correction = &w->correctionPanel();
        for (const char* name : {"Edit52", "Edit53"}) {
            QCOMPARE(w->findChildren<QLineEdit*>(name).size(), qsizetype(1));
            QVERIFY(correction->isAncestorOf(edit(*w, name)));
        }
    }

    void theSwapWithoutAJournal() {
        newCompany();
        auto w = openScreen();
        pages(*w)->setCurrentIndex(3);
        std::filesystem::remove(journal());
        asked_.clear();
        edit(*w, "Edit52")->setText("2");
        button(*w, "Button61")->click();
        QCOMPARE(texts(), QStringList{"Nincs ilyen adattábla"});
    }
};

QTEST_MAIN(CorrectionScreen)
#include "test_correction_screen.moc"
