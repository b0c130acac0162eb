// Reading files that come from outside the program (a settings file, a table,
// a list the user chose, a download): every such reader opens the file here,
// so that no file makes a reader wait or take memory without end.
//
// The open never blocks: it is made with O_NONBLOCK, and what fstat then
// says is no regular file (a FIFO, a device, a socket, a folder) is refused
// by its type before a byte is read; only a regular file has O_NONBLOCK taken
// off again.  A symbolic link counts as what it points at, so a link to
// /dev/zero is a device.  A whole read takes at most the limit its reader
// states: the file's size is checked before the bytes are read, and the read
// stops one byte past the limit should the file grow meanwhile.
//
// Failures are given as values with a Hungarian text that names the file and,
// for a file too large, the limit (inputRefusal); systemErrorText says an
// errno in Hungarian for every layer's messages.  Plain C++ in the library
// file_writer, so that tables/ and every layer above use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// An errno in Hungarian ("a fájl nem létezik", "ez egy mappa, nem fájl", ...);
// one not named here is given with its number.
std::string systemErrorText(int error);

// A size for the messages: "64 KB", "4 MB", "2 GB" (whole units, 1024-based);
// less than a KB in bytes.
std::string sizeText(std::uint64_t bytes);

struct InputOpen {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status status = Status::Failed;
    int fd = -1;             // open when status is Ok; the caller closes it
    int error = 0;           // errno of Missing / Failed
    std::uint64_t size = 0;  // the file's size (Ok, TooLarge)
    unsigned type = 0;       // st_mode & S_IFMT of what was found (NotRegular)
    bool ok() const { return status == Status::Ok; }
};

// Opens path with flags (O_RDONLY or O_RDWR; O_CLOEXEC and O_NOCTTY are
// added) when it is a regular file of at most limit bytes (0: no limit).
InputOpen openInput(const std::filesystem::path& path, int flags, std::uint64_t limit = 0);

// Reads the whole of path, a regular file of at most limit bytes, into bytes
// (fd stays -1).  A file that grows past the limit while it is read is TooLarge.
InputOpen readInput(const std::filesystem::path& path, std::uint64_t limit, std::string& bytes);

// The refusal of a file for the user: "A(z) <path> nem olvasható: <reason>"
// with the reason by status: not a regular file, larger than limit (named),
// or the system's reason in Hungarian.  what names the file's role
// ("A beállítófájl"); empty: "A(z) <path>".
std::string inputRefusal(const InputOpen& result, const std::filesystem::path& path, std::uint64_t limit,
                         const std::string& what = {});

}  // namespace platform
