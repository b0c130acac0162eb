// The opening of files from outside: a FIFO, a device or a folder is refused
// by its type without waiting, a file over its reader's limit by its size,
// each with a Hungarian text naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input_file.h"

namespace fs = std::filesystem;
using Status = platform::InputOpen::Status;

namespace {

// Makes a fresh folder for the running test. Its name joins the test's name and the process id, so
// two tests, or two runs of this binary at once, never share one. remove_all first clears whatever
// a run killed before its cleanup left behind.
fs::path scratch() {
    const fs::path dir = fs::temp_directory_path() /
                         ("tavira-input-file-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                          "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps "\r\n" as written. The stream is a temporary, so it is flushed and closed at
// the end of the statement, and the file is complete before readInput opens it.
void write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

TEST(InputFile, EachKindOfFileIsReadOrRefusedAtOnce) {
    const fs::path dir = scratch();
    write(dir / "small.ini", "[ADATOK]\r\nnév1=Kft\r\n");
    // 4097 bytes is one over the limit of 4096 that readInput is given below, so this file lands
    // on TooLarge while the small one stays under it.
    write(dir / "large.ini", std::string(4097, 'x'));
    // A FIFO with no writer. A blocking open for reading would wait here for good, so a hanging
    // test is the failure this case catches.
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    // The link's target is a character device that never runs out of bytes; the case expects it
    // refused as NotRegular by the type of what the link leads to.
    fs::create_symlink("/dev/zero", dir / "zero.ini");
    fs::create_directory(dir / "folder.ini");
    const struct {
        const char* name;
        Status status;
        const char* said;  // in the refusal
    } cases[] = {
        {"small.ini", Status::Ok, ""},
        {"missing.ini", Status::Missing, "nem található"},
        {"large.ini", Status::TooLarge, "legfeljebb 4 KB méretű"},
        {"fifo.ini", Status::NotRegular, "csővezeték (FIFO)"},
        {"zero.ini", Status::NotRegular, "eszköz"},
        {"folder.ini", Status::NotRegular, "mappa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        const platform::InputOpen read = platform::readInput(dir / c.name, 4096, bytes);
        EXPECT_EQ(read.status, c.status);
        // The descriptor is -1 in every case, Ok included: readInput hands back the bytes, not an
        // open file.
        EXPECT_EQ(read.fd, -1);
        if (c.status == Status::Ok) {
            EXPECT_EQ(bytes, "[ADATOK]\r\nnév1=Kft\r\n");
            continue;
        }
        // A refused read leaves bytes empty, so nothing of a file over its limit reaches the
        // caller.
        EXPECT_TRUE(bytes.empty());
        // The refusal text is built from the status, the path, the same limit and the caller's own
        // noun for the file.
        const std::string text = platform::inputRefusal(read, dir / c.name, 4096, "A beállítófájl");
        // rfind(…, 0) == 0 is a starts-with test: the text opens with the noun followed by the
        // path in parentheses.
        EXPECT_EQ(text.rfind("A beállítófájl (" + (dir / c.name).string() + ")", 0), 0u) << text;
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
    fs::remove_all(dir);
}

// A FIFO opened for writing too (as a table is) neither blocks nor is read.
TEST(InputFile, AFifoIsRefusedForReadingAndWriting) {
    const fs::path dir = scratch();
    ASSERT_EQ(::mkfifo((dir / "sz_tavir.dbf").c_str(), 0600), 0);
    // Both a read-only and a read-write open are tried, and each must come back refused. type
    // carries the file's type bits, here S_IFIFO.
    for (int flags : {O_RDONLY, O_RDWR}) {
        const platform::InputOpen opened = platform::openInput(dir / "sz_tavir.dbf", flags);
        EXPECT_EQ(opened.status, Status::NotRegular);
        EXPECT_EQ(opened.type, static_cast<unsigned>(S_IFIFO));
    }
    // A regular file comes back open, blocking as usual.
    write(dir / "ok.dbf", "x");
    const platform::InputOpen opened = platform::openInput(dir / "ok.dbf", O_RDWR);
    ASSERT_TRUE(opened.ok());
    // The descriptor handed back for a regular file reads in blocking mode, whatever openInput did
    // to avoid waiting on a FIFO.
    EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(opened.fd);
    fs::remove_all(dir);
}

TEST(InputFile, SystemErrorsAndSizesInHungarian) {
    // An errno without a Hungarian text of its own falls back to a generic text carrying the
    // number. sizeText keeps 512 in bytes and gives exact multiples in KB, MB and GB.
    EXPECT_EQ(platform::systemErrorText(EISDIR), "ez egy mappa, nem fájl");
    EXPECT_EQ(platform::systemErrorText(ENOSPC), "betelt a lemez");
    EXPECT_EQ(platform::systemErrorText(12345), "rendszerhiba (12345)");
    EXPECT_EQ(platform::sizeText(512), "512 bájt");
    EXPECT_EQ(platform::sizeText(256 * 1024), "256 KB");
    EXPECT_EQ(platform::sizeText(std::uint64_t(32) << 20), "32 MB");
    EXPECT_EQ(platform::sizeText(std::uint64_t(2) << 30), "2 GB");
}
