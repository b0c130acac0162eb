// Corrections of postings.
#include "tavira1.h"

void TForm2::buildCorrectionPanel() {}
void TForm2::Sztvezets1Click() {}
