// The deletion of the last posting offscreen, driven by objectName: the last
// line shown, the question, the counterparts mended, the current month set
// back, and a posting that is no longer last refused.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <iterator>

#include "company/users.h"
#include "company_fixture.h"
#include "platform/dialogs.h"
#include "posting/deletion.h"
#include "settlement_fixture.h"
#include "tables/cursor.h"
#include "tavira1.h"

namespace {

using settlement_fixture::Line;
namespace layout = tables::layout;

// Two open invoice items of Béta Bt. (months 3 and 4); posting 3 (month 5)
// pays the first in full and 3 000 of the second, which has earlier links of
// -500 and 1 270 besides.
std::vector<Line> paidInvoices() {
    return {
        {1, 1, "311", "", true, 10000, "Számla 1 fej", 0, 0, 0, {}, 3},
        {1, 2, "9111", "311", false, 10000, "Számla 1", 2, 0, 10000, {{3, 2, 10000}}, 3},
        {2, 1, "311", "", true, 5000, "Számla 2 fej", 0, 0, 0, {}, 4},
        {2, 2, "9111", "311", false, 5000, "Számla 2", 2, 0, 3770, {{3, 3, 3000}, {1, 1, -500}, {2, 1, 1270}}, 4},
        {3, 1, "384", "", true, 13000, "Bank", 0, 0, 0, {}, 5},
        {3, 2, "311", "384", false, 10000, "Fizetés 1", 2, 0, 10000, {{1, 2, 10000}}, 5},
        {3, 3, "311", "384", false, 3000, "Fizetés 2", 2, 0, 3000, {{2, 2, 3000}}, 5},
    };
}

}  // namespace

class DeletionScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openScreen(const std::vector<Line>& lines, int64_t month = 5) {
        company_ = std::make_unique<QTemporaryDir>();
        settlement_fixture::newCompany(company_->path(), month, lines);
        auto w = showWindow();  // the activation opens the company
        w->findChild<QAction*>("Knyvelstrlse1")->trigger();
        asked_.clear();
        return w;
    }

    static void pressDelete(TForm2& w) { click(w, "Button24"); }

    std::string bytes(std::string_view name) const {
        std::string out;
        for (const char* ext : {".dbf", ".dbt"}) {
            std::ifstream in(settlement_fixture::file(company_->path(), name).replace_extension(ext), std::ios::binary);
            out += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }

    int64_t currentMonth() const {
        auto t = tables::Table::open(settlement_fixture::file(company_->path(), layout::kSettings), tables::OpenMode::ReadOnly);
        tables::Cursor c(*t);
        return c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}) ? c.getInt("ertek1") : -1;
    }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
    }

    void init() { confirmAnswer_ = platform::dialogs::kYes; }

    void showsTheLastLine() {
        auto w = openScreen(paidInvoices());
        QWidget* p = &w->deletionPanel();
        QVERIFY(p->isVisible());
        bool title = false;
        for (QLabel* l : p->findChildren<QLabel*>()) title = title || l->text() == "Törölhető könyvelés:";
        QVERIFY(title);
        struct Field {
            const char* name;
            const char* caption;
            const char* shown;
        };
        for (const Field& f : {Field{"Edit43", "Iktatószám", "3"}, Field{"Edit44", "Megnevezés", "Fizetés 2"},
                               Field{"Edit45", "Összeg", "3000"}, Field{"Edit46", "Bizonylatszám", "B-3"},
                               Field{"Edit47", "Dátum", "2025.05.10."}}) {
            QLineEdit* e = edit(*w, f.name);
            QVERIFY(e->isReadOnly());
            QCOMPARE(e->text(), QString::fromUtf8(f.shown));
            QString caption;
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->buddy() == e) caption = l->text();
            QCOMPARE(caption, QString::fromUtf8(f.caption));
        }
        QCOMPARE(button(*w, "Button24")->text(), "Törlés");
    }

    void noChangesNothing() {
        auto w = openScreen(paidInvoices());
        const std::string journal = bytes(layout::kJournal), settings = bytes(layout::kSettings);
        confirmAnswer_ = platform::dialogs::kNo;
        pressDelete(*w);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].caption, "Törlés megerősítése");
        QCOMPARE(asked_[0].text, "Törölhetem ?");
        QVERIFY(!w->deletionPanel().isVisible());
        QCOMPARE(bytes(layout::kJournal), journal);
        QCOMPARE(bytes(layout::kSettings), settings);
    }

    // The posting's lines go; the invoice items keep only their other links
    // and settled sums to match; the month goes back from 5 to 4.
    void deletesThePostingAndMendsItsCounterparts() {
        auto w = openScreen(paidInvoices());
        pressDelete(*w);
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].kind, platform::dialogs::Request::Kind::Confirm);
        QCOMPARE(settlement_fixture::readBack(company_->path()),
                 (QStringList{"1/1 0 F ", "1/2 0 F ", "2/1 0 F ", "2/2 770 F 1;1;-500;|2;1;1270;"}));
        QCOMPARE(currentMonth(), 4);
        QVERIFY(!w->deletionPanel().isVisible());
        // Opened again, the screen shows the new last posting.
        w->findChild<QAction*>("Knyvelstrlse1")->trigger();
        QCOMPARE(edit(*w, "Edit43")->text(), "2");
    }

    // The users screen takes the settings table for itself while it is
    // shown; leaving it through the menu gives it back, so the deletion
    // (which sets the month back in it) deletes.
    void deletesAfterTheUsersScreen() {
        auto w = openScreen(paidInvoices());
        w->findChild<QAction*>("Fehasznlk1")->trigger();
        QVERIFY(w->usersPanel().isVisible());
        w->findChild<QAction*>("Knyvelstrlse1")->trigger();
        asked_.clear();
        pressDelete(*w);
        QCOMPARE(texts(), QStringList{"Törölhetem ?"});
        QCOMPARE(currentMonth(), 4);
        QCOMPARE(settlement_fixture::readBack(company_->path()).size(), 4);
    }

    void aPostingNoLongerLastIsRefused() {
        auto w = openScreen(paidInvoices());
        // Another program records posting 4 while the screen shows posting 3.
        settlement_fixture::addLines(company_->path(), {{4, 1, "384", "", true, 700, "Bank", 0, 0, 0, {}, 6},
                                                        {4, 2, "311", "384", false, 700, "Fizetés 4", 1, 0, 0, {}, 6}});
        const std::string journal = bytes(layout::kJournal), settings = bytes(layout::kSettings);
        pressDelete(*w);
        QCOMPARE(asked_.size(), 2);
        QVERIFY2(asked_[1].text.contains("3 iktatószámú könyvelés már nem a napló utolsó könyvelése"),
                 qPrintable(asked_[1].text));
        QCOMPARE(bytes(layout::kJournal), journal);
        QCOMPARE(bytes(layout::kSettings), settings);
        QCOMPARE(currentMonth(), 5);
    }
};

QTEST_MAIN(DeletionScreen)
#include "test_deletion_screen.moc"
