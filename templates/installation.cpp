#include "templates/installation.h"

#include <fstream>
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
        if (const auto there = tables::resolvePath(to / group[i]); there && readWhole(*there) != readWhole(from / group[i]))
            return false;
    return true;
}

}  // namespace

std::vector<fs::path> placeMissing(const fs::path& from, const fs::path& to) {
    std::vector<fs::path> placed;
    std::vector<Group> wanted;
    for (const Group& group : groups())
        if (wantedIn(from, to, group)) wanted.push_back(group);
    if (wanted.empty()) return placed;
    std::error_code error;
    fs::create_directories(to, error);
    if (error) throw std::runtime_error("A mappa nem hozható létre: " + to.string() + " (" + error.message() + ")");
    for (const Group& group : wanted) {
        // Every file of the group is read before the first one is written.
        std::vector<std::string> contents;
        for (const fs::path& file : group) contents.push_back(readWhole(from / file));
        // The table last: until it is there, the group counts as missing.
        for (size_t i = group.size(); i-- > 0;) {
            const fs::path target = tables::resolveForWriting(to / group[i]);
            fs::create_directories(target.parent_path(), error);
            if (error)
                throw std::runtime_error("A mappa nem hozható létre: " + target.parent_path().string() + " (" +
                                         error.message() + ")");
            if (platform::writeFileNew(target, contents[i])) placed.push_back(group[i]);
        }
    }
    return placed;
}

}  // namespace installation
