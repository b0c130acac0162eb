// Users of a company and the log-in.
#include "tavira1.h"

void TForm2::buildUserPanels() {}
void TForm2::Fehasznlk1Click() {}
void TForm2::ListBox2Click() {}
void TForm2::Button35Click() {}
void TForm2::Button36Click() {}
void TForm2::Button37Click() {}
void TForm2::Button38Click() {}
