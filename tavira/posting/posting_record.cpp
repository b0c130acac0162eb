// The posting record.
#include "tavira1.h"

void TForm2::Button1Click() {}
void TForm2::Button6Click() {}
void TForm2::Button18Click() {}
void TForm2::DBGrid1DblClick() {}
void TForm2::Edit10Change() {}
void TForm2::Button17Click() {}
void TForm2::Button16Click() {}
void TForm2::Button5Click() {}
void TForm2::Button15Click() {}
void TForm2::Button14Click() {}
void TForm2::DBLookupCombo4Change() {}
