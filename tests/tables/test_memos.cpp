// Memo fields: the dBase IV block format, edits, emptying, dBase III memos.
#include <gtest/gtest.h>

#include <cstring>

#include "scratch.h"
#include "tables/dbf.h"

using namespace tables;
using tables::testing::ScratchFolder;

namespace {

class Memos : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Table::create(file("m.dbf"), {{"KOD", 'N', 5, 0}, {"SZOVEG", 'M', 10, 0}});
    }
    static std::string text(size_t n) {
        std::string s;
        const std::string unit = "17;3;12345;\r\n";
        while (s.size() < n) s += unit;
        s.resize(n);
        return s;
    }
};

TEST_F(Memos, LengthsAroundTheBlockEdgeRoundTrip) {
    const size_t sizes[] = {0, 1, 503, 504, 505, 1016, 1017, 7000};
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        for (size_t n : sizes) {
            Record r = t->blankRecord();
            r.set("kod", static_cast<int>(n));
            r.set("szoveg", text(n));
            t->append(r);
        }
    }
    auto t = Table::open(file("m.dbf"), OpenMode::ReadOnly);
    for (uint32_t i = 0; i < std::size(sizes); ++i) {
        Value v = t->get(i, "szoveg");
        EXPECT_EQ(v.asText(), text(sizes[i])) << sizes[i];
        EXPECT_EQ(v.isNull(), sizes[i] == 0) << sizes[i];
    }
    // dBase IV blocks: FF FF 08 00, then the length with the 8 header bytes.
    std::string dbt = readBytes(file("m.dbt"));
    ASSERT_GE(dbt.size(), 1024u);
    EXPECT_EQ(dbt.size() % 512, 0u);
    EXPECT_EQ(dbt.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
    uint32_t len;
    std::memcpy(&len, dbt.data() + 516, 4);
    EXPECT_EQ(len, 1u + 8u);
}

TEST_F(Memos, AnEditWritesNewBlocksAndKeepsTheOtherRecordsMemos) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            Record r = t->blankRecord();
            r.set("szoveg", text(600 + i));
            t->append(r);
        }
        Record r = t->record(1);
        r.set("szoveg", r.get("szoveg").asText() + "99;1;5;\r\n");
        t->update(1, r);
        Record cleared = t->record(2);
        cleared.set("szoveg", "");
        t->update(2, cleared);
    }
    auto t = Table::open(file("m.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t->get(0, "szoveg").asText(), text(600));
    EXPECT_EQ(t->get(1, "szoveg").asText(), text(601) + "99;1;5;\r\n");
    EXPECT_TRUE(t->get(2, "szoveg").isNull());
}

TEST_F(Memos, HungarianMemoTextUsesTheTablesCodePage) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        Record r = t->blankRecord();
        r.set("szoveg", "Őszi ügyfél: Tűzoltó utca");
        t->append(r);
    }
    EXPECT_EQ(Table::open(file("m.dbf"), OpenMode::ReadOnly)->get(0, "szoveg").asText(), "Őszi ügyfél: Tűzoltó utca");
    EXPECT_NE(readBytes(file("m.dbt")).find("\x8Aszi", 0), std::string::npos);  // Ő is 0x8A in CP852
}

TEST_F(Memos, EmptyingResetsTheMemoFile) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        Record r = t->blankRecord();
        r.set("szoveg", text(3000));
        t->append(r);
        t->empty();
        Record again = t->blankRecord();
        again.set("szoveg", "új");
        t->append(again);
    }
    EXPECT_EQ(readBytes(file("m.dbt")).size(), 1024u);  // the header block and one memo block
    EXPECT_EQ(Table::open(file("m.dbf"), OpenMode::ReadOnly)->get(0, "szoveg").asText(), "új");
}

TEST_F(Memos, MissingMemoFileIsReported) {
    std::filesystem::remove(file("m.dbt"));
    EXPECT_THROW(Table::open(file("m.dbf"), OpenMode::ReadOnly), TableError);
}

// A dBase III table (version 0x83) whose memos end with 0x1A, built byte by byte.
TEST_F(Memos, DbaseIIIMemosAreRead) {
    std::string h(32, '\0');
    h[0] = '\x83';
    h[4] = 1;                           // one record
    h[8] = 32 + 32 + 1;                 // header length
    h[10] = 1 + 10;                     // record length
    h[29] = 0x22;                       // CP852: 0x82 is é
    std::string fd(32, '\0');
    std::memcpy(fd.data(), "MEGJ", 4);
    fd[11] = 'M';
    fd[16] = 10;
    std::string dbf = h + fd + "\x0D" + " " + "         1" + "\x1A";
    writeBytes(file("old.dbf"), dbf);
    std::string dbt(512, '\0');
    dbt[0] = 2;
    dbt += "R\x82gi megjegyz\x82s\x1A\x1A";
    dbt.resize(1024, '\0');
    writeBytes(file("old.dbt"), dbt);
    auto t = Table::open(file("old.dbf"), OpenMode::ReadOnly);
    EXPECT_EQ(t->get(0, "megj").asText(), "Régi megjegyzés");
    const RecordWalk walk(*t);
    std::string spare;
    EXPECT_EQ(walk.memo(0, walk.field("megj"), spare), "R\x82gi megjegyz\x82s");
}

// A damaged memo block: its length is cut to what the file holds, never read
// beyond it, whether the memo is read from the table or from a whole record.
TEST_F(Memos, ADamagedMemoLengthNeverReadsBeyondTheFile) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            Record r = t->blankRecord();
            r.set("kod", i);
            r.set("szoveg", "tétel " + std::to_string(i));
            t->append(r);
        }
    }
    // Blocks 1, 2 and 3 hold the memos; the file ends after block 3.
    std::string dbt = readBytes(file("m.dbt"));
    ASSERT_EQ(dbt.size(), 4u * 512);
    const std::string last = dbt.substr(3 * 512 + 8);
    struct Case {
        const char* what;
        uint32_t length;
        std::string expected;
    } cases[] = {
        {"far beyond the file", 0xFFFFFFF0u, last},
        {"one byte beyond the file", 512 + 1, last},
        {"exactly to the end of the file", 512, last},
        {"shorter than its own header", 7, ""},
    };
    for (const auto& c : cases) {
        std::string damaged = dbt;
        for (int i = 0; i < 4; ++i) damaged[3 * 512 + 4 + i] = static_cast<char>((c.length >> (8 * i)) & 0xFF);
        writeBytes(file("m.dbt"), damaged);
        auto t = Table::open(file("m.dbf"), OpenMode::ReadOnly);
        const std::string expected = t->codec().decode(c.expected);
        EXPECT_EQ(t->get(2, "szoveg").asText(), expected) << c.what;
        EXPECT_EQ(t->record(2).get("szoveg").asText(), expected) << c.what;
        EXPECT_EQ(t->get(0, "szoveg").asText(), "tétel 0") << c.what;
        // Read strictly, a length beyond the file or shorter than the block's
        // own header makes the memo unreadable; one that ends with the file is whole.
        const bool whole = c.length == 512;
        EXPECT_EQ(t->memoFault(2, t->requireField("szoveg")).has_value(), !whole) << c.what;
        EXPECT_FALSE(t->memoFault(0, t->requireField("szoveg"))) << c.what;
        const RecordWalk walk(*t);
        std::string spare;
        if (whole)
            EXPECT_EQ(walk.memo(2, walk.field("szoveg"), spare), c.expected) << c.what;  // the bytes, not decoded
        else
            EXPECT_THROW(walk.memo(2, walk.field("szoveg"), spare), MemoUnreadable) << c.what;
    }
}

// A memo pointer is blank (no memo) or names a block that holds a memo whole:
// anything else is a damaged pointer, never read as an empty memo, in a
// dBase IV memo file (signed blocks) and a dBase III one (texts ended by 0x1A).
TEST_F(Memos, ADamagedPointerIsToldApartFromAnEmptyMemo) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        for (const char* memo : {"17;3;12345;\r\n", "", "5;1;10;\r\n"}) {
            Record r = t->blankRecord();
            r.set("szoveg", memo);
            t->append(r);
        }
    }
    const std::string dbf = readBytes(file("m.dbf")), dbt = readBytes(file("m.dbt"));
    const size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const size_t pointer = header + 1 + 5;  // record 0's SZOVEG, after the deletion mark and KOD
    ASSERT_EQ(dbf.substr(pointer, 10), "         1");
    ASSERT_EQ(dbt.size(), 3u * 512);  // the header, record 0's block and record 2's
    struct Case {
        const char* what;
        std::string pointer;     // record 0's pointer field
        std::string block;       // bytes over the start of block 1
        const char* fault;       // a piece of the reason; nullptr: readable
        std::string memo;        // the bytes read when readable
    } cases[] = {
        {"the memo as written", "         1", "", nullptr, "17;3;12345;\r\n"},
        {"a blank pointer is an empty memo", std::string(10, ' '), "", nullptr, ""},
        {"a pointer of NULs is blank too", std::string(10, '\0'), "", nullptr, ""},
        {"leading zeros", "0000000001", "", nullptr, "17;3;12345;\r\n"},
        {"an empty memo (a length of 8)", "         1", std::string("\xFF\xFF\x08\x00\x08\0\0\0", 8), nullptr, ""},
        {"0 is the memo file's header", "         0", "", "0", ""},
        {"not a number", "      1x2 ", "", "nem szám", ""},
        {"a sign", "        -1", "", "nem szám", ""},
        {"beyond the end of the file", "         3", "", "végén túl", ""},
        {"far beyond, past 32 bits", "9999999999", "", "végén túl", ""},
        {"no block signature, the text intact", "         1", "XXXX", "memófej", ""},
        {"a length of 3", "         1", std::string("\xFF\xFF\x08\x00\x03\0\0\0", 8), "rövidebb", ""},
        {"a length past the file", "         1", std::string("\xFF\xFF\x08\x00\x09\x04\0\0", 8), "túlnyúlik", ""},
    };
    for (const Case& c : cases) {
        std::string d = dbf, m = dbt;
        d.replace(pointer, 10, c.pointer);
        m.replace(512, c.block.size(), c.block);
        writeBytes(file("m.dbf"), d);
        writeBytes(file("m.dbt"), m);
        auto t = Table::open(file("m.dbf"), OpenMode::ReadOnly);
        const auto fault = t->memoFault(0, t->requireField("szoveg"));
        const RecordWalk walk(*t);
        std::string spare;
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.what << ": " << fault.value_or("");
            EXPECT_EQ(walk.memo(0, walk.field("szoveg"), spare), c.memo) << c.what;
        } else {
            ASSERT_TRUE(fault) << c.what;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << c.what << ": " << *fault;
            try {
                walk.memo(0, walk.field("szoveg"), spare);
                ADD_FAILURE() << c.what << ": read as a memo";
            } catch (const MemoUnreadable& e) {
                EXPECT_EQ(e.reason(), *fault);
                EXPECT_NE(std::string(e.what()).find("1. rekordjának SZOVEG memója nem olvasható"), std::string::npos)
                    << e.what();
            }
        }
        EXPECT_FALSE(t->memoFault(1, t->requireField("szoveg"))) << c.what;  // blank
        EXPECT_FALSE(t->memoFault(2, t->requireField("szoveg"))) << c.what;
        EXPECT_FALSE(t->memoFault(0, t->requireField("kod"))) << c.what;  // not a memo field
    }

    // dBase III: a text must end with 0x1A before the end of the file.
    std::string h(32, '\0');
    h[0] = '\x83';
    h[4] = 1;
    h[8] = 32 + 32 + 1;
    h[10] = 1 + 10;
    std::string fd(32, '\0');
    std::memcpy(fd.data(), "MEGJ", 4);
    fd[11] = 'M';
    fd[16] = 10;
    const struct {
        const char* what;
        const char* pointer;
        std::string memoFile;
        const char* fault;
    } old[] = {
        {"ended by 0x1A", "         1", std::string(512, '\0') + "5;1;10;\r\n\x1A\x1A", nullptr},
        {"cut off before its 0x1A", "         1", std::string(512, '\0') + "5;1;10;\r\n", "1A"},
        {"beyond the end of the file", "         2", std::string(512, '\0') + "5;1;10;\r\n\x1A", "végén túl"},
    };
    for (const auto& c : old) {
        writeBytes(file("old.dbf"), h + fd + "\x0D" + " " + c.pointer + "\x1A");
        writeBytes(file("old.dbt"), c.memoFile);
        auto t = Table::open(file("old.dbf"), OpenMode::ReadOnly);
        const auto fault = t->memoFault(0, 0);
        if (!c.fault) {
            EXPECT_FALSE(fault) << c.what << ": " << fault.value_or("");
            const RecordWalk walk(*t);
            std::string spare;
            EXPECT_EQ(walk.memo(0, walk.field("megj"), spare), "5;1;10;\r\n") << c.what;
        } else {
            ASSERT_TRUE(fault) << c.what;
            EXPECT_NE(fault->find(c.fault), std::string::npos) << c.what << ": " << *fault;
        }
    }
}

// Memos written after a reader opened the table, by the reader itself or by
// another opening, are read whole.
TEST_F(Memos, MemosWrittenAfterTheOpeningAreRead) {
    auto reader = Table::open(file("m.dbf"), OpenMode::Shared);
    auto writer = Table::open(file("m.dbf"), OpenMode::Shared);
    Record r = writer->blankRecord();
    r.set("szoveg", "másik " + text(3000));
    writer->append(r);
    reader->refresh();
    ASSERT_EQ(reader->recordCount(), 1u);
    EXPECT_EQ(reader->get(0, "szoveg").asText(), "másik " + text(3000));
    Record own = reader->blankRecord();
    own.set("szoveg", "saját " + text(700));
    reader->append(own);
    Record edit = writer->record(0);
    edit.set("szoveg", "javított");
    writer->update(0, edit);
    EXPECT_EQ(reader->get(1, "szoveg").asText(), "saját " + text(700));
    EXPECT_EQ(reader->get(0, "szoveg").asText(), "javított");
    // A walk reads the same memos as bytes in the table's code page.
    reader->refresh();
    const RecordWalk walk(*reader);
    const auto field = walk.field("szoveg");
    std::string spare;
    EXPECT_EQ(reader->codec().decode(walk.memo(0, field, spare)), "javított");
    EXPECT_EQ(reader->codec().decode(walk.memo(1, field, spare)), "saját " + text(700));
}

// The memo file's next-free pointer in its first four bytes, set by hand.
void setMemoPointer(const std::filesystem::path& dbt, uint32_t next) {
    std::fstream f(dbt, std::ios::in | std::ios::out | std::ios::binary);
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((next >> (8 * i)) & 0xFF);
    f.write(bytes, 4);
}

TEST_F(Memos, APointerLaggingBehindTheBlocksInUseOverwritesNothing) {
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        for (int i = 0; i < 3; ++i) {
            Record r = t->blankRecord();
            r.set("kod", i);
            r.set("szoveg", "Kiegyenlítés " + std::to_string(i) + text(600));
            t->append(r);
        }
    }
    setMemoPointer(file("m.dbt"), 1);  // as a program killed before the pointer was written leaves it
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        Record r = t->blankRecord();
        r.set("kod", 3);
        r.set("szoveg", "új");
        t->append(r);
    }
    auto t = Table::open(file("m.dbf"), OpenMode::ReadOnly);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t->get(i, "szoveg").asText(), "Kiegyenlítés " + std::to_string(i) + text(600));
    EXPECT_EQ(t->get(3, "szoveg").asText(), "új");
}

TEST_F(Memos, APointerFarBeyondTheFileDoesNotGrowIt) {
    setMemoPointer(file("m.dbt"), 1'000'000);
    {
        auto t = Table::open(file("m.dbf"), OpenMode::Exclusive);
        Record r = t->blankRecord();
        r.set("szoveg", "rövid");
        t->append(r);
    }
    EXPECT_LE(std::filesystem::file_size(file("m.dbt")), 4096u);
    EXPECT_EQ(Table::open(file("m.dbf"), OpenMode::ReadOnly)->get(0, "szoveg").asText(), "rövid");
}

// A memo field one character wide cannot hold block number 10: a clear error,
// and nothing written outside the record.
TEST_F(Memos, AMemoFieldTooNarrowForItsBlockNumberIsAClearError) {
    std::string h(32, '\0');
    h[0] = '\x8B';
    h[8] = 32 + 32 + 1;
    h[10] = 1 + 1;
    h[29] = 0x22;
    std::string fd(32, '\0');
    fd[0] = 'M';
    fd[11] = 'M';
    fd[16] = 1;
    writeBytes(file("n.dbf"), h + fd + "\x0D\x1A");
    std::string dbt(512 * 10, '\0');
    dbt[0] = 10;
    writeBytes(file("n.dbt"), dbt);
    auto t = Table::open(file("n.dbf"), OpenMode::Exclusive);
    Record r = t->blankRecord();
    r.set("m", "szöveg");
    EXPECT_THROW(t->append(r), TableError);
    EXPECT_EQ(t->recordCount(), 0u);
}

}  // namespace
