#include "tables/schema.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/file_writer.h"
#include "platform/input_file.h"
#include "tables/dbf_internal.h"

namespace fs = std::filesystem;

namespace tables {

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& p) {
    throw TableError(what + " (" + p.string() + "): " + platform::systemErrorText(errno));
}

void writeFileAll(int fd, const char* data, size_t size, const fs::path& p) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Írási hiba", p);
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// A file beside target that becomes target by a rename; removed unless kept.
class Replacement {
public:
    explicit Replacement(const fs::path& target) : target_(target) {
        tmp_ = target.parent_path() / ("." + target.filename().string() + ".new");
        std::error_code ec;
        fs::remove(tmp_, ec);
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) fail("Nem hozható létre", tmp_);
        ::flock(fd_, LOCK_EX | LOCK_NB);  // being written: the opening's clean-up of leftovers passes it over
    }
    ~Replacement() {
        if (fd_ >= 0) ::close(fd_);
        if (!done_) {
            std::error_code ec;
            fs::remove(tmp_, ec);
        }
    }
    void write(std::string_view data) { writeFileAll(fd_, data.data(), data.size(), tmp_); }
    // The whole of the file open as in.
    void copyFrom(int in, const fs::path& from) {
        const platform::CopyResult copied = platform::copyBytes(in, fd_);
        if (!copied.error) return;
        errno = copied.error;
        switch (copied.step) {
        case platform::CopyResult::Step::Read: fail("Olvasási hiba", from);
        case platform::CopyResult::Step::Write: fail("Írási hiba", tmp_);
        case platform::CopyResult::Step::Copy: fail("Másolási hiba (" + from.string() + ")", tmp_);
        }
    }
    void commit() {
        if (::fsync(fd_) != 0) fail("Írási hiba", tmp_);
        ::close(fd_);
        fd_ = -1;
        if (::rename(tmp_.c_str(), target_.c_str()) != 0) fail("Nem nevezhető át", tmp_);
        done_ = true;
        // The new name reaches the disk with its folder, or the rewrite is not done.
        if (const platform::SyncResult sync = platform::syncFolder(target_.parent_path()); sync.error) {
            errno = sync.error;
            fail("A könyvtár nem írható a lemezre", target_.parent_path());
        }
    }

private:
    fs::path target_, tmp_;
    int fd_ = -1;
    bool done_ = false;
};

void copyInto(const fs::path& from, Replacement& out) {
    const platform::OpenFd in(openTableFile(from, O_RDONLY, "A tábla"));
    out.copyFrom(in.fd, from);
}

// Rewrites a table with a new field list.  Each new field is filled from the
// old field of the same name (blank-padded on the right when wider) or left
// blank.  Records keep their numbers and deletion marks, memo pointers stay
// valid, and the memo file is not touched.
void rewrite(const fs::path& requested, const std::function<std::vector<FieldDef>(const std::vector<FieldDef>&)>& change) {
    auto table = Table::open(requested, OpenMode::Exclusive);  // keeps everyone else out meanwhile
    const fs::path path = table->path();
    if (table->cutShort()) throw TableError(table->report());  // its missing records cannot be rewritten
    const auto& oldFields = table->fields();
    std::vector<FieldDef> newFields = change(oldFields);
    bool memo = false;
    for (auto& f : newFields)
        if (f.type == 'M') memo = true;

    // The new header: the old one's first bytes (its date, language byte and
    // the rest) with the new fields.
    const platform::OpenFd in(openTableFile(path, O_RDONLY, "A tábla"));
    unsigned char prefix[32];
    if (::pread(in.fd, prefix, 32, 0) != 32) fail("Olvasási hiba", path);
    // A table with memos keeps the form of its memo file: dBase III memos
    // (0x83) stay dBase III, so that every reader reads them as before.
    const uint8_t oldVersion = prefix[0];
    prefix[0] = memo ? (oldVersion == 0x83 && siblingFile(path, "dbt") ? 0x83 : 0x8B)
                     : (oldVersion == 0x8B || oldVersion == 0x83 ? 0x03 : oldVersion);
    const uint32_t count = table->recordCount();
    const std::string header = tableHeader(prefix, newFields, count, path);

    // Where each new field comes from.
    std::vector<int> source;
    for (auto& f : newFields) source.push_back(table->fieldIndex(f.name));

    // A memo column added to a table without a memo file needs one first.
    if (memo && !siblingFile(path, "dbt")) {
        fs::path dbt = path;
        dbt.replace_extension(".dbt");
        Replacement m(dbt);
        std::string block(512, '\0');
        block[0] = 1;
        block[20] = 0x00;
        block[21] = 0x02;
        m.write(block);
        m.commit();
    }

    Replacement out(path);
    out.write(header);
    std::string chunk;
    const auto& old = table->fields();
    for (uint32_t r = 0; r < count; ++r) {
        chunk += table->isDeleted(r) ? '*' : ' ';
        for (size_t i = 0; i < newFields.size(); ++i) {
            int len = storedLength(newFields[i]);
            if (source[i] >= 0 && old[static_cast<size_t>(source[i])].type == newFields[i].type) {
                std::string_view bytes = table->raw(r, source[i]);
                if (static_cast<int>(bytes.size()) > len) throw TableError("Oszlop szűkítése nem lehetséges: " + newFields[i].name);
                std::string v(bytes);
                bool rightAligned = newFields[i].type == 'N' || newFields[i].type == 'F' || newFields[i].type == 'M';
                if (rightAligned) v.insert(0, static_cast<size_t>(len) - v.size(), ' ');
                else v.resize(static_cast<size_t>(len), ' ');
                chunk += v;
            } else {
                chunk.append(static_cast<size_t>(len), ' ');
            }
        }
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    chunk += '\x1A';
    out.write(chunk);
    out.commit();
    if (auto mdx = siblingFile(path, "mdx")) {
        std::error_code ec;
        fs::remove(*mdx, ec);
    }
}

}  // namespace

// Byte 29 of a table's header; 0x22 when it cannot be read (the patch then
// fails on its own).
static uint8_t languageByteOf(const fs::path& path) {
    const platform::InputOpen opened = platform::openInput(path, O_RDONLY);
    const platform::OpenFd f(opened.fd);
    unsigned char byte = 0x22;
    if (f.fd < 0 || ::pread(f.fd, &byte, 1, 29) != 1) return 0x22;
    return byte;
}

// The text of a table carried from one code page to another.
struct TableFile {
    enum class Recode { Unchanged, Rewritten, Impossible };

    // Rewrites the table's character fields and memos in the code page of
    // languageByte, the table beside the old one and renamed over it, with
    // byte 28 := 0 and byte 29 := languageByte.  Unchanged when no byte of its
    // text differs between the two (nothing written); Impossible when a
    // character has no place in the new code page or records are missing.
    static Recode recode(const fs::path& path, uint8_t languageByte) {
        auto table = Table::open(path, OpenMode::Exclusive);
        Table::Impl& t = *table->impl_;
        if (t.damaged) return Recode::Impossible;
        const Codec& from = *t.layout->codec;
        const Codec& to = codecFor(codePageOfLanguageByte(languageByte));
        // Byte to byte: both code pages hold one character a byte.
        std::array<int, 256> map{};
        for (int b = 0; b < 256; ++b) {
            map[b] = b;
            if (b < 0x80) continue;
            std::string out;
            const char c = static_cast<char>(b);
            map[b] = to.tryEncode(from.decode(std::string_view(&c, 1)), out) && out.size() == 1
                         ? static_cast<unsigned char>(out[0])
                         : -1;
        }
        bool changes = false;
        auto convert = [&](std::string& bytes) {
            for (char& c : bytes) {
                const int m = map[static_cast<unsigned char>(c)];
                if (m < 0) return false;
                if (m != static_cast<unsigned char>(c)) changes = true;
                c = static_cast<char>(m);
            }
            return true;
        };
        const auto& l = *t.layout;
        const uint32_t count = t.recordCount;
        if (count == 0) return Recode::Unchanged;
        // Every record's bytes converted, and the memos that change, before anything is written.
        std::string records(t.recordPtr(0), static_cast<size_t>(count) * l.recordLength);
        struct Memo {
            size_t at;  // of the pointer within records
            int length;
            std::string text;
        };
        std::vector<Memo> memos;
        for (uint32_t r = 0; r < count; ++r) {
            for (size_t i = 0; i < l.fields.size(); ++i) {
                const FieldDef& f = l.fields[i];
                const size_t at = static_cast<size_t>(r) * l.recordLength + 1 + l.offsets[i];
                if (f.type == 'C') {
                    std::string bytes = records.substr(at, static_cast<size_t>(f.length));
                    if (!convert(bytes)) return Recode::Impossible;
                    records.replace(at, bytes.size(), bytes);
                } else if (f.type == 'M') {
                    auto pointer = trimBoth(std::string_view(records).substr(at, static_cast<size_t>(f.length)));
                    uint32_t block = 0;
                    std::from_chars(pointer.data(), pointer.data() + pointer.size(), block);
                    std::string text = t.readMemo(block);
                    const bool before = changes;
                    changes = false;
                    if (!convert(text)) return Recode::Impossible;
                    if (changes) memos.push_back({at, f.length, std::move(text)});
                    changes = changes || before;
                }
            }
        }
        if (!changes) return Recode::Unchanged;

        // The memos that change go into new blocks, which the old table does
        // not point at; then the new table is renamed over the old one.
        for (Memo& m : memos) {
            std::string num = std::to_string(t.writeMemo(m.text));
            std::string field(static_cast<size_t>(m.length), ' ');
            field.replace(field.size() - num.size(), num.size(), num);
            records.replace(m.at, field.size(), field);
        }
        std::string header(t.map, t.headerLength);
        header[28] = 0;
        header[29] = static_cast<char>(languageByte);
        Replacement out(t.path);
        out.write(header);
        out.write(records);
        out.write("\x1A");
        out.commit();
        if (auto mdx = siblingFile(t.path, "mdx")) {
            std::error_code ec;
            fs::remove(*mdx, ec);
        }
        return Recode::Rewritten;
    }

    // An empty table of from's layout at to: its header with no records, and
    // the head block of its memo file with nothing stored.
    static void copyEmpty(const fs::path& from, const fs::path& to) {
        auto table = Table::open(from, OpenMode::ReadOnly);
        Table::Impl& t = *table->impl_;
        if (!t.memoPath.empty()) {
            std::string head(std::min<size_t>(t.memoBlockSize, t.memoSize), '\0');
            if (t.memoMap) head.assign(t.memoMap, head.size());
            head.resize(t.memoBlockSize, '\0');
            head.replace(0, 4, std::string("\x01\0\0\0", 4));  // the next free block: the first after the head
            Replacement m(siblingFile(to, "dbt").value_or(fs::path(to).replace_extension(".dbt")));
            m.write(head);
            m.commit();
        }
        std::string header(t.map, t.headerLength);
        header.replace(4, 4, std::string(4, '\0'));  // no records
        Replacement out(to);
        out.write(header);
        out.write("\x1A");
        out.commit();
    }
};

bool patchHeader(const fs::path& requested, uint8_t languageByte) {
    auto path = resolvePath(requested);
    if (!path) throw TableError("A tábla nem található: " + requested.string());
    bool stamp = true;
    if (codePageOfLanguageByte(languageByteOf(*path)) != codePageOfLanguageByte(languageByte)) {
        switch (TableFile::recode(*path, languageByte)) {
        case TableFile::Recode::Rewritten: return true;
        case TableFile::Recode::Unchanged: break;
        case TableFile::Recode::Impossible: stamp = false; break;
        }
    }
    const platform::OpenFd f(openTableFile(*path, O_RDWR, "A tábla"));
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw tableBusy(*path);
        fail("Zárolási hiba", *path);
    }
    // Only a byte that differs is written, and the file is synced only when
    // one was: a table that has the two bytes already is left untouched (its
    // time too, which the kept tags go by).  A byte read here is what every
    // reader sees; one that a power cut takes back is written again by the
    // next patch.
    unsigned char now[2] = {};
    const ssize_t got = ::pread(f.fd, now, sizeof now, 28);
    if (got < 0) fail("Olvasási hiba", *path);
    bool wrote = false;
    unsigned char zero = 0;
    if (got < 1 || now[0] != zero) {
        if (::pwrite(f.fd, &zero, 1, 28) != 1) fail("Írási hiba", *path);
        wrote = true;
    }
    if (stamp && (got < 2 || now[1] != languageByte)) {
        if (::pwrite(f.fd, &languageByte, 1, 29) != 1) fail("Írási hiba", *path);
        wrote = true;
    }
    if (wrote && ::fdatasync(f.fd) != 0) fail("Írási hiba (lemezre írás)", *path);
    if (auto mdx = siblingFile(*path, "mdx")) {
        std::error_code ec;
        fs::remove(*mdx, ec);
    }
    return stamp;
}

void addColumn(const fs::path& table, const FieldDef& field) {
    rewrite(table, [&](const std::vector<FieldDef>& old) {
        for (auto& f : old)
            if (upperAscii(f.name) == upperAscii(field.name))
                throw TableError("A mező már létezik: " + field.name);
        auto fields = old;
        fields.push_back(field);
        return fields;
    });
}

void widenColumn(const fs::path& table, std::string_view name, int newLength) {
    rewrite(table, [&](const std::vector<FieldDef>& old) {
        std::vector<FieldDef> fields;
        std::optional<FieldDef> widened;
        for (auto& f : old) {
            if (upperAscii(f.name) == upperAscii(name)) widened = f;
            else fields.push_back(f);
        }
        if (!widened) throw TableError("Nincs ilyen mező: " + std::string(name));
        if (widened->type != 'C') throw TableError("Csak karakteres mező szélesíthető: " + std::string(name));
        if (newLength < widened->length || newLength > 254) throw TableError("Hibás új mezőhossz: " + std::string(name));
        widened->length = newLength;
        fields.push_back(*widened);
        return fields;
    });
}

void dropColumn(const fs::path& table, std::string_view name) {
    rewrite(table, [&](const std::vector<FieldDef>& old) {
        std::vector<FieldDef> fields;
        for (auto& f : old)
            if (upperAscii(f.name) != upperAscii(name)) fields.push_back(f);
        if (fields.size() == old.size()) throw TableError("Nincs ilyen mező: " + std::string(name));
        if (fields.empty()) throw TableError("Az utolsó mező nem törölhető: " + std::string(name));
        return fields;
    });
}

void copyTable(const fs::path& fromRequested, const fs::path& toRequested) {
    auto from = resolvePath(fromRequested);
    if (!from) throw TableError("A tábla nem található: " + fromRequested.string());
    fs::path to = resolvePath(toRequested).value_or(toRequested);
    // A work copy: the memo file and then the table are each replaced whole.
    if (auto memo = siblingFile(*from, "dbt")) {
        fs::path target = siblingFile(to, "dbt").value_or(fs::path(to).replace_extension(".dbt"));
        Replacement m(target);
        copyInto(*memo, m);
        m.commit();
    }
    Replacement t(to);
    copyInto(*from, t);
    t.commit();
}

void copyTableEmpty(const fs::path& from, const fs::path& toRequested) {
    TableFile::copyEmpty(from, resolvePath(toRequested).value_or(toRequested));
}

}  // namespace tables
