/*
 * Shows the main form, waits until the window system exposes it, then checks its object name,
 * title, visibility and that it has a menu bar.
 */
#include <QMenuBar>
#include <QtTest>

#include "tavira1.h"

class MainWindowSmoke : public QObject {
  Q_OBJECT

 private slots:
  void showsTitledWindowWithMenuBar() {
    TForm2 form2;
    form2.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form2));

    QCOMPARE(form2.objectName(), QStringLiteral("Form2"));
    QCOMPARE(form2.windowTitle(), QStringLiteral("tavira"));
    QVERIFY(form2.isVisible());
    // findChild searches all descendants, so a menu bar anywhere under the form passes.
    QVERIFY(form2.findChild<QMenuBar*>() != nullptr);
  }
};

QTEST_MAIN(MainWindowSmoke)
#include "test_mainwindow_smoke.moc"
