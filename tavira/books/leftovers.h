// The temporary files and folders of this program, and their removal by the
// opening of a company.  Every file that the program writes whole is made
// under a temporary name first and renamed into place; a crash leaves the
// temporary behind.  This is the one list of those names, by the folder they
// lie in (see leftovers.cpp for the maker of each); the opening removes what
// matches them, and nothing else, and the year change does not copy them
// into the new year.  Failures to remove are passed over.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace leftovers {

// The program folder (current_folder): every *.tmp except BER.TMP, every
// _*.pdf (the lists' files), and the temporaries of the files written there:
// a list's PDF (_N.pdf.XXXXXX), a kept signature (NAME.sig.XXXXXX) and
// libzip's copy of the filled annual-report package (NAME.obr.XXXXXX.tmp.XXXXXX),
// a program being copied in by the first start (tavira.XXXXXX), an
// installation table being placed (NAME.dbf.XXXXXX) and the folder of an
// earlier make_tables (.make_tables.tmp).
void removeFromProgramFolder(const std::filesystem::path& folder);

// The company folder, with its backup folder mentes and the settings' second
// backup folder (none when empty): the notes' temporaries (NAME.pending.XXXXXX),
// those of tavira.ini and afa.xml, a table being rewritten (.NAME.dbf.new,
// .NAME.dbt.new), the correction's swap of the journal (temp_new.dbf/.dbt,
// temp_old.dbf/.dbt), the old-data conversion's working folder
// (.adatatvetel-XXXXXX, unless a running conversion holds it), an
// installation table being placed (NAME.dbf.XXXXXX, also in nav/), and backup
// archives being written (mentYYMMDD.zip.XXXXXX.tmp, and libzip's copy
// beside it, + ".XXXXXX").  Called while the company's chart is held
// exclusively, so that no other program has the company open meanwhile.  A
// leftover that is a second name of a file (a hard link) goes even when the
// file is held: temp_old.dbf of a killed "Csere" names the live journal.
void removeFromCompanyFolder(const std::filesystem::path& folder,
                             const std::filesystem::path& secondBackupFolder = {});

// The user's configuration folder (platform::registry::configFolder): the
// temporary of registry.ini (registry.ini.XXXXXX).
void removeFromConfigFolder(const std::filesystem::path& folder);

// The parent of a program folder: the new year that the year change makes
// for the folder NAME is made as .NAME.evnyitas-XXXXXX (held by a flock on
// the folder while the run goes) and renamed to NAME when it is whole.  The
// prefix of those names, and the ones of NAME in parent that no run holds
// (what a stopped run left; the year change removes them before its run).
std::string newYearWorkPrefix(const std::string& name);
std::vector<std::filesystem::path> unfinishedNewYears(const std::filesystem::path& parent, const std::string& name);

// Whether a file (folder: false) or a folder of that name, in any folder of
// a program folder's tree, is one of the temporaries above; the year change
// leaves them out of the new year.
bool isLeftover(const std::string& name, bool folder);

}  // namespace leftovers
