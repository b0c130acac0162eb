/*
 * Reads and writes a table file of fixed-length records behind a header of 32-byte field
 * descriptors, with an optional memo file of numbered blocks for long text. Table::open parses the
 * header into a shared Record::Layout and maps the file read-only; reads go through that mapping
 * or through pread, while every write is a pwrite followed by a sync. Appends and updates write in
 * a fixed order (memo blocks, then record bytes, then the header count), so a crash leaves at most
 * uncounted bytes after the last counted record, which the next writable open moves to a recovery
 * file. In shared mode writers also serialise on one locked byte. SyncGroup defers the syncs and
 * counts of several tables to one commit, and FileState looks let a Table notice other programs'
 * writes and mark its built tags suspect.
 */
#include "tables/dbf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/input_file.h"
#include "platform/file_writer.h"
#include "tables/dbf_internal.h"
#include "tables/number_text.h"
#include "tables/quoting.h"
#include "tables/schema.h"

namespace tables {

namespace {

// When false, flush returns without syncing, so every durability point below becomes a no-op for
// the whole process; relaxed ordering is enough because the flag guards no other data.
std::atomic<bool> g_syncWrites{true};

// lockWrites and CopyHold lock only this one byte with open-file-description locks, so a writer's
// write lock and a copier's read lock exclude each other without touching the whole-file flock
// taken at open.
constexpr off_t kWriteLockOffset = 0x7FFFFFF0;  // beyond any table: serialises writers

std::string describe(const std::filesystem::path& p) { return p.string(); }

// Reads errno when it throws, so a caller must make no other system call between the failure and
// this call.
[[noreturn]] void ioError(const std::string& what, const std::filesystem::path& p) {
    throw TableError(what + " (" + describe(p) + "): " + platform::systemErrorText(errno));
}

// Loops because pwrite may write fewer bytes than asked; each partial write advances the buffer
// and the file offset together. EINTR retries; any other error throws and leaves whatever was
// already written in the file.
void writeAll(int fd, const void* data, size_t size, off_t offset, const std::filesystem::path& p) {
    const char* d = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::pwrite(fd, d, size, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            ioError("Írási hiba", p);
        }
        d += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
}

// Returns false rather than throwing, both on an error and on a file that ends first (pread
// returning 0), so each caller picks its own message; at end of file errno is left untouched,
// which forEachPiece relies on by clearing it first.
bool readAll(int fd, void* data, size_t size, off_t offset) {
    char* d = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::pread(fd, d, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        d += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Makes the writes to fd durable.  A failed sync is a failed write: what was
// written may never reach the disk, so the caller's operation fails.
void flush(int fd, const std::filesystem::path& p) {
    // A negative descriptor (a table without a memo file) is skipped, so callers may flush memoFd
    // without testing it.
    if (!g_syncWrites.load(std::memory_order_relaxed) || fd < 0) return;
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) ioError("Írási hiba (lemezre írás)", p);
    }
}

// Writes a new file's bytes, syncs and closes it.
void writeNewFile(int fd, const std::string& bytes, const std::filesystem::path& p) {
    // The descriptor is closed on both paths, before the rethrow on failure, so the caller never
    // closes it.
    try {
        writeAll(fd, bytes.data(), bytes.size(), 0, p);
        flush(fd, p);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// The top byte is cast before its shift so that a byte of 0x80 or more does not land in the sign
// bit of int; bytes 01 00 00 80 give 0x80000001.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put32(unsigned char* p, uint32_t v) {
    p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; p[2] = (v >> 16) & 0xFF; p[3] = (v >> 24) & 0xFF;
}
void put16(unsigned char* p, uint16_t v) { p[0] = v & 0xFF; p[1] = (v >> 8) & 0xFF; }

// Fills the three date bytes that the header keeps right after the version byte: years since 1900
// in a single byte, then month 1-12 and day of month, all in local time.
void todayBytes(unsigned char* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = static_cast<unsigned char>(tm.tm_year);  // years since 1900
    p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    p[2] = static_cast<unsigned char>(tm.tm_mday);
}

// Only these two types keep a decimals byte in their descriptor; tableHeader writes 0 there for
// every other type.
bool isNumericType(char t) { return t == 'N' || t == 'F'; }

// Formats a number right-aligned into width characters; false when it does not
// fit.  The value must fit a whole number (see fitsWholeNumber).
bool formatNumber(const FieldDef& f, const Value& v, std::string& out) {
    // With no decimals a Real goes through roundHalfEven and an Integer is printed as is; with
    // decimals fixedText produces the text, and an empty result counts as not fitting. A field of
    // length 5 holding -12 becomes two spaces then "-12".
    std::string text;
    if (f.decimals == 0) {
        int64_t n = v.kind() == Value::Kind::Real ? roundHalfEven(v.asDouble()) : v.asInt();
        text = std::to_string(n);
    } else {
        text = fixedText(v.asDouble(), f.decimals);
        if (text.empty()) return false;
    }
    // Too wide text is refused, never cut, so a stored number never loses digits.
    if (text.size() > static_cast<size_t>(f.length)) return false;
    out.assign(static_cast<size_t>(f.length) - text.size(), ' ');
    out += text;
    return true;
}

// Tries a whole int64 first, so "42" stays Integer and only text that fails as an integer becomes
// Real; each parse must consume the whole trimmed text, so "12abc" fails. Twenty nines overflow
// int64 and come back as the Real 1e20. Blank text is a valid null.
bool parseNumberText(std::string_view t, Value& out) {
    t = trimBoth(t);
    if (t.empty()) {
        out = Value();
        return true;
    }
    int64_t i = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), i);
    if (ec == std::errc() && p == t.data() + t.size()) {
        out = Value(static_cast<long long>(i));
        return true;
    }
    double d = 0;
    auto [p2, ec2] = std::from_chars(t.data(), t.data() + t.size(), d);
    if (ec2 == std::errc() && p2 == t.data() + t.size()) {
        out = Value(d);
        return true;
    }
    return false;
}

}  // namespace

void setSyncWrites(bool on) { g_syncWrites = on; }

// The message begins with the kTableBusy marker so that a busy table can be recognised by its
// text; userText removes the marker before the message is shown.
TableError tableBusy(const std::filesystem::path& table) {
    return TableError(std::string(kTableBusy) + " A(z) " + table.filename().string() +
                      " táblát egy másik program használja, ezért most nem nyitható meg. Zárja be a másik programot, "
                      "majd próbálja újra. (" + table.string() + ")");
}

std::string userText(std::string_view what) {
    std::string text(what);
    // Each pass searches from the start again, since erasing shifts the text; the marker is
    // removed together with the spaces after it, at every place it occurs.
    for (size_t at; (at = text.find(kTableBusy)) != std::string::npos;) {
        size_t end = at + kTableBusy.size();
        while (end < text.size() && text[end] == ' ') ++end;
        text.erase(at, end - at);
    }
    return text;
}

// Date, logical and memo fields always take 8, 1 and 10 bytes whatever length their definition
// gives; the other types keep their own length.
int storedLength(const FieldDef& f) {
    return f.type == 'D' ? 8 : f.type == 'L' ? 1 : f.type == 'M' ? 10 : f.length;
}

std::string tableHeader(const unsigned char (&prefix)[32], const std::vector<FieldDef>& fields, uint32_t count,
                        const std::filesystem::path& path) {
    // At most 255 fields, and names of 1 to 10 characters: a descriptor has 11 name bytes and the
    // zero-filled header leaves the eleventh as a terminator.
    if (fields.empty() || fields.size() > 255) throw TableError("Hibás mezőlista: " + path.string());
    int recordLength = 1;  // the deletion mark
    for (auto& f : fields) {
        if (f.name.empty() || f.name.size() > 10) throw TableError("Hibás mezőnév: " + f.name);
        const int len = storedLength(f);
        if (len < 1 || len > 254) throw TableError("Hibás mezőhossz: " + f.name);
        recordLength += len;  // 255 fields of 254 bytes stay below 65536
    }
    // 32 bytes of prefix, 32 per field and one byte for the 0x0D terminator; three fields give 129
    // bytes, which is also the header length stored at offset 8.
    std::string header(32 + 32 * fields.size() + 1, '\0');
    auto* h = reinterpret_cast<unsigned char*>(header.data());
    // The prefix supplies version, date and language bytes; count, header length, record length
    // and byte 28 are overwritten, so whatever the caller put there is ignored.
    std::memcpy(h, prefix, 32);
    put32(h + 4, count);
    put16(h + 8, static_cast<uint16_t>(header.size()));
    put16(h + 10, static_cast<uint16_t>(recordLength));
    h[28] = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        auto* d = h + 32 + 32 * i;
        // Names are stored upper-case; Layout::find upper-cases the name it looks for, so lookups
        // ignore ASCII case.
        const std::string name = upperAscii(fields[i].name);
        std::memcpy(d, name.data(), name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        // Byte 16 takes the stored length, not f.length, so a date field declared with any length
        // is still written as 8 bytes and the record length adds up.
        d[16] = static_cast<unsigned char>(storedLength(fields[i]));
        d[17] = static_cast<unsigned char>(isNumericType(fields[i].type) ? fields[i].decimals : 0);
    }
    header.back() = '\x0D';
    return header;
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (auto& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// Zero bytes count as padding at the end only; trimBoth strips spaces alone at the front.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string_view trimBoth(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Builds the sentence from what is known: an empty path leaves out the table, a negative recno
// (Record::get passes -1) leaves out the record, and the record is shown one-based, so record 0 is
// reported as the first.
std::string numberOutOfRangeText(const std::filesystem::path& table, int64_t recno, const FieldDef& field,
                                 std::string_view bytes) {
    std::string where = table.empty() ? std::string() : "A(z) " + table.string() + " tábla ";
    if (recno >= 0) where += std::to_string(recno + 1) + ". rekordjának ";
    where += where.empty() ? "A(z) " + field.name + " mezőben" : field.name + " mezőjében";
    return where + " álló szám (" + std::string(trimBoth(bytes)) +
           ") kívül esik a megengedett tartományon; a táblát helyre kell állítani.";
}

// The name is trimmed and upper-cased first, so " name " finds the field NAME.
int Record::Layout::find(std::string_view name) const {
    auto it = index.find(upperAscii(trimBoth(name)));
    return it == index.end() ? -1 : it->second;
}

// Turns a field's raw bytes into a Value by type, with the codec used only for text; blank or
// unparsable bytes generally read as null rather than failing.
Value decodeField(const FieldDef& f, std::string_view bytes, const Codec& codec) {
    switch (f.type) {
    case 'C': {
        auto t = trimRight(bytes);
        return Value(codec.decode(t));
    }
    case 'N':
    case 'F': {
        Value v;
        if (!parseNumberText(bytes, v)) return Value();  // "****" and the like read as blank
        // Integer text is never range-checked here; only a Real that fitsWholeNumber rejects
        // throws NumberOutOfRange, which both callers turn into a TableError naming the field.
        if (v.kind() == Value::Kind::Real && !fitsWholeNumber(v.asDouble()))
            throw NumberOutOfRange(std::string(trimBoth(bytes)));
        // Integer text in a field with decimals, or of type F, becomes Real, so "12" in an N field
        // with two decimals reads as 12.0 and a field's values keep one kind however each was
        // written.
        if (v.kind() == Value::Kind::Integer && (f.decimals > 0 || f.type == 'F'))
            return Value(v.asDouble());
        return v;
    }
    case 'D': {
        auto t = trimBoth(bytes);
        // An all-zero date and one that does not parse both read as null.
        if (t.empty() || t == "00000000") return Value();
        auto d = Date::parse(t);
        return d ? Value(*d) : Value();
    }
    case 'L': {
        // Only the first byte counts; any byte outside the eight letters tested, a blank included,
        // reads as null.
        char c = bytes.empty() ? ' ' : bytes[0];
        if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return Value(true);
        if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return Value(false);
        return Value();
    }
    // Any other type letter decodes as right-trimmed text.
    default: return Value(codec.decode(trimRight(bytes)));
    }
}

// ---------------------------------------------------------------- Record

Value Record::get(std::string_view field) const {
    // An unknown field name throws rather than reading as null.
    int i = layout_->find(field);
    if (i < 0) throw TableError("Nincs ilyen mező: " + std::string(field));
    return get(i);
}

Value Record::get(int i) const {
    const FieldDef& f = layout_->fields.at(static_cast<size_t>(i));
    // A memo set on this Record and not yet written wins over the block number in the bytes, so a
    // Record reads back its own pending change; a pending empty text reads as null.
    if (f.type == 'M') {
        for (auto& [idx, text] : memos_)
            if (idx == i) return text.empty() ? Value() : Value(text);
        // The bytes hold the block number as decimal text; text that does not parse leaves block
        // at 0, which reads as no memo, and a Record with no table reads no memo at all.
        auto ptr = trimBoth(std::string_view(bytes_).substr(1 + layout_->offsets[i], f.length));
        uint32_t block = 0;
        std::from_chars(ptr.data(), ptr.data() + ptr.size(), block);
        std::string text = block == 0 || !table_ ? std::string() : table_->impl_->readMemo(block);
        if (text.empty()) return Value();
        return Value(layout_->codec->decode(text));
    }
    const auto bytes = std::string_view(bytes_).substr(1 + layout_->offsets[i], f.length);
    try {
        return decodeField(f, bytes, *layout_->codec);
    } catch (const NumberOutOfRange&) {
        // A Record carries no record number, hence -1 in the message.
        throw TableError(numberOutOfRangeText(table_ ? table_->path() : std::filesystem::path(), -1, f, bytes));
    }
}

void Record::setNull(std::string_view field) { set(field, Value()); }

void Record::set(std::string_view field, const Value& value) {
    int i = layout_->find(field);
    if (i < 0) throw TableError("Nincs ilyen mező: " + std::string(field));
    set(i, value);
}

// Encodes the value into the field's bytes at once, except a memo, which only becomes pending; a
// value that does not fit throws and leaves the bytes untouched.
void Record::set(int i, const Value& value) {
    const FieldDef& f = layout_->fields.at(static_cast<size_t>(i));
    std::string out;
    // Builds the too-wide error only when it is thrown, with the field's length and the quoted
    // value.
    auto tooWide = [&] {
        return TableError("A(z) " + f.name + " mező értéke túl hosszú (" + std::to_string(f.length) +
                          " karakter fér el): " + quotedValue(value.asText()));
    };
    switch (f.type) {
    case 'C': {
        if (!value.isNull()) {
            out = layout_->codec->encode(value.asText());
            // The length is checked after encoding, so the codec's bytes, not the characters, must
            // fit; a null stores all spaces.
            if (out.size() > static_cast<size_t>(f.length)) throw tooWide();
        }
        out.resize(static_cast<size_t>(f.length), ' ');
        break;
    }
    case 'N':
    case 'F': {
        Value v = value;
        // Text is parsed as a number first; blank text parses to null and is stored as spaces
        // below.
        if (v.kind() == Value::Kind::Text && !parseNumberText(v.asText(), v))
            throw TableError("A(z) " + f.name + " mezőbe szám kell: " + quotedValue(value.asText()));
        // A date is refused outright rather than converted to a number.
        if (v.kind() == Value::Kind::Date)
            throw TableError("A(z) " + f.name + " mezőbe szám kell: " + quotedValue(value.asText()));
        // A Real that cannot be a whole number is refused before formatting, whatever the field's
        // decimals.
        if (v.kind() == Value::Kind::Real && !fitsWholeNumber(v.asDouble()))
            throw TableError("A(z) " + f.name + " mezőbe írt szám kívül esik a megengedett tartományon: " +
                             quotedValue(value.asText()));
        if (v.isNull()) {
            out.assign(static_cast<size_t>(f.length), ' ');
        } else if (!formatNumber(f, v, out)) {
            throw tooWide();
        }
        break;
    }
    case 'D': {
        // Null and blank text both store eight spaces, which decodeField reads back as null.
        if (value.isNull() || (value.kind() == Value::Kind::Text && trimBoth(value.asText()).empty())) {
            out.assign(8, ' ');
        } else {
            auto d = value.asDate();
            if (!d || !d->valid()) throw TableError("A(z) " + f.name + " mezőbe dátum kell: " + quotedValue(value.asText()));
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", d->year, d->month, d->day);
            out = buf;
        }
        // Pads or cuts the date text to the field length taken from the descriptor.
        out.resize(static_cast<size_t>(f.length), ' ');
        break;
    }
    case 'L': {
        out.assign(static_cast<size_t>(f.length), ' ');
        // Only the first byte holds T or F; the rest of a wider field stays blank.
        if (!value.isNull()) out[0] = value.asBool() ? 'T' : 'F';
        break;
    }
    case 'M': {
        // Pending memos are kept by field index, a second set replacing the first; they reach the
        // memo file only through Table::writeMemos, append or update, which put the block number
        // into the bytes.
        std::string text = value.isNull() ? std::string() : value.asText();
        layout_->codec->encode(text);  // fails now, not at the write, on an unmappable character
        for (auto& [idx, t] : memos_)
            if (idx == i) {
                t = std::move(text);
                return;
            }
        memos_.emplace_back(i, std::move(text));
        return;
    }
    default: throw TableError("Ismeretlen mezőtípus: " + f.name);
    }
    // Layout offsets start after the deletion mark, hence the 1 added to reach the field within
    // the record's bytes.
    std::memcpy(bytes_.data() + 1 + layout_->offsets[i], out.data(), static_cast<size_t>(f.length));
}

// ---------------------------------------------------------------- Impl

void Table::Impl::unmap() {
    // populated is reset as well, since a new mapping starts with no pages filled in.
    if (map) ::munmap(const_cast<char*>(map), mapSize);
    map = nullptr;
    mapSize = 0;
    populated = 0;
}

// The file is mapped with room to grow, so that appends seldom map it anew;
// only the bytes within the file's size are ever read.  Opening maps without
// touching the pages (an opening that reads the header and the last lines
// stays cheap on a large journal); a walk fills the page tables first.
void Table::Impl::mapFile(size_t minimum) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) ioError("Nem olvasható", path);
    size_t size = static_cast<size_t>(st.st_size);
    fileSize = size;
    // The present mapping is kept when it covers both the requested minimum and the file;
    // otherwise the file is mapped anew, and any pointer into the old mapping, such as a view from
    // raw, is no longer valid.
    if (map && mapSize >= minimum && mapSize >= size) return;
    unmap();
    // An empty file leaves map null, and a RecordWalk then sees no records.
    if (size == 0) return;
    // The room to grow is an eighth of the size or 16 MiB, whichever is larger: a 1 MiB file maps
    // 17 MiB, a 400 MiB file 450 MiB.
    size_t capacity = size + std::max<size_t>(size / 8, 16u << 20);
    void* p = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) ioError("Nem olvasható", path);
    map = static_cast<const char*>(p);
    mapSize = capacity;
}

// Reads records [from, to) with pread into one reused buffer rather than through the mapping, one
// piece at a time; a visit returning false ends the walk, and a range past recordCount is cut to
// it.
void Table::Impl::forEachPiece(uint32_t from, uint32_t to,
                               const std::function<bool(const char* records, uint32_t first, uint32_t end)>& visit) const {
    to = std::min(to, recordCount);
    if (from >= to) return;
    const size_t length = static_cast<size_t>(layout->recordLength);
    constexpr size_t kPieceBytes = 256 * 1024;  // held in a core's own cache
    // A piece holds as many whole records as fit in 256 KiB, and at least one: 100-byte records
    // give 2621 per piece, a 300 KiB record gives one.
    const uint32_t perPiece = static_cast<uint32_t>(std::max<size_t>(1, kPieceBytes / length));
    // The buffer is the smaller of one piece and the whole range, so a short range allocates only
    // what it reads.
    const std::unique_ptr<char[]> buffer(new char[std::min(perPiece, to - from) * length]);
    for (uint32_t first = from; first < to;) {
        const uint32_t end = first + std::min(perPiece, to - first);
        errno = 0;
        if (!readAll(fd, buffer.get(), (end - first) * length, static_cast<off_t>(headerLength + first * length))) {
            if (errno == 0) errno = EIO;  // the file ends before its counted records
            ioError("Nem olvasható", path);
        }
        if (!visit(buffer.get(), first, end)) return;
        first = end;
    }
}

// Asks the kernel to fill the page tables from the page holding the last populated byte up to
// bytes, so a partly filled page is covered again; a smaller or equal size than before does
// nothing.
void Table::Impl::populate(size_t bytes) {
    bytes = std::min(bytes, fileSize);
    if (!map || bytes <= populated) return;
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t from = populated / page * page;
    // Without MADV_POPULATE_READ (kernels before 5.14) the pages come in by faults.
#ifdef MADV_POPULATE_READ
    ::madvise(const_cast<char*>(map) + from, bytes - from, MADV_POPULATE_READ);
#endif
    populated = bytes;
}

void Table::Impl::restoreCount(uint32_t count) {
    // Only the four count bytes at offset 4 are put back; the date bytes from the failed
    // writeCount stay.
    unsigned char h[4];
    put32(h, count);
    ::pwrite(fd, h, sizeof h, 4);  // best effort: the write that failed is reported
}

// The count is read from the file each time, so counts written by other programs are seen; when
// the read fails the count this object holds is returned.
uint32_t Table::Impl::countOnDisk() const {
    unsigned char h[8];
    if (!readAll(fd, h, sizeof h, 0)) return recordCount;
    return le32(h + 4);
}

void Table::Impl::unmapMemo() {
    if (memoMap) ::munmap(const_cast<char*>(memoMap), memoMapSize);
    memoMap = nullptr;
    memoMapSize = 0;
    memoSize = 0;
}

// The memo file is mapped like the table's, with room to grow, so that a walk
// reads its memos without a call to the system for each; only the bytes within
// the size seen at the last look are read through the mapping.
void Table::Impl::mapMemo() {
    // A table with no memo file keeps memoMap null and memoSize 0.
    if (memoFd < 0) return;
    struct stat st{};
    if (::fstat(memoFd, &st) != 0) ioError("Nem olvasható", memoPath);
    const size_t size = static_cast<size_t>(st.st_size);
    // When the mapping already covers the file only memoSize moves, which is how memoBytes comes
    // to see blocks another program appended within the spare room.
    if (memoMap && memoMapSize >= size) {
        memoSize = size;
        return;
    }
    unmapMemo();
    if (size == 0) return;
    const size_t capacity = size + std::max<size_t>(size / 8, 16u << 20);
    void* p = ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, memoFd, 0);
    if (p == MAP_FAILED) return;  // read block by block from the file instead
    memoMap = static_cast<const char*>(p);
    memoMapSize = capacity;
    memoSize = size;
}

// A memo that lies wholly within the mapped part of the memo file is read from
// the mapping; anything else (a block written since by another program, a
// damaged length reaching past that part) is read from the file itself.
std::string Table::Impl::readMemo(uint32_t block) const {
    // memoBytes returns either a view into the mapping or a view of spare; comparing the data
    // pointers tells which, so spare is returned as it is instead of being copied again.
    std::string spare;
    const std::string_view bytes = memoBytes(block, spare);
    if (bytes.data() == spare.data()) return spare;
    return std::string(bytes);
}

std::string_view Table::Impl::memoBytes(uint32_t block, std::string& spare) const {
    // Block 0 is the memo file's header, so it and a table without a memo file both give an empty
    // view.
    if (memoFd < 0 || block == 0) return {};
    const uint64_t offset = static_cast<uint64_t>(block) * memoBlockSize;
    // The 8-byte block head must lie in the mapped part; the text is served from the mapping only
    // when all of it fits in room, otherwise the file read below takes over.
    if (memoMap && offset + 8 <= memoSize) {
        const char* at = memoMap + offset;
        const size_t room = memoSize - static_cast<size_t>(offset);
        const auto* head = reinterpret_cast<const unsigned char*>(at);
        // A block starting with the four-byte mark keeps its total length, head included, at
        // offset 4; without the mark the text runs to the first 0x1A in the mapped part. A length
        // of 20 at block 3 with 512-byte blocks gives 12 text bytes at offset 1544.
        if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            const uint32_t length = le32(head + 4);
            // A length shorter than its own head is damaged and reads as no memo.
            if (length < 8) return {};
            if (length <= room) return {at + 8, length - 8};
        } else if (const void* end = std::memchr(at, 0x1A, room)) {
            return {at, static_cast<size_t>(static_cast<const char*>(end) - at)};
        }
    }
    // Anything not found whole in the mapping is read from the file into spare, and the view then
    // points at spare.
    spare = readMemoFromFile(block);
    return spare;
}

std::string Table::Impl::readMemoFromFile(uint32_t block) const {
    if (memoFd < 0 || block == 0) return {};
    off_t offset = static_cast<off_t>(block) * memoBlockSize;
    unsigned char head[8];
    if (!readAll(memoFd, head, sizeof head, offset)) return {};
    if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
        uint32_t length = le32(head + 4);
        if (length < 8) return {};
        // A damaged length never asks for more than the file holds.
        struct stat st{};
        ::fstat(memoFd, &st);
        // available is what the file holds after the 8-byte head, never negative, and the text is
        // cut to it: a length of 1000 with 300 bytes left reads 300.
        const off_t available = std::max<off_t>(0, st.st_size - offset - 8);
        std::string text(static_cast<size_t>(std::min<off_t>(length - 8, available)), '\0');
        if (!text.empty() && !readAll(memoFd, text.data(), text.size(), offset + 8)) return {};
        return text;
    }
    // dBase III: the text runs to the first 0x1A.
    std::string text;
    char buf[512];
    // Reads 512 bytes at a time until the 0x1A mark; a read that returns nothing ends the text
    // with what was read, so a file without the mark gives everything to its end.
    while (true) {
        ssize_t n = ::pread(memoFd, buf, sizeof buf, offset);
        if (n <= 0) break;
        auto end = static_cast<const char*>(std::memchr(buf, 0x1A, static_cast<size_t>(n)));
        if (end) {
            text.append(buf, static_cast<size_t>(end - buf));
            break;
        }
        text.append(buf, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// Unlike memoBytes this says why a pointer cannot be read: fault gets a message and an empty view
// is returned, while an empty view with no fault means no memo. Text read from the file is put in
// spare and the view points at it, so spare must outlive the result.
std::string_view Table::Impl::checkedMemo(std::string_view pointer, std::string& spare, std::string& fault) const {
    fault.clear();
    while (!pointer.empty() && (pointer.front() == ' ' || pointer.front() == '\0')) pointer.remove_prefix(1);
    while (!pointer.empty() && (pointer.back() == ' ' || pointer.back() == '\0')) pointer.remove_suffix(1);
    if (pointer.empty()) return {};  // no memo
    uint32_t block = 0;
    const auto [end, ec] = std::from_chars(pointer.data(), pointer.data() + pointer.size(), block);
    // The whole trimmed pointer must be digits: "12x" fails although from_chars parsed 12. An
    // out-of-range value still consumes all its digits, so it passes this test and is reported
    // below as pointing past the end.
    const bool digits = static_cast<unsigned>(pointer.front() - '0') < 10u && end == pointer.data() + pointer.size();
    if (!digits || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
        fault = "a memómutató (" + std::string(pointer) + ") nem szám";
        return {};
    }
    if (ec == std::errc::result_out_of_range) {
        fault = "a memómutató (" + std::string(pointer) + ") a memófájl végén túlra mutat";
        return {};
    }
    if (block == 0) {
        fault = "a memómutató 0, ami a memófájl fejlécére mutat";
        return {};
    }
    if (memoFd < 0) {
        fault = "a táblához nem tartozik memófájl";
        return {};
    }
    // Computed in 64 bits, so block times block size cannot overflow before it is compared with
    // the file's size.
    const uint64_t offset = static_cast<uint64_t>(block) * memoBlockSize;
    const auto beyond = [&] {
        fault = "a memómutató (" + std::to_string(block) + ") a memófájl végén túlra mutat";
        return std::string_view();
    };
    // The length-prefixed layout is checked fully: the head must be readable, carry the mark, give
    // a length of at least 8, and that length must fit within the file.
    if (!memoDbase3) {
        unsigned char head[8];
        if (memoMap && offset + 8 <= memoSize) {
            std::memcpy(head, memoMap + offset, 8);
        } else {
            struct stat st{};
            if (::fstat(memoFd, &st) != 0 || offset + 8 > static_cast<uint64_t>(st.st_size)) return beyond();
            if (!readAll(memoFd, head, sizeof head, static_cast<off_t>(offset))) return beyond();
        }
        if (!(head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00)) {
            fault = "a(z) " + std::to_string(block) + ". memóblokk eleje nem memófej (FF FF 08 00)";
            return {};
        }
        const uint32_t length = le32(head + 4);
        if (length < 8) {
            fault = "a(z) " + std::to_string(block) + ". memóblokk hossza (" + std::to_string(length) +
                    ") rövidebb a blokk fejénél";
            return {};
        }
        // Within the mapping the text is returned without a copy; otherwise the length is checked
        // against the file's present size before reading into spare.
        if (memoMap && offset + length <= memoSize) return {memoMap + offset + 8, length - 8};
        struct stat st{};
        if (::fstat(memoFd, &st) != 0 || offset + length > static_cast<uint64_t>(st.st_size)) {
            fault = "a(z) " + std::to_string(block) + ". memóblokk hossza (" + std::to_string(length) +
                    ") túlnyúlik a memófájl végén";
            return {};
        }
        spare.assign(length - 8, '\0');
        if (!spare.empty() && !readAll(memoFd, spare.data(), spare.size(), static_cast<off_t>(offset + 8))) {
            fault = "a memófájl nem olvasható";
            return {};
        }
        return spare;
    }
    // dBase III: the text runs to the first 0x1A, which must come before the end of the file.
    if (memoMap && offset < memoSize)
        if (const void* at = std::memchr(memoMap + offset, 0x1A, memoSize - static_cast<size_t>(offset)))
            return {memoMap + offset, static_cast<size_t>(static_cast<const char*>(at) - (memoMap + offset))};
    // Past the mapping, or with none, the text is read from the file in 4 KiB steps; a block
    // starting at or past the file's end is reported as beyond it.
    struct stat st{};
    if (::fstat(memoFd, &st) != 0 || offset >= static_cast<uint64_t>(st.st_size)) return beyond();
    spare.clear();
    char buf[4096];
    for (off_t at = static_cast<off_t>(offset);;) {
        const ssize_t n = ::pread(memoFd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (const auto* e = static_cast<const char*>(std::memchr(buf, 0x1A, static_cast<size_t>(n)))) {
            spare.append(buf, static_cast<size_t>(e - buf));
            return spare;
        }
        spare.append(buf, static_cast<size_t>(n));
        at += n;
    }
    // Reaching the end of the file without the mark is a fault, unlike readMemoFromFile, which
    // returns what it read.
    fault = "a(z) " + std::to_string(block) + ". memóblokkban kezdődő memó záró jele (1A) hiányzik";
    return {};
}

// Writes a memo at the next free block and returns its block number.  The memo
// file's next-free pointer is advanced after the blocks are on the disk; old
// blocks are never rewritten.  The next block is the end of the file: a
// pointer that lags behind it would overwrite other records' memos, and one
// far beyond it would grow the file without end.
uint32_t Table::Impl::writeMemo(std::string_view encoded) {
    if (memoFd < 0) throw TableError("A táblához nem tartozik memófájl: " + path.string());
    struct stat st{};
    if (::fstat(memoFd, &st) != 0) ioError("Nem olvasható", memoPath);
    // end is the file size in whole blocks, rounded up: 1300 bytes with 512-byte blocks gives 3,
    // so a new memo never shares a partly used block; block 0 is the header, hence the floor of 1.
    const uint64_t end = (static_cast<uint64_t>(st.st_size) + memoBlockSize - 1) / memoBlockSize;
    if (end >= 0xFFFF0000u) throw TableError("A memófájl megtelt: " + memoPath.string());
    uint32_t next = std::max<uint32_t>(1, static_cast<uint32_t>(end));
    unsigned char head[4];
    std::string data;
    // Two layouts: the text followed by two 0x1A marks and zero padding, or the mark, the total
    // length including those 8 bytes, the text and a 0x1F, padded with 0x1F. 600 bytes of text
    // give 8 + 600 + 1 = 609 bytes, written as two 512-byte blocks.
    if (memoDbase3) {
        data.assign(encoded);
        data += "\x1A\x1A";
    } else {
        data.assign("\xFF\xFF\x08\x00", 4);
        unsigned char len[4];
        put32(len, static_cast<uint32_t>(encoded.size() + 8));
        data.append(reinterpret_cast<char*>(len), 4);
        data.append(encoded);
        data += '\x1F';  // readers that do not use the length stop here
    }
    size_t blocks = (data.size() + memoBlockSize - 1) / memoBlockSize;
    data.resize(blocks * memoBlockSize, memoDbase3 ? '\0' : '\x1F');
    writeAll(memoFd, data.data(), data.size(), static_cast<off_t>(next) * memoBlockSize, memoPath);
    // The blocks are synced before the next-free value at offset 0 is raised, and that before any
    // record refers to them; in a group both syncs wait for the commit, which syncs memos before
    // data.
    syncMemo();
    put32(head, next + static_cast<uint32_t>(blocks));
    writeAll(memoFd, head, 4, 0, memoPath);
    syncMemo();  // the blocks are taken before a record points at them
    // Remapped so that this memo, now beyond the last size seen, is read through the mapping.
    mapMemo();
    return next;
}

void Table::Impl::syncData() {
    // In a group the sync is only noted; commit performs it.
    if (group) dataUnsynced = true;
    else flush(fd, path);
}

void Table::Impl::syncMemo() {
    if (group) memoUnsynced = true;
    else flush(memoFd, memoPath);
}

void Table::Impl::memosDurableBeforeRecord(uint32_t recno) {
    // In a group, rewriting a record that is already counted on the file would make a pointer to
    // memo blocks visible before those blocks are on the disk, so pending memo writes are synced
    // first; records past countOnFile are not counted yet and can wait for the commit.
    if (!group || !memoUnsynced || recno >= countOnFile) return;
    flush(memoFd, memoPath);
    memoUnsynced = false;
}

void Table::Impl::writeCount(uint32_t count) {
    // The count on disk is read before anything is written, so a failed sync can put it back.
    const uint32_t was = countOnDisk();
    unsigned char h[8];
    todayBytes(h + 1);
    put32(h + 4, count);
    // Date and count (header bytes 1 to 7) go out in a single pwrite starting at h + 1.
    writeAll(fd, h + 1, 7, 1, path);
    try {
        flush(fd, path);
    } catch (...) {
        // The records are not counted for anyone who reads the file now
        // (what the disk keeps is the disk's to say).
        restoreCount(was);
        throw;
    }
}

void Table::Impl::ensureWritable() {
    // Read-only and damaged tables are refused before anything is written; a damaged table's error
    // is its report.
    if (mode == OpenMode::ReadOnly) throw TableError("A tábla csak olvasásra van megnyitva: " + path.string());
    if (damaged) throw TableError(report);
    // The first write clears header byte 28 and removes the sibling mdx file, ignoring a failed
    // removal; noteOutsideChanges before and sawOwnWrite after keep this write of our own from
    // looking like another program's change.
    if (mdxFlag) {
        noteOutsideChanges();
        unsigned char zero = 0;
        writeAll(fd, &zero, 1, 28, path);
        sawOwnWrite();
        mdxFlag = false;
        if (auto mdx = siblingFile(path, "mdx")) {
            std::error_code ec;
            std::filesystem::remove(*mdx, ec);
        }
    }
}

void Table::Impl::lockWrites(bool on) {
    // Only shared opens lock: read-only ones never write, and an exclusive open already holds the
    // exclusive flock.
    if (mode != OpenMode::Shared) return;
    struct flock fl{};
    fl.l_type = on ? F_WRLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriteLockOffset;
    fl.l_len = 1;
    // Waits for the lock and retries after signals; the lock belongs to the open descriptor, so
    // two Tables on one file within one process exclude each other too, and closing fd releases
    // it.
    while (::fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
        if (errno != EINTR) ioError("Zárolási hiba", path);
    }
}

// Bytes after the counted records are what a crashed append left (a group's
// appends are counted only at its commit, so there may be any number of
// them) or records that a damaged count no longer counts: the two look
// alike, so they are never thrown away.  They are moved into a recovery file
// beside the table, NAME.levagott-YYYYMMDD-HHMMSS: the table's own header
// counting the whole records moved, then the bytes as they stood, so that
// the file read beside a copy of the memo file is a table again.  Only when
// the recovery file is on the disk is the table cut; when it cannot be
// written the table stays as it is and is read only.
void Table::Impl::endAfterCountedRecords() {
    // With a WriteLock already held the byte is not locked again, because these locks do not nest
    // and the unlock here would release the caller's lock.
    const bool lock = writeLockDepth == 0;
    if (lock) lockWrites(true);
    try {
        // Another program may have counted more records meanwhile.
        const uint32_t counted = countOnDisk();
        struct stat st{};
        if (::fstat(fd, &st) != 0) ioError("Nem olvasható", path);
        const off_t end = static_cast<off_t>(headerLength) + static_cast<off_t>(counted) * layout->recordLength;
        // One byte after the counted records is allowed for the 0x1A end mark; only more than that
        // is moved aside.
        if (st.st_size > end + 1) {
            std::string cut(static_cast<size_t>(st.st_size - end), '\0');
            std::string copy(headerLength, '\0');
            if (!readAll(fd, copy.data(), copy.size(), 0) || !readAll(fd, cut.data(), cut.size(), end))
                ioError("Nem olvasható", path);
            // A final 0x1A is not counted, and a partial record at the end is kept in the bytes
            // but not in the count: 250 cut bytes ending in 0x1A with 100-byte records count 2
            // records.
            const size_t records = (cut.back() == '\x1A' ? cut.size() - 1 : cut.size()) /
                                   static_cast<size_t>(layout->recordLength);
            put32(reinterpret_cast<unsigned char*>(copy.data()) + 4, static_cast<uint32_t>(records));
            copy += cut;
            // The recovery file gets the table's permission bits.
            const std::filesystem::path kept = keepRecovered(copy, st.st_mode & 07777, records);
            if (kept.empty()) {
                if (lock) lockWrites(false);
                return;
            }
            // The end mark is written before the cut, and the cut keeps exactly that byte, so the
            // file ends with the mark at every step.
            const char mark = '\x1A';
            writeAll(fd, &mark, 1, end, path);
            if (::ftruncate(fd, end + 1) != 0) ioError("Írási hiba", path);
            flush(fd, path);
            report = "A(z) " + path.filename().string() + " tábla fájljában az utolsó számolt rekord után " +
                     std::to_string(records) + " rekord (" + std::to_string(cut.size()) +
                     " bájt) állt, amelyet a fejléc nem számol (megszakadt írás vagy sérült fejléc). A program "
                     "ezeket áthelyezte ide: " + kept.string() + ", és a táblát az utolsó számolt rekord után lezárta.";
            if (layout->hasMemo)
                report += " A kimentett rekordok a memófájllal (" + memoPath.filename().string() + ") együtt olvashatók.";
        } else {
            report.clear();  // another program counted them meanwhile
            uncounted = false;
        }
        // Both branches adopt the count on the disk, including records another program counted
        // meanwhile.
        recordCount = counted;
    } catch (...) {
        if (lock) lockWrites(false);
        throw;
    }
    if (lock) lockWrites(false);
}

std::filesystem::path Table::Impl::keepRecovered(const std::string& bytes, mode_t mode, size_t records) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string why;
    // Up to 20 names share one second's stamp, the second and later with a -N suffix; a false from
    // writeFileNew moves on to the next name, while a write error ends the search.
    for (int n = 1; n <= 20; ++n) {
        std::filesystem::path kept = path;
        kept += ".levagott-" + std::string(stamp) + (n == 1 ? std::string() : "-" + std::to_string(n));
        try {
            if (platform::writeFileNew(kept, bytes, mode)) {
                // The folder is synced so that the new file's name is on the disk before the table
                // is cut.
                const platform::SyncResult synced = platform::syncFolder(kept.parent_path());
                if (synced.error == 0) return kept;
                why = std::strerror(synced.error);
                break;
            }
        } catch (const platform::WriteError& e) {
            why = e.what();
            break;
        }
    }
    report = "A(z) " + path.filename().string() + " tábla fájljában az utolsó számolt rekord után " +
             std::to_string(records) + " rekord áll, amelyet a fejléc nem számol; a program nem tudta őket külön "
             "fájlba menteni (" + (why.empty() ? std::string("nincs szabad fájlnév") : why) + "), ezért a tábla (" +
             path.string() + ") csak olvasható, amíg helyre nem állítják.";
    // Once damaged, ensureWritable refuses every write and reports this text.
    damaged = true;
    return {};
}

// The tags take the new records in at their next use.
void Table::Impl::takeNewRecords() {
    uint32_t onDisk = countOnDisk();
    // A count equal to or lower than ours is ignored, so recordCount is never lowered here.
    if (onDisk <= recordCount) return;
    size_t need = headerLength + static_cast<size_t>(onDisk) * layout->recordLength;
    mapFile(need);
    if (fileSize < need) return;  // not all of it written yet: take it in later
    mapMemo();  // the new records' memos were written before them
    recordCount = onDisk;
}

FileState Table::Impl::lookAtFile() const {
    FileState s;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return s;  // racy: proves nothing
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    // The modification time in nanoseconds, the unit racy is worked out in below.
    s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.count = countOnDisk();
    // A write after this look gets at least the file system's present time
    // step (the coarse clock): a time not yet behind it could be given to
    // that write too.  Times kept in whole milliseconds or coarser (some
    // shares keep 2 s) count as racy for 2 s.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const int64_t nowNs = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    // Times in whole milliseconds are taken to come from a coarse file system and stay racy for 2
    // s; finer ones are racy only while not yet behind the coarse clock. Modified at 5.000000000 s
    // and seen at 6.5 s is racy; modified at 5.123456789 s and seen at 5.2 s is not.
    s.racy = s.modified % 1000000 == 0 ? nowNs - s.modified < 2'000'000'000 : s.modified >= nowNs;
    return s;
}

void Table::Impl::noteOutsideChanges() {
    // Unless sameAs confirms the earlier look, every built tag is marked suspect and the new look
    // becomes the one later changes are measured against.
    FileState now = lookAtFile();
    if (seen.sameAs(now)) return;  // the earlier look knows more: it was not racy
    for (auto& t : tags)
        if (t->impl_->built) t->impl_->suspect = true;
    seen = now;
}

void Table::Impl::sawOwnWrite() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Sets the modification time to the exact present and leaves the access time alone, then
    // records a fresh look, so this program's own write is not taken later for another's.
    const timespec times[2] = {{0, UTIME_OMIT}, now};
    const bool stamped = ::futimens(fd, times) == 0;
    seen = lookAtFile();
    // The exact present cannot be the coarse time of a later write; a file
    // system that keeps coarser times than that leaves the look racy.
    seen.racy = !(stamped && seen.modified == static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec);
}

// ---------------------------------------------------------------- Table

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Table::~Table() {
    // Tags are released before the mappings are removed and the descriptors closed.
    if (!impl_) return;
    impl_->tags.clear();
    impl_->unmap();
    impl_->unmapMemo();
    if (impl_->memoFd >= 0) ::close(impl_->memoFd);
    if (impl_->fd >= 0) ::close(impl_->fd);  // releases the locks
}

int openTableFile(const std::filesystem::path& path, int flags, const std::string& what) {
    // Failed and Missing opens get a message with the system error; every other refusal from
    // openInput takes inputRefusal's text.
    const platform::InputOpen opened = platform::openInput(path, flags);
    if (opened.ok()) return opened.fd;
    if (opened.status == platform::InputOpen::Status::Failed || opened.status == platform::InputOpen::Status::Missing)
        throw TableError(what + " nem nyitható meg (" + describe(path) + "): " + platform::systemErrorText(opened.error));
    throw TableError(platform::inputRefusal(opened, path, 0, what));
}

std::unique_ptr<Table> Table::open(const std::filesystem::path& requested, OpenMode mode) {
    // Builds a Table in steps: open and lock the file, parse header and descriptors into a layout,
    // open the memo file, then compare the file's size with the count, which may mark the table
    // damaged or move uncounted bytes aside.
    auto resolved = resolvePath(requested);
    if (!resolved) throw TableError("A tábla nem található: " + requested.string());
    auto impl = std::make_unique<Impl>();
    impl->path = *resolved;
    impl->mode = mode;
    int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    impl->fd = openTableFile(impl->path, flags, "A tábla");
    std::unique_ptr<Table> table(new Table(std::move(impl)));
    Impl& t = *table->impl_;
    // The whole-file lock does not wait: a conflicting holder gives the busy error at once. Shared
    // and read-only opens take a shared lock and coexist; an exclusive open excludes them all.
    if (::flock(t.fd, (mode == OpenMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw tableBusy(t.path);
        ioError("Zárolási hiba", t.path);
    }

    // The header is read with pread, so any failure or short file gives the incomplete-header
    // error.
    unsigned char h[32];
    if (!readAll(t.fd, h, sizeof h, 0)) throw TableError("Sérült tábla, a fejléc hiányos: " + t.path.string());
    t.version = h[0];
    t.recordCount = le32(h + 4);
    t.headerLength = le16(h + 8);
    uint32_t recordLength = le16(h + 10);
    t.mdxFlag = h[28] != 0;
    t.languageByte = h[29];
    // Less than 33 bytes cannot hold the 32-byte prefix and the terminator.
    if (t.headerLength < 33 || recordLength < 1)
        throw TableError("Sérült tábla, hibás fejléc: " + t.path.string());

    std::string desc(t.headerLength - 32, '\0');
    if (!readAll(t.fd, desc.data(), desc.size(), 32))
        throw TableError("Sérült tábla, a mezőleírás hiányos: " + t.path.string());
    auto layout = std::make_shared<Record::Layout>();
    int offset = 0;
    // Descriptors are read until the 0x0D terminator or the end of the header area; a trailing
    // fragment shorter than 32 bytes is ignored.
    for (size_t p = 0; p + 32 <= desc.size() && desc[p] != '\x0D'; p += 32) {
        const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + p);
        FieldDef f;
        // The name is at most 11 bytes, cut at its first zero byte and then trimmed.
        size_t n = 0;
        while (n < 11 && d[n] != 0) ++n;
        f.name.assign(reinterpret_cast<const char*>(d), n);
        f.name = std::string(trimBoth(f.name));
        f.type = static_cast<char>(std::toupper(d[11]));
        f.length = d[16];
        f.decimals = d[17];
        // Offsets add up the descriptors' own lengths, not storedLength, so the layout follows the
        // file; with a duplicate name emplace keeps the first field in the index.
        layout->index.emplace(upperAscii(f.name), static_cast<int>(layout->fields.size()));
        layout->offsets.push_back(offset);
        offset += f.length;
        if (f.type == 'M') layout->hasMemo = true;
        layout->fields.push_back(std::move(f));
    }
    if (layout->fields.empty()) throw TableError("Sérült tábla, nincs mezője: " + t.path.string());
    // Fields may leave unused bytes at the record's end, but may not need more than the record
    // length less the deletion mark.
    if (static_cast<uint32_t>(offset) + 1 > recordLength)
        throw TableError("Sérült tábla, a rekordhossz nem egyezik a mezőkkel: " + t.path.string());
    layout->recordLength = static_cast<int>(recordLength);
    // The codec follows the language byte, so text is decoded in the table's own code page.
    layout->codec = &codecFor(codePageOfLanguageByte(t.languageByte));
    t.layout = layout;

    // The memo file.
    if (layout->hasMemo) {
        auto memo = siblingFile(t.path, "dbt");
        if (!memo) throw TableError("A tábla memófájlja hiányzik: " + t.path.string());
        t.memoPath = *memo;
        t.memoFd = openTableFile(t.memoPath, flags, "A memófájl");
        unsigned char mh[32]{};
        // The memo header read is not checked: a short memo file leaves mh zeroed, and the block
        // size then keeps its initial value.
        readAll(t.memoFd, mh, sizeof mh, 0);
        t.memoDbase3 = t.version == 0x83;
        uint16_t bs = le16(mh + 20);
        // The header's block size is used only for the length-prefixed layout, and only when it is
        // a nonzero multiple of 64.
        if (!t.memoDbase3 && bs >= 64 && bs % 64 == 0) t.memoBlockSize = bs;
        t.mapMemo();
    }

    // Compare the file's size with the record count of the header.
    struct stat st{};
    ::fstat(t.fd, &st);
    uint64_t size = static_cast<uint64_t>(st.st_size);
    uint64_t expected = t.headerLength + static_cast<uint64_t>(t.recordCount) * recordLength;
    if (size < expected) {
        // Only whole records are kept: a header of 65 bytes, 100-byte records and 320 bytes on
        // disk give 2; the table becomes read-only.
        uint64_t whole = size > t.headerLength ? (size - t.headerLength) / recordLength : 0;
        t.report = "A tábla fájlja csonka: a fejléc szerint " + std::to_string(t.recordCount) +
                   " rekordja van, a fájlban " + std::to_string(whole) + " teljes rekord található (" +
                   t.path.string() + "). A tábla csak olvasható, amíg helyre nem állítják.";
        t.recordCount = static_cast<uint32_t>(whole);
        t.damaged = true;
    } else if (size > expected + 1) {
        t.report = "A tábla fájljában az utolsó rekord után " + std::to_string(size - expected) +
                   " bájt áll, amelyet a fejléc nem számol (megszakadt írás?); ezeket a program nem veszi figyelembe (" +
                   t.path.string() + ").";
        t.uncounted = true;
        // Readers that read to the end of the file would see them as records:
        // the table ends after its counted records for every reader, the
        // bytes kept in a recovery file.
        if (mode != OpenMode::ReadOnly) t.endAfterCountedRecords();
    }
    // Maps the file at its present size, after any cut, and records the look that later outside
    // changes are measured against.
    t.mapFile(0);
    t.seen = t.lookAtFile();
    return table;
}

void Table::create(const std::filesystem::path& path, const std::vector<FieldDef>& fields, uint8_t languageByte) {
    std::error_code ec;
    // The exists check gives a readable error; O_EXCL below still refuses a table that appears
    // meanwhile.
    if (std::filesystem::exists(path, ec)) throw TableError("A tábla már létezik: " + path.string());
    bool memo = false;
    for (auto& f : fields)
        if (f.type == 'M') memo = true;
    unsigned char prefix[32] = {};
    prefix[0] = memo ? 0x8B : 0x03;
    todayBytes(prefix + 1);
    prefix[29] = languageByte;
    std::string header = tableHeader(prefix, fields, 0, path);
    // An empty table: the end mark follows the header directly.
    header += '\x1A';

    // The memo file is written before the table, so a failed memo leaves no table behind; its
    // single 512-byte block holds next-free block 1, up to 8 upper-case characters of the name at
    // offset 8 and the block size at offset 20.
    if (memo) {
        auto dbt = path;
        dbt.replace_extension(".dbt");
        std::string m(512, '\0');
        auto* mh = reinterpret_cast<unsigned char*>(m.data());
        put32(mh, 1);
        std::string stem = upperAscii(path.stem().string()).substr(0, 8);
        std::memcpy(mh + 8, stem.data(), stem.size());
        put16(mh + 20, 512);
        int mfd = ::open(dbt.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (mfd < 0) ioError("A memófájl nem hozható létre", dbt);
        writeNewFile(mfd, m, dbt);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) ioError("A tábla nem hozható létre", path);
    writeNewFile(fd, header, path);
}

const std::filesystem::path& Table::path() const { return impl_->path; }
OpenMode Table::mode() const { return impl_->mode; }
const std::vector<FieldDef>& Table::fields() const { return impl_->layout->fields; }
int Table::fieldIndex(std::string_view name) const { return impl_->layout->find(name); }
int Table::requireField(std::string_view name) const {
    int i = fieldIndex(name);
    if (i < 0) throw TableError("Nincs " + std::string(name) + " mező a táblában: " + impl_->path.string());
    return i;
}
uint8_t Table::languageByte() const { return impl_->languageByte; }
const Codec& Table::codec() const { return *impl_->layout->codec; }
uint32_t Table::recordCount() const { return impl_->recordCount; }
const std::string& Table::report() const { return impl_->report; }
// True also when uncounted bytes could not be moved aside, since that failure sets damaged as
// well.
bool Table::cutShort() const { return impl_->damaged; }
bool Table::uncountedBytes() const { return impl_->uncounted; }

RecordWalk::RecordWalk(const Table& table, Pages pages)
    : table_(&table),
      base_(table.impl_->map ? table.impl_->map + table.impl_->headerLength : nullptr),
      length_(static_cast<size_t>(table.impl_->layout->recordLength)),
      count_(table.impl_->map ? table.impl_->recordCount : 0) {
    // With no mapping the walk has no base and no records; Pages::All fills the page tables for
    // every counted record at once so the walk does not fault page by page.
    if (count_ && pages == Pages::All)
        table.impl_->populate(table.impl_->headerLength + static_cast<size_t>(count_) * length_);
}

// Each piece is presented as a RecordWalk over the pread buffer, numbered first to end; the walk's
// own count caps the range, so records appended after the walk was made are not read.
void RecordWalk::readInPieces(
    uint32_t from, uint32_t to, const std::function<void(const RecordWalk& piece, uint32_t first, uint32_t end)>& visitPiece) const {
    table_->impl_->forEachPiece(from, std::min(to, count_), [&](const char* records, uint32_t first, uint32_t end) {
        visitPiece(RecordWalk(*this, records, first, end), first, end);
        return true;
    });
}

// The offset includes the deletion mark, so it indexes a record's bytes directly; an unknown name
// throws through requireField.
RecordWalk::Field RecordWalk::field(std::string_view name) const {
    int i = table_->requireField(name);
    const auto& l = *table_->impl_->layout;
    return {1 + l.offsets[static_cast<size_t>(i)], l.fields[static_cast<size_t>(i)].length};
}

namespace {

std::string memoUnreadableText(const Table& t, uint32_t recno, std::string_view field, const std::string& reason) {
    return "A(z) " + t.path().string() + " tábla " + std::to_string(recno + 1) + ". rekordjának " + std::string(field) +
           " memója nem olvasható: " + reason + "; a táblát helyre kell állítani.";
}

}  // namespace

// On a fault the field is named by matching its offset against the layout; if none matches, the
// offset itself stands as the name.
std::string_view RecordWalk::memo(uint32_t recno, Field f, std::string& spare) const {
    std::string fault;
    const std::string_view bytes = table_->impl_->checkedMemo(raw(recno, f), spare, fault);
    if (!fault.empty()) [[unlikely]] {
        std::string name = std::to_string(f.offset);
        const auto& l = *table_->impl_->layout;
        for (size_t i = 0; i < l.fields.size(); ++i)
            if (1 + l.offsets[i] == f.offset) name = l.fields[i].name;
        throw MemoUnreadable(memoUnreadableText(*table_, recno, name, fault), fault);
    }
    return bytes;
}

// Non-memo fields have no fault; the memo text is read and discarded, and only the diagnosis is
// kept.
std::optional<std::string> Table::memoFault(uint32_t recno, int field) const {
    if (impl_->layout->fields.at(static_cast<size_t>(field)).type != 'M') return std::nullopt;
    std::string spare, fault;
    impl_->checkedMemo(raw(recno, field), spare, fault);
    if (fault.empty()) return std::nullopt;
    return fault;
}

RecordWalk::ReadAhead::ReadAhead(Field far) {
    // Notes nothing for a field that starts in the first 128 bytes of the record.
    if (far.offset >= 128) offsets_[count_++] = far.offset;
}

// Collects the byte ranges to read, the deletion mark always among them, merges ranges less than
// 64 bytes apart, then notes one offset per 64-byte step and the range's last byte. Fields at
// 1..10 and 40..49 merge with the mark into 0..49, noted at 0 and 49; notes past the capacity of
// offsets_ are dropped.
RecordWalk::ReadAhead::ReadAhead(std::initializer_list<Field> reads) : count_(0) {
    std::vector<std::pair<int, int>> stretches{{0, 1}};  // the deletion mark
    for (const Field f : reads) stretches.emplace_back(f.offset, f.offset + std::max(f.length, 1));
    std::sort(stretches.begin(), stretches.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& s : stretches) {
        if (!merged.empty() && s.first < merged.back().second + 64)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    auto add = [&](int offset) {
        if (count_ < static_cast<int>(std::size(offsets_))) offsets_[count_++] = offset;
    };
    for (const auto& [from, to] : merged) {
        for (int at = from; at < to; at += 64) add(at);
        if ((to - 1 - from) % 64 != 0) add(to - 1);  // the stretch's last byte may lie in one more line
    }
}

// The field is matched by offset and length and read through Table::get, so decimals and the range
// check apply.
int64_t RecordWalk::longInteger(uint32_t recno, Field f) const {
    const auto& l = *table_->impl_->layout;
    for (size_t i = 0; i < l.fields.size(); ++i)
        if (1 + l.offsets[i] == f.offset && l.fields[i].length == f.length)
            return table_->get(recno, static_cast<int>(i)).asInt();
    throw TableError("Nincs ilyen mező: " + std::to_string(f.offset));
}

bool Table::isDeleted(uint32_t recno) const {
    if (recno >= impl_->recordCount) throw TableError("Nincs ilyen rekord: " + std::to_string(recno));
    // A record is deleted exactly when its first byte is '*'.
    return impl_->recordPtr(recno)[0] == '*';
}

std::string_view Table::raw(uint32_t recno, int field) const {
    if (recno >= impl_->recordCount) throw TableError("Nincs ilyen rekord: " + std::to_string(recno));
    const auto& l = *impl_->layout;
    // The view points into the mapping, so it holds only until the table maps its file anew.
    return {impl_->recordPtr(recno) + 1 + l.offsets[field], static_cast<size_t>(l.fields[field].length)};
}

Value Table::get(uint32_t recno, int field) const {
    const FieldDef& f = impl_->layout->fields.at(static_cast<size_t>(field));
    auto bytes = raw(recno, field);
    if (f.type == 'M') {
        auto ptr = trimBoth(bytes);
        uint32_t block = 0;
        std::from_chars(ptr.data(), ptr.data() + ptr.size(), block);
        // Unlike checkedMemo, a pointer that does not parse or a memo that cannot be read gives
        // null, not an error.
        std::string text = block == 0 ? std::string() : impl_->readMemo(block);
        if (text.empty()) return Value();  // no memo, or an empty one
        return Value(codec().decode(text));
    }
    try {
        return decodeField(f, bytes, codec());
    } catch (const NumberOutOfRange&) {
        throw TableError(numberOutOfRangeText(impl_->path, recno, f, bytes));
    }
}

Value Table::get(uint32_t recno, std::string_view field) const { return get(recno, requireField(field)); }

// A fast path: leading spaces, an optional minus and up to 18 digits, which always fit in int64,
// are read straight from the bytes, and a blank field gives 0. Anything else after the digits (a
// decimal point, a 19th digit, other text) goes to Table::get: "  -123" gives -123, while "
// 12.50" takes the slow path.
int64_t Table::getInt(uint32_t recno, int field) const {
    auto s = raw(recno, field);
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e && *p == ' ') ++p;
    bool neg = false;
    if (p < e && *p == '-') {
        neg = true;
        ++p;
    }
    const char* digits = p;
    int64_t v = 0;
    while (p < e && *p >= '0' && *p <= '9' && p - digits < 18) v = v * 10 + (*p++ - '0');
    // Decimals, odd text or more digits than surely fit: the slow path.
    if (p < e && *p != ' ') return get(recno, field).asInt();
    return neg ? -v : v;
}

std::string Table::getText(uint32_t recno, int field) const { return get(recno, field).asText(); }

// The bytes are copied, so the Record outlives remaps and later writes; its memos are read from
// the table when asked for.
Record Table::record(uint32_t recno) const {
    if (recno >= impl_->recordCount) throw TableError("Nincs ilyen rekord: " + std::to_string(recno));
    Record r;
    r.layout_ = impl_->layout;
    r.table_ = this;
    r.bytes_.assign(impl_->recordPtr(recno), static_cast<size_t>(impl_->layout->recordLength));
    return r;
}

Record Table::blankRecord() const {
    Record r;
    r.layout_ = impl_->layout;
    r.table_ = this;
    // All spaces: undeleted, every field blank, which each type reads as null.
    r.bytes_.assign(static_cast<size_t>(impl_->layout->recordLength), ' ');
    return r;
}

namespace {
// Writes the memos set on a record and puts their block numbers into bytes.
void writeMemos(Table::Impl& t, const std::vector<std::pair<int, std::string>>& memos, std::string& bytes) {
    // Each pending memo is written to fresh blocks and its number right-aligned in the field; an
    // empty text writes no block and leaves the field blank. Block 42 in a 10-byte field is stored
    // as eight spaces then "42".
    const auto& l = *t.layout;
    for (auto& [i, text] : memos) {
        std::string field(static_cast<size_t>(l.fields[i].length), ' ');
        if (!text.empty()) {
            std::string num = std::to_string(t.writeMemo(l.codec->encode(text)));
            if (num.size() > field.size())
                throw TableError("A(z) " + l.fields[i].name + " memómező túl keskeny a memó blokkszámához (" + num +
                                 "): " + t.path.string());
            std::memcpy(field.data() + field.size() - num.size(), num.data(), num.size());
        }
        std::memcpy(bytes.data() + 1 + l.offsets[i], field.data(), field.size());
    }
}
}  // namespace

uint32_t Table::append(const Record& record) { return appendBatch(std::span<const Record>(&record, 1)); }

uint32_t Table::appendBatch(std::span<const Record> records) {
    Impl& t = *impl_;
    // Refused before the lock is taken when the table is read-only or damaged.
    t.ensureWritable();
    WriteLock lock(*this);
    // Outside changes and records counted by other programs are taken in before first is chosen,
    // so new records go after them.
    t.noteOutsideChanges();
    t.takeNewRecords();
    const auto& l = *t.layout;
    uint32_t first = t.recordCount;
    if (records.empty()) return first;
    // 1. memo blocks, 2. the records, 3. the count.
    std::string block;
    block.reserve(records.size() * l.recordLength + 1);
    for (const Record& r : records) {
        // A record from another layout is accepted when its record length matches.
        if (r.layout_.get() != &l && r.layout_->recordLength != l.recordLength)
            throw TableError("A rekord más tábla szerkezetéhez tartozik: " + t.path.string());
        std::string bytes = r.bytes_;
        // New records are always written undeleted, and their memos go to disk before the record
        // bytes.
        bytes[0] = ' ';
        tables::writeMemos(t, r.memos_, bytes);
        block += bytes;
    }
    // The end mark closes the file after the new records; the next append overwrites it.
    block += '\x1A';
    off_t at = static_cast<off_t>(t.headerLength) + static_cast<off_t>(first) * l.recordLength;
    // Records are written past the counted ones before the count is raised: a crash in between
    // leaves uncounted bytes, which the next writable open moves to a recovery file.
    writeAll(t.fd, block.data(), block.size(), at, t.path);
    if (t.group) {
        // In a group the count stays on the file until commit, and dropUncounted gives these
        // records up if there is none.
        t.dataUnsynced = true;  // counted at the group's commit
    } else {
        flush(t.fd, t.path);
        t.writeCount(first + static_cast<uint32_t>(records.size()));
    }
    t.recordCount = first + static_cast<uint32_t>(records.size());
    t.sawOwnWrite();
    // Remapped to cover the new records so that reads through the mapping see them.
    t.mapFile(t.headerLength + static_cast<size_t>(t.recordCount) * l.recordLength);
    return first;
}

void Table::update(uint32_t recno, const Record& record) {
    Impl& t = *impl_;
    t.ensureWritable();
    if (recno >= t.recordCount) throw TableError("Nincs ilyen rekord: " + std::to_string(recno));
    WriteLock lock(*this);
    t.noteOutsideChanges();
    const auto& l = *t.layout;
    if (record.bytes_.size() != static_cast<size_t>(l.recordLength))
        throw TableError("A rekord más tábla szerkezetéhez tartozik: " + t.path.string());
    std::string bytes = record.bytes_;
    // The deletion mark on the file is kept, so update never deletes or undeletes a record.
    bytes[0] = impl_->recordPtr(recno)[0];
    tables::writeMemos(t, record.memos_, bytes);
    t.memosDurableBeforeRecord(recno);
    // Every tag gets beforeChange and then afterChange, also when the write fails, so each tag
    // sees one matching pair.
    for (auto& tag : t.tags) tag->impl_->beforeChange(recno);
    const off_t at = static_cast<off_t>(t.headerLength) + static_cast<off_t>(recno) * l.recordLength;
    // The old bytes are copied from the mapping before the write, to put them back if the sync
    // fails.
    const std::string was(impl_->recordPtr(recno), static_cast<size_t>(l.recordLength));
    try {
        writeAll(t.fd, bytes.data(), bytes.size(), at, t.path);
        try {
            t.syncData();
        } catch (...) {
            // A failed sync is a failed write: the record is put back as it was.
            ::pwrite(t.fd, was.data(), was.size(), at);
            throw;
        }
    } catch (...) {
        for (auto& tag : t.tags) tag->impl_->afterChange(recno);  // the record stays in every tag
        throw;
    }
    t.sawOwnWrite();
    for (auto& tag : t.tags) tag->impl_->afterChange(recno);
}

namespace {
// Writes only the mark byte, '*' for deleted or a space; it takes no lock itself, so remove and
// undelete take the WriteLock around it.
void setDeletedByte(Table::Impl& t, uint32_t recno, char flag) {
    t.ensureWritable();
    if (recno >= t.recordCount) throw TableError("Nincs ilyen rekord: " + std::to_string(recno));
    t.noteOutsideChanges();
    const off_t at = static_cast<off_t>(t.headerLength) + static_cast<off_t>(recno) * t.layout->recordLength;
    const char was = t.recordPtr(recno)[0];
    writeAll(t.fd, &flag, 1, at, t.path);
    try {
        t.syncData();
    } catch (...) {
        ::pwrite(t.fd, &was, 1, at);  // the mark as it was
        throw;
    }
    t.sawOwnWrite();
}
}  // namespace

// Writes the pending memos into the record's own bytes and clears them, so a later append or
// update writes no second copy.
void Table::writeMemos(Record& record) {
    Impl& t = *impl_;
    t.ensureWritable();
    if (record.memos_.empty()) return;
    WriteLock lock(*this);
    tables::writeMemos(t, record.memos_, record.bytes_);
    record.memos_.clear();
}

void Table::remove(uint32_t recno) {
    WriteLock lock(*this);
    setDeletedByte(*impl_, recno, '*');
}

void Table::undelete(uint32_t recno) {
    WriteLock lock(*this);
    setDeletedByte(*impl_, recno, ' ');
}

// Needs an exclusive open since it cuts the file under any reader. The zero count is synced first,
// then the file is cut to header plus end mark, then the memo file is reset to one header block
// with next-free block 1.
void Table::empty() {
    Impl& t = *impl_;
    if (t.mode != OpenMode::Exclusive) throw TableError("A tábla ürítéséhez kizárólagos megnyitás kell: " + t.path.string());
    t.ensureWritable();
    unsigned char h[8];
    todayBytes(h + 1);
    put32(h + 4, 0);
    writeAll(t.fd, h + 1, 7, 1, t.path);
    flush(t.fd, t.path);
    t.recordCount = 0;
    t.countOnFile = 0;
    // The mapping is dropped before the file is cut, so none of its pages lies beyond the
    // shortened file.
    t.unmap();
    char eof = '\x1A';
    writeAll(t.fd, &eof, 1, t.headerLength, t.path);
    if (::ftruncate(t.fd, static_cast<off_t>(t.headerLength) + 1) != 0) ioError("Írási hiba", t.path);
    flush(t.fd, t.path);
    if (t.memoFd >= 0) {
        unsigned char mh[4];
        put32(mh, 1);
        writeAll(t.memoFd, mh, 4, 0, t.memoPath);
        t.unmapMemo();  // no page of the mapping may lie beyond the shortened file
        if (::ftruncate(t.memoFd, t.memoBlockSize) != 0) ioError("Írási hiba", t.memoPath);
        flush(t.memoFd, t.memoPath);
        t.mapMemo();
    }
    t.mapFile(0);
    t.sawOwnWrite();
    for (auto& tag : t.tags) tag->impl_->cleared();
}

// Takes in outside changes and newly counted records under the write lock, so no writer of the
// file moves the count meanwhile.
void Table::refresh() {
    WriteLock lock(*this);
    impl_->noteOutsideChanges();
    impl_->takeNewRecords();
}

// ---------------------------------------------------------------- CopyHold

CopyHold::CopyHold(const std::filesystem::path& requested, std::chrono::milliseconds wait) {
    // Holds a table still for copying: a shared flock and a read lock on the writers' byte, both
    // on a read-only descriptor, each retried every 50 ms until wait runs out.
    auto resolved = resolvePath(requested);
    if (!resolved) throw TableError("A tábla nem található: " + requested.string());
    path_ = *resolved;
    fd_ = openTableFile(path_, O_RDONLY, "A tábla");
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Takes a lock, waiting while another program holds it (errno one of
    // held); any other failure is reported at once.
    auto take = [&](auto&& attempt, std::initializer_list<int> held) {
        while (!attempt()) {
            const int error = errno;
            if (error == EINTR) continue;
            // Only the given errno values mean another program holds the lock; any other error
            // fails at once.
            const bool busy = std::find(held.begin(), held.end(), error) != held.end();
            if (!busy || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                fd_ = -1;
                if (busy) throw tableBusy(path_);
                // errno is set again because close may change it and ioError reads it.
                errno = error;
                ioError("Zárolási hiba", path_);
            }
            ::usleep(50 * 1000);
        }
    };
    // The opening lock keeps exclusive users and column changes out ...
    take([&] { return ::flock(fd_, LOCK_SH | LOCK_NB) == 0; }, {EWOULDBLOCK});
    // ... and a read lock on the writers' byte keeps shared writers waiting.
    struct flock fl{};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriteLockOffset;
    fl.l_len = 1;
    take([&] { return ::fcntl(fd_, F_OFD_SETLK, &fl) == 0; }, {EAGAIN, EACCES});
}

CopyHold::~CopyHold() {
    if (fd_ >= 0) ::close(fd_);  // releases both locks
}

// ---------------------------------------------------------------- SyncGroup

namespace {
// Records appended in a group and not counted are given up: the table ends
// after its counted records again, for this program and every reader.
void dropUncounted(Table::Impl& t) noexcept {
    // Plain pwrite with failures ignored, as this runs in destructors and error paths; the
    // in-memory count is lowered even when the file cannot be cut.
    if (t.recordCount <= t.countOnFile) return;
    t.recordCount = t.countOnFile;
    const off_t end = static_cast<off_t>(t.headerLength) + static_cast<off_t>(t.countOnFile) * t.layout->recordLength;
    const char mark = '\x1A';
    if (::pwrite(t.fd, &mark, 1, end) == 1) (void)::ftruncate(t.fd, end + 1);
    try {
        t.mapFile(0);
        t.sawOwnWrite();
    } catch (...) {
    }
}
}  // namespace

// For each table: refuse one already in a group, take a write lock held for the group's life, take
// in outside records, and note the count on the file, since appends from now on are counted only
// at commit. If any table fails, leave releases those already joined.
SyncGroup::SyncGroup(std::initializer_list<Table*> tables) {
    try {
        for (Table* table : tables) {
            Table::Impl& t = *table->impl_;
            if (t.group) throw TableError("A tábla már egy másik írási csoportban van: " + t.path.string());
            // A table opened read only, or read only because it is cut short,
            // takes no write: not even the count of its commit.
            if (t.mode == OpenMode::ReadOnly || t.damaged) t.ensureWritable();
            locks_.push_back(std::make_unique<Table::WriteLock>(*table));
            t.noteOutsideChanges();
            t.takeNewRecords();
            t.countOnFile = t.countOnDisk();
            t.dataUnsynced = t.memoUnsynced = false;
            t.group = this;
            tables_.push_back(table);
        }
    } catch (...) {
        leave();
        throw;
    }
}

SyncGroup::~SyncGroup() {
    // After a commit countOnFile equals recordCount, so nothing is dropped; without one every
    // uncounted append is given up.
    for (Table* table : tables_) dropUncounted(*table->impl_);
    leave();
}

void SyncGroup::leave() noexcept {
    for (Table* table : tables_) table->impl_->group = nullptr;
    tables_.clear();
    locks_.clear();
}

// All memos are synced before any table's data, and all data before any count, so a counted record
// never points at blocks or bytes not yet on the disk. A failure drops the uncounted appends and
// dissolves the group; counts already written stay. On success the group stays joined.
void SyncGroup::commit() {
    try {
        // 1. Everything written, on the disk: memo blocks, records, changes.
        for (Table* table : tables_) {
            Table::Impl& t = *table->impl_;
            if (t.memoUnsynced) flush(t.memoFd, t.memoPath);
            t.memoUnsynced = false;
        }
        for (Table* table : tables_) {
            Table::Impl& t = *table->impl_;
            if (t.dataUnsynced) flush(t.fd, t.path);
            t.dataUnsynced = false;
        }
        // 2. The counts, one table after the other.
        for (Table* table : tables_) {
            Table::Impl& t = *table->impl_;
            // Only appends change a count; a group never lowers one.
            if (t.recordCount <= t.countOnFile) continue;
            t.writeCount(t.recordCount);
            t.countOnFile = t.recordCount;
            t.sawOwnWrite();
        }
    } catch (...) {
        for (Table* table : tables_) dropUncounted(*table->impl_);
        leave();
        throw;
    }
}

Table::WriteLock::WriteLock(Table& table) : table_(table) {
    // Counted only once held: a failed lock must not leave later writes unlocked.
    if (table_.impl_->writeLockDepth == 0) table_.impl_->lockWrites(true);
    ++table_.impl_->writeLockDepth;
}

Table::WriteLock::~WriteLock() {
    // A failed unlock is swallowed, as a destructor must not throw; the lock goes at the latest
    // when the descriptor closes.
    if (--table_.impl_->writeLockDepth == 0) {
        try {
            table_.impl_->lockWrites(false);
        } catch (...) {
        }
    }
}

}  // namespace tables
