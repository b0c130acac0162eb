// Deletion of the last posting.
#include "tavira1.h"

void TForm2::buildDeletionPanel() {}
void TForm2::Knyvelstrlse1Click() {}
void TForm2::Button24Click() {}
