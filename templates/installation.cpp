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

namespace {

bool anyPresent(const fs::path& folder, const Group& group) {
    for (const fs::path& file : group)
        if (tables::resolvePath(folder / file)) return true;
    return false;
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) throw std::runtime_error("A telepítés fájlja nem olvasható: " + path.string());
    return bytes.str();
}

}  // namespace

std::vector<Group> missing(const fs::path& folder) {
    std::vector<Group> out;
    for (const Group& group : groups())
        if (!anyPresent(folder, group)) out.push_back(group);
    return out;
}

std::vector<fs::path> placeMissing(const fs::path& from, const fs::path& to) {
    std::vector<fs::path> placed;
    const std::vector<Group> wanted = missing(to);
    if (wanted.empty()) return placed;
    std::error_code error;
    fs::create_directories(to, error);
    if (error) throw std::runtime_error("A mappa nem hozható létre: " + to.string() + " (" + error.message() + ")");
    for (const Group& group : wanted) {
        // Every file of the group is read before the first one is written.
        std::vector<std::string> contents;
        for (const fs::path& file : group) contents.push_back(readWhole(from / file));
        for (size_t i = 0; i < group.size(); ++i) {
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
