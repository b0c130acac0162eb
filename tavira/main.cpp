#include <QApplication>
#include <QDir>

#include "platform/programs.h"
#include "platform/qt_texts.h"
#include "tavira1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavira"));
    platform::installHungarianQtTexts();
    useHungarianNameOrder();
    TForm2 form2(QCoreApplication::applicationDirPath());
    form2.show();
    const int status = app.exec();
    // The date format stored at the first start holds from the next start:
    // that start is made here, in the same folder and with the same arguments.
    if (form2.restart_after_close)
        platform::programs::start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1),
                                  QDir::currentPath());
    return status;
}
