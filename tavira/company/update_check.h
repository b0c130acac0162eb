// The update check at start, the outside programs that the menu Egyéb starts
// (the updater, the year-change program, the remote-help client, the manual)
// and the about panel (Panel_info).  The rules that need no window (the
// version file, the comparison of versions, the question that offers an
// update, the fetches of kits and text files from the update server) are in
// namespace update_check.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/update_files.h"

class Workspace;

namespace platform {
class UpdateServer;
}

namespace update_check {

// What "Évnyitás" says in a build without the release key.
inline const QString kYearOpenWithoutKey = QStringLiteral(
    "Évnyitás nem elérhető: az évnyitó program letöltése elmaradt, mert ebbe a programba nincs beépítve a "
    "letöltött programok ellenőrző kulcsa, és ellenőrizetlen programot nem indít el. Hogy a kulcs hogyan kerül "
    "a programba, a README „What the program does not do on Linux” része írja le.");

// The version a version file holds: its first line without its line end;
// "00.0" when the file is missing or cannot be read.
QString versionIn(const QString& path);

// The question that offers the update: the change list's lines, each
// indented by three blanks, or nothing of it when it could not be fetched.
QString offerText(const std::optional<QStringList>& changes);

// Fetches the files of a kit from remoteFolder ("vnc/") into folder, in
// order; the first failure ends it, and what was fetched so far stays.
// False when a file failed.
bool fetchKit(platform::UpdateServer& server, const QString& remoteFolder,
              const std::vector<platform::update_files::KitFile>& kit, const QString& folder);

// The files of kit that folder lacks (a name in any letter case is there).
std::vector<platform::update_files::KitFile> missingFiles(const std::vector<platform::update_files::KitFile>& kit,
                                                          const QString& folder);

// A remote text file's lines (Windows-1250), read through a local copy
// folder/localName that is removed afterwards; nullopt when it could not be
// fetched or read.
std::optional<QStringList> fetchLines(platform::UpdateServer& server, const QString& remotePath, const QString& folder,
                                      const QString& localName);

}  // namespace update_check

namespace company {

// The about panel: the program's name, version and maker.
class InfoPanel : public QWidget {
public:
    explicit InfoPanel(Workspace& ws, QWidget* parent = nullptr);

    void Programinfo1Click();  // menu "Program info."

private:
    Workspace& ws_;
};

// At the window's creation, before a company is chosen: the remote-help and
// invoice download kits completed, and an update offered when the server has
// a newer version.
void ujverzioell(Workspace& ws);
void rogramfriistse1Click(Workspace& ws);  // menu "Program frissítése"
void vzrs1Click(Workspace& ws);            // menu "Évnyitás"
void vsegtsg1Click(Workspace& ws);         // menu "Távsegítség"
void Lers1Click(Workspace& ws);            // menu "Leírás"
void Lers2Click(Workspace& ws);

}  // namespace company
