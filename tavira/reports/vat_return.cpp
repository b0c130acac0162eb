// The VAT return.
#include "tavira1.h"

void TForm2::buildVatReturnPanel() {}
void TForm2::FAbevalls1Click() {}
