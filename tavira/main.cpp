#include <QApplication>

#include "tavira1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TForm2 form2;
  form2.show();
  return app.exec();
}
