// The posting screen and its buffer.
#include "tavira1.h"

void TForm2::buildPostingPanel() {}
void TForm2::Knyvels1Click() {}
void TForm2::konyveles() {}
void TForm2::Button3Click() {}
void TForm2::Button4Click() {}
void TForm2::Button44Click() {}
void TForm2::Button2Click() {}
void TForm2::ScrollBar1Change() {}
void TForm2::ComboBox3Change() {}
void TForm2::DateTimePicker1Change() {}
void TForm2::DateTimePicker2Change() {}
void TForm2::DateTimePicker3Change() {}
void TForm2::DateTimePicker4Change() {}
void TForm2::DBLookupCombo1Change() {}
void TForm2::DBLookupCombo1Exit() {}
void TForm2::DBLookupCombo2Change() {}
void TForm2::DBLookupCombo2Exit() {}
void TForm2::Edit1Change() {}
void TForm2::Edit2Change() {}
void TForm2::Edit2DblClick() {}
void TForm2::Edit3Change() {}
void TForm2::Edit4Change() {}
void TForm2::Edit5Change() {}
void TForm2::Edit6Change() {}
void TForm2::Edit7Change() {}
void TForm2::Edit8Change() {}
void TForm2::Button42Click() {}
void TForm2::CheckBox18Click() {}
void TForm2::CheckBox19Click() {}
void TForm2::DBGrid1KeyDown() {}
void TForm2::showItem(int) {}
