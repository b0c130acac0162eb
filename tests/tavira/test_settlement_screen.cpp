// The settlement screen offscreen, driven by objectName: the two picks, the
// open-side list, the proposal and its checks, the links written on both
// lines, and a second "Rögzít" that records nothing.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <iterator>

#include "books/links.h"
#include "books/settlement_note.h"
#include "company_fixture.h"
#include "posting/settlement_screen.h"
#include "workspace/db_grid.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "posting/manual_settlement.h"
#include "settlement_fixture.h"
#include "tavira1.h"

namespace {

using settlement_fixture::Line;
namespace layout = tables::layout;

const QString kWrongAmount = QStringLiteral("Hibás összeg");

// Posting 1: a sales invoice of Béta Bt. of 10 000 gross, 4 000 of it paid
// by posting 2; posting 3: a payment of 8 000 of Béta Bt.; posting 4: a
// payment of Alfa Kft.
std::vector<Line> invoiceAndPayments(int64_t paymentSettled = 0) {
    return {
        {1, 1, "311", "", true, 10000, "Számla fej"},
        {1, 2, "9111", "311", false, 8000, "Számla 1", 2, 2000, 4000, {{2, 2, 4000}}},
        {1, 3, "467", "311", false, 2000, "ÁFA"},
        {2, 1, "384", "", true, 4000, "Bank"},
        {2, 2, "311", "384", false, 4000, "Fizetés 2", 2, 0, 4000, {{1, 2, 4000}}},
        {3, 1, "384", "", true, 8000, "Bank"},
        {3, 2, "311", "384", false, 8000, "Fizetés 3", 2, 0, paymentSettled},
        {4, 1, "384", "", true, 5000, "Bank"},
        {4, 2, "311", "384", false, 5000, "Fizetés Alfa", 1},
    };
}

// Open lines of Béta Bt. on every side of the two accounts, the last one a
// credit note, under one head line.
std::vector<Line> everySide() {
    return {
        {1, 1, "384", "", true, 8000, "fej"},
        {1, 2, "454", "384", true, 1000, "A 454 T", 2},          {1, 3, "454", "5211", false, 1000, "B 454 K", 2},
        {1, 4, "5211", "454", true, 1000, "C ellen 454 T", 2},   {1, 5, "5211", "454", false, 1000, "D ellen 454 K", 2},
        {1, 6, "311", "9111", true, 1000, "E 311 T", 2},         {1, 7, "311", "384", false, 1000, "F 311 K", 2},
        {1, 8, "9111", "311", false, 1000, "G ellen 311 K", 2},  {1, 9, "9111", "311", true, 1000, "H ellen 311 T", 2},
        {1, 10, "5211", "454", true, -3000, "I jóváírás", 2},    {1, 11, "5211", "454", true, 3000, "egyenleg"},
    };
}

}  // namespace

class SettlementScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openScreen(const std::vector<Line>& lines) {
        company_ = std::make_unique<QTemporaryDir>();
        settlement_fixture::newCompany(company_->path(), 5, lines);
        auto w = showWindow();  // the activation opens the company
        w->findChild<QAction*>("sszevezets1")->trigger();
        asked_.clear();
        return w;
    }

    static DbGrid* journalGrid(TForm2& w) { return widget<DbGrid>(w, "DBGrid4"); }

    // The texts (megnevezes) of the journal grid's rows.
    static QStringList listed(TForm2& w) {
        QStringList out;
        TableModel* m = journalGrid(w)->tableModel();
        for (int row = 0; row < m->rowCount(); ++row) out << m->cellText(row, 4);
        return out;
    }

    // A double click on the journal grid's row with this text.
    static void pick(TForm2& w, const QString& text) {
        DbGrid* g = journalGrid(w);
        const int row = listed(w).indexOf(text);
        if (row < 0) QFAIL(qPrintable("no grid row " + text));
        const QPoint at = g->visualRect(g->tableModel()->index(row, 0)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    }

    // The first line's fields: text|date|gross|settled.
    static QString firstLine(TForm2& w) {
        return QStringList{edit(w, "Edit31")->text(), edit(w, "Edit69")->text(), edit(w, "Edit32")->text(),
                           edit(w, "Edit33")->text()}
            .join('|');
    }

    std::string journalBytes() const {
        std::string out;
        for (const char* ext : {".dbf", ".dbt"}) {
            std::ifstream in(settlement_fixture::file(company_->path(), "sz_tavir").replace_extension(ext), std::ios::binary);
            out += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return out;
    }

    static void choosePartner(TForm2& w, const QString& search) { edit(w, "Edit29")->setText(search); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
    }

    void widgetsOfThePanel() {
        auto w = openScreen({});
        QWidget* p = &w->settlementPanel();
        QVERIFY(p->isVisible());
        struct Field {
            const char* name;
            const char* caption;
            bool readOnly;
        };
        for (const Field& f : {Field{"Edit29", "Keresés", false}, Field{"Edit30", "Partner", true},
                               Field{"Edit31", "Megnevezés", true}, Field{"Edit69", "Dátum", true},
                               Field{"Edit32", "Összeg :", true}, Field{"Edit33", "Rendezve :", true},
                               Field{"Edit34", "Rendezendő összeg", false}}) {
            QLineEdit* e = edit(*w, f.name);
            QCOMPARE(e->parentWidget(), p);
            QCOMPARE(e->isReadOnly(), f.readOnly);
            QString caption;
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->buddy() == e) caption = l->text();
            QCOMPARE(caption, QString::fromUtf8(f.caption));
        }
        QCOMPARE(widget<QPushButton>(*w, "Button10")->text(), "Rögzít");
        QCOMPARE(widget<QPushButton>(*w, "Button11")->text(), "Kilép");
        QStringList titles;
        for (int i = 0; i < journalGrid(*w)->model()->columnCount(); ++i)
            titles << journalGrid(*w)->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Iktatószám", "Dátum", "Összeg", "ÁFA", "Megnevezés", "Rendezve"}));
        QCOMPARE(widget<DbGrid>(*w, "DBGrid3")->tableModel()->component(), &w->Table3);
        QCOMPARE(w->mode, modes::kChoosePartner);
    }

    // 10 000 gross with 4 000 settled against a payment of 8 000: 6 000 is
    // proposed and recorded on both lines.
    void settlesTheProposalOnBothLines() {
        auto w = openScreen(invoiceAndPayments());
        choosePartner(*w, "béta");
        QCOMPARE(edit(*w, "Edit30")->text().trimmed(), "Béta Bt.");
        QCOMPARE(listed(*w), (QStringList{"Számla 1", "Fizetés 3"}));

        pick(*w, "Számla 1");
        QCOMPARE(w->mode, modes::kChooseOpenItem);
        QCOMPARE(firstLine(*w), "Számla 1|2025.03.10.|10000|4000");
        QCOMPARE(listed(*w), (QStringList{"Fizetés 3"}));
        QCOMPARE(edit(*w, "Edit34")->text(), "6000");  // proposed for the first line of the list at once
        pick(*w, "Fizetés 3");
        QCOMPARE(edit(*w, "Edit34")->text(), "6000");

        widget<QPushButton>(*w, "Button10")->click();
        QCOMPARE(texts(), QStringList());
        const QStringList expected{"1/1 0 F ", "1/2 10000 T 2;2;4000;|3;2;6000;", "1/3 0 F ", "2/1 0 F ",
                                   "2/2 4000 T 1;2;4000;", "3/1 0 F ", "3/2 6000 F 1;2;6000;", "4/1 0 F ",
                                   "4/2 0 F "};
        QCOMPARE(settlement_fixture::readBack(company_->path()), expected);
        // Back to the first pick: the partner's open lines, the fields empty, the amount kept.
        QCOMPARE(w->mode, modes::kChoosePartner);
        QCOMPARE(listed(*w), (QStringList{"Fizetés 3"}));
        QCOMPARE(firstLine(*w), "|||");
        QCOMPARE(edit(*w, "Edit30")->text(), "");
        QCOMPARE(edit(*w, "Edit34")->text(), "6000");

        // A second press records nothing.
        const std::string before = journalBytes();
        widget<QPushButton>(*w, "Button10")->click();
        QCOMPARE(asked_.size(), 1);
        QVERIFY(texts().first().startsWith("Nincs kiválasztott tétel"));
        QCOMPARE(journalBytes(), before);
    }

    void amountsAboveEitherRemainderAreRefused_data() {
        QTest::addColumn<int>("paymentSettled");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("above the invoice's 6 000") << 0 << "6000" << "6001" << "0";
        QTest::newRow("the invoice's 6 000 exactly") << 0 << "6000" << "6000" << "6000";
        // The payment has only 5 000 left: proposed that, and no more accepted.
        QTest::newRow("above the payment's 5 000") << 3000 << "5000" << "5001" << "0";
        QTest::newRow("the payment's 5 000 exactly") << 3000 << "5000" << "5000" << "5000";
    }
    void amountsAboveEitherRemainderAreRefused() {
        QFETCH(int, paymentSettled);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        auto w = openScreen(invoiceAndPayments(paymentSettled));
        choosePartner(*w, "Béta");
        pick(*w, "Számla 1");
        QCOMPARE(edit(*w, "Edit34")->text(), proposed);
        edit(*w, "Edit34")->setText(typed);
        QCOMPARE(edit(*w, "Edit34")->text(), kept);
        QCOMPARE(texts(), kept == typed ? QStringList() : QStringList{kWrongAmount});
        // What is left in the field is what "Rögzít" may record.
        widget<QPushButton>(*w, "Button10")->click();
        const QStringList back = settlement_fixture::readBack(company_->path());
        QCOMPARE(back.filter("3/2 ").first(),
                 kept == "0" ? QString("3/2 %1 F ").arg(paymentSettled)
                             : QString("3/2 %1 %2 1;2;%3;").arg(paymentSettled + kept.toInt()).arg(
                                   paymentSettled + kept.toInt() == 8000 ? "T" : "F", kept));
    }

    // With suppliers on 454 and customers on 311.
    void theOpenSideListFollowsTheFirstLine_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("list");
        // Debits 454: the lines that credit 454 and those that debit 311.
        QTest::newRow("debit on 454") << "A 454 T" << QStringList{"B 454 K", "C ellen 454 T", "E 311 T", "G ellen 311 K", "I jóváírás"};
        // Debits a cost account against 454: the lines that debit 454 and those that debit 311.
        QTest::newRow("cost against 454") << "C ellen 454 T" << QStringList{"A 454 T", "D ellen 454 K", "E 311 T", "G ellen 311 K"};
        // A credit note lists what a positive line of the other side lists.
        QTest::newRow("credit note") << "I jóváírás" << QStringList{"B 454 K", "C ellen 454 T", "F 311 K", "H ellen 311 T", "I jóváírás"};
        QTest::newRow("its positive counterpart") << "D ellen 454 K" << QStringList{"B 454 K", "C ellen 454 T", "F 311 K", "H ellen 311 T", "I jóváírás"};
    }
    void theOpenSideListFollowsTheFirstLine() {
        QFETCH(QString, first);
        QFETCH(QStringList, list);
        auto w = openScreen(everySide());
        choosePartner(*w, "Béta");
        pick(*w, first);
        QCOMPARE(listed(*w), list);
        // A click in the partner grid starts the pick again on the partner's open lines.
        DbGrid* partners = widget<DbGrid>(*w, "DBGrid3");
        QTest::mouseClick(partners->viewport(), Qt::LeftButton, {},
                          partners->visualRect(partners->tableModel()->index(1, 0)).center());
        QCOMPARE(w->mode, modes::kChoosePartner);
        QCOMPARE(firstLine(*w), "|||");
        QCOMPARE(listed(*w).size(), 9);
    }

    // A credit note and the invoice its list offers are refused as a pair,
    // in one message that says why; nothing is written.
    void aCreditNoteAndAnInvoiceAreNotSettled() {
        std::vector<Line> lines = invoiceAndPayments();
        lines.push_back({5, 1, "311", "", true, -1250, "Jóváíró fej"});
        lines.push_back({5, 2, "9111", "311", false, -1000, "Jóváírás", 2, -250});
        lines.push_back({5, 3, "467", "311", false, -250, "ÁFA"});
        auto w = openScreen(lines);
        choosePartner(*w, "Béta");
        pick(*w, "Jóváírás");
        QVERIFY(listed(*w).contains("Számla 1"));
        pick(*w, "Számla 1");
        QCOMPARE(edit(*w, "Edit34")->text(), "-1250");
        QCOMPARE(texts(), QStringList());
        const std::string before = journalBytes();
        widget<QPushButton>(*w, "Button10")->click();
        QCOMPARE(texts(), QStringList{QString::fromUtf8(books::kOppositeSignsRefused)});
        QCOMPARE(journalBytes(), before);
    }

    void aLineIsNeverSettledWithItself() {
        // A credit note finds itself among the lines it may settle with.
        auto w = openScreen(everySide());
        choosePartner(*w, "Béta");
        pick(*w, "I jóváírás");
        QVERIFY(listed(*w).contains("I jóváírás"));
        asked_.clear();
        pick(*w, "I jóváírás");
        QCOMPARE(texts(), QStringList{"Egy tétel önmagával nem vezethető össze."});
        QCOMPARE(edit(*w, "Edit34")->text(), "0");
        // Nor by typing the amount.
        const std::string before = journalBytes();
        asked_.clear();
        edit(*w, "Edit34")->setText("-3000");
        widget<QPushButton>(*w, "Button10")->click();
        QCOMPARE(texts(), QStringList{"Egy tétel önmagával nem vezethető össze."});
        QCOMPARE(journalBytes(), before);
    }

    void leavingDropsTheFilterAndTheMode() {
        auto w = openScreen(invoiceAndPayments());
        choosePartner(*w, "Béta");
        pick(*w, "Számla 1");
        widget<QPushButton>(*w, "Button11")->click();
        QVERIFY(!w->settlementPanel().isVisible());
        QVERIFY(!w->Table1.filter());
        QCOMPARE(w->mode, modes::kIdle);
    }

    void anInterruptedSettlementIsCompletedWhenTheScreenOpens() {
        company_ = std::make_unique<QTemporaryDir>();
        settlement_fixture::newCompany(company_->path(), 5, invoiceAndPayments());
        {
            // A settlement of 6 000 that stopped after the payment's link.
            auto t = tables::Table::open(settlement_fixture::file(company_->path(), layout::kJournal), tables::OpenMode::Shared);
            books::notePending(*t, 1, 6, 6000);
            books::addLink(*t, 6, 1, 2, 6000);
        }
        auto w = showWindow();
        w->findChild<QAction*>("sszevezets1")->trigger();
        const QStringList back = settlement_fixture::readBack(company_->path());
        QCOMPARE(back.filter("1/2 ").first(), "1/2 10000 T 2;2;4000;|3;2;6000;");
        QCOMPARE(back.filter("3/2 ").first(), "3/2 6000 F 1;2;6000;");
        QVERIFY(!QFile::exists(company_->filePath(books::kPendingFile)));
    }
};

QTEST_MAIN(SettlementScreen)
#include "test_settlement_screen.moc"
