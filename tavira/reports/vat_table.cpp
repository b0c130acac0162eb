// The VAT table.
#include "tavira1.h"

void TForm2::buildVatTablePanel() {}
void TForm2::FAtbla1Click() {}
