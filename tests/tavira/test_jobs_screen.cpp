// The jobs screen offscreen, driven by objectName.
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <optional>

#include "company/jobs.h"
#include "company/partners.h"
#include "company_fixture.h"
#include "workspace/db_grid.h"
#include "job_rows.h"
#include "platform/dialogs.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "company/users.h"
#include "tavira1.h"

namespace {

using platform::dialogs::Request;

using job_rows::Row;

const QString kJob = QStringLiteral("1 - Munka ");
const QString kRevenueKey = QStringLiteral("3 - Bevétel arányos (Bev/kiad)");
const QString kCostKey = QStringLiteral("4 -Költség arnyos (Bev/Kiad)");

}  // namespace

class JobsScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    QString jobsPath() const { return company_->filePath("munkak.dbf"); }

    // A window on a fresh company whose jobs table holds rows.
    std::unique_ptr<TForm2> makeWindow(const std::vector<Row>& rows) {
        newCompanyFolder();
        company_fixture::fill(jobsPath().toStdString(), [&](tables::Table& t) { job_rows::append(t, rows); });
        auto w = showWindow();  // the activation opens the company
        asked_.clear();
        return w;
    }

    static void openScreen(TForm2& w) {
        auto* item = w.findChild<QAction*>("Munkaszmok1");
        if (!item) qFatal("no menu item Munkaszmok1");
        item->trigger();
    }

    static QComboBox* typeList(TForm2& w) { return widget<QComboBox>(w, "ComboBox7"); }
    static DbGrid* grid(TForm2& w) { return widget<DbGrid>(w, "DBGrid7"); }

    // "locked": read-only and light grey; "open": writable and white.
    static QString state(QLineEdit* e) {
        const QColor base = e->palette().color(QPalette::Base);
        if (e->isReadOnly() && base == QColor(Qt::lightGray)) return "locked";
        if (!e->isReadOnly() && base == QColor(Qt::white)) return "open";
        return QString("read-only %1, colour %2").arg(e->isReadOnly()).arg(base.name());
    }

    // What the screen shows: job code (state), name, account (state), type item.
    static QString shown(TForm2& w) {
        return QString("%1 (%2)|%3|%4 (%5)|%6")
            .arg(edit(w, "Edit63")->text(), state(edit(w, "Edit63")), edit(w, "Edit64")->text(), edit(w, "Edit65")->text(),
                 state(edit(w, "Edit65")), typeList(w)->currentText());
    }

    // The rows of the table as code|name|account|type.
    // The rows of the job table, through the screen's table while it is open.
    QStringList stored(TForm2& w) {
        std::unique_ptr<tables::Table> own;
        if (!w.Table4.isOpen()) own = tables::Table::open(file(tables::layout::kJobs).toStdString(), tables::OpenMode::Shared);
        tables::Table& t = own ? *own : w.Table4.table();
        QStringList out;
        for (uint32_t r = 0; r < t.recordCount(); ++r) {
            if (t.isDeleted(r)) continue;
            const tables::Value type = t.get(r, "tipus_kod");
            out << QString::fromStdString(t.get(r, "m_szam").asText() + "|" + t.get(r, "megnevezes").asText() + "|" +
                                          t.get(r, "szamlaszam").asText() + "|" + (type.isNull() ? "-" : type.asText()));
        }
        return out;
    }

    // The rows as an independent reader sees them: code|type|osszeg|osszesen.
    QStringList readBack() const {
        QProcess reader;
        reader.start("/usr/bin/python3",
                     {"-c",
                      "import sys, dbfread\n"
                      "t = dbfread.DBF(sys.argv[1], encoding='cp852', char_decode_errors='strict')\n"
                      "for r in t: print('%s|%s|%s|%s' % (r['M_SZAM'], r['TIPUS_KOD'], r['OSSZEG'], r['OSSZESEN']))\n",
                      jobsPath()});
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
            return {"reader failed: " + QString::fromUtf8(reader.readAllStandardError())};
        return QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QByteArray fileBytes() const {
        QFile f(jobsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Makes the grid row whose name is given current, as a click would.
    static void selectRow(TForm2& w, const QString& name) {
        TableModel* m = grid(w)->tableModel();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->cellText(row, 2) == name) {
                grid(w)->setCurrentIndex(m->index(row, 0));
                QCoreApplication::processEvents();
                return;
            }
        QFAIL(qPrintable("no grid row " + name));
    }

    static QStringList gridNames(TForm2& w) {
        QStringList out;
        TableModel* m = grid(w)->tableModel();
        for (int row = 0; row < m->rowCount(); ++row) out << m->cellText(row, 2);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(useNewConfiguration()); }

    void init() { confirmAnswer_ = platform::dialogs::kYes; }

    void widgetsOfThePanel() {
        auto w = makeWindow({});
        QWidget* p = &w->jobPanel();
        const std::pair<const char*, QString> labels[] = {
            {"Edit63", " Munka kódja"}, {"Edit64", "Megnevezés"}, {"Edit65", "Könyv. számlaszám"}, {"ComboBox7", "Tipus"}};
        for (const auto& [name, label] : labels) {
            QWidget* x = widget<QWidget>(*w, name);
            QCOMPARE(x->parentWidget(), p);
            QString caption;
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->buddy() == x) caption = l->text();
            QCOMPARE(caption, label);
        }
        QStringList items;
        for (int i = 0; i < typeList(*w)->count(); ++i) items << typeList(*w)->itemText(i);
        QCOMPARE(items, (QStringList{kJob, kRevenueKey, kCostKey}));
        const std::pair<const char*, QString> buttons[] = {{"Button28", "Új"}, {"Button29", "Rögzít"}, {"Button30", "Töröl"}};
        for (const auto& [name, caption] : buttons) QCOMPARE(widget<QPushButton>(*w, name)->text(), caption);

        openScreen(*w);
        QStringList titles;
        for (int i = 0; i < grid(*w)->model()->columnCount(); ++i)
            titles << grid(*w)->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"Munkaszám", "Tipus", "Megnevezés"}));
        QCOMPARE(grid(*w)->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid(*w)->parentWidget(), p);
    }

    void openingClearsTheWorkingFigures() {
        auto w = makeWindow({
            {"M1", "Híd", "", 1, 5000, 12000},
            {"M2", "Költségviselő", "", 2, 100, 100},
            {"", "Bevétel kulcs", "911", 3, 300, 0},
            {"", "Vetítés", "", 5, 40, 40},
            {"", "Költség kulcs", "811", 4, 0, 700},
            {"X1", "Típus nélkül", "", std::nullopt, 7, 8},
            {"X7", "Hetes", "", 7, 1, 2},
        });
        w->partnerPanel().show();
        openScreen(*w);
        QVERIFY(w->jobPanel().isVisible());
        QVERIFY(!w->partnerPanel().isVisible());
        QVERIFY(w->Table4.pointsAt(w->companyFile("munkak.dbf")));
        QCOMPARE(w->Table4.mode(), tables::OpenMode::Exclusive);
        QCOMPARE(w->Table4.tag(), std::string());
        QVERIFY(!w->Table4.filter());
        QCOMPARE(asked_.size(), 0);

        QCOMPARE(readBack(), (QStringList{"M1|1|0|0", "|3|0|0", "|4|0|0", "X1|None|0|0", "X7|7|0|0"}));
        QCOMPARE(gridNames(*w), (QStringList{"Híd", "Bevétel kulcs", "Költség kulcs", "Típus nélkül", "Hetes"}));
        // The first row is shown: a stored job code is locked.
        QCOMPARE(w->Table4.text("m_szam"), QString("M1"));
        QCOMPARE(shown(*w), QString("M1 (locked)|Híd| (locked)|") + kJob);

        // Opening it again changes nothing but the date of the last change.
        const QByteArray once = fileBytes();
        openScreen(*w);
        const QByteArray twice = fileBytes();
        QCOMPARE(twice.size(), once.size());
        QCOMPARE(twice.left(1), once.left(1));
        QCOMPARE(twice.mid(4), once.mid(4));
    }

    void newJobIsTypedAndStored() {
        auto w = makeWindow({{"M1", "Híd", "", 1}, {"", "Kulcs", "911", 3}});
        openScreen(*w);
        selectRow(*w, "Kulcs");
        QCOMPARE(shown(*w), QString(" (locked)|Kulcs|911 (open)|") + kRevenueKey);

        click(*w, "Button28");
        QCOMPARE(stored(*w).size(), 3);
        QCOMPARE(w->Table4.recno(), 2u);  // the new row is current
        QCOMPARE(gridNames(*w).size(), 3);
        QCOMPARE(shown(*w), QString(" (open)|| (locked)|") + kJob);

        QTest::keyClicks(edit(*w, "Edit63"), "M9");
        QTest::keyClicks(edit(*w, "Edit64"), "Kilenc");
        QCOMPARE(edit(*w, "Edit63")->text(), QString("M9"));
        click(*w, "Button29");
        QCOMPARE(stored(*w), (QStringList{"M1|Híd||1", "|Kulcs|911|3", "M9|Kilenc||1"}));
        QCOMPARE(asked_.size(), 0);

        // Stored, its code is locked and typing does not reach it.
        QCOMPARE(shown(*w), QString("M9 (locked)|Kilenc| (locked)|") + kJob);
        QTest::keyClicks(edit(*w, "Edit63"), "X");
        QTest::keyClick(edit(*w, "Edit63"), Qt::Key_Backspace);
        QCOMPARE(edit(*w, "Edit63")->text(), QString("M9"));
        // Moving away does not drop a stored row.
        selectRow(*w, "Híd");
        QVERIFY(queued_calls::runQueuedCalls());  // what the move left for later has run
        QCOMPARE(stored(*w).size(), 3);
    }

    // A job turned into a key keeps its code in the table; turned back, the
    // emptied edit is writable, yet typing does not replace the stored code.
    void storedJobCodeIsNotTypedOver() {
        auto w = makeWindow({{"M1", "Kulcs", "911", 3}});
        openScreen(*w);
        QCOMPARE(shown(*w), QString(" (locked)|Kulcs|911 (open)|") + kRevenueKey);
        typeList(*w)->setCurrentIndex(0);
        QCOMPARE(shown(*w), QString(" (open)|Kulcs| (locked)|") + kJob);
        QGuiApplication::clipboard()->setText("P1");
        QTest::keyClicks(edit(*w, "Edit63"), "M2");
        QTest::keyClick(edit(*w, "Edit63"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit(*w, "Edit63")->text(), QString());
        // Moving keys still move.
        QTest::keyClick(edit(*w, "Edit63"), Qt::Key_Tab);

        // A new row's code takes typing until it is stored.
        click(*w, "Button28");
        QTest::keyClick(edit(*w, "Edit63"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit(*w, "Edit63")->text(), QString("P1"));
        edit(*w, "Edit63")->selectAll();
        QTest::keyClicks(edit(*w, "Edit63"), "M2");
        QTest::keyClick(edit(*w, "Edit63"), Qt::Key_Backspace);
        QTest::keyClicks(edit(*w, "Edit63"), "3");
        QCOMPARE(edit(*w, "Edit63")->text(), QString("M3"));
        click(*w, "Button29");
        QCOMPARE(stored(*w), (QStringList{"M1|Kulcs|911|3", "M3|||1"}));
    }

    void allocationKeyStoresItsAccount() {
        auto w = makeWindow({{"M1", "Híd", "", 1}});
        openScreen(*w);

        // A new row chosen to be a revenue key.
        click(*w, "Button28");
        QTest::keyClicks(edit(*w, "Edit63"), "M5");
        typeList(*w)->setCurrentIndex(typeList(*w)->findText(kRevenueKey));
        QCOMPARE(shown(*w), QString(" (locked)|| (open)|") + kRevenueKey);
        QTest::keyClicks(edit(*w, "Edit65"), "911");
        edit(*w, "Edit64")->insert("Bevétel");
        click(*w, "Button29");
        QCOMPARE(stored(*w), (QStringList{"M1|Híd||1", "|Bevétel|911|3"}));

        // An existing job turned into a cost key, renamed: it keeps its code.
        selectRow(*w, "Híd");
        QCOMPARE(shown(*w), QString("M1 (locked)|Híd| (locked)|") + kJob);
        typeList(*w)->setCurrentIndex(typeList(*w)->findText(kCostKey));
        QCOMPARE(shown(*w), QString(" (locked)|Híd| (open)|") + kCostKey);
        QTest::keyClicks(edit(*w, "Edit65"), "811");
        edit(*w, "Edit64")->setText("Híd költsége");
        click(*w, "Button29");
        QCOMPARE(stored(*w), (QStringList{"M1|Híd költsége|811|4", "|Bevétel|911|3"}));
        QCOMPARE(shown(*w), QString(" (locked)|Híd költsége|811 (open)|") + kCostKey);
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("current");
        QTest::newRow("yes") << platform::dialogs::kYes << QStringList{"M1|Híd||1", "M3|Út||1"} << QString("M3");
        QTest::newRow("no") << platform::dialogs::kNo << QStringList{"M1|Híd||1", "M2|Gát||1", "M3|Út||1"} << QString("M2");
    }
    void deleteAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(QStringList, left);
        QFETCH(QString, current);
        auto w = makeWindow({{"M1", "Híd", "", 1}, {"M2", "Gát", "", 1}, {"M3", "Út", "", 1}});
        openScreen(*w);
        selectRow(*w, "Gát");
        confirmAnswer_ = answer;
        click(*w, "Button30");
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].kind, Request::Kind::Confirm);
        QCOMPARE(asked_[0].caption, QString("Törlés megerősítése"));
        QCOMPARE(asked_[0].text, QString("Törölhetem ?"));
        QCOMPARE(asked_[0].icon, platform::dialogs::Icon::Question);
        QCOMPARE(stored(*w), left);
        QCOMPARE(edit(*w, "Edit63")->text(), current);
        QCOMPARE(gridNames(*w).size(), left.size());
    }

    // A row that "Új" appended is gone once the screen moves on without "Rögzít".
    void unsavedNewRowIsDropped() {
        auto w = makeWindow({{"M1", "Híd", "", 1}, {"M2", "Gát", "", 1}});
        openScreen(*w);
        const QStringList rows = {"M1|Híd||1", "M2|Gát||1"};

        click(*w, "Button28");
        QTest::keyClicks(edit(*w, "Edit63"), "M8");
        selectRow(*w, "Híd");
        QVERIFY(queued_calls::runQueuedCalls());  // the new row is dropped once the move is over
        QCOMPARE(stored(*w), rows);
        QCOMPARE(gridNames(*w), (QStringList{"Híd", "Gát"}));
        QCOMPARE(grid(*w)->currentIndex().row(), 0);
        QCOMPARE(shown(*w), QString("M1 (locked)|Híd| (locked)|") + kJob);

        // One new row at a time.
        click(*w, "Button28");
        click(*w, "Button28");
        QCOMPARE(stored(*w).size(), 3);

        // Leaving the screen: the new row goes and the job table is given back.
        w->panelki();
        QVERIFY(!w->Table4.isOpen());
        QVERIFY(tables::Table::open(file(tables::layout::kJobs).toStdString(), tables::OpenMode::Exclusive));
        QCOMPARE(stored(*w), rows);

        // "Töröl" on the new row deletes it like any other.
        openScreen(*w);
        click(*w, "Button28");
        click(*w, "Button30");
        QCOMPARE(stored(*w), rows);

        // Closing the window.
        click(*w, "Button28");
        w->close();
        w.reset();
        QCOMPARE(readBack(), (QStringList{"M1|1|0|0", "M2|1|0|0"}));
    }

    // Another screen's use of Table4 leaves this screen's edits alone.
    void otherTablesAreNotShown() {
        auto w = makeWindow({{"M1", "Híd", "", 1}});
        openScreen(*w);
        w->usersPanel().Fehasznlk1Click();
        QVERIFY(w->Table4.pointsAt(w->companyFile("m1adatok.dbf")));
        QCOMPARE(shown(*w), QString("M1 (locked)|Híd| (locked)|") + kJob);
    }
};

QTEST_MAIN(JobsScreen)
#include "test_jobs_screen.moc"
