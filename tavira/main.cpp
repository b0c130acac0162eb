#include <QApplication>
#include <QCollator>
#include <QLocale>

#include "tables/dbf.h"
#include "tavira1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavira"));
    // Names sort in Hungarian order in every name tag.
    static QCollator collator{QLocale(QLocale::Hungarian, QLocale::Hungary)};
    tables::setTextCollator([](std::string_view a, std::string_view b) {
        return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    });
    TForm2 form2(QCoreApplication::applicationDirPath());
    form2.show();
    return app.exec();
}
