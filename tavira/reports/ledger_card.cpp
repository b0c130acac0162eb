// The ledger card.
#include "tavira1.h"

void TForm2::Fknyvikarton1Click() {}
// Made by Button19 with the caption "Karton készítése"; the card itself comes next.
void TForm2::buildLedgerCard() {}
