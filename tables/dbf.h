// dBase IV tables with .dbt memos, code pages, in-memory index tags and locks.
//
// A table is a .dbf file (header, field descriptors, fixed-width records) with a
// .dbt memo file beside it when it has memo fields.  No .mdx is ever written:
// index tags live in memory, are built the first time they are used and are
// kept current by every write made through the same Table object.  The tags of
// a closed table can be kept for its next opening (Table::keepTags): an
// unchanged file then builds nothing, and records that another program
// appended are added to them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/codepage.h"
#include "tables/value.h"

namespace tables {

class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A memo field whose pointer or block is damaged: the memo cannot be read.
// reason() says what is wrong, in Hungarian, without naming the table.
class MemoUnreadable : public TableError {
public:
    MemoUnreadable(const std::string& text, std::string reason) : TableError(text), reason_(std::move(reason)) {}
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The text of a lock conflict begins with these 14 characters; callers test it.
inline constexpr std::string_view kTableBusy = "Table is busy.";

// The error of a table held by another program: kTableBusy, then a Hungarian
// sentence for the user that names the table.
TableError tableBusy(const std::filesystem::path& table);
// An error's text as the user reads it: the English kTableBusy prefix of a
// lock conflict left out, the Hungarian rest kept.
std::string userText(std::string_view what);

enum class OpenMode { ReadOnly, Shared, Exclusive };

struct FieldDef {
    std::string name;  // as stored (upper case in files written by us)
    char type = 'C';   // C N F D L M
    int length = 0;
    int decimals = 0;
};

class Table;

// One record's bytes, bound to a table's layout; used for appends and edits.
class Record {
public:
    Value get(std::string_view field) const;
    Value get(int field) const;
    void set(std::string_view field, const Value& value);  // TableError when too wide or unmappable
    void set(int field, const Value& value);
    void setNull(std::string_view field);
    bool deleted() const { return !bytes_.empty() && bytes_[0] == '*'; }

private:
    friend class Table;
    struct Layout;
    std::shared_ptr<const Layout> layout_;
    std::string bytes_;
    const Table* table_ = nullptr;
    // memo texts set on this record, by field index; written when the record is
    std::vector<std::pair<int, std::string>> memos_;
};

// Definition of an index tag: one field, or several character fields joined
// ("munkaszam+szamlaszam").  A collated tag orders by the text collator
// (Hungarian order for names).
struct TagDef {
    std::string name;
    std::vector<std::string> fields;
    bool collated = false;
};

// The comparator of name tags: negative, 0 or positive for UTF-8 texts a, b.
using TextCollator = std::function<int(std::string_view a, std::string_view b)>;
// The program installs the Hungarian collator; without one a built-in
// accent-folding order is used.
void setTextCollator(TextCollator collator);

// Whether appends and edits are flushed to the disk (fdatasync) between their
// steps.  On by default.
void setSyncWrites(bool on);

class Tag;
class KeptTags;
class SyncGroup;

// How much tag work the tables of this process have done: tags built over a
// whole table, and tags checked against a file that changed while they were
// kept (a check that finds the keys unchanged builds nothing).  For tests and
// benchmarks.
struct TagWork {
    uint64_t builds = 0;
    uint64_t checks = 0;
};
TagWork tagWork();

class Table {
public:
    // Opens path (resolved without regard to letter case) with its memo file.
    // A lock conflict throws a TableError whose text begins "Table is busy.".
    static std::unique_ptr<Table> open(const std::filesystem::path& path, OpenMode mode);
    // Writes a new empty table (and an empty .dbt when it has memo fields),
    // replacing nothing: TableError when the file exists.
    static void create(const std::filesystem::path& path, const std::vector<FieldDef>& fields,
                       uint8_t languageByte = 0x22);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const std::filesystem::path& path() const;
    OpenMode mode() const;
    const std::vector<FieldDef>& fields() const;
    int fieldIndex(std::string_view name) const;  // -1 when absent; case-insensitive
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    int requireField(std::string_view name) const;  // TableError when absent
    uint8_t languageByte() const;
    const Codec& codec() const;

    // Physical records, deleted ones included; record numbers count from 0.
    uint32_t recordCount() const;
    bool isDeleted(uint32_t recno) const;
    Value get(uint32_t recno, int field) const;
    Value get(uint32_t recno, std::string_view field) const;
    // Why the memo of a memo field cannot be read (Hungarian, see
    // MemoUnreadable); nullopt when it can, a blank pointer (an empty memo)
    // included.  get() itself reads a damaged memo as far as it can.
    std::optional<std::string> memoFault(uint32_t recno, int field) const;
    // Fast paths for walks: a blank number reads as 0; the raw view is valid
    // until the next write through this table.
    int64_t getInt(uint32_t recno, int field) const;
    std::string_view raw(uint32_t recno, int field) const;
    std::string getText(uint32_t recno, int field) const;  // trimmed on the right

    Record record(uint32_t recno) const;
    Record blankRecord() const;

    // Appends always go physically last.  Returns the new record number.
    uint32_t append(const Record& record);
    // Appends all records; the header's record count is written once.
    uint32_t appendBatch(std::span<const Record> records);
    void update(uint32_t recno, const Record& record);
    // Writes the memos set on record into the memo file now and leaves their
    // block numbers in it, so that its later append or update writes none.
    // Within a SyncGroup, the memos of a run of updates written this way
    // first are made durable by one sync before the first record is.
    void writeMemos(Record& record);
    void remove(uint32_t recno);   // marks the record deleted
    void undelete(uint32_t recno);
    // Removes every record; exclusive use only.  The memo file is reset.
    void empty();

    // Takes in records that another program appended since the last look.
    void refresh();

    // What the opening found wrong with the file (cut short, bytes after the
    // last counted record); empty when the file is whole.
    const std::string& report() const;
    // The file holds fewer records than its header counts, or bytes after
    // its counted records that could not be kept: read only.
    bool cutShort() const;
    // The opening found bytes after the counted records.  A writable opening
    // moves them into a recovery file beside the table (report() says which
    // table, how many records and where) and ends the table after its
    // counted records; a read-only opening leaves them where they are.
    bool uncountedBytes() const;

    // Index tags.  A tag is built the first time it is used; its fields are
    // checked here (TableError when one is missing).
    void addTag(const TagDef& def);
    void addTags(const std::vector<TagDef>& defs);
    // The same, taking over the tags kept from an earlier opening of the same
    // file where their definitions match: when nothing changed the file
    // since, they are used as they are; records appended since are added to
    // them; when the file changed otherwise, their keys are checked against
    // it at their first use and they are built again only if a key differs.
    void addTags(const std::vector<TagDef>& defs, std::unique_ptr<KeptTags> kept);
    // Takes the tags out of the table for its next opening, with what the
    // file looked like when the table last knew it.  The table has no tags
    // afterwards.
    std::unique_ptr<KeptTags> keepTags();
    void dropTags();
    Tag* tag(std::string_view name);
    bool hasTag(std::string_view name) const;

    // Serialises writers of shared tables between programs: held while taken.
    class WriteLock {
    public:
        explicit WriteLock(Table& table);
        ~WriteLock();
        WriteLock(const WriteLock&) = delete;
        WriteLock& operator=(const WriteLock&) = delete;

    private:
        Table& table_;
    };

    struct Impl;

private:
    explicit Table(std::unique_ptr<Impl> impl);
    friend class Record;
    friend class Tag;
    friend class RecordWalk;
    friend struct TableFile;
    friend class SyncGroup;
    std::unique_ptr<Impl> impl_;
};

// A run of writes made durable together, at the points where the books must
// be whole, instead of one sync (or two) each.  While a group lives, the
// writes through its tables are not synced one by one: an append writes its
// records at once but counts them in the header only at commit(), and the
// group holds each table's write lock, so that no other writer takes the
// place of records not yet counted.  What makes each write safe still holds
// at every moment, a power cut included: a record is written over a counted
// one only after the memo blocks it names are on the disk (the memo file is
// synced when such a record follows new blocks), and a count is written
// only after the records it counts are on the disk.
//
// commit() makes every write so far durable: the files' data is synced,
// then each table's new count is written and synced, in the order the
// tables were given, so that after any interruption a table given later
// never counts records that a table given earlier has lost.  The group goes
// on after it.  Records appended since the last commit() are not counted
// when the group ends without one (an error on the way): they are lost as
// after a kill, which the next opening cuts off.  The tables outlive the
// group; a table is in one group at a time.
class SyncGroup {
public:
    explicit SyncGroup(std::initializer_list<Table*> tables);
    ~SyncGroup();
    SyncGroup(const SyncGroup&) = delete;
    SyncGroup& operator=(const SyncGroup&) = delete;

    // TableError when a write or a sync fails: the records appended since
    // the last commit() are then not counted, and the group is done with.
    void commit();

private:
    void leave() noexcept;
    std::vector<Table*> tables_;
    std::vector<std::unique_ptr<Table::WriteLock>> locks_;
};

// A table file held for a copy of its bytes (a backup): while held, no other
// program opens the table exclusively, changes its columns or writes to it
// (a shared writer waits for the hold; the memo file is written only under
// the same locks).  Waits up to `wait` for a writer to finish; a table still
// held after that throws a TableError whose text begins "Table is busy.".
class CopyHold {
public:
    CopyHold(const std::filesystem::path& path, std::chrono::milliseconds wait);
    ~CopyHold();
    CopyHold(const CopyHold&) = delete;
    CopyHold& operator=(const CopyHold&) = delete;

    // The held file, open for reading.
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// A read-only view of a table's records for fast walks over many lines: the
// accessors are inline and parse the bytes in place.  Valid until the next
// write through the table.
class RecordWalk {
public:
    // Pages::All fills the mapping's page tables for every record at once (one
    // call, before the walk reads); Pages::None leaves them, for a walk that
    // reads its records from the file (readInPieces).
    enum class Pages { All, None };
    explicit RecordWalk(const Table& table, Pages pages = Pages::All);

    struct Field {
        int offset = 0;  // from the record's first byte (the deletion mark)
        int length = 0;
    };
    Field field(std::string_view name) const;  // TableError when absent

    uint32_t count() const { return count_; }
    const char* record(uint32_t recno) const { return base_ + static_cast<size_t>(recno - first_) * length_; }
    bool deleted(uint32_t recno) const { return record(recno)[0] == '*'; }
    std::string_view raw(uint32_t recno, Field f) const {
        return {record(recno) + f.offset, static_cast<size_t>(f.length)};
    }
    // A whole number; a blank field reads as 0.  Fields with decimals or odd
    // text: use Table::get.  A number that does not fit is a TableError.
    int64_t integer(uint32_t recno, Field f) const {
        const char* p = record(recno) + f.offset;
        const char* e = p + f.length;
        while (p < e && *p == ' ') ++p;
        bool negative = p < e && *p == '-';
        p += negative;
        const char* digits = p;
        int64_t v = 0;
        while (p < e && static_cast<unsigned>(*p - '0') < 10u) {
            if (p - digits == 18) [[unlikely]]
                return longInteger(recno, f);
            v = v * 10 + (*p++ - '0');
        }
        return negative ? -v : v;
    }
    // The bytes of a memo field's text, in the table's code page (not
    // decoded): a view into the memo file's mapping, or of spare when the
    // memo had to be read from the file; empty when the field names none.
    // Valid until the next write through the table (and spare's next use).
    // A damaged pointer or memo block (Table::memoFault) is MemoUnreadable.
    std::string_view memo(uint32_t recno, Field f, std::string& spare) const;
    bool logical(uint32_t recno, Field f) const {
        char c = record(recno)[f.offset];
        return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
    // Calls visit(recno) for every record that is not deleted, in physical
    // order, reading ahead so that the walk is not held up by the memory.
    template <typename Visit>
    void forEachLive(Visit&& visit) const {
        walkLive(ReadAhead(), std::forward<Visit>(visit));
    }
    // The same, reading ahead also the bytes of `ahead`, a field beyond the
    // record's first 128 bytes that the walk reads on every record.
    template <typename Visit>
    void forEachLive(Field ahead, Visit&& visit) const {
        walkLive(ReadAhead(ahead), std::forward<Visit>(visit));
    }
    // The same, reading ahead only the bytes of the fields that the walk
    // reads (and the deletion mark).
    template <typename Visit>
    void forEachLive(std::initializer_list<Field> reads, Visit&& visit) const {
        walkLive(ReadAhead(reads), std::forward<Visit>(visit));
    }
    // The same over the records [from, to) alone.  Walks of parts that do
    // not overlap may run on threads of their own: a walk only reads.
    template <typename Visit>
    void forEachLive(std::initializer_list<Field> reads, uint32_t from, uint32_t to, Visit&& visit) const {
        walkLive(ReadAhead(reads), std::forward<Visit>(visit), from, std::min(to, count_));
    }
    // The records [from, to) read from the file a piece at a time
    // (Table::Impl::forEachPiece): visitPiece(piece, first, end) for each
    // piece, where piece is a walk of the records [first, end) alone, its
    // accessors taking the same record numbers as this walk's (and valid
    // only during the call).  Walks of parts that do not overlap may run on
    // threads of their own.  A file that ends before its counted records is
    // a TableError.
    void readInPieces(uint32_t from, uint32_t to,
                      const std::function<void(const RecordWalk& piece, uint32_t first, uint32_t end)>& visitPiece) const;

    // The bytes of a record that a walk asks the memory for ahead of its
    // reading.
    class ReadAhead {
    public:
        static constexpr uint32_t kRecords = 16;  // how far ahead
        // The record's first 128 bytes, and the first byte of far when it
        // lies beyond them.
        ReadAhead() = default;
        explicit ReadAhead(Field far);
        // One address in every 64 bytes of the fields read and of the
        // deletion mark, the fields less than 64 bytes apart taken as one
        // stretch.
        explicit ReadAhead(std::initializer_list<Field> reads);
        void ask(const char* record) const {
            for (int i = 0; i < count_; ++i) __builtin_prefetch(record + offsets_[i]);
        }

    private:
        int offsets_[16] = {0, 64};
        int count_ = 2;
    };

private:
    template <typename Visit>
    void walkLive(const ReadAhead& ahead, Visit&& visit, uint32_t from = 0, uint32_t to = UINT32_MAX) const {
        if (to > count_) to = count_;
        for (uint32_t r = from; r < to; ++r) {
            if (r + ReadAhead::kRecords < to) ahead.ask(record(r + ReadAhead::kRecords));
            if (!deleted(r)) visit(r);
        }
    }
    int64_t longInteger(uint32_t recno, Field f) const;  // more digits than surely fit
    // A walk of the records [first, end) held in buffer.
    RecordWalk(const RecordWalk& whole, const char* buffer, uint32_t first, uint32_t end)
        : table_(whole.table_), base_(buffer), length_(whole.length_), count_(end), first_(first) {}
    const Table* table_;
    const char* base_;
    size_t length_;
    uint32_t count_;
    uint32_t first_ = 0;  // the record at base_: 0, or a piece's first
};

// Record numbers in a tag's key order, held in chunks of a few thousand so
// that an insertion moves one chunk, not the whole order.
class TagOrder {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint32_t operator[](size_t position) const;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uint32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const uint32_t*;
        using reference = const uint32_t&;
        Iterator() = default;
        Iterator(const TagOrder* order, size_t chunk, size_t at) : order_(order), chunk_(chunk), at_(at) {}
        reference operator*() const { return order_->chunks_[chunk_][at_]; }
        Iterator& operator++() {
            if (++at_ == order_->chunks_[chunk_].size()) {
                ++chunk_;
                at_ = 0;
            }
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const Iterator& o) const { return chunk_ == o.chunk_ && at_ == o.at_; }

    private:
        const TagOrder* order_ = nullptr;
        size_t chunk_ = 0;
        size_t at_ = 0;
    };
    Iterator begin() const { return {this, 0, 0}; }
    Iterator end() const { return {this, chunks_.size(), 0}; }

private:
    friend struct TagOrderEditor;
    std::vector<std::vector<uint32_t>> chunks_;  // never an empty one
    std::vector<size_t> starts_;                 // position of each chunk's first entry
    size_t size_ = 0;
};

// An index tag of a table: record numbers in key order, ties in physical order.
class Tag {
public:
    const TagDef& def() const;
    // Record numbers in key order (deleted records included; walkers skip them).
    const TagOrder& order();
    // Position in order() of the first key at or after key (a partial key is a
    // prefix): the nearest match, as the account boxes need.
    size_t lowerBound(std::string_view utf8Key);
    size_t lowerBound(double numberKey);
    // Position of a record in order(); order().size() when it is not there.
    size_t positionOf(uint32_t recno);
    // The key of a record as the tag compares it, decoded to UTF-8.
    std::string keyText(uint32_t recno) const;

    struct Impl;
    explicit Tag(std::unique_ptr<Impl> impl);
    ~Tag();

private:
    friend class Table;
    std::unique_ptr<Impl> impl_;
};

// Tags taken out of a closed table for its next opening (Table::keepTags).
class KeptTags {
public:
    struct Data;
    explicit KeptTags(std::unique_ptr<Data> data);
    ~KeptTags();
    // The file whose tags these are.
    const std::filesystem::path& path() const;

private:
    friend class Table;
    std::unique_ptr<Data> data_;
};

}  // namespace tables
