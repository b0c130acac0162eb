// Qt's own texts in Hungarian: the translation that both programs install at
// their start, whatever the locale (the test runs under the C locale).
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "platform/qt_texts.h"

class QtTexts : public QObject {
    Q_OBJECT

    static QStringList buttonTexts() {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
        QStringList texts;
        for (auto which : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Yes, QDialogButtonBox::No})
            texts << box.button(which)->text();
        return texts;
    }
    // The context menu of an edit field, its entries without their shortcuts.
    static QStringList editMenuTexts() {
        QLineEdit edit;
        edit.setText(QStringLiteral("szöveg"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
        return texts;
    }

private slots:
    // A folder without the translation: Qt's texts stay English, and the
    // program is told so.
    void missingTranslation() {
        QTemporaryDir empty;
        QVERIFY(!platform::installHungarianQtTexts(empty.path()));
        QCOMPARE(buttonTexts(), (QStringList{"OK", "Cancel", "&Yes", "&No"}));
    }

    void hungarianWhateverTheLocale() {
        QCOMPARE(QLocale::system().name(), QStringLiteral("C"));
        QVERIFY2(platform::installHungarianQtTexts(),
                 qPrintable("qtbase_hu.qm is missing from " + platform::qtTranslationsFolder()));
        QCOMPARE(buttonTexts(), (QStringList{"OK", "Mégse", "&Igen", "&Nem"}));
        const QStringList menu = editMenuTexts();
        for (const char* text : {"&Visszavonás", "&Másolás", "&Beillesztés"})
            QVERIFY2(menu.contains(QString::fromUtf8(text)), qPrintable(menu.join(" | ")));
        // The print dialog's title.
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Nyomtatás"));
    }

    // Where Qt's translation has no Hungarian, the program's own stands: every
    // text of it is asked for and comes back Hungarian, and Qt's print dialog
    // (with its properties' tabs) shows none of those texts in English.
    void theProgramSuppliesWhatQtLacks() {
        QVERIFY(platform::installHungarianQtTexts());
        for (const platform::OwnQtText& t : platform::ownQtTexts())
            QCOMPARE(QCoreApplication::translate(t.context, t.source, *t.disambiguation ? t.disambiguation : nullptr),
                     QString::fromUtf8(t.hungarian));
        QPrinter printer;
        QPrintDialog dialog(&printer);
        dialog.show();
        QStringList shown;
        for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) shown << b->text().remove('&');
        for (QGroupBox* g : dialog.findChildren<QGroupBox*>()) shown << g->title().remove('&');
        for (QLabel* l : dialog.findChildren<QLabel*>()) shown << l->text().remove('&');
        for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) shown << tabs->tabText(i).remove('&');
        QVERIFY2(shown.contains(QStringLiteral("Kétoldalas nyomtatás")), qPrintable(shown.join(" | ")));
        for (const platform::OwnQtText& t : platform::ownQtTexts())
            QVERIFY2(!shown.contains(QString::fromUtf8(t.source)), t.source);
        // The file dialog's type of a folder.
        QFileSystemModel model;
        QCOMPARE(model.iconProvider()->type(QFileInfo(QDir::tempPath())), QStringLiteral("Könyvtár"));
    }

    // The date picker's calendar names months and days in Hungarian and
    // starts the week on Monday, under the C locale too.
    void calendarInHungarianWhateverTheLocale() {
        QDateEdit edit(QDate(2026, 3, 15));
        edit.setCalendarPopup(true);
        platform::useHungarianCalendar(&edit);
        edit.show();  // the calendar is made when its field comes on the screen
        QCalendarWidget* calendar = edit.calendarWidget();
        calendar->show();
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("március"));
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // The date itself is shown as the program writes dates.
        edit.setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
        QCOMPARE(edit.text(), QStringLiteral("2026.03.15."));
    }
};

int main(int argc, char* argv[]) {
    // The user's locale plays no part: the C locale, English messages.
    qputenv("LC_ALL", "C");
    qputenv("LANGUAGE", "en");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QtTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qt_texts.moc"
