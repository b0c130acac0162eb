// Qt's own texts in Hungarian: the translation that both programs install at
// their start, whatever the locale (the test runs under the C locale).
#include <QDialogButtonBox>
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
