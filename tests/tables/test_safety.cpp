// Locks between programs, interrupted writes and damaged files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "scratch.h"
#include "platform/file_writer.h"
#include "tables/dbf.h"
#include "tables/schema.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

const std::vector<FieldDef> kFields = {{"KOD", 'N', 10, 0}, {"MASOLAT", 'N', 10, 0}, {"NEV", 'C', 30, 0},
                                       {"MEGJ", 'M', 10, 0}};

class Safety : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        path = file("t.dbf");
        Table::create(path, kFields);
    }
    void fill(int n) {
        auto t = Table::open(path, OpenMode::Exclusive);
        std::vector<Record> batch;
        for (int i = 0; i < n; ++i) batch.push_back(row(*t, i));
        t->appendBatch(batch);
    }
    static Record row(const Table& t, int i) {
        Record r = t.blankRecord();
        r.set("kod", i);
        r.set("masolat", i);
        r.set("nev", "Sor " + std::to_string(i));
        if (i % 10 == 0) r.set("megj", "Megjegyzés " + std::to_string(i));
        return r;
    }
    // Runs body in a child process; returns its pid.
    template <typename F>
    pid_t child(F body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        return pid;
    }
    int wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path path;
};

TEST_F(Safety, LockConflictsWithAnotherProgram) {
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = child([&] {
        auto t = Table::open(path, OpenMode::Exclusive);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
    });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Shared, OpenMode::Exclusive}) {
        try {
            Table::open(path, mode);
            ADD_FAILURE() << "opened while held exclusively elsewhere";
        } catch (const TableError& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, 14), "Table is busy.") << e.what();
            // The user reads a Hungarian message that names the table.
            const std::string shown = tables::userText(e.what());
            EXPECT_EQ(shown.find("Table is busy"), std::string::npos) << shown;
            EXPECT_NE(shown.find("A(z) " + path.filename().string() + " táblát egy másik program használja"),
                      std::string::npos)
                << shown;
        }
    }
    (void)!::write(done[1], &c, 1);
    EXPECT_EQ(wait(pid), 0);
    EXPECT_NO_THROW(Table::open(path, OpenMode::Exclusive));
    // Shared users share; an exclusive one is kept out.
    auto a = Table::open(path, OpenMode::Shared);
    auto b = Table::open(path, OpenMode::Shared);
    EXPECT_THROW(Table::open(path, OpenMode::Exclusive), TableError);
}

TEST_F(Safety, TwoProgramsAppendingToOneSharedTableLoseNothing) {
    constexpr int kEach = 300;
    auto writer = [&](int base) {
        auto t = Table::open(path, OpenMode::Shared);
        for (int i = 0; i < kEach; ++i) t->append(row(*t, base + i));
    };
    pid_t p1 = child([&] { writer(0); });
    pid_t p2 = child([&] { writer(100000); });
    EXPECT_EQ(wait(p1), 0);
    EXPECT_EQ(wait(p2), 0);
    auto t = Table::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 2u * kEach);
    std::set<int64_t> codes;
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        int64_t k = t->get(r, "kod").asInt();
        codes.insert(k);
        EXPECT_EQ(t->get(r, "nev").asText(), "Sor " + std::to_string(k));
        EXPECT_EQ(t->get(r, "megj").asText(), k % 10 == 0 ? "Megjegyzés " + std::to_string(k) : "");
    }
    EXPECT_EQ(codes.size(), 2u * kEach);
}

TEST_F(Safety, AReaderNeverSeesAHalfWrittenRecord) {
    pid_t pid = child([&] {
        auto t = Table::open(path, OpenMode::Shared);
        for (int i = 0; i < 2000; ++i) t->append(row(*t, i));
    });
    auto t = Table::open(path, OpenMode::Shared);
    while (true) {
        t->refresh();
        uint32_t n = t->recordCount();
        if (n > 0) {
            EXPECT_EQ(t->get(n - 1, "kod").asInt(), t->get(n - 1, "masolat").asInt());
            EXPECT_EQ(t->get(n - 1, "kod").asInt(), static_cast<int64_t>(n - 1));
        }
        if (n == 2000) break;
    }
    EXPECT_EQ(wait(pid), 0);
}

// The recovery files beside the table.
std::vector<std::filesystem::path> recoveryFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with("t.dbf.levagott-")) found.push_back(e.path());
    return found;
}

// Sets the header's record count.
void setCount(std::string& bytes, uint32_t count) {
    for (int i = 0; i < 4; ++i) bytes[4 + static_cast<size_t>(i)] = static_cast<char>(count >> (8 * i) & 0xFF);
}

TEST_F(Safety, BytesAfterTheLastCountedRecordAreKeptAsideAndTheTableEndsBeforeThem) {
    fill(5);
    // What a writer that stopped between the record and the count leaves behind.
    std::string bytes = readBytes(path);
    std::string record = bytes.substr(bytes.size() - 1 - 61, 61);  // the last record
    bytes.pop_back();                                             // the end mark
    bytes += record + "\x1A";
    writeBytes(path, bytes);
    {
        // A reader leaves them where they are.
        auto t = Table::open(path, OpenMode::ReadOnly);
        EXPECT_TRUE(t->uncountedBytes());
        EXPECT_FALSE(t->cutShort());
    }
    EXPECT_EQ(readBytes(path), bytes);
    {
        auto t = Table::open(path, OpenMode::Shared);
        EXPECT_EQ(t->recordCount(), 5u);
        const auto kept = recoveryFiles(dir);
        ASSERT_EQ(kept.size(), 1u);
        for (const std::string& said : {std::string("t.dbf tábla"), std::string(" 1 rekord (62 bájt)"), kept[0].string()})
            EXPECT_NE(t->report().find(said), std::string::npos) << said << "\n" << t->report();
    }
    // Every reader, this one included, now sees the counted records only.
    EXPECT_EQ(readBytes(path).size(), 32u + 4 * 32 + 1 + 5 * 61 + 1);
    EXPECT_EQ(readBytes(path).back(), '\x1A');
    {
        auto t = Table::open(path, OpenMode::Shared);
        EXPECT_TRUE(t->report().empty()) << t->report();
        t->append(row(*t, 77));
    }
    auto t = Table::open(path, OpenMode::ReadOnly);
    ASSERT_EQ(t->recordCount(), 6u);
    EXPECT_EQ(t->get(5, "kod").asInt(), 77);
    EXPECT_TRUE(t->report().empty());
}

// A FIFO or a device by a table's or a memo file's name (the opening's
// sz_tavir.dbf and .dbt) is refused by its type at once, in every mode and by
// the header patch, with a Hungarian text naming the file; nothing waits for
// a writer that never comes.
TEST_F(Safety, AFifoOrADeviceByATablesNameIsRefusedAtOnce) {
    const std::filesystem::path fifo = file("fifo.dbf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", file("zero.dbf"));
    const struct {
        std::filesystem::path table;
        std::string said;
    } cases[] = {
        {fifo, "A tábla (" + fifo.string() + ") nem közönséges fájl, hanem csővezeték (FIFO)"},
        {file("zero.dbf"), "A tábla (" + file("zero.dbf").string() + ") nem közönséges fájl, hanem eszköz"},
    };
    for (const auto& c : cases)
        for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::Shared, OpenMode::Exclusive}) {
            SCOPED_TRACE(c.table.string());
            try {
                Table::open(c.table, mode);
                ADD_FAILURE() << "opened";
            } catch (const TableError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(c.said, 0), 0u) << e.what();
            }
            EXPECT_THROW(patchHeader(c.table), TableError);
        }
    // The memo file of a table with memos.
    std::filesystem::rename(file("t.dbt"), file("t.dbt.old"));
    ASSERT_EQ(::mkfifo(file("t.dbt").c_str(), 0600), 0);
    try {
        Table::open(path, OpenMode::ReadOnly);
        ADD_FAILURE() << "opened";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("A memófájl (" + file("t.dbt").string() + ") nem közönséges fájl"),
                  std::string::npos)
            << e.what();
    }
}

// A count damaged to 0 (or to fewer than the file holds): the records it no
// longer counts are moved into a recovery file that reads as a table of them,
// with the memo file beside it.
TEST_F(Safety, RecordsADamagedCountNoLongerCountsAreNeverDestroyed) {
    fill(14);
    for (const uint32_t count : {0u, 3u}) {
        SCOPED_TRACE(count);
        std::string bytes = readBytes(path);
        setCount(bytes, count);
        writeBytes(path, bytes);
        const std::string memo = readBytes(file("t.dbt"));
        {
            auto t = Table::open(path, OpenMode::Shared);
            EXPECT_EQ(t->recordCount(), count);
            EXPECT_NE(t->report().find(" " + std::to_string(14 - count) + " rekord"), std::string::npos) << t->report();
        }
        const auto kept = recoveryFiles(dir);
        ASSERT_EQ(kept.size(), 1u);
        // Read as a table beside a copy of the memo file.
        const auto copy = file("kept.dbf");
        std::filesystem::rename(kept[0], copy);
        writeBytes(file("kept.dbt"), memo);
        {
            auto k = Table::open(copy, OpenMode::ReadOnly);
            ASSERT_EQ(k->recordCount(), 14 - count);
            EXPECT_TRUE(k->report().empty()) << k->report();
            for (uint32_t r = 0; r < k->recordCount(); ++r) EXPECT_EQ(k->get(r, "kod").asInt(), count + r);
            if (count == 0) EXPECT_EQ(k->get(10, "megj").asText(), "Megjegyzés 10");
        }
        std::filesystem::remove(copy);
        std::filesystem::remove(file("kept.dbt"));
        // Fourteen records again for the next round.
        std::filesystem::remove(path);
        std::filesystem::remove(file("t.dbt"));
        Table::create(path, kFields);
        fill(14);
    }
}

// When the recovery file cannot be written, nothing is cut: the table stays
// as it is, read only, and says why.
TEST_F(Safety, UncountedRecordsThatCannotBeKeptLeaveTheTableReadOnly) {
    fill(4);
    std::string bytes = readBytes(path);
    setCount(bytes, 2);
    writeBytes(path, bytes);
    platform::write_faults::inject(platform::write_faults::Step::Write, ENOSPC);
    {
        auto t = Table::open(path, OpenMode::Shared);
        platform::write_faults::clear();
        EXPECT_TRUE(t->cutShort());
        EXPECT_NE(t->report().find("csak olvasható"), std::string::npos) << t->report();
        EXPECT_THROW(t->append(row(*t, 9)), TableError);
        EXPECT_THROW(SyncGroup({t.get()}), TableError);
    }
    EXPECT_EQ(readBytes(path), bytes);
    EXPECT_TRUE(recoveryFiles(dir).empty());
}

// A table read only because it is cut short takes no write from a group,
// not even the count of its commit (a record length damaged beyond the file
// counts its records down to none).
TEST_F(Safety, AGroupNeverWritesToATableCutShort) {
    fill(6);
    std::string bytes = readBytes(path);
    bytes[10] = '\xFF';
    bytes[11] = '\xFF';  // record length 65535
    writeBytes(path, bytes);
    {
        auto t = Table::open(path, OpenMode::Shared);
        ASSERT_TRUE(t->cutShort());
        EXPECT_EQ(t->recordCount(), 0u);
        EXPECT_THROW(SyncGroup({t.get()}), TableError);
    }
    {
        auto t = Table::open(path, OpenMode::ReadOnly);
        EXPECT_THROW(SyncGroup({t.get()}), TableError);
    }
    EXPECT_EQ(readBytes(path), bytes);
}

TEST_F(Safety, AFileCutShortOpensWithAReportAndIsNotWritten) {
    fill(10);
    std::string bytes = readBytes(path);
    std::string cut = bytes.substr(0, bytes.size() - 1 - 20);  // the last record only partly there
    writeBytes(path, cut);
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(t->recordCount(), 9u);
    EXPECT_TRUE(t->cutShort());
    EXPECT_NE(t->report().find("10 rekordja"), std::string::npos) << t->report();
    for (uint32_t r = 0; r < 9; ++r) EXPECT_EQ(t->get(r, "kod").asInt(), r);
    EXPECT_THROW(t->append(row(*t, 99)), TableError);
    t.reset();
    EXPECT_THROW(addColumn(path, {"UJ", 'C', 1, 0}), TableError);
    EXPECT_EQ(readBytes(path), cut);  // nothing was lost or changed
}

TEST_F(Safety, AColumnChangeKilledHalfWayLeavesTheOldTableWhole) {
    fill(200000);
    for (int delayMs : {2, 8, 20, 60}) {
        pid_t pid = child([&] { widenColumn(path, "nev", 40 + delayMs); });
        // The kill comes at a moment of the change's work: time itself is what is varied here.
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(pid, SIGKILL);
        wait(pid);
        auto t = Table::open(path, OpenMode::ReadOnly);
        ASSERT_EQ(t->recordCount(), 200000u);
        EXPECT_TRUE(t->report().empty()) << t->report();
        for (uint32_t r : {0u, 12345u, 199999u}) {
            EXPECT_EQ(t->get(r, "kod").asInt(), r);
            EXPECT_EQ(t->get(r, "nev").asText(), "Sor " + std::to_string(r));
        }
        EXPECT_EQ(t->get(199990, "megj").asText(), "Megjegyzés 199990");
    }
}

}  // namespace
