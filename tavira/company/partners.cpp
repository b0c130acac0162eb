// The partners screen.
#include "tavira1.h"

void TForm2::buildPartnerPanel() {}
void TForm2::Partnerek1Click() {}
void TForm2::Edit11Change() {}
void TForm2::Button7Click() {}
void TForm2::Button8Click() {}
void TForm2::Button9Click() {}
void TForm2::Table3AfterScroll() {}
void TForm2::Button32Click() {}
int TForm2::adoszam(const QString&) { return 3; }
QString TForm2::cim_osszerak(const QString&) { return {}; }
