// The maintenance road: the month change, the backup of the company's tables
// (by hand, at exit and into a second folder).  No panel: the menu items
// (and the exit) call these on the shared Workspace; the exit itself, and the
// rule that the automatic backup runs at most once a program run, are the
// main window's.
#pragma once

#include <QString>

class Workspace;

namespace company {

// Menu "Hónapváltás": the settings' current month one further, when the user
// says the month is finished (never beyond 12).
void Hnapvlts1Click(Workspace& ws);
// Menu "Adatok mentése": the tables into mentes/mentYYMMDD.zip and into
// the second folder of tavira.ini; false when an archive failed (shown).
bool Ments1Click(Workspace& ws);
// The automatic backup at exit: Ments1Click when none was made in the last
// 30 days.
void adatmentes(Workspace& ws);
// The second backup folder ("Mentés=" of [BEALLITASOK]) as a path; empty when none.
QString secondBackupFolder(const Workspace& ws);

}  // namespace company
