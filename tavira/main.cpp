#include <QApplication>

#include "tavira1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavira"));
    useHungarianNameOrder();
    TForm2 form2(QCoreApplication::applicationDirPath());
    form2.show();
    return app.exec();
}
