// The chart-of-accounts list, which has no panel: the menu Listák / Számlarend
// draws the shared chart table (Table2, in its current order) as a tree,
// "Nyomtatóra" on the printer and "Képernyőre" as a PDF in the viewer.  The
// tree's lines come from chart_list_logic.
#pragma once

class Workspace;

namespace reports {

// Draws the chart of accounts as a tree; false when the document failed (shown).
bool szamlarend(Workspace& ws, bool toPrinter);

inline void Nyomtatra1Click(Workspace& ws) { szamlarend(ws, true); }  // menu Listák / Számlarend / "Nyomtatóra"
inline void Kpernyre1Click(Workspace& ws) { szamlarend(ws, false); }  // menu Listák / Számlarend / "Képernyőre"

}  // namespace reports
