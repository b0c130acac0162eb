// The trial balance.
#include "tavira1.h"

void TForm2::buildTrialBalancePanel() {}
void TForm2::Fknyvikivonat1Click() {}
