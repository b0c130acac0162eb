// Whole-file writes under a full or failing disk: the old file stays, the
// error says so, and nothing is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_writer.h"

namespace fs = std::filesystem;
using platform::write_faults::Step;

namespace {

class FileWriter : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("tavira-file-writer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        platform::write_faults::clear();
        fs::remove_all(dir);
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(FileWriter, AFailureAtAnyStepKeepsTheOldFileAndSaysWhy) {
    const fs::path file = dir / "tavira.ini";
    const std::string old = "[ADATOK]\r\nnév1=Régi Kft.\r\n";
    platform::writeFileWhole(file, old);
    for (Step step : {Step::Open, Step::Write, Step::Sync, Step::Close, Step::Rename, Step::FolderSync})
        for (int error : {ENOSPC, EIO}) {
            SCOPED_TRACE(static_cast<int>(step));
            platform::write_faults::inject(step, error);
            try {
                platform::writeFileWhole(file, std::string(100000, 'x'));
                ADD_FAILURE() << "reported as written";
            } catch (const platform::WriteError& e) {
                EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(std::strerror(error)), std::string::npos) << e.what();
            }
            EXPECT_EQ(read(file), old);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
        }
    platform::writeFileWhole(file, "új");
    EXPECT_EQ(read(file), "új");
}

// A sync of a file or a folder tells a failed opening from a failed sync and
// gives the system's reason; an empty folder is the current one.
TEST_F(FileWriter, ASyncSaysWhichStepFailedAndWhy) {
    std::ofstream(dir / "a.txt") << "x";
    struct Case {
        fs::path path;
        bool folder;
        int error;
        bool opened;
    };
    const Case cases[] = {
        {dir / "a.txt", false, 0, true},     {dir, true, 0, true},
        {fs::path(), true, 0, true},         {dir / "missing", false, ENOENT, false},
        {dir / "missing", true, ENOENT, false}, {dir / "a.txt", true, ENOTDIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + (c.folder ? " as a folder" : " as a file"));
        const platform::SyncResult r = c.folder ? platform::syncFolder(c.path) : platform::syncFile(c.path);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.opened, c.opened);
    }
}

TEST_F(FileWriter, TheModeIsKeptOrGiven) {
    const fs::path file = dir / "update-server.ini";
    platform::writeFileWhole(file, "a", 0600);
    platform::writeFileWhole(file, "b");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read(file), "b");
    EXPECT_THROW(platform::writeFileWhole(dir / "no-such-folder" / "x", "a"), platform::WriteError);
}

// A new file without a given mode is readable as the user's umask allows,
// as any file the user's programs make.
TEST_F(FileWriter, ANewFileFollowsTheUmask) {
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{027, 0640}}) {
        const fs::path file = dir / ("tavira-" + std::to_string(c.umask) + ".ini");
        const mode_t old = ::umask(c.umask);
        platform::writeFileWhole(file, "a");
        ::umask(old);
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.expected) << "umask " << std::oct << c.umask;
    }
}

TEST_F(FileWriter, AFileWrittenPieceByPieceReplacesTheOldOneOnlyWhenCommitted) {
    const fs::path file = dir / "lista.pdf";
    platform::writeFileWhole(file, "old");
    {
        platform::FileReplacement pieces(file);
        pieces.write("first ");
        pieces.write("second");
        EXPECT_EQ(read(file), "old");
    }  // abandoned: nothing of it stays
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    platform::write_faults::inject(Step::Write, ENOSPC, 0);
    {
        platform::FileReplacement pieces(file);
        EXPECT_THROW(pieces.write(std::string(1000, 'x')), platform::WriteError);
    }
    EXPECT_EQ(read(file), "old");

    platform::FileReplacement pieces(file);
    pieces.write("first ");
    pieces.write("second");
    pieces.commit();
    EXPECT_EQ(read(file), "first second");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A writer that goes on after a failed piece (a device that only reports the
// failure and is written to again) never puts the broken file in place.
TEST_F(FileWriter, AFailedPieceIsNeverCommitted) {
    const fs::path file = dir / "lista.pdf";
    platform::writeFileWhole(file, "old");
    {
        platform::write_faults::inject(Step::Write, EIO, 0);
        platform::FileReplacement pieces(file);
        EXPECT_THROW(pieces.write(std::string(1000, 'x')), platform::WriteError);
        EXPECT_THROW(pieces.write("more"), platform::WriteError);
        EXPECT_THROW(pieces.commit(), platform::WriteError);
        EXPECT_EQ(read(file), "old");
    }
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A new file only: one that is there is never written over, and a failure at
// any step leaves neither a file nor anything beside it.
TEST_F(FileWriter, ANewFileNeverReplacesOneThatIsThere) {
    const fs::path file = dir / "sz_tavir.dbf";
    EXPECT_TRUE(platform::writeFileNew(file, "empty journal", 0640));
    EXPECT_EQ(read(file), "empty journal");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "the user's books";
    EXPECT_FALSE(platform::writeFileNew(file, "empty journal"));
    EXPECT_EQ(read(file), "the user's books");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    for (Step step : {Step::Open, Step::Write, Step::Sync, Step::Close, Step::Rename, Step::FolderSync}) {
        SCOPED_TRACE(static_cast<int>(step));
        const fs::path other = dir / "partner.dbf";
        platform::write_faults::inject(step, ENOSPC, 0);
        EXPECT_THROW(platform::writeFileNew(other, "partners"), platform::WriteError);
        EXPECT_FALSE(fs::exists(other));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

// Folders made with every folder above them that is missing: the deepest
// gets the mode asked for; a folder already there is no error, a file in the
// way is, naming it.
TEST_F(FileWriter, FoldersAreMadeDownToTheOneAsked) {
    const fs::path deep = dir / "a" / "b" / "tavira";
    EXPECT_TRUE(platform::makeFolders(deep, 0700));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_EQ(fs::status(deep).permissions() & fs::perms::all, fs::perms(0700));
    EXPECT_FALSE(platform::makeFolders(deep));
    std::ofstream(dir / "file") << "x";
    try {
        platform::makeFolders(dir / "file" / "mentes");
        ADD_FAILURE() << "a folder made under a file";
    } catch (const platform::WriteError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "file").string()), std::string::npos) << e.what();
    }
}

}  // namespace
