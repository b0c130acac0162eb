#include <QApplication>

#include "platform/qt_texts.h"
#include "tavira1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavira"));
    platform::installHungarianQtTexts();
    useHungarianNameOrder();
    TForm2 form2(QCoreApplication::applicationDirPath());
    form2.show();
    return app.exec();
}
