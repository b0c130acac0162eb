// A sync that fails is a write that fails: every write of the table layer that
// syncs reports it, and the table reads afterwards as it was before the write.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>

#include "scratch.h"
#include "tables/dbf.h"
#include "tables/schema.h"

using namespace tables;
using tables::testing::ScratchFolder;

// The countdown-th sync from the arming on fails with EIO, and every sync
// after it (a failing disk); 0 leaves the syncs alone.
namespace sync_faults {
int countdown = 0;
int syncs = 0;  // syncs asked for since the arming
}  // namespace sync_faults

extern "C" int fdatasync(int fd) {
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    ++sync_faults::syncs;
    if (sync_faults::countdown > 0 && sync_faults::syncs >= sync_faults::countdown) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

namespace {

const std::vector<FieldDef> kFields = {{"KOD", 'N', 10, 0}, {"NEV", 'C', 30, 0}, {"MEGJ", 'M', 10, 0}};

// What a table holds: each record's deletion mark, number, name and memo.
std::string contents(const std::filesystem::path& path) {
    auto t = Table::open(path, OpenMode::ReadOnly);
    std::string s;
    for (uint32_t r = 0; r < t->recordCount(); ++r)
        s += (t->isDeleted(r) ? "*" : " ") + std::to_string(t->get(r, "kod").asInt()) + " " +
             t->get(r, "nev").asText() + " " + t->get(r, "megj").asText() + "\n";
    return s;
}

struct Write {
    const char* name;
    std::function<void(Table&)> run;
};

Record row(const Table& t, int kod, const std::string& memo) {
    Record r = t.blankRecord();
    r.set("kod", kod);
    r.set("nev", "Sor " + std::to_string(kod));
    if (!memo.empty()) r.set("megj", memo);
    return r;
}

const Write kWrites[] = {
    {"AppendWithAMemo", [](Table& t) { t.append(row(t, 7, "Új megjegyzés")); }},
    {"AppendBatch",
     [](Table& t) {
         std::vector<Record> batch{row(t, 7, ""), row(t, 8, "Nyolc")};
         t.appendBatch(batch);
     }},
    {"UpdateWithAMemo", [](Table& t) { t.update(1, row(t, 5, "Átírva")); }},
    {"Update", [](Table& t) { t.update(0, row(t, 9, "")); }},
    {"Remove", [](Table& t) { t.remove(1); }},
    {"Undelete", [](Table& t) { t.undelete(2); }},
};

// A table of three rows, the third removed where asked, written before the
// test; the test's writes are synced, and no sync fails unless it arms one.
class ThreeRows : public ScratchFolder {
protected:
    explicit ThreeRows(bool thirdRemoved = false) : thirdRemoved_(thirdRemoved) {}
    void SetUp() override {
        ScratchFolder::SetUp();
        path = file("t.dbf");
        Table::create(path, kFields);
        auto t = Table::open(path, OpenMode::Exclusive);
        std::vector<Record> rows{row(*t, 1, "Egy"), row(*t, 2, ""), row(*t, 3, "Három")};
        t->appendBatch(rows);
        if (thirdRemoved_) t->remove(2);
        setSyncWrites(true);
        sync_faults::syncs = 0;
    }
    void TearDown() override {
        sync_faults::countdown = 0;
        setSyncWrites(false);
        ScratchFolder::TearDown();
    }
    std::filesystem::path path;

private:
    bool thirdRemoved_;
};

class FailedSync : public ThreeRows, public ::testing::WithParamInterface<Write> {
protected:
    FailedSync() : ThreeRows(true) {}
};

// Each sync of the write fails in turn: the write throws, naming the failure,
// and the table, read by this program or another, is as it was.
TEST_P(FailedSync, FailsTheWriteAndLeavesTheTableAsItWas) {
    const std::string before = contents(path);
    int failures = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 20);
        SCOPED_TRACE(::testing::Message() << "sync " << at << " fails");
        std::string error;
        {
            auto t = Table::open(path, OpenMode::Shared);
            sync_faults::syncs = 0;
            sync_faults::countdown = at;
            try {
                GetParam().run(*t);
            } catch (const TableError& e) {
                error = e.what();
            }
            sync_faults::countdown = 0;
            if (sync_faults::syncs < at) {
                EXPECT_EQ(error, "") << "no sync failed";
                EXPECT_NE(contents(path), before);
                break;
            }
            EXPECT_NE(error.find("Írási hiba (lemezre írás)"), std::string::npos) << error;
            EXPECT_NE(error.find("a lemez olvasása vagy írása nem sikerült (I/O hiba)"), std::string::npos) << error;
            ++failures;
        }
        EXPECT_EQ(contents(path), before);
    }
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedSync, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScratchFolder, AFailedSyncOfANewTableFailsItsCreation) {
    setSyncWrites(true);
    sync_faults::syncs = 0;
    sync_faults::countdown = 1;
    EXPECT_THROW(Table::create(file("u.dbf"), kFields), TableError);
    sync_faults::countdown = 0;
    setSyncWrites(false);
}

// Bytes 28 and 29 of a table's header set to the given values.
void setHeaderBytes(const std::filesystem::path& table, unsigned char index, unsigned char language) {
    std::FILE* f = std::fopen(table.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const unsigned char bytes[2] = {index, language};
    std::fseek(f, 28, SEEK_SET);
    ASSERT_EQ(std::fwrite(bytes, 1, 2, f), 2u);
    std::fclose(f);
}

TEST_F(ScratchFolder, AFailedSyncOfTheHeaderPatchIsReported) {
    Table::create(file("v.dbf"), kFields);
    setHeaderBytes(file("v.dbf"), 1, 0x22);  // an .mdx in use: the patch writes
    sync_faults::syncs = 0;
    sync_faults::countdown = 1;
    EXPECT_THROW(patchHeader(file("v.dbf"), 0x22), TableError);
    sync_faults::countdown = 0;
}

// The header patch writes a byte only where it differs and syncs only when
// it wrote: a table whose two bytes are right keeps its bytes and its time.
TEST_F(ScratchFolder, TheHeaderPatchSyncsOnlyWhatItWrote) {
    struct Case {
        unsigned char index, language;
        int syncs;
    } cases[] = {{0, 0x22, 0}, {1, 0x22, 1}, {0, 0xC8, 1}, {1, 0xC8, 1}};  // 0xC8: an empty table of Windows-1250
    const auto path = file("w.dbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + "/" + std::to_string(c.language));
        std::filesystem::remove(path);
        Table::create(path, kFields);
        setHeaderBytes(path, c.index, c.language);
        const auto time = std::filesystem::last_write_time(path);
        sync_faults::syncs = 0;
        EXPECT_TRUE(patchHeader(path, 0x22));
        EXPECT_EQ(sync_faults::syncs, c.syncs);
        if (c.syncs == 0) EXPECT_EQ(std::filesystem::last_write_time(path), time);
        std::ifstream in(path, std::ios::binary);
        char bytes[30];
        in.read(bytes, 30);
        EXPECT_EQ(bytes[28], 0);
        EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x22);
    }
}

}  // namespace

// ---------------------------------------------------------------- groups

namespace {

class Group : public ThreeRows {};

// Another program sees the appends of a group only when it commits them, and
// then whole; the group's own table sees them at once.
TEST_F(Group, AppendsAreCountedWhenTheGroupCommits) {
    auto t = Table::open(path, OpenMode::Shared);
    SyncGroup group{t.get()};
    t->append(row(*t, 4, "Négy"));
    t->append(row(*t, 5, ""));
    t->update(0, row(*t, 10, "Tíz"));
    EXPECT_EQ(t->recordCount(), 5u);
    EXPECT_EQ(t->get(3, "megj").asText(), "Négy");
    EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->recordCount(), 3u);
    group.commit();
    EXPECT_EQ(contents(path), " 10 Sor 10 Tíz\n 2 Sor 2 \n 3 Sor 3 Három\n 4 Sor 4 Négy\n 5 Sor 5 \n");
    t->append(row(*t, 6, ""));  // the group goes on
    group.commit();
    EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->recordCount(), 6u);
}

// A group that ends without a commit (an error on the way) leaves its appends
// uncounted, and the table ends after its counted records again.
TEST_F(Group, WithoutACommitTheAppendsAreNotCounted) {
    const auto size = std::filesystem::file_size(path);
    auto t = Table::open(path, OpenMode::Shared);
    {
        SyncGroup group{t.get()};
        t->append(row(*t, 4, "Négy"));
    }
    EXPECT_EQ(t->recordCount(), 3u);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    t->append(row(*t, 5, ""));
    EXPECT_EQ(contents(path), " 1 Sor 1 Egy\n 2 Sor 2 \n 3 Sor 3 Három\n 5 Sor 5 \n");
}

// A run of appends and updates takes a few syncs, not one or two each: the
// memos written ahead are synced once before the first record that names
// them, the records and the count once each at the commit.
TEST_F(Group, ARunOfWritesTakesAFewSyncs) {
    auto t = Table::open(path, OpenMode::Shared);
    {
        SyncGroup group{t.get()};
        for (int i = 0; i < 50; ++i) t->append(row(*t, 100 + i, "Memó " + std::to_string(i)));
        std::vector<Record> changes;
        for (uint32_t r = 0; r < 3; ++r) {
            changes.push_back(row(*t, 200 + static_cast<int>(r), "Új " + std::to_string(r)));
            t->writeMemos(changes.back());
        }
        for (uint32_t r = 0; r < 3; ++r) t->update(r, changes[r]);
        group.commit();
    }
    EXPECT_EQ(sync_faults::syncs, 3);  // the memos before the first record, the records, the count
    EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->get(52, "megj").asText(), "Memó 49");
    EXPECT_EQ(Table::open(path, OpenMode::ReadOnly)->get(1, "megj").asText(), "Új 1");
    // An update that brings its own memo over a counted record waits for it.
    sync_faults::syncs = 0;
    {
        SyncGroup group{t.get()};
        for (uint32_t r = 0; r < 3; ++r) t->update(r, row(*t, 300, "Még " + std::to_string(r)));
        EXPECT_EQ(sync_faults::syncs, 3);
        group.commit();
    }
    EXPECT_EQ(sync_faults::syncs, 4);
}

// A sync that fails at the commit fails it: the appends are not counted.
TEST_F(Group, AFailedSyncAtTheCommitCountsNothing) {
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE(::testing::Message() << "sync " << at << " fails");
        auto t = Table::open(path, OpenMode::Shared);
        SyncGroup group{t.get()};
        t->append(row(*t, 4, "Négy"));
        sync_faults::syncs = 0;
        sync_faults::countdown = at;
        EXPECT_THROW(group.commit(), TableError);
        sync_faults::countdown = 0;
        EXPECT_EQ(t->recordCount(), 3u);
        EXPECT_EQ(contents(path), " 1 Sor 1 Egy\n 2 Sor 2 \n 3 Sor 3 Három\n");
    }
}

}  // namespace
