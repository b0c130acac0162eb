// The jobs screen.
#include "tavira1.h"

void TForm2::buildJobPanel() {}
void TForm2::Munkaszmok1Click() {}
void TForm2::Button28Click() {}
void TForm2::Button29Click() {}
void TForm2::Button30Click() {}
void TForm2::ComboBox7Change() {}
void TForm2::Table4AfterScroll() {}
