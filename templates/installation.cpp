#include "templates/installation.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/file_writer.h"
#include "tables/layouts.h"
#include "tables/paths.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace installation {

const std::vector<Group>& groups() {
    static const std::vector<Group> all = [] {
        const fs::path nav(layout::kNavFolder);
        return std::vector<Group>{
            {layout::kSettings},
            {layout::kChart},
            {layout::kReferenceChart},
            {layout::kReportLines},
            {layout::kJournal, fs::path(layout::kJournal).replace_extension(".dbt")},
            {layout::kPartners},
            {layout::kJobs},
            {layout::kIniFile},
            {nav / layout::kOutgoingHeaders},
            {nav / layout::kOutgoingLines},
            {nav / layout::kIncomingHeaders},
            {nav / layout::kIncomingLines},
        };
    }();
    return all;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) throw std::runtime_error("A telepítés fájlja nem olvasható: " + path.string());
    return bytes.str();
}

std::vector<Group> missing(const fs::path& folder) {
    std::vector<Group> out;
    for (const Group& group : groups())
        if (!tables::resolvePath(folder / group.front())) out.push_back(group);
    return out;
}

namespace {

// A group goes in when none of its files is there, or when only memo files
// are there that are the installation's own: they go in before their table,
// so a placement stopped between the two leaves just that.  A memo file of
// other books keeps its group out (no journal is paired with it).
bool wantedIn(const fs::path& from, const fs::path& to, const Group& group) {
    if (tables::resolvePath(to / group.front())) return false;
    for (size_t i = 1; i < group.size(); ++i)
        if (const auto there = tables::resolvePath(to / group[i]);
            there && readWhole(*there) != readWhole(tables::resolvePath(from / group[i]).value_or(from / group[i])))
            return false;
    return true;
}

// The folder's name on the disk before anything goes in it.
void makeFolder(const fs::path& folder, std::optional<mode_t> mode = std::nullopt) {
    try {
        platform::makeFolders(folder, mode);
    } catch (const platform::WriteError& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace

std::vector<fs::path> placeMissing(const fs::path& from, const fs::path& to) {
    std::vector<fs::path> placed;
    std::vector<Group> wanted;
    for (const Group& group : groups())
        if (wantedIn(from, to, group)) wanted.push_back(group);
    if (wanted.empty()) return placed;
    makeFolder(to);
    for (const Group& group : wanted) {
        // Every file of the group is read before the first one is written.
        std::vector<std::string> contents;
        for (const fs::path& file : group) contents.push_back(readWhole(tables::resolvePath(from / file).value_or(from / file)));
        // The table last: until it is there, the group counts as missing.
        for (size_t i = group.size(); i-- > 0;) {
            const fs::path target = tables::resolveForWriting(to / group[i]);
            makeFolder(target.parent_path());
            if (platform::writeFileNew(target, contents[i])) placed.push_back(group[i]);
        }
    }
    return placed;
}

namespace {

// The program files: copied where missing or older than the installation's.
void copyPrograms(const fs::path& installation, const fs::path& folder) {
    struct Program {
        const char* name;
        mode_t mode;
        bool required;
    };
    const Program programs[] = {
        {"tavira", 0755, true},      {"yearopen", 0755, true},     {"tavira.ver", 0644, true},
        {"tavira.sig", 0644, false}, {"yearopen.sig", 0644, false},
    };
    for (const Program& program : programs) {
        const fs::path from = installation / program.name;
        const fs::path to = folder / program.name;
        std::error_code error;
        const auto installed = fs::last_write_time(from, error);
        if (error) {
            if (program.required) throw std::runtime_error("A telepítésből hiányzik: " + from.string());
            continue;
        }
        const auto kept = fs::last_write_time(to, error);
        if (!error && kept >= installed) continue;
        try {
            platform::writeFileWhole(to, readWhole(from), program.mode);
        } catch (const platform::WriteError& e) {
            throw std::runtime_error(e.what());
        }
    }
}

}  // namespace

bool prepareUserFolder(const fs::path& installationFolder, const fs::path& folder) {
    const fs::path own = installationFolder / kOwnTables;
    std::error_code error;
    if (!fs::is_directory(own, error) || missing(own).size() > 0)
        throw std::runtime_error("A telepítés saját táblái hiányoznak (" + own.string() +
                                 "); telepítse újra a programot. A könyvelés mappája nem változott: " + folder.string());
    struct stat st{};
    if (::stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        throw std::runtime_error("A könyvelés helye nem mappa: " + folder.string());
    bool made = false;
    try {
        made = platform::makeFolders(folder, 0700);
    } catch (const platform::WriteError& e) {
        throw std::runtime_error("A könyvelés mappája nem hozható létre: " + folder.string() + " (" + e.what() + ")");
    }
    copyPrograms(installationFolder, folder);
    placeMissing(own, folder);
    return made;
}

}  // namespace installation
