#pragma once

#include <QMainWindow>

// The main window of the program. For now a placeholder: a titled window
// with an empty menu bar.
class TForm2 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};
