#include <QApplication>
#include <QDir>

#include "platform/qt_texts.h"
#include "yearopen1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yearopen"));
    platform::installHungarianQtTexts();
    // The program works in the folder it is started in; its arguments (the
    // tax number that the bookkeeping program passes) are not used.
    yearopen::TForm2 form2(QDir::currentPath());
    form2.show();
    return app.exec();
}
