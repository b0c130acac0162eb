// The one way the program writes a whole file (settings, registry, notes,
// returns, reports): the new contents go to a new file beside the old one,
// every write, the flush and the close are checked, the file is synced and
// only then renamed over the old one, and the folder synced, so that the new
// name is on the disk too.  On any failure (that sync's included: the old
// file is then put back) the old file stays as it was and the error says
// why; a failure is never reported as success.
// Beside it the small pieces every layer's writes share: the sync of one
// file or folder and a file descriptor closed on every path out.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace platform {

class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The mode of a new file the program makes: rw-r--r-- less the user's umask,
// as for every table and file it writes.
mode_t newFileMode();

// Replaces path with bytes, whole or not at all.  The new file gets mode when
// given, else the old file's mode, else 0644 (less the umask).  WriteError
// (Hungarian, naming the file and the system's reason) on failure.
void writeFileWhole(const std::filesystem::path& path, std::string_view bytes,
                    std::optional<mode_t> mode = std::nullopt);

// Makes path with bytes, whole or not at all, only where no file of that
// name exists: false, and nothing changed, when one does (also one made while
// this one was written).  Mode and failures as writeFileWhole.
bool writeFileNew(const std::filesystem::path& path, std::string_view bytes,
                  std::optional<mode_t> mode = std::nullopt);

// A file written piece by piece (a long report), with the same guarantees:
// the pieces go to a new file beside path (path + "." + six characters, held
// under an exclusive flock while it is written, so that the opening's
// clean-up of leftovers passes it over), and only commit() puts it in place
// of the old one; a writer destroyed before commit() removes its new file and
// leaves path as it was.  Every member throws WriteError on failure, and
// after a failure every later write() and commit() does too.
class FileReplacement {
public:
    explicit FileReplacement(const std::filesystem::path& path, std::optional<mode_t> mode = std::nullopt);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    void write(std::string_view bytes);
    // Syncs, closes and renames the new file over path.
    void commit();

private:
    class NewFile;
    friend bool writeFileNew(const std::filesystem::path&, std::string_view, std::optional<mode_t>);
    std::unique_ptr<NewFile> file_;
};

// Copies the folder from with everything below it into the folder to, which
// must exist and be empty: folders (with their modes, always open to their
// owner), plain files (with their modes) and symbolic links (as links).
// skip(relative path, is a folder) leaves an entry, and everything below a
// folder, out; progress(files copied) is
// called now and then.  The files are not synced one by one as they are
// written: once all are written, each is synced, then every folder from the
// deepest up, to itself and its parent last, so that the whole copy is on the
// disk when the call returns.  WriteError (Hungarian, naming the file and the
// system's reason, "No space left on device" on a full disk) on any failure;
// the files copied so far are left for the caller to remove.
using CopySkip = std::function<bool(const std::filesystem::path& relative, bool folder)>;
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to, const CopySkip& skip = {},
              const std::function<void(int files)>& progress = {});

// Makes folder and whichever of the folders above it are missing (mode 0777
// less the umask; mode, when given, for folder itself), so that each is on
// the disk when the call returns: a new folder is synced, and so is the
// folder that gained its name.  Returns whether folder was made.  WriteError
// (Hungarian, naming the folder and the system's reason) on any failure, a
// failed sync included; the folders made before it stay.
bool makeFolders(const std::filesystem::path& folder, std::optional<mode_t> mode = std::nullopt);

// A file descriptor that is closed when it goes out of scope (-1 holds none).
struct OpenFd {
    int fd = -1;
    explicit OpenFd(int f) : fd(f) {}
    ~OpenFd();
    OpenFd(const OpenFd&) = delete;
    OpenFd& operator=(const OpenFd&) = delete;
};

// What the sync of a file or a folder came to: error is 0, or the errno of
// the step that failed, the opening (opened false) or the sync itself.
struct SyncResult {
    int error = 0;
    bool opened = true;
};
// Opens, syncs and closes: a file's bytes, or a folder's entries (a rename,
// a name made or removed in it), reach the disk.  An empty folder is the
// current one, the folder of a bare file name.  What a failure means is the
// caller's to say.
SyncResult syncFile(const std::filesystem::path& file);
SyncResult syncFolder(const std::filesystem::path& folder);

// What the copy of a file's bytes came to: error is 0, or the errno of the
// step that failed: reading the source, writing the target, or the kernel's
// copy of the two (which does not say which side failed).
struct CopyResult {
    enum class Step { Read, Write, Copy };
    int error = 0;
    Step step = Step::Copy;
};
// Copies what is left of in (from its offset) to out (at its offset): in the
// kernel where the file systems allow (copy_file_range), else through a
// buffer.  Nothing is synced.
CopyResult copyBytes(int in, int out);

// Faults for the tests: the next checked writes fail at a step as a full or
// failing disk would.
namespace write_faults {
// FolderSync is the sync of the folder after the rename.
enum class Step { Open, Write, Sync, Close, Rename, FolderSync };
// The write that is `skip` writes from now fails at step with errno error
// (ENOSPC, EIO); a failing Write step writes half the bytes first.  Each
// file that copyTree copies counts as one write.
void inject(Step step, int error, int skip = 0);
void clear();
}  // namespace write_faults

}  // namespace platform
