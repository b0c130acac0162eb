// The ledger card.
#include "tavira1.h"

void TForm2::Fknyvikarton1Click() {}
