// The one way the program writes a whole file (settings, registry, notes,
// returns, reports): the new contents go to a new file beside the old one,
// every write, the flush and the close are checked, the file is synced and
// only then renamed over the old one.  On any failure the old file stays as
// it was and the error says why; a failure is never reported as success.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace platform {

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces path with bytes, whole or not at all.  The new file gets mode when
// given, else the old file's mode, else 0644 (less the umask).  WriteError
// (Hungarian, naming the file and the system's reason) on failure.
void writeFileWhole(const std::filesystem::path& path, std::string_view bytes,
                    std::optional<mode_t> mode = std::nullopt);

// Faults for the tests: the next checked writes fail at a step as a full or
// failing disk would.
namespace write_faults {
enum class Step { Open, Write, Sync, Close, Rename };
// The write that is `skip` writes from now fails at step with errno error
// (ENOSPC, EIO); a failing Write step writes half the bytes first.
void inject(Step step, int error, int skip = 0);
void clear();
}  // namespace write_faults

}  // namespace platform
