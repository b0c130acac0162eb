// The journal list.
#include "tavira1.h"

void TForm2::buildJournalListPanel() {}
void TForm2::Napl1Click() {}
