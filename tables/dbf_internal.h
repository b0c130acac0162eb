// Internals shared by the table files; not for the program.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tables/dbf.h"

namespace tables {

struct Record::Layout {
    std::vector<FieldDef> fields;
    std::vector<int> offsets;  // of each field within the record, after the deletion byte
    int recordLength = 0;
    std::map<std::string, int> index;  // upper-case name -> field
    const Codec* codec = nullptr;
    bool hasMemo = false;
    int find(std::string_view name) const;
};

// Opens a table's file (what: "A tábla", "A memófájl") with flags, never
// blocking: a FIFO or a device is refused by its type before a byte is read
// (platform/input_file.h).  TableError in Hungarian naming the file.
int openTableFile(const std::filesystem::path& path, int flags, const std::string& what);

// The bytes a field takes in a record: 8 for a date, 1 for a logical, 10 for
// a memo pointer, else its length.
int storedLength(const FieldDef& f);

// The one writer of a table's header, for a new table (Table::create) and a
// rewrite with new columns (schema.cpp) alike: prefix's 32 bytes (the
// version, the date of the last change, the language byte and whatever else
// the caller keeps) with the record count, the header's and a record's
// length and byte 28 (the index flag) cleared, then a descriptor of each
// field (its name in capitals, type, stored length, decimals for N and F)
// and the 0x0D that ends them.  TableError, before anything is written, for
// fields no header holds: none or more than 255, a name of no or more than
// 10 characters, a stored length outside 1..254.
std::string tableHeader(const unsigned char (&prefix)[32], const std::vector<FieldDef>& fields, uint32_t count,
                        const std::filesystem::path& path);

std::string upperAscii(std::string_view s);
std::string_view trimRight(std::string_view s);
std::string_view trimBoth(std::string_view s);

// The error of a number that does not fit (record numbers count from 0; -1
// when not known).
std::string numberOutOfRangeText(const std::filesystem::path& table, int64_t recno, const FieldDef& field,
                                 std::string_view bytes);

// Decodes one field's bytes (memo fields excepted) into a value;
// NumberOutOfRange for a number that does not fit a whole number.
Value decodeField(const FieldDef& field, std::string_view bytes, const Codec& codec);

// What a table's file looked like at a look: a change by any writer changes
// one of these.  A racy look saw a modification time so recent that a later
// write could have left it unchanged: nothing is known to be unchanged since.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;  // nanoseconds
    uint32_t count = 0;    // the header's record count
    bool racy = true;
    bool sameAs(const FileState& o) const {
        return !racy && device == o.device && inode == o.inode && size == o.size &&
               modified == o.modified && count == o.count;
    }
};

struct Table::Impl {
    std::filesystem::path path;
    std::filesystem::path memoPath;  // empty when the table has no memo file
    OpenMode mode = OpenMode::ReadOnly;
    int fd = -1;
    int memoFd = -1;
    uint8_t version = 0;
    uint32_t headerLength = 0;
    uint32_t recordCount = 0;
    uint8_t languageByte = 0;
    bool mdxFlag = false;
    uint32_t memoBlockSize = 512;
    bool memoDbase3 = false;
    std::shared_ptr<Record::Layout> layout;
    const char* map = nullptr;
    size_t mapSize = 0;   // mapped bytes, with room to grow
    size_t populated = 0; // bytes of the mapping whose page tables a walk filled
    const char* memoMap = nullptr;  // the memo file, mapped as the table is
    size_t memoMapSize = 0;         // mapped bytes, with room to grow
    size_t memoSize = 0;            // the memo file's size at the last look
    size_t fileSize = 0;  // the file's size at the last look
    std::string report;
    bool damaged = false;  // cut short (or its uncounted records not kept): read only
    bool uncounted = false;  // the opening found bytes after the counted records
    std::vector<std::unique_ptr<Tag>> tags;
    int writeLockDepth = 0;
    FileState seen;  // the file as this table last knew it, its own writes included
    // In a SyncGroup: the count on the disk, and which files hold writes
    // not yet synced.
    SyncGroup* group = nullptr;
    uint32_t countOnFile = 0;
    bool dataUnsynced = false;
    bool memoUnsynced = false;

    const char* recordPtr(uint32_t recno) const {
        return map + headerLength + static_cast<size_t>(recno) * layout->recordLength;
    }
    void mapFile(size_t minimum);
    void unmap();
    // Fills the mapping's page tables up to bytes in one call, before a walk.
    void populate(size_t bytes);
    // The records [from, to) read from the file a piece at a time, some
    // 256 KiB, into a buffer of this call's own instead of through the
    // mapping: visit(records, first, end) for each piece, records holding
    // the records [first, end) one after another; a visit that returns false
    // ends the walk.  A read copies the pages
    // of the page cache; a first walk through a new mapping takes each page
    // in at a cost of its own, which on a virtual machine makes it several
    // times slower than a plain read of the file.  Safe on any thread (pread).
    // A file that ends before its counted records is a TableError.
    void forEachPiece(uint32_t from, uint32_t to,
                      const std::function<bool(const char* records, uint32_t first, uint32_t end)>& visit) const;
    void mapMemo();
    void unmapMemo();
    uint32_t countOnDisk() const;
    // Puts count back into the header after a failed append (not synced).
    void restoreCount(uint32_t count);
    std::string readMemo(uint32_t block) const;
    // The memo's bytes: a view into the mapping when it lies wholly within
    // it, else read into spare (and a view of spare).
    std::string_view memoBytes(uint32_t block, std::string& spare) const;
    std::string readMemoFromFile(uint32_t block) const;
    // The memo that a pointer field's bytes name, read strictly: its bytes
    // (a view into the mapping or of spare; empty for a blank pointer), or,
    // when the pointer or its block is damaged, nothing and the reason in
    // fault.  Damaged: a pointer that is not a number, 0 (the memo file's
    // own header) or beyond the end of the memo file; in a dBase IV memo
    // file a block without the FF FF 08 00 signature, or whose length is
    // shorter than the block's own 8 bytes or runs past the end of the file;
    // in a dBase III memo file (no signatures) a text not ended by 0x1A
    // before the end of the file.
    std::string_view checkedMemo(std::string_view pointer, std::string& spare, std::string& fault) const;
    uint32_t writeMemo(std::string_view encoded);
    // After writes to the table's file or its memo file: synced now, or,
    // in a group, at its commit.
    void syncData();
    void syncMemo();
    // Before a record is written over a counted one: the memo blocks
    // written before it are on the disk.
    void memosDurableBeforeRecord(uint32_t recno);
    // Writes the count to the header (todays's date with it) and syncs it.
    void writeCount(uint32_t count);
    void ensureWritable();
    void lockWrites(bool on);
    void takeNewRecords();
    // Keeps the bytes of a recovery file beside the table; its path, or an
    // empty one (damaged and report set) when it cannot be written.
    std::filesystem::path keepRecovered(const std::string& bytes, mode_t mode, size_t records);
    void endAfterCountedRecords();  // cuts bytes after the counted records, under the write lock
    FileState lookAtFile() const;
    // Before a write: a file changed by someone else since the last look
    // leaves the built tags to be checked at their next use.
    void noteOutsideChanges();
    // After a write: the file's time is set to the exact present, so that
    // the next writer's coarse time differs from it, and the file is seen.
    void sawOwnWrite();
};

// Tag maintenance, called by the table's writes.  A tag holds the keys and
// the order of records [0, covered); it is built at its first use, and the
// records after `covered` are added at the next use.
struct Tag::Impl {
    TagDef def;
    Table::Impl* table = nullptr;
    enum class Kind { Bytes, Number, Collated } kind = Kind::Bytes;
    std::vector<int> fields;
    size_t width = 0;                  // Bytes: key width
    std::string byteKeys;              // Bytes: width bytes per record
    std::vector<double> numberKeys;    // Number
    std::vector<std::string> textKeys; // Collated: UTF-8
    TagOrder order;
    bool built = false;
    bool suspect = false;  // the file changed under the keys held: checked at the next use
    uint32_t covered = 0;

    void prepare();  // the fields and the kind of key; TableError when a field is missing
    void ensure();   // built, checked and extended to every record
    void build();
    bool keysMatchFile() const;
    bool sortByDistinctKeys(uint32_t n, std::vector<uint32_t>& sorted);
    void extract(uint32_t recno);                   // from the mapping
    void extract(uint32_t recno, const char* rec);  // rec: the record's bytes after its deletion mark
    double numberKey(const char* rec, uint32_t recno) const;
    std::string textKey(const char* rec) const;
    bool less(uint32_t a, uint32_t b) const;
    void addRange(uint32_t from, uint32_t to);
    void insert(uint32_t recno);
    void removeEntry(uint32_t recno);
    void beforeChange(uint32_t recno);
    void afterChange(uint32_t recno);
    void cleared();
};

struct KeptTags::Data {
    std::filesystem::path path;
    FileState seen;
    std::vector<std::unique_ptr<Tag::Impl>> tags;
};

}  // namespace tables
