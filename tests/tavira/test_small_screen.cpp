// The main window on a screen 1024 pixels wide and 768 high (the offscreen
// platform given that screen): a maximised window fills the screen, a window
// of another size keeps the design's proportions, and every grid's columns
// stay in sight.
#include <QAction>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "company_fixture.h"
#include "db_grid.h"
#include "tavira1.h"

class SmallScreen : public company_fixture::ScreenTest {
    Q_OBJECT

    std::unique_ptr<TForm2> openCompany() {
        newCompanyFolder({.chart = {{"1", "Befektetett eszközök"}, {"381", "Pénztár"}},
                          .partners = {{1, "Első Partner Kft."}, {2, "Második Bt."}},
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
        QTest::qWait(100);  // no snap back comes after
        QCOMPARE(w->frameGeometry(), screenArea());
        QVERIFY(w->isMaximized());

        // Back to its former size: the design's proportions again.
        w->showNormal();
        QTRY_COMPARE(w->size(), normal);
        QTest::qWait(100);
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
        QTest::qWait(50);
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

    // The partner grid's columns narrowed to fit keep their given proportions,
    // and take their given widths again where there is room.
    void narrowedColumnsKeepTheirProportions() {
        auto w = openCompany();
        w->findChild<QAction*>("Partnerek1")->trigger();
        auto* grid = w->findChild<DbGrid*>("DBGrid2");
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible());
        const int code = grid->columnWidth(3), name = grid->columnWidth(0);
        QVERIFY2(code < 350, qPrintable(QString::number(code)));
        QVERIFY(qAbs(name * 350 - code * 250) <= 350);  // within a pixel of 250 : 350
        grid->resize(3000, grid->height());
        QCOMPARE((QList<int>{grid->columnWidth(0), grid->columnWidth(1), grid->columnWidth(2), grid->columnWidth(3)}),
                 (QList<int>{250, 100, 350, 350}));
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
