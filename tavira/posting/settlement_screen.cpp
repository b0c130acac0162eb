// Settlement by hand: two lines of one partner settled against each other.
#include "tavira1.h"

void TForm2::buildSettlementPanel() {}
void TForm2::sszevezets1Click() {}
