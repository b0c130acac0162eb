// The update check, the program launches and the about panel; see update_check.h.
#include "company/update_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <filesystem>

#include "company/about.h"
#include "workspace/ini_file.h"
#include "platform/dialogs.h"
#include "platform/program_signature.h"
#include "platform/programs.h"
#include "platform/update_server.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "workspace/workspace.h"

namespace files = platform::update_files;

namespace update_check {

QString versionIn(const QString& path) {
    // A text file like the settings, read within their bound.
    const std::optional<QStringList> lines = ini::load(path);
    if (!lines) return QStringLiteral("00.0");
    return lines->isEmpty() ? QString() : lines->first();
}

QString offerText(const std::optional<QStringList>& changes) {
    QString text = QStringLiteral("A programhoz új frissítés található\n");
    if (changes) {
        text += QStringLiteral("Változás(ok)\n");
        for (const QString& line : *changes) text += QStringLiteral("   ") + line + QLatin1Char('\n');
    }
    return text + QStringLiteral("\nFrissíti most?");
}

namespace {
bool present(const QString& folder, const files::KitFile& file) {
    return tables::resolvePath(std::filesystem::path(QFile::encodeName(folder).toStdString()) /
                               QFile::encodeName(file.name).toStdString())
        .has_value();
}
}  // namespace

std::vector<files::KitFile> missingFiles(const std::vector<files::KitFile>& kit, const QString& folder) {
    std::vector<files::KitFile> missing;
    for (const files::KitFile& file : kit)
        if (!present(folder, file)) missing.push_back(file);
    return missing;
}

bool fetchKit(platform::UpdateServer& server, const QString& remoteFolder, const std::vector<files::KitFile>& kit,
              const QString& folder) {
    for (const files::KitFile& file : kit) {
        if (file.keepWhenPresent && present(folder, file)) continue;
        const bool fetched = file.program ? server.fetchProgram(remoteFolder + file.name, folder, file.name)
                                          : server.fetch(remoteFolder + file.name, folder, file.name);
        if (!fetched) return false;
    }
    return true;
}

std::optional<QStringList> fetchLines(platform::UpdateServer& server, const QString& remotePath, const QString& folder,
                                      const QString& localName) {
    // Read as the settings file is read: nothing larger is downloaded.
    if (!server.fetch(remotePath, folder, localName, static_cast<qint64>(ini::kSizeLimit))) return std::nullopt;
    const QString path = QString::fromStdString(
        tables::resolveForWriting(std::filesystem::path(QFile::encodeName(folder).toStdString()) /
                                  QFile::encodeName(localName).toStdString())
            .string());
    std::optional<QStringList> lines = ini::load(path);
    QFile::remove(path);
    return lines;
}

}  // namespace update_check

namespace {

QString programFolderPath(const QString& programFolder, const QString& name) {
    return QString::fromStdString(
        tables::resolveForWriting(std::filesystem::path(programFolder.toStdString()) / name.toStdString()).string());
}

// Where the README explains what a Linux installation lacks.
const QString kSeeTheReadme = QStringLiteral("Lásd a README „What the program does not do on Linux” részét.");

// What this installation does not contain: what is missing, where it was
// looked for and where it comes from; an information, no error.
void notInstalled(QWidget* parent, const QString& what, const QString& path, const QString& whence) {
    platform::dialogs::message(parent, what + QStringLiteral(" nem található: ") + path + "\n" + whence + " " + kSeeTheReadme,
                               {}, platform::dialogs::Icon::Information);
}

const QString kFromTheUpdateServer = QStringLiteral(
    "Ez a telepítés nem tartalmazza: a frissítési szerverről érkezik, ha az be van állítva "
    "(~/.config/tavira/update-server.ini).");

// Starts a program without waiting for it; one that cannot be started is
// told, naming the file, and one that is missing says where it comes from.
bool startProgram(QWidget* parent, const QString& what, const QString& program, const QStringList& arguments,
                  const QString& workingFolder) {
    if (!QFileInfo(program).isFile()) {
        notInstalled(parent, what, program, kFromTheUpdateServer);
        return false;
    }
    if (platform::programs::start(program, arguments, workingFolder)) return true;
    platform::dialogs::error(parent, what + QStringLiteral(" nem indítható el: ") + program);
    return false;
}

}  // namespace

namespace company {

void ujverzioell(Workspace& ws) {
    const QString local = update_check::versionIn(ws.currentFolderPath(files::kVersion));
    // No settings, no network, a server that does not answer or never sends:
    // the start-up goes on when the start-up's fetch time is over at the
    // latest, silently; what was not fetched is fetched at a later start.
    platform::UpdateServerOptions options = ws.update_server_options;
    options.deadline = ws.start_up_fetches.start();
    const auto stopClock = qScopeGuard([&ws] { ws.start_up_fetches.stop(); });
    platform::UpdateServer server(options);
    if (!server.connect()) return;

    // The remote-help kit: its folder made when missing, and the files it
    // lacks fetched.
    const QString vnc = ws.currentFolderPath(files::kRemoteHelpFolder.chopped(1));
    if (!QFileInfo::exists(vnc)) QDir().mkpath(vnc);
    if (QFileInfo(vnc).isDir())
        update_check::fetchKit(server, files::kRemoteHelpFolder, update_check::missingFiles(files::remoteHelpKit(), vnc),
                               vnc);

    // The invoice download kit: offered while the nav folder is missing, and
    // completed at every start while the folder lacks a file of it (the
    // files are the empty invoice tables, never put over ones there).
    const QString nav = ws.companyPath(QString::fromUtf8(tables::layout::kNavFolder.data()));
    if (!QFileInfo::exists(nav)) {
        ws.start_up_fetches.stop();  // the user's answer takes none of the fetches' time
        const bool wanted = platform::dialogs::confirm(ws.mainWindow(), QStringLiteral("Másolás megerősítése"),
                                                       QStringLiteral("Letölthetemm a NAV rendszert ?"));
        server.setDeadline(ws.start_up_fetches.start());
        if (wanted) QDir().mkpath(nav);
    }
    if (QFileInfo(nav).isDir())
        update_check::fetchKit(server, files::kInvoiceKitFolder, update_check::missingFiles(files::invoiceKit(), nav),
                               nav);

    // The server's version.
    QString serverVersion;
    if (auto lines = update_check::fetchLines(server, files::remote(files::kVersion), ws.current_folder, files::kVersionCopy);
        lines && !lines->isEmpty())
        serverVersion = lines->first();
    // Versions compare as text, character by character: "7.10" is newer than
    // "7.05", "10.01" is not newer than "9.99".
    if (!platform::versionBefore(local, serverVersion)) return;

    const std::optional<QStringList> changes =
        update_check::fetchLines(server, files::remote(files::kChanges), ws.current_folder, files::kChanges);
    server.disconnect();  // no connection stays open while the user reads
    ws.start_up_fetches.stop();
    if (!platform::dialogs::confirm(ws.mainWindow(), QStringLiteral("Program frissítés"), update_check::offerText(changes)))
        return;
    ws.data_folder = ws.program_folder;
    ws.company_data[7] = ws.ini_beolvas(QStringLiteral("[CEG ADATOK]"), QStringLiteral("adószám"));
    rogramfriistse1Click(ws);
}

void rogramfriistse1Click(Workspace& ws) {
    const QString updater = programFolderPath(ws.program_folder, files::kUpdater);
    if (!QFileInfo(updater).isFile()) {
        notInstalled(ws.mainWindow(), QStringLiteral("A programfrissítő"), updater, kFromTheUpdateServer);
        return;
    }
    // The updater replaces the program's files: nothing of ours stays open on
    // them, and nothing opens them again.
    ws.Table1.close();
    ws.Table2.close();
    ws.Table3.close();
    ws.Table4.close();
    ws.Table5.close();
    startProgram(ws.mainWindow(), QStringLiteral("A programfrissítő"), updater, {ws.company_data[7]}, ws.current_folder);
}

// The year-change program is measured, fetched and started in the program
// folder, next to this program.
void vzrs1Click(Workspace& ws) {
    const QString yearOpen = programFolderPath(ws.program_folder, files::kYearOpen);
    const QFileInfo info(yearOpen);
    if (info.isFile() && info.size() >= 2) {
        startProgram(ws.mainWindow(), QStringLiteral("Az évnyitó program"), yearOpen, {ws.company_data[7]}, ws.current_folder);
        return;
    }
    // A build without the release key refuses every downloaded program: said
    // at once, with where it is explained, and the server is not asked.
    if (!platform::isUpdateKeySet(ws.update_server_options.publicKey)) {
        platform::dialogs::message(ws.mainWindow(), update_check::kYearOpenWithoutKey);
        return;
    }
    platform::UpdateServer server(ws.update_server_options);
    if (!server.connect()) {
        platform::dialogs::message(ws.mainWindow(), QStringLiteral("Évnyitás letöltése nem sikerült"));
        return;
    }
    const bool fetched = server.fetchProgram(files::remote(files::kYearOpen), ws.program_folder, files::kYearOpen);
    server.disconnect();
    platform::dialogs::message(ws.mainWindow(), fetched ? QStringLiteral("Évnyitás letöltve") : QStringLiteral("Évnyitás nem elérhető"));
}

void vsegtsg1Click(Workspace& ws) {
    startProgram(ws.mainWindow(), QStringLiteral("A távsegítség programja"),
                 ws.currentFolderPath(files::kRemoteHelpFolder + files::kRemoteHelpClient), {}, ws.current_folder);
}

void Lers1Click(Workspace& ws) {
    const QString manual = ws.currentFolderPath(files::kManual);
    if (!QFileInfo(manual).isFile()) {
        notInstalled(ws.mainWindow(), QStringLiteral("A leírás"), manual, kFromTheUpdateServer);
        return;
    }
    // The manual opens at 80 % on every screen (the zoom of a narrow one).
    if (!platform::programs::openInViewer(ws.pdf_viewer, manual, 0))
        platform::dialogs::error(ws.mainWindow(), QStringLiteral("A leírás nem nyitható meg, a PDF-megjelenítő nem indítható: ") + manual);
}

void Lers2Click(Workspace& ws) { Lers1Click(ws); }

InfoPanel::InfoPanel(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("Panel_info"));
    auto* layout = new QVBoxLayout(this);
    auto label = [this, layout](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromUtf8(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
        return l;
    };
    QLabel* title = label("Label_info_cim", about::kTitle);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    label("Label_info_valtozat", QStringLiteral("Változat : ") + platform::programVersion());
    const QString maker = about::kAddress.isEmpty() ? about::kMaker : about::kMaker + QStringLiteral(", ") + about::kAddress;
    label("Label_info_keszito", QStringLiteral("Készítő : ") + maker);
    label("Label_info_email", QStringLiteral("E-mail : ") + about::kEmail);
    label("Label_info_telefon", QStringLiteral("Telefon : ") + about::kTelephone);
    layout->addStretch();
}

void InfoPanel::Programinfo1Click() {
    ws_.panelki();
    show();
}

}  // namespace company
