/*
 * Finds files and folders regardless of the letter case of each path part. resolvePath walks up
 * recursively to the first part that exists as written, then matches each remaining part by
 * scanning its folder and comparing names lowered with lowerAscii. resolveForWriting and
 * siblingFile build on resolvePath.
 */
#include "tables/paths.h"

#include <string>

namespace fs = std::filesystem;

namespace tables {

// Only A to Z change, so non-ASCII letters such as "Á" and "á" still differ.
std::string lowerAscii(std::string_view name) {
    std::string s(name);
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

namespace {

// The entry of folder named name without regard to case, the exact one first.
std::optional<fs::path> entryOf(const fs::path& folder, const fs::path& name) {
    std::error_code ec;
    const fs::path exact = folder / name;
    // symlink_status makes a symlink whose target is missing count as an existing entry.
    if (fs::exists(fs::symlink_status(exact, ec)) && !ec) return exact;
    const std::string want = lowerAscii(name.string());
    // An empty folder is scanned as the current directory. Any error ends the scan with nullopt.
    // When several entries differ only by case, the first one in iteration order wins.
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (lowerAscii(it->path().filename().string()) == want) return folder / it->path().filename();
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> resolvePath(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    fs::path folder = path.parent_path();
    // The recursion stops at the root or at the first part of a relative path. For example,
    // /data/Ceg/TAVIRA.INI resolves /data/Ceg before it looks for the file.
    if (!folder.empty() && folder != path.root_path()) {
        auto resolved = resolvePath(folder);
        if (!resolved) return std::nullopt;
        folder = *resolved;
    }
    return entryOf(folder, name);
}

fs::path resolveForWriting(const fs::path& path) {
    if (auto existing = resolvePath(path)) return *existing;
    const fs::path folder = path.parent_path();
    // A path with no folder part, or directly under the root, is returned as given.
    if (folder.empty() || folder == path.root_path()) return path;
    return resolvePath(folder).value_or(folder) / path.filename();
}

std::optional<fs::path> siblingFile(const fs::path& table, std::string_view ext) {
    fs::path p = table;
    p.replace_extension("." + std::string(ext));
    return resolvePath(p);
}

}  // namespace tables
