// The chart-of-accounts screen and the general accounts.
#include "tavira1.h"

void TForm2::buildChartPanels() {}
void TForm2::Szmlarend1Click() {}
void TForm2::CheckBox11Click() {}
void TForm2::Table2AfterScroll() {}
void TForm2::DBGrid6TitleClick(int) {}
void TForm2::Edit51Change() {}
void TForm2::Button25Click() {}
void TForm2::Button43Click() {}
void TForm2::ltszmlaszmok1Click() {}
void TForm2::Button22Click() {}
