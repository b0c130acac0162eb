// The main window on a screen 1024 pixels wide and 768 high (the offscreen
// platform given that screen): a maximised window fills the screen, a window
// of another size keeps the design's proportions, and every grid's columns
// stay in sight.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "company_fixture.h"
#include "workspace/db_grid.h"
#include "platform/dialogs.h"
#include "tavira1.h"

class SmallScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openCompany() {
        newCompanyFolder({.chart = {{"1", "Befektetett eszközök"}, {"381", "Pénztár"}},
                          .partners = {{1, "Első Partner Kft.", "12345676-2-42"}, {2, "Második Bt."}},
                          .ini = {"[ADATOK]", "név1=Próba Kft."}});
        auto w = showWindow();
        if (!w->Table1.isOpen()) qFatal("the company did not open: %s", qPrintable(texts().join(" | ")));
        return w;
    }
    static QRect screenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase() {
        QVERIFY(useNewConfiguration());
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1024, 768));
    }

    void maximisedFillsTheScreen() {
        auto w = openCompany();
        const QSize normal = w->size();
        QCOMPARE(normal, QSize(1024, 700));
        w->showMaximized();
        QTRY_COMPARE(w->frameGeometry(), screenArea());
        QVERIFY(queued_calls::runQueuedCalls());  // no snap back comes after
        QCOMPARE(w->frameGeometry(), screenArea());
        QVERIFY(w->isMaximized());

        // Back to its former size: the design's proportions again.
        w->showNormal();
        QTRY_COMPARE(w->size(), normal);
        QVERIFY(queued_calls::runQueuedCalls());
        QCOMPARE(w->size(), normal);
    }

    // A window of another size takes the largest size of the design's
    // proportions that fits in it.
    void otherSizesKeepTheProportions_data() {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("got");
        QTest::newRow("twice as wide: snaps back") << QSize(2048, 700) << QSize(1024, 700);
        QTest::newRow("half the size") << QSize(512, 350) << QSize(512, 350);
        QTest::newRow("half as high") << QSize(1024, 350) << QSize(512, 350);
    }
    void otherSizesKeepTheProportions() {
        QFETCH(QSize, asked);
        QFETCH(QSize, got);
        auto w = openCompany();
        w->resize(asked);
        QTRY_COMPARE(w->size(), got);
    }

    // Every screen with a grid, in the maximised window: the grid lies on the
    // screen and its last column ends inside it, without scrolling sideways.
    void gridsFitTheScreen_data() {
        QTest::addColumn<QString>("item");
        for (const char* item : {"Partnerek1", "Szmlarend1", "Munkaszmok1", "sszevezets1", "Szlltvevlista1",
                                 "Sztvezets1"})
            QTest::newRow(item) << QString(item);
    }
    void gridsFitTheScreen() {
        QFETCH(QString, item);
        auto w = openCompany();
        w->showMaximized();
        QTRY_COMPARE(w->frameGeometry(), screenArea());
        auto* action = w->findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QVERIFY(queued_calls::runQueuedCalls());  // the screen's layout and scroll bars
        int grids = 0;
        for (DbGrid* grid : w->findChildren<DbGrid*>()) {
            if (!grid->isVisible() || grid->model()->columnCount() == 0) continue;
            ++grids;
            const int last = grid->model()->columnCount() - 1;
            const int end = grid->horizontalHeader()->sectionViewportPosition(last) + grid->columnWidth(last);
            QVERIFY2(end <= grid->viewport()->width(),
                     qPrintable(QString("%1: the last column ends at %2 in a viewport %3 wide")
                                    .arg(grid->objectName()).arg(end).arg(grid->viewport()->width())));
            QVERIFY2(!grid->horizontalScrollBar()->isVisible(), qPrintable(grid->objectName()));
            const QRect onScreen(grid->mapToGlobal(QPoint(0, 0)), grid->size());
            QVERIFY2(screenArea().contains(onScreen),
                     qPrintable(QString("%1 lies at %2,%3 %4x%5").arg(grid->objectName()).arg(onScreen.x())
                                    .arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height())));
        }
        QVERIFY2(grids > 0, qPrintable(item + " shows no grid"));
    }

    // The book check's status lines leave room inside their frames above
    // and below the text, so the accents of "Ö" are not cut.
    void bookCheckStatusLinesShowTheirAccents() {
        auto w = openCompany();
        w->showMaximized();
        QTRY_COMPARE(w->frameGeometry(), screenArea());
        w->findChild<QAction*>("Knyvelsellenrzse1")->trigger();
        for (const char* name : {"Panel2", "Panel3", "Panel5", "Panel4"}) {
            auto* status = w->findChild<QLabel*>(name);
            QTRY_VERIFY(status->isVisible());
            const int inside = status->height() - 2 * status->frameWidth();
            QVERIFY2(inside >= status->fontMetrics().boundingRect(status->text()).height() + 4,
                     qPrintable(QString("%1: %2 pixels inside").arg(name).arg(inside)));
        }
    }

    // A short message under a long title: the box is wide enough for its
    // title beside the title bar's buttons, the text's width aside.
    void messageBoxesShowTheirWholeTitle() {
        for (const char* title : {"Hónapváltás megerősítése", "Dátum formátum módosítás", "Előzmény nem található"}) {
            auto box = platform::dialogs::newMessageBox(
                nullptr, {platform::dialogs::Request::Kind::Confirm, QString::fromUtf8(title), QStringLiteral("Törölhetem ?"),
                          {platform::dialogs::kYes, platform::dialogs::kNo}, platform::dialogs::Icon::Question});
            box->show();
            QFont bold = box->font();
            bold.setBold(true);
            const int titleWidth = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(title));
            QVERIFY2(box->width() >= titleWidth + 100,
                     qPrintable(QString("%1: %2 wide for a title of %3").arg(title).arg(box->width()).arg(titleWidth)));
            QVERIFY(box->width() < 700);  // no wider than it needs
        }
    }

    // The partner grid narrowed to fit: the wide columns (name, address,
    // code) give up room, never below their titles; the tax number keeps
    // its width, so a tax number is shown whole; with room enough every
    // column has its given width again.
    void narrowedColumnsKeepNarrowOnesWhole() {
        auto w = openCompany();
        w->findChild<QAction*>("Partnerek1")->trigger();
        auto* grid = w->findChild<DbGrid*>("DBGrid2");
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible());
        const int code = grid->columnWidth(3), name = grid->columnWidth(0);
        QVERIFY2(code < 350 && name < 250, qPrintable(QString("%1 %2").arg(code).arg(name)));
        const QString taxNumber = QStringLiteral("12345676-2-42");
        QCOMPARE(grid->tableModel()->cellText(0, 1), taxNumber);
        QVERIFY2(grid->fontMetrics().horizontalAdvance(taxNumber) + 6 <= grid->columnWidth(1),
                 qPrintable(QString::number(grid->columnWidth(1))));
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c), qPrintable(QString::number(c)));
        grid->resize(3000, grid->height());
        QCOMPARE((QList<int>{grid->columnWidth(0), grid->columnWidth(2), grid->columnWidth(3)}), (QList<int>{250, 350, 350}));
    }
};

int main(int argc, char* argv[]) {
    // The offscreen platform with one screen of 1024 x 768 pixels.
    QTemporaryDir folder;
    const QString config = folder.filePath("screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(R"({"screens": [{"name": "kis", "x": 0, "y": 0, "width": 1024, "height": 768,
                                 "logicalDpi": 96, "logicalBpp": 32, "dpr": 1}]})") < 0)
        return 1;
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    SmallScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_small_screen.moc"
