// The posting record driven through the posting screen: the lines written,
// the settlement of an open item during the record, the job box and the
// class 5 to 8 transfer, and a record that never finishes.
#include <dlfcn.h>
#include <unistd.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "books/links.h"
#include "company_fixture.h"
#include "workspace/db_grid.h"
#include "journal_lines.h"
#include "platform/dialogs.h"
#include "reports/job_costing_logic.h"
#include "tables/layouts.h"
#include "posting/posting_screen.h"
#include "tavira1.h"

// The disk under the journal as it fails: while armed, every write of the
// journal's file fails with writeError (ENOSPC: a full disk) and every sync
// of it with syncError (EIO: a failing disk); 0 leaves them alone.
namespace journal_disk {
int writeError = 0;
int syncError = 0;

bool isJournal(int fd) {
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    return n > 0 && std::string_view(link, static_cast<size_t>(n)).ends_with("/sz_tavir.dbf");
}
bool fails(int fd, int error) {
    if (error == 0 || !isJournal(fd)) return false;
    errno = error;
    return true;
}
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace journal_disk

extern "C" {
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = journal_disk::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return journal_disk::fails(fd, journal_disk::writeError) ? -1 : next(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto next = journal_disk::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return journal_disk::fails(fd, journal_disk::writeError) ? -1 : next(fd, data, size, offset);
}
int fdatasync(int fd) {
    static const auto next = journal_disk::real<int (*)(int)>("fdatasync");
    return journal_disk::fails(fd, journal_disk::syncError) ? -1 : next(fd);
}
int fsync(int fd) {
    static const auto next = journal_disk::real<int (*)(int)>("fsync");
    return journal_disk::fails(fd, journal_disk::syncError) ? -1 : next(fd);
}
}

namespace {
namespace layout = tables::layout;

struct Account {
    const char* number;
    bool postable;
};
const Account kChart[] = {{"311", true}, {"384", true},  {"454", true}, {"466", true},  {"467", true},
                          {"52", false}, {"5211", true}, {"81", false}, {"811", true}, {"9111", true}};

constexpr int k27 = 0;
constexpr int kNotListed = 4;  // "Nem listás", rate 0

// An expected journal line.
struct Expect {
    int64_t posting, line;
    const char* account;
    const char* contra;
    bool debit;
    int64_t amount, vat;
};

// Posting 1: a supplier invoice of 1000 + 270 VAT on 5211, as the record
// writes it and as addOpenInvoice() leaves it; more lines may follow.
std::vector<Expect> invoiceAnd(const std::vector<Expect>& more = {}) {
    std::vector<Expect> lines = {{1, 1, "454", "", false, 1270, 270},
                                 {1, 2, "5211", "454", true, 1000, 270},
                                 {1, 3, "466", "454", true, 270, 0}};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}
}  // namespace

class PostingRecord : public company_fixture::ScreenTest {
    Q_OBJECT

    std::string journalPath() const { return file(layout::kJournal).toStdString(); }

    void fill(std::string_view table, const std::function<void(tables::Table&)>& write) {
        company_fixture::fill(file(table).toStdString(), write);
    }

    // A company with the account settings, a chart, two partners and a job;
    // switches: the [KIEGESZITOK] keys set to "I".
    void newCompany(const QStringList& switches = {}, const QString& transferAccount = {},
                    const std::string& payable = "467") {
        company_fixture::Contents contents{
            .settings = {{"ált_be", payable},
                         {"ált_vissza", "466"},
                         {"vevőszámla", "311"},
                         {"szállítósz", "454"},
                         {"átvez 5-8", transferAccount.toStdString()}},
            .partners = {{1, "Alfa Kft."}, {2, "Béta Bt."}},
            .ini = {";", "[KIEGESZITOK]"},
        };
        for (const Account& a : kChart) contents.chart.push_back({a.number, std::string("Számla ") + a.number, a.postable});
        for (const QString& s : switches) contents.ini << s + "=I";
        newCompanyFolder(contents);
        addJobRow("M1", "Irodaépítés", "", 1);
    }

    // A row of the job table: a job (type 1, no account) or an allocation key (3 or 4, no code).
    void addJobRow(const char* code, const char* name, const char* account, int type) {
        fill(layout::kJobs, [&](tables::Table& t) {
            tables::Record r = t.blankRecord();
            r.set("m_szam", code);
            r.set("megnevezes", name);
            r.set("szamlaszam", account);
            r.set("tipus_kod", type);
            t.append(r);
        });
    }

    // Posting 1: a supplier invoice of Béta Bt. (partner 2), still open.
    void addOpenInvoice() {
        fill(layout::kJournal, [](tables::Table& t) {
            auto line = [&](int64_t no, const char* account, const char* contra, bool debit, int64_t amount, int64_t vat,
                            int64_t partner) {
                t.append(journal_lines::record(t, {.posting = 1,
                                                   .line = no,
                                                   .account = account,
                                                   .contra = contra,
                                                   .amount = amount,
                                                   .vat = vat,
                                                   .debit = debit,
                                                   .partner = partner,
                                                   .date = tables::Date{2026, 3, 10},
                                                   .document = "B-1"}));
            };
            line(1, "454", "", false, 1270, 270, 0);
            line(2, "5211", "454", true, 1000, 270, 2);
            line(3, "466", "454", true, 270, 0, 0);
        });
    }

    std::unique_ptr<TForm2> openScreen() {
        auto w = showWindow();
        w->findChild<QAction*>("Knyvels1")->trigger();
        asked_.clear();
        return w;
    }

    static void chooseVatType(TForm2& w, int row) {
        combo(w, "ComboBox3")->setCurrentIndex(row);
        emit combo(w, "ComboBox3")->activated(row);
    }

    // A document of head account, side and gross, items of (account, gross, VAT type row).
    static void enter(TForm2& w, const char* head, bool debit, const char* gross,
                      const std::vector<std::tuple<const char*, const char*, int>>& items) {
        edit(w, "Edit1")->setText("SZ-7");
        combo(w, "DBLookupCombo1")->setEditText(head);
        button(w, "Button42")->setText(debit ? "Tartozik" : "Követel");
        for (size_t i = 0; i < items.size(); ++i) {
            auto [account, amount, vatType] = items[i];
            if (i > 0) button(w, "Button3")->click();
            chooseVatType(w, vatType);
            combo(w, "DBLookupCombo2")->setEditText(account);
            edit(w, "Edit4")->setText(amount);
        }
        edit(w, "Edit3")->setText(gross);
    }

    void expectJournal(const std::vector<Expect>& lines) {
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        std::vector<uint32_t> live;
        for (uint32_t r = 0; r < t->recordCount(); ++r)
            if (!t->isDeleted(r)) live.push_back(r);
        QCOMPARE(live.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const uint32_t r = live[i];
            const Expect& e = lines[i];
            QCOMPARE(t->get(r, "iktatoszam").asInt(), e.posting);
            QCOMPARE(t->get(r, "al_iktato").asInt(), e.line);
            QCOMPARE(QString::fromStdString(t->get(r, "szamlaszam").asText()), QString(e.account));
            QCOMPARE(QString::fromStdString(t->get(r, "ellszamla").asText()), QString(e.contra));
            QCOMPARE(t->get(r, "tartozik").asBool(), e.debit);
            QCOMPARE(t->get(r, "osszeg").asInt(), e.amount);
            QCOMPARE(t->get(r, "afa").asInt(), e.vat);
        }
    }

    static std::string bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    // Head 454 credit 1770 with VAT 270; items 5211 1000 + VAT 270 on the
    // reclaimable account, and 5211 500 without VAT.
    void theFourLinesOfASupplierInvoice() {
        newCompany();
        auto w = openScreen();
        enter(*w, "454", false, "1770", {{"5211", "1270", k27}, {"5211", "500", kNotListed}});
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{});
        expectJournal({{1, 1, "454", "", false, 1770, 270},
                       {1, 2, "5211", "454", true, 1000, 270},
                       {1, 3, "466", "454", true, 270, 0},
                       {1, 4, "5211", "454", true, 500, 0}});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(QString::fromStdString(t->get(1, "afaszaz").asText()), QString("27"));
        QCOMPARE(QString::fromStdString(t->get(1, "afatipus").asText()), QString("N"));
        QCOMPARE(QString::fromStdString(t->get(3, "afaszaz").asText()), QString("--"));
        QCOMPARE(QString::fromStdString(t->get(0, "biz_szam").asText()), QString("SZ-7"));
        QCOMPARE(w->mode, modes::kPosting);  // the next posting is under way
        QCOMPARE(edit(*w, "Edit67")->text(), QString("2"));
        t.reset();
        w.reset();
        // An independent reader sees the same lines (a VAT line leaves its own afa blank).
        QProcess py;
        py.start("/usr/bin/python3", {"-c",
                                      "import dbfread,sys\n"
                                      "for r in dbfread.DBF(sys.argv[1]):\n"
                                      "  print(r['IKTATOSZAM'], r['AL_IKTATO'], r['SZAMLASZAM'], r['ELLSZAMLA'] or '-', "
                                      "r['TARTOZIK'], r['OSSZEG'], r['AFA'])",
                                      QString::fromStdString(journalPath())});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed().split('\n'),
                 (QStringList{"1 1 454 - False 1770 270", "1 2 5211 454 True 1000 270", "1 3 466 454 True 270 None",
                              "1 4 5211 454 True 500 0"}));
    }

    // The VAT type stays in the box from one posting to the next; an item
    // whose VAT that type computed carries its code even when the type was
    // never chosen again and the item is not the one shown at "Rögzít".
    void anItemKeepsTheCodeOfTheTypeThatComputedItsVat() {
        newCompany();
        auto w = openScreen();
        chooseVatType(*w, k27);
        w->postingPanel().Button44Click();  // "Eldob": a new posting, the type still in the box
        edit(*w, "Edit1")->setText("SZ-8");
        combo(*w, "DBLookupCombo1")->setEditText("454");
        combo(*w, "DBLookupCombo2")->setEditText("5211");
        edit(*w, "Edit4")->setText("1270");
        button(*w, "Button3")->click();  // item 2 is shown when the record starts
        combo(*w, "DBLookupCombo2")->setEditText("5211");
        edit(*w, "Edit4")->setText("127");
        edit(*w, "Edit3")->setText("1397");
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->get(1, "afa").asInt(), 270);
        QCOMPARE(QString::fromStdString(t->get(1, "afaszaz").asText()), QString("27"));
    }

    // A VAT typed over the computed one on the item shown is written as typed.
    void aVatTypedByHandIsWrittenAsTyped() {
        newCompany();
        auto w = openScreen();
        enter(*w, "454", false, "1000", {{"5211", "1000", k27}});
        QCOMPARE(edit(*w, "Edit7")->text(), QString("213"));
        edit(*w, "Edit7")->setText("212");
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{});
        expectJournal({{1, 1, "454", "", false, 1000, 212},
                       {1, 2, "5211", "454", true, 788, 212},
                       {1, 3, "466", "454", true, 212, 0}});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(QString::fromStdString(t->get(1, "afaszaz").asText()), QString("27"));
    }

    // A document number too long for the journal is refused with the other
    // checks; the screen stays as it was and records once it is mended.
    void aDocumentNumberTooLongIsRefusedAndTheScreenStaysUsable() {
        newCompany();
        auto w = openScreen();
        const std::string before = bytes(journalPath());
        enter(*w, "454", false, "1270", {{"5211", "1270", k27}});
        edit(*w, "Edit1")->setText(QString(26, 'A'));
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{"A(z) \"Bizonylat száma\" mező túl hosszú: legfeljebb 25 karakter fér el."});
        QCOMPARE(bytes(journalPath()), before);
        QCOMPARE(w->mode, modes::kPosting);
        for (const char* name : {"Button1", "Button2", "Button44", "GroupBox1", "GroupBox2"})
            QVERIFY2(w->findChild<QWidget*>(name)->isVisible(), name);
        QCOMPARE(QApplication::focusWidget(), edit(*w, "Edit1"));
        QCOMPARE(edit(*w, "Edit3")->text(), QString("1270"));
        edit(*w, "Edit1")->setText(QString(25, 'A'));
        button(*w, "Button1")->click();
        QCOMPARE(texts().size(), 1);
        expectJournal(invoiceAnd());
    }

    // The general accounts name a VAT account that the chart does not hold:
    // the posting stops before anything is written, the document kept.
    void aVatAccountOutsideTheChartStopsThePosting() {
        newCompany({}, {}, "999");
        auto w = openScreen();
        const std::string before = bytes(journalPath());
        enter(*w, "311", true, "1270", {{"9111", "1270", k27}});
        button(*w, "Button1")->click();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].startsWith("A(z) 999 ÁFA számlaszám nem könyvelhető számla"), qPrintable(texts()[0]));
        QCOMPARE(bytes(journalPath()), before);
        QCOMPARE(w->mode, modes::kPosting);
        for (const char* name : {"Button1", "Button2", "Button44"})
            QVERIFY2(w->findChild<QWidget*>(name)->isVisible(), name);
        QCOMPARE(edit(*w, "Edit1")->text(), QString("SZ-7"));
    }

    void aDocumentThatDoesNotBalanceIsNotWritten() {
        newCompany();
        auto w = openScreen();
        const std::string before = bytes(journalPath());
        enter(*w, "454", false, "1771", {{"5211", "1270", k27}, {"5211", "500", kNotListed}});
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{"A két oldal bruttó összegének egyeznie kell"});
        QCOMPARE(bytes(journalPath()), before);
        QCOMPARE(w->mode, modes::kPosting);
    }

    // A payment from the bank settles the open invoice of its partner.
    void aPaymentSettlesAnOpenItem() {
        newCompany({"folyószámla"});
        addOpenInvoice();
        auto w = openScreen();
        enter(*w, "384", false, "1270", {{"454", "1270", kNotListed}});
        QStringList modesSeen;
        // The user's part while the record waits: the partner, then the open item.
        QTimer::singleShot(0, w.get(), [&] {
            modesSeen << w->mode;
            w->Table3.locate({{"partnerkod", tables::Value(2LL)}});
            button(*w, "Button6")->click();
            QTimer::singleShot(0, w.get(), [&] {
                modesSeen << w->mode;
                QVERIFY(w->Table1.moveTo(1));  // the invoice's cost line, contra 454, debit
                w->postingPanel().DBGrid1DblClick();          // the proposal: the smaller of 1270 left and its 1270
                QCOMPARE(edit(*w, "Edit10")->text(), QString("1270"));
                button(*w, "Button6")->click();
                QTimer::singleShot(0, w.get(), [&] {
                    modesSeen << w->mode;
                    QCOMPARE(edit(*w, "Edit10")->text(), QString("0"));
                    // The grid shows the item settled by this posting before it is written,
                    // under titles that are not cut.
                    auto* grid = w->findChild<DbGrid*>("DBGrid1");
                    const TableModel* model = grid->tableModel();
                    QCOMPARE(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Rendezve"));
                    QCOMPARE(model->cellText(model->rowOf(1), 4), QString("1270"));
                    // "Dátum" is the open item's document date.
                    QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Dátum"));
                    QCOMPARE(model->cellText(model->rowOf(1), 3), QString("2026.03.10."));
                    for (int c = 0; c < model->columnCount(); ++c)
                        QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c),
                                 qPrintable(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
                    button(*w, "Button6")->click();
                });
            });
        });
        button(*w, "Button1")->click();
        QCOMPARE(modesSeen, (QStringList{modes::kChoosePartner, modes::kChooseOpenItem, modes::kChooseOpenItem}));
        QCOMPARE(texts(), QStringList{});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 5u);
        // The open item: linked to the payment's item line 2/2, settled in full.
        QCOMPARE(QString::fromStdString(t->get(1, "rend_tetel").asText()), QString("2;2;1270;\r\n"));
        QCOMPARE(t->get(1, "rendezve").asInt(), 1270);
        QVERIFY(t->get(1, "kiegyenlit").asBool());
        // The payment's item line: linked back, with its partner.
        QCOMPARE(t->get(4, "iktatoszam").asInt(), 2);
        QCOMPARE(t->get(4, "al_iktato").asInt(), 2);
        QCOMPARE(QString::fromStdString(t->get(4, "rend_tetel").asText()), QString("1;2;1270;\r\n"));
        QCOMPARE(t->get(4, "rendezve").asInt(), 1270);
        QVERIFY(t->get(4, "kiegyenlit").asBool());
        QCOMPARE(t->get(4, "partnerkod").asInt(), 2);
        QCOMPARE(QString::fromStdString(t->get(4, "ugyfel").asText()), QString("Béta Bt."));
    }

    // Nothing moves under the mouse: the document's fields stand where they
    // stood before the first posting of the session, and "Rögzítés partner
    // nélkül" hides the partner grid without moving "tovább".
    void controlsStayInPlace() {
        newCompany({"folyószámla"});
        auto w = openScreen();
        auto at = [&](const char* name) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QWidget* x = w->findChild<QWidget*>(name);
            return x->mapTo(w.get(), QPoint(0, 0));
        };
        const QPoint documentNo = at("Edit1");
        enter(*w, "384", false, "1270", {{"454", "1270", kNotListed}});
        QList<QPoint> onward;
        QTimer::singleShot(0, w.get(), [&] {
            onward << at("Button6");
            button(*w, "Button18")->click();  // without a partner: the grid goes
            QVERIFY(!w->findChild<QWidget*>("DBGrid1")->isVisible());
            onward << at("Button6");
            button(*w, "Button18")->click();  // and comes back
            onward << at("Button6");
            button(*w, "Button18")->click();
            button(*w, "Button6")->click();
        });
        button(*w, "Button1")->click();
        QCOMPARE(onward.size(), 3);
        QCOMPARE(onward[1], onward[0]);
        QCOMPARE(onward[2], onward[0]);
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 2u);  // written without a partner
        QVERIFY(t->get(1, "partnerkod").isNull() || t->get(1, "partnerkod").asInt() == 0);
        QCOMPARE(at("Edit1"), documentNo);  // the next document's fields where the first one's were
    }

    // The partner search starts empty at every choice; a search that finds
    // nothing says so on the screen, and "tovább" then takes no partner (the
    // one the grid stayed on) but says what to do; a search that finds one
    // goes on with it.
    void aPartnerSearchThatFindsNothingTakesNoPartner() {
        newCompany({"folyószámla"});
        auto w = openScreen();
        edit(*w, "Edit8")->setText("Béta");  // left over from an earlier choice
        enter(*w, "384", false, "1270", {{"454", "1270", kNotListed}});
        QStringList seen;
        QTimer::singleShot(0, w.get(), [&] {
            QCOMPARE(edit(*w, "Edit8")->text(), QString());
            QVERIFY(!w->findChild<QLabel*>("Label_nincs_partner")->isVisible());
            w->Table3.locate({{"partnerkod", tables::Value(2LL)}});  // Béta Bt., the previous partner
            QTest::keyClicks(edit(*w, "Edit8"), "Gamma");
            auto* missed = w->findChild<QLabel*>("Label_nincs_partner");
            QVERIFY(missed->isVisible());
            QCOMPARE(missed->text(), QString("Nincs „Gamma” kezdetű nevű partner"));
            button(*w, "Button6")->click();  // refused: the grid still shows Béta Bt.
            seen << w->mode;
            QCOMPARE(texts().size(), 1);
            QVERIFY2(texts().value(0).contains("„Gamma”") && texts().value(0).contains("„Béta Bt.”") &&
                         texts().value(0).contains("Új partner"),
                     qPrintable(texts().value(0)));
            // A click on a partner in the grid chooses it and empties the search.
            auto* grid = w->findChild<DbGrid*>("DBGrid1");
            const QModelIndex beta = grid->tableModel()->index(grid->tableModel()->rowOf(w->Table3.recno()), 0);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(beta).center());
            QCOMPARE(edit(*w, "Edit8")->text(), QString());
            QVERIFY(!missed->isVisible());
            edit(*w, "Edit8")->setText(" alf");
            QVERIFY(!missed->isVisible());
            button(*w, "Button6")->click();
            QTimer::singleShot(0, w.get(), [&] { button(*w, "Button6")->click(); });  // no open item
        });
        button(*w, "Button1")->click();
        QCOMPARE(seen, QStringList{modes::kChoosePartner});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 2u);
        QCOMPARE(t->get(1, "partnerkod").asInt(), 1);
        QCOMPARE(QString::fromStdString(t->get(1, "ugyfel").asText()).trimmed(), QString("Alfa Kft."));
        QCOMPARE(edit(*w, "Edit8")->isVisible(), false);
    }

    // An amount that would take the open item beyond its gross, or below
    // nothing, is refused and the choice goes on; nothing of it is written.
    void aSettlementBeyondTheOpenItemIsRefused() {
        newCompany({"folyószámla"});
        addOpenInvoice();
        auto w = openScreen();
        enter(*w, "384", false, "1270", {{"454", "1270", kNotListed}});
        QStringList seen;
        QTimer::singleShot(0, w.get(), [&] {
            w->Table3.locate({{"partnerkod", tables::Value(2LL)}});
            button(*w, "Button6")->click();
            QTimer::singleShot(0, w.get(), [&] {
                QVERIFY(w->Table1.moveTo(1));
                edit(*w, "Edit10")->setText("-5000");
                button(*w, "Button6")->click();  // refused: below nothing
                QTimer::singleShot(0, w.get(), [&] {
                    seen << w->mode;
                    edit(*w, "Edit10")->setText("0");
                    button(*w, "Button6")->click();  // ends the choice without a settlement
                });
            });
        });
        button(*w, "Button1")->click();
        QCOMPARE(seen, QStringList{modes::kChooseOpenItem});
        QCOMPARE(texts(), QStringList{"Hibás összeg"});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 5u);  // the payment is written, without a settlement
        QCOMPARE(t->get(1, "rendezve").asInt(), 0);
        QVERIFY(t->get(1, "rend_tetel").isNull());
        QCOMPARE(t->get(4, "rendezve").asInt(), 0);
    }

    // A credit note of the supplier settled against its invoice: the pair is
    // refused in one message and the credit note is written without settling;
    // the invoice stays as it was.
    void aCreditNoteIsNotSettledAgainstItsInvoice() {
        newCompany({"folyószámla"});
        addOpenInvoice();
        auto w = openScreen();
        enter(*w, "454", false, "-1270", {{"5211", "-1270", k27}});
        edit(*w, "Edit77")->setText("B-1");
        QTimer::singleShot(0, w.get(), [&] {
            QCOMPARE(w->Table3.get("partnerkod").asInt(), 2);  // the partner of the document corrected
            button(*w, "Button6")->click();
            QTimer::singleShot(0, w.get(), [&] {
                QVERIFY(w->Table1.moveTo(1));  // the invoice's cost line is offered
                w->postingPanel().DBGrid1DblClick();
                QCOMPARE(edit(*w, "Edit10")->text(), QString("-1270"));
                button(*w, "Button6")->click();
            });
        });
        button(*w, "Button1")->click();
        QCOMPARE(texts(), QStringList{QString::fromUtf8(books::kOppositeSignsRefused)});
        expectJournal(invoiceAnd({{2, 1, "454", "", false, -1270, -270},
                                  {2, 2, "5211", "454", true, -1000, -270},
                                  {2, 3, "466", "454", true, -270, 0}}));
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        for (uint32_t r : {1u, 4u}) {
            QCOMPARE(t->get(r, "rendezve").asInt(), 0);
            QVERIFY(t->get(r, "rend_tetel").isNull());
        }
        QCOMPARE(t->get(4, "partnerkod").asInt(), 2);
        QCOMPARE(w->mode, modes::kPosting);
    }

    // A record that does not finish writes nothing: the journal stays byte
    // for byte as it was.  "Eldob" or Escape while the record waits for the
    // partner or the open items abandons the posting and brings the document
    // back to the screen, ready to be recorded again; the program may also
    // be closed while it waits.
    void aRecordThatDoesNotFinishWritesNothing_data() {
        QTest::addColumn<bool>("atOpenItems");
        QTest::addColumn<QString>("how");
        QTest::newRow("Eldob at the open items") << true << "Eldob";
        QTest::newRow("Escape at the open items") << true << "Escape";
        QTest::newRow("Eldob at the partner") << false << "Eldob";
        QTest::newRow("program closed at the open items") << true << "close";
    }
    void aRecordThatDoesNotFinishWritesNothing() {
        QFETCH(bool, atOpenItems);
        QFETCH(QString, how);
        newCompany({"folyószámla"});
        addOpenInvoice();
        const std::string before = bytes(journalPath());
        const std::string memoBefore = bytes(file("sz_tavir.dbt").toStdString());
        auto w = openScreen();
        enter(*w, "384", false, "1270", {{"454", "1270", kNotListed}});
        auto abandon = [&] {
            QVERIFY(button(*w, "Button44")->isVisible());
            if (how == "close") w->close();
            else if (how == "Escape") QTest::keyClick(w->findChild<QWidget*>("DBGrid1"), Qt::Key_Escape);
            else button(*w, "Button44")->click();
        };
        QTimer::singleShot(0, w.get(), [&] {
            w->Table3.locate({{"partnerkod", tables::Value(2LL)}});
            if (!atOpenItems) return abandon();
            button(*w, "Button6")->click();
            QTimer::singleShot(0, w.get(), [&] {
                w->Table1.moveTo(1);
                edit(*w, "Edit10")->setText("1000");
                button(*w, "Button6")->click();  // settled 1000 so far ...
                QTimer::singleShot(0, w.get(), [&] { abandon(); });  // ... and the posting is abandoned
            });
        });
        button(*w, "Button1")->click();
        // Closing the window makes the automatic backup of a company that has none.
        QCOMPARE(texts(), how == "close" ? QStringList{"A mentést a " + file("mentes") + " könyvtárban találja"}
                                         : QStringList{});
        if (how == "close") w.reset();
        QCOMPARE(bytes(journalPath()), before);
        QCOMPARE(bytes(file("sz_tavir.dbt").toStdString()), memoBefore);
        if (how == "close") return;
        QCOMPARE(w->mode, modes::kPosting);
        QVERIFY(w->menuBar()->isEnabled());
        for (const char* name : {"GroupBox1", "GroupBox2", "Button1", "Button2", "Button44"})
            QVERIFY2(w->findChild<QWidget*>(name)->isVisible(), name);
        for (const char* name : {"GroupBox3", "DBGrid1", "Label99"})
            QVERIFY2(!w->findChild<QWidget*>(name)->isVisible(), name);
        QVERIFY(!w->Table1.filter().has_value());
        QCOMPARE(edit(*w, "Edit1")->text(), QString("SZ-7"));
        QCOMPARE(edit(*w, "Edit3")->text(), QString("1270"));

        // The same document recorded again, this time without a partner.
        QTimer::singleShot(0, w.get(), [&] {
            button(*w, "Button18")->click();
            button(*w, "Button6")->click();
        });
        button(*w, "Button1")->click();
        expectJournal(invoiceAnd({{2, 1, "384", "", false, 1270, 0},
                                  {2, 2, "454", "384", true, 1270, 0}}));
    }

    // The transfer box takes only a postable class 8 account of the chart;
    // anything else typed there is refused and the choice goes on.
    void theTransferBoxTakesOnlyPostableClass8Accounts() {
        newCompany({"5-ös 8-ra átkönyvelés"});
        auto w = openScreen();
        enter(*w, "454", false, "1270", {{"5211", "1270", k27}});
        QStringList refusedWhileWaiting;
        QTimer::singleShot(0, w.get(), [&] {
            QVERIFY(w->findChild<QWidget*>("GroupBox5")->isVisible());
            QComboBox* box = combo(*w, "DBLookupCombo4");
            for (const char* typed : {"99999", "384", "81"}) {
                box->setEditText(typed);
                button(*w, "Button15")->click();
                if (w->mode == modes::kPostingItems) refusedWhileWaiting << typed;
            }
            box->setEditText("811");
            button(*w, "Button15")->click();
        });
        button(*w, "Button1")->click();
        QCOMPARE(refusedWhileWaiting, (QStringList{"99999", "384", "81"}));
        QCOMPARE(texts(), (QStringList{"A(z) 99999 nem könyvelhető 8-as számlaszám a számlarendben.",
                                       "A(z) 384 nem könyvelhető 8-as számlaszám a számlarendben.",
                                       "A(z) 81 nem könyvelhető 8-as számlaszám a számlarendben."}));
        expectJournal(invoiceAnd({{1, 4, "811", "", true, 1000, 0},
                                  {1, 5, "5211", "811", false, 1000, 0}}));
    }

    // The payment of posting 1's open invoice, its partner and open item
    // chosen; beforeLastStep runs just before the choice ends and the
    // posting's final write begins.
    void payTheOpenInvoice(TForm2& w, const std::function<void()>& beforeLastStep) {
        enter(w, "384", false, "1270", {{"454", "1270", kNotListed}});
        QTimer::singleShot(0, &w, [&] {
            w.Table3.locate({{"partnerkod", tables::Value(2LL)}});
            button(w, "Button6")->click();
            QTimer::singleShot(0, &w, [&] {
                QVERIFY(w.Table1.moveTo(1));
                w.postingPanel().DBGrid1DblClick();
                button(w, "Button6")->click();
                QTimer::singleShot(0, &w, [&] {
                    beforeLastStep();
                    button(w, "Button6")->click();
                });
            });
        });
        button(w, "Button1")->click();
    }

    void aFailedFinalWriteKeepsTheDocument_data() {
        QTest::addColumn<QString>("cause");
        for (const char* cause : {"full disk", "failing disk", "open item changed"}) QTest::newRow(cause) << cause;
    }

    // The final write of a posting fails (a full disk, a failing disk, the
    // open item settled meanwhile on another workstation): the error is
    // shown, the journal holds nothing of the posting, and the screen still
    // holds the document as typed; "Rögzít" records it once the cause is gone.
    void aFailedFinalWriteKeepsTheDocument() {
        QFETCH(QString, cause);
        newCompany({"folyószámla"});
        addOpenInvoice();
        auto w = openScreen();
        payTheOpenInvoice(*w, [&] {
            if (cause == "full disk") journal_disk::writeError = ENOSPC;
            if (cause == "failing disk") journal_disk::syncError = EIO;
            if (cause == "open item changed") {
                auto other = tables::Table::open(journalPath(), tables::OpenMode::Shared);
                tables::Table::WriteLock lock(*other);
                tables::Record r = other->record(1);
                r.set("rendezve", 1270LL);
                other->update(1, r);
            }
        });
        journal_disk::writeError = journal_disk::syncError = 0;
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("nem került rögzítésre"), qPrintable(texts()[0]));
        {
            auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
            QCOMPARE(t->recordCount(), 3u);  // posting 1 alone
        }
        QCOMPARE(w->mode, modes::kPosting);
        QVERIFY(w->menuBar()->isEnabled());
        for (const char* name : {"GroupBox1", "GroupBox2", "Button1"})
            QVERIFY2(w->findChild<QWidget*>(name)->isVisible(), name);
        QCOMPARE(edit(*w, "Edit1")->text(), QString("SZ-7"));
        QCOMPARE(edit(*w, "Edit3")->text(), QString("1270"));
        QCOMPARE(w->postingPanel().posting_lines.size(), size_t{2});
        QCOMPARE(w->postingPanel().posting_lines[1][posting::account], QString("454"));

        // Once the cause is gone the same document is recorded: with its
        // settlement, or, the item being settled now, without a partner.
        asked_.clear();
        if (cause == "open item changed") {
            QTimer::singleShot(0, w.get(), [&] {
                button(*w, "Button18")->click();
                button(*w, "Button6")->click();
            });
            button(*w, "Button1")->click();
        } else {
            QTimer::singleShot(0, w.get(), [&] {
                w->Table3.locate({{"partnerkod", tables::Value(2LL)}});
                button(*w, "Button6")->click();
                QTimer::singleShot(0, w.get(), [&] {
                    QVERIFY(w->Table1.moveTo(1));
                    w->postingPanel().DBGrid1DblClick();
                    button(*w, "Button6")->click();
                    QTimer::singleShot(0, w.get(), [&] { button(*w, "Button6")->click(); });
                });
            });
            button(*w, "Button1")->click();
        }
        QCOMPARE(texts(), QStringList{});
        expectJournal(invoiceAnd({{2, 1, "384", "", false, 1270, 0}, {2, 2, "454", "384", true, 1270, 0}}));
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->get(1, "rendezve").asInt(), 1270);
        if (cause != "open item changed")
            QCOMPARE(QString::fromStdString(t->get(1, "rend_tetel").asText()), QString("2;2;1270;\r\n"));
        QCOMPARE(w->mode, modes::kPosting);
        QCOMPARE(edit(*w, "Edit67")->text(), QString("3"));  // the next posting is under way
    }

    // With the job box and the automatic transfer on: the job on the 5xx item,
    // lines A and B after the item and its VAT, the cost moved from 5211 to 811.
    void jobAndTransfer() {
        newCompany({"utókalkuláció", "5-ös 8-ra átkönyvelés"}, "811");
        auto w = openScreen();
        enter(*w, "454", false, "1270", {{"5211", "1270", k27}});
        button(*w, "Button1")->click();
        // The record stopped at the job box.
        QVERIFY(w->findChild<QWidget*>("GroupBox4")->isVisible());
        QVERIFY(!w->menuBar()->isEnabled());  // nothing else while the document is half recorded
        combo(*w, "ComboBox8")->setCurrentIndex(0);
        button(*w, "Button16")->click();
        QVERIFY(w->menuBar()->isEnabled());
        QCOMPARE(texts(), QStringList{});
        expectJournal(invoiceAnd({{1, 4, "811", "", true, 1000, 0},
                                  {1, 5, "5211", "811", false, 1000, 0}}));
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(QString::fromStdString(t->get(1, "munkaszam").asText()), QString("M1"));
        QCOMPARE(t->get(1, "munkatip").asInt(), 1);
        for (uint32_t r : {0u, 2u, 3u, 4u}) QCOMPARE(QString::fromStdString(t->get(r, "munkaszam").asText()), QString());
    }

    // An allocation key chosen in the job box: every 5xx item line gets its
    // type with no job code (the head on 454 and the VAT line none), and the
    // cost summary and the costing sheet count them: the key's part is its
    // 1770 over the 3540 of other costs (a line of job M1 already there).
    void anAllocationKeyWritesItsTypeOnTheItemLines() {
        newCompany({"utókalkuláció"});
        addJobRow("", "Rezsi", "5211", 4);
        fill(layout::kJournal, [](tables::Table& t) {
            t.append(journal_lines::record(t, {.posting = 1, .line = 1, .account = "384", .amount = 3540, .debit = false}));
            t.append(journal_lines::record(
                t, {.posting = 1, .line = 2, .account = "5211", .contra = "384", .amount = 3540, .debit = true,
                    .job = "M1", .jobType = 1}));
        });
        auto w = openScreen();
        enter(*w, "454", false, "1770", {{"5211", "1270", k27}, {"5211", "500", kNotListed}});
        button(*w, "Button1")->click();
        QVERIFY(w->findChild<QWidget*>("GroupBox4")->isVisible());
        combo(*w, "ComboBox8")->setCurrentIndex(1);
        QCOMPARE(combo(*w, "ComboBox8")->currentText(), QString("4 - Rezsi"));
        button(*w, "Button16")->click();
        QCOMPARE(texts(), QStringList{});
        auto t = tables::Table::open(journalPath(), tables::OpenMode::ReadOnly);
        QCOMPARE(t->recordCount(), 6u);
        for (uint32_t r = 2; r < 6; ++r) {
            const bool item = r == 3 || r == 5;  // 2/2 and 2/4 on 5211; 2/1 on 454 and 2/3 on 466 take none
            QCOMPARE(QString::fromStdString(t->get(r, "munkaszam").asText()), QString());
            QCOMPARE(t->get(r, "munkatip").isNull(), !item);
            if (item) QCOMPARE(t->get(r, "munkatip").asInt(), 4);
        }
        namespace jc = reports::job_costing;
        QStringList summary;
        for (const jc::SummaryRow& row : jc::costSummary(*t))
            summary << row.job + "/" + row.account + " " + QString::number(row.debit) + " " + QString::number(row.credit);
        QCOMPARE(summary, (QStringList{"/5211 1500 0", "M1/5211 3540 0"}));
        auto jobs = tables::Table::open(file(layout::kJobs).toStdString(), tables::OpenMode::ReadOnly);
        const jc::Sheet sheet = jc::costingSheet(*t, jc::readJobRows(*jobs), "M1", {}, jc::storedDecimals(*jobs));
        QCOMPARE(sheet.totals.costKeys, 1770.0);
        QCOMPARE(sheet.totals.otherCost, 3540.0);
        QStringList indirect;
        bool inSection = false;
        for (const auto& row : sheet.reportRows) {
            if (row.size() < 3) continue;
            if (row[2] == "-----") inSection = row[1] == "Közvetett költségek";
            else if (inSection && !row[1].isEmpty()) indirect << row[1] + " " + row[2];
        }
        QCOMPARE(indirect, (QStringList{"Rezsi 885.00", "Összes közvetett költség 885.00"}));
    }
};

QTEST_MAIN(PostingRecord)
#include "test_posting_record.moc"
