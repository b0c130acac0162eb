#include "tavira1.h"

#include <QMenuBar>

TForm2::TForm2(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("tavira"));
  menuBar();  // creates the (still empty) menu bar
}
