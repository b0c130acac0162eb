// tavira-start: starts the bookkeeping program in the user's own folder.
//
//   tavira-start [ARGUMENTS...]
//
// The program works in the folder of its executable: that folder holds its
// settings and the books (its own tables, and companies in its subfolders).
// An installation's folder is the build's or the package's and may be made
// again at any time, so the user's books live in a folder of their own:
//
//   $TAVIRA_FOLDER, else $XDG_DATA_HOME/tavira, else ~/.local/share/tavira
//
// At every start this folder is made when missing (readable by its owner
// only); the installation's programs (tavira, yearopen, their signature files
// when the installation has them, and the version file tavira.ver) are copied
// into it where missing or older than the installation's; the installation's
// own tables and settings (its folder installation::kOwnTables, never books
// kept beside the programs) are copied only where missing
// (installation::placeMissing), never over a file that is there
// (installation::prepareUserFolder).  Then the folder's own tavira is started
// in it with the arguments given.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "templates/installation.h"

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path userFolder() {
    if (const char* folder = std::getenv("TAVIRA_FOLDER"); folder && *folder) return fs::absolute(folder);
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "tavira";
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw Failure("Nincs megadva a felhasználó saját mappája (HOME).");
    return fs::path(home) / ".local" / "share" / "tavira";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::error_code error;
        const fs::path self = fs::read_symlink("/proc/self/exe", error);
        if (error) throw Failure("A program saját mappája nem állapítható meg (" + error.message() + ").");
        const fs::path installation = self.parent_path();
        const fs::path folder = userFolder();

        const bool made = installation::prepareUserFolder(installation, folder);
        if (made) std::cerr << "tavira-start: a könyvelés mappája elkészült: " << folder.string() << '\n';

        if (::chdir(folder.c_str()) != 0)
            throw Failure("A könyvelés mappája nem nyitható meg: " + folder.string() + " (" + std::strerror(errno) + ")");
        const std::string program = (folder / "tavira").string();
        std::vector<char*> arguments{const_cast<char*>(program.c_str())};
        for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execv(program.c_str(), arguments.data());
        throw Failure("A program nem indítható el: " + program + " (" + std::strerror(errno) + ")");
    } catch (const std::exception& e) {
        std::cerr << "tavira-start: " << e.what() << '\n';
        return 1;
    }
}
