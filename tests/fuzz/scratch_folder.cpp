/*
 * Makes one temporary folder per process, on the first call to scratchFolder, under the system
 * temporary folder, and removes it with its contents at exit.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fuzz_target.h"

namespace fuzz {

namespace {
std::filesystem::path g_folder;
void removeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}
}  // namespace

const std::filesystem::path& scratchFolder() {
    if (g_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavira-fuzz-XXXXXX").string();
        // Without the folder no target can write its files, so the process aborts.
        if (!::mkdtemp(pattern.data())) std::abort();
        g_folder = pattern;
        std::atexit(removeFolder);
    }
    return g_folder;
}

}  // namespace fuzz
