// Writes that stop half-way, at every step in turn: the deletion of the last
// posting, a posting that pays an open item, a settlement by hand, the
// correction screen's unlinking of a line and its removal of a line's partner
// and settlements, the import of an invoice list and the posting of imported
// invoices, each killed (SIGKILL) before each of the changes and syncs it
// makes to the disk, each killed before each sync (where a power cut would
// leave only what the syncs before it put on the disk), and each on a disk
// that is full or failing from each of its writes or syncs on.  After each,
// the next opening's
// repairs must leave the company as it was before or as it is after the whole
// operation, nothing in between, and an independent reader (dbfread) must see
// exactly the program's lines.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "books/leftovers.h"
#include "books/link_repair.h"
#include "books/repairs.h"
#include "company/backup.h"
#include "company/old_data_logic.h"
#include "company/old_data_swap.h"
#include "books/settlement_note.h"
#include "company/journal_repairs.h"
#include "books/deletion.h"
#include "invoice_tables.h"
#include "killed_in_child.h"
#include "posting/book_check_logic.h"
#include "posting/correction_logic.h"
#include "posting/invoice_list.h"
#include "posting/invoice_posting.h"
#include "posting/manual_settlement.h"
#include "posting/posting_session.h"
#include "settlement_fixture.h"
#include "tables/cursor.h"
#include "templates/installation.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using settlement_fixture::Line;
using tables::OpenMode;
using tables::Table;

// ---------------------------------------------------------------- the disk's faults

// Every call below that changes a file counts; the one at which the countdown
// ends kills the process (Kill) or fails with the error, and so does every
// write after it, as a disk that stays full (Fail).
namespace faults {

enum class Action { None, Kill, Fail, KillAtSync };
Action action = Action::None;
int countdown = 0;
int error = 0;
bool tripped = false;

void arm(Action a, int at, int err = 0) {
    action = a;
    countdown = at;
    error = err;
    tripped = false;
}
void disarm() { action = Action::None; }

// Whether this change must fail (errno is set then); a Kill never returns.
bool trip(bool isWrite) {
    if (action == Action::None || action == Action::KillAtSync) return false;
    if (action == Action::Fail && !isWrite) return false;
    if (!tripped && --countdown > 0) return false;
    if (action == Action::Kill) ::raise(SIGKILL);
    tripped = true;
    errno = error;
    return true;
}

// The removal of every note (*.pending) fails with EIO, as on a failing disk.
bool failNoteRemoval = false;

// The sync of a folder at which this countdown ends fails with EIO (a
// failing disk under the folder's entries), and folderSyncFailed says so.
int folderSyncFailsAt = 0;
bool folderSyncFailed = false;

// A sync of a file or folder: the one at which the countdown ends kills the process (KillAtSync).
void tripSync() {
    if (action != Action::KillAtSync) return;
    if (--countdown > 0) return;
    ::raise(SIGKILL);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace faults

// ---------------------------------------------------------------- a power cut

// What a power cut leaves of a folder: every write that no sync made durable
// may be lost, each one on its own, in any order, and a name that a rename or
// a new file gave is lost until its folder is synced.  While recording, the
// writes to the files under the folder are kept per file until the file's
// sync, and each sync takes pictures of the folder as a power cut just after
// it could leave it: the synced state alone, everything written, and some
// writes kept and others lost.  A new folder, and everything in it, is there
// only once the folder that holds its name has been synced.
namespace disk {

struct Piece {
    off_t offset;
    std::string bytes;
    bool truncate = false;  // offset is then the new length
};
struct File {
    std::string durable;
    std::vector<Piece> pending;
};
using Picture = std::map<std::filesystem::path, std::string>;  // relative name -> bytes

bool recording = false;
std::filesystem::path folder;
std::map<ino_t, File> files;
std::map<std::filesystem::path, ino_t> names;  // the durable names
// Durable names whose file was removed or replaced since: the bytes they keep
// until their folder is synced (the file's number may be given to another).
std::map<std::filesystem::path, std::string> frozen;
// The durable folders below the root: a new folder is there only once the
// folder that holds its name has been synced, and so is everything in it.
std::set<std::filesystem::path> folders;
std::vector<Picture> pictures;
unsigned seed = 1;

std::string readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file behind fd when it lies under the folder.
std::optional<std::filesystem::path> watched(int fd) {
    char link[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n <= 0) return std::nullopt;
    const std::filesystem::path p(std::string(link, static_cast<size_t>(n)));
    const auto rel = p.lexically_relative(folder);
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return p;
}

void apply(std::string& bytes, const Piece& piece) {
    if (piece.truncate) {
        bytes.resize(static_cast<size_t>(piece.offset), '\0');
        return;
    }
    const size_t end = static_cast<size_t>(piece.offset) + piece.bytes.size();
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(static_cast<size_t>(piece.offset), piece.bytes.size(), piece.bytes);
}

// keep(file, write) says whether a pending write of a file survives.
template <typename Keep>
Picture picture(Keep keep) {
    Picture p;
    std::map<ino_t, std::string> contents;
    for (auto& [ino, f] : files) {
        std::string bytes = f.durable;
        for (const Piece& piece : f.pending)
            if (keep(ino, piece)) apply(bytes, piece);
        contents[ino] = std::move(bytes);
    }
    const auto reachable = [](const std::filesystem::path& name) {
        for (auto f = name.parent_path(); !f.empty(); f = f.parent_path())
            if (!folders.count(f)) return false;
        return true;
    };
    for (const auto& [name, ino] : names)
        if (reachable(name)) p[name] = contents.count(ino) ? contents[ino] : std::string();
    for (const auto& [name, bytes] : frozen)
        if (reachable(name)) p[name] = bytes;
    return p;
}

// The states a power cut now could leave: nothing pending kept, everything
// kept, one file's writes kept and the others' lost and the other way round,
// and some random choices.
void takePictures() {
    pictures.push_back(picture([](ino_t, const Piece&) { return false; }));
    pictures.push_back(picture([](ino_t, const Piece&) { return true; }));
    for (const auto& [ino, f] : files) {
        if (f.pending.empty()) continue;
        const ino_t only = ino;
        pictures.push_back(picture([only](ino_t i, const Piece&) { return i == only; }));
        pictures.push_back(picture([only](ino_t i, const Piece&) { return i != only; }));
    }
    for (int k = 0; k < 4; ++k)
        pictures.push_back(picture([](ino_t, const Piece&) { return (seed = seed * 1103515245 + 12345) >> 16 & 1; }));
}

// Just before a sync: what a power cut before it leaves.
void beforeSync(int fd) {
    if (recording && watched(fd)) takePictures();
}

// Starts recording: everything under root is on the disk now.
void start(const std::filesystem::path& root) {
    folder = std::filesystem::canonical(root);
    files.clear();
    names.clear();
    frozen.clear();
    pictures.clear();
    folders.clear();
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_directory()) folders.insert(e.path().lexically_relative(folder));
        if (!e.is_regular_file()) continue;
        struct stat st{};
        ::stat(e.path().c_str(), &st);
        files[st.st_ino].durable = readWhole(e.path());
        names[e.path().lexically_relative(folder)] = st.st_ino;
    }
    recording = true;
    takePictures();
}

std::vector<Picture> stop() {
    recording = false;
    takePictures();
    return std::move(pictures);
}

void written(int fd, const void* data, ssize_t size, off_t offset) {
    if (!recording || size <= 0 || !watched(fd)) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    files[st.st_ino].pending.push_back({offset, std::string(static_cast<const char*>(data), static_cast<size_t>(size))});
}

void truncated(int fd, off_t length) {
    if (!recording || !watched(fd)) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    files[st.st_ino].pending.push_back({length, {}, true});
}

void synced(int fd) {
    if (!recording) return;
    const auto path = watched(fd);
    if (!path) return;
    struct stat st{};
    if (::fstat(fd, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        // The names of the folder as they are now.
        const auto rel = path->lexically_relative(folder);
        const std::filesystem::path inFolder = rel == "." ? std::filesystem::path() : rel;
        for (auto it = names.begin(); it != names.end();)
            it = it->first.parent_path() == inFolder ? names.erase(it) : std::next(it);
        for (auto it = frozen.begin(); it != frozen.end();)
            it = it->first.parent_path() == inFolder ? frozen.erase(it) : std::next(it);
        for (auto it = folders.begin(); it != folders.end();)
            it = it->parent_path() == inFolder ? folders.erase(it) : std::next(it);
        for (const auto& e : std::filesystem::directory_iterator(*path))
            if (e.is_directory()) folders.insert(e.path().lexically_relative(folder));
        for (const auto& e : std::filesystem::directory_iterator(*path)) {
            struct stat fst{};
            if (!e.is_regular_file() || ::stat(e.path().c_str(), &fst) != 0) continue;
            names[e.path().lexically_relative(folder)] = fst.st_ino;
        }
    } else {
        File& f = files[st.st_ino];
        for (const Piece& piece : f.pending) apply(f.durable, piece);
        f.pending.clear();
    }
    takePictures();
}

// Before a name is removed or replaced: a durable name keeps its durable bytes.
void unnamed(const char* name) {
    if (!recording) return;
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(name, ec);
    if (ec) return;
    const auto rel = p.lexically_relative(folder);
    const auto it = names.find(rel);
    if (rel.empty() || it == names.end()) return;
    frozen[rel] = files[it->second].durable;
    names.erase(it);
}

// Lays a picture out as a folder.
void layOut(const Picture& p, const std::filesystem::path& to) {
    for (const auto& [name, bytes] : p) {
        std::filesystem::create_directories((to / name).parent_path());
        std::ofstream out(to / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
}

}  // namespace disk

extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (faults::trip(true)) return -1;
    const off_t at = disk::recording ? ::lseek(fd, 0, SEEK_CUR) : 0;
    const ssize_t n = next(fd, data, size);
    disk::written(fd, data, n, at);
    return n;
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (faults::trip(true)) return -1;
    const ssize_t n = next(fd, data, size, offset);
    disk::written(fd, data, n, offset);
    return n;
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (faults::trip(true)) return -1;
    const ssize_t n = next(fd, data, size, offset);
    disk::written(fd, data, n, offset);
    return n;
}
int ftruncate(int fd, off_t length) {
    static const auto next = faults::real<int (*)(int, off_t)>("ftruncate");
    if (faults::trip(false)) return -1;
    const int r = next(fd, length);
    if (r == 0) disk::truncated(fd, length);
    return r;
}
int ftruncate64(int fd, off64_t length) {
    static const auto next = faults::real<int (*)(int, off64_t)>("ftruncate64");
    if (faults::trip(false)) return -1;
    const int r = next(fd, length);
    if (r == 0) disk::truncated(fd, length);
    return r;
}
// A sync that fails is a write that fails; KilledAtEachSync stops before it.
static int syncThrough(int (*next)(int), int fd) {
    faults::tripSync();
    if (faults::folderSyncFailsAt > 0) {
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && --faults::folderSyncFailsAt == 0) {
            faults::folderSyncFailed = true;
            errno = EIO;
            return -1;
        }
    }
    if (faults::trip(true)) return -1;
    disk::beforeSync(fd);
    const int r = next(fd);
    if (r == 0) disk::synced(fd);
    return r;
}
int fdatasync(int fd) {
    static const auto next = faults::real<int (*)(int)>("fdatasync");
    return syncThrough(next, fd);
}
int fsync(int fd) {
    static const auto next = faults::real<int (*)(int)>("fsync");
    return syncThrough(next, fd);
}
int rename(const char* from, const char* to) {
    static const auto next = faults::real<int (*)(const char*, const char*)>("rename");
    if (faults::trip(false)) return -1;
    disk::unnamed(from);
    disk::unnamed(to);
    return next(from, to);
}
int unlink(const char* path) {
    static const auto next = faults::real<int (*)(const char*)>("unlink");
    if (faults::trip(false)) return -1;
    if (faults::failNoteRemoval && std::string_view(path).ends_with(".pending")) {
        errno = EIO;
        return -1;
    }
    disk::unnamed(path);
    return next(path);
}
int remove(const char* path) {
    static const auto next = faults::real<int (*)(const char*)>("remove");
    if (faults::trip(false)) return -1;
    disk::unnamed(path);
    return next(path);
}
}

namespace {

// ---------------------------------------------------------------- the company

fs::path journalOf(const QString& folder) { return settlement_fixture::file(folder, layout::kJournal); }
fs::path settingsOf(const QString& folder) { return settlement_fixture::file(folder, layout::kSettings); }

int64_t currentMonth(const QString& folder) {
    auto t = Table::open(settingsOf(folder), OpenMode::ReadOnly);
    tables::Cursor c(*t);
    return c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}) ? c.getInt("ertek1") : -1;
}

// The live lines as the program reads them, in the form of settlement_fixture::readBack.
QStringList programLines(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::ReadOnly);
    QStringList lines;
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        if (t->isDeleted(r)) continue;
        QStringList links;
        for (const auto& l : layout::parseLinks(t->get(r, "rend_tetel").asText()))
            links << QString::fromStdString(layout::formatLink(l)).trimmed();
        lines << QStringLiteral("%1/%2 %3 %4 %5")
                     .arg(t->get(r, "iktatoszam").asInt())
                     .arg(t->get(r, "al_iktato").asInt())
                     .arg(t->get(r, "rendezve").asInt())
                     .arg(t->get(r, "kiegyenlit").asBool() ? "T" : "F")
                     .arg(links.join(QLatin1Char('|')));
    }
    return lines;
}

// The partner code of every live line, blank as "-".
QString partnerCodes(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::ReadOnly);
    QStringList codes;
    for (uint32_t r = 0; r < t->recordCount(); ++r)
        if (!t->isDeleted(r))
            codes << (t->get(r, "partnerkod").isNull() ? QStringLiteral("-")
                                                       : QString::number(t->get(r, "partnerkod").asInt()));
    return codes.join(QLatin1Char(' '));
}

// What the company holds: its lines, their partners and its current month.
QString state(const QString& folder) {
    return programLines(folder).join(QLatin1Char('\n')) + QStringLiteral("\npartners ") + partnerCodes(folder) +
           QStringLiteral("\nmonth %1").arg(currentMonth(folder));
}

// The next opening: the journal opened and repaired; returns what the user is told.
QStringList reopen(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::Shared);
    QStringList told;
    opening::repairJournal(*t, settingsOf(folder), [&](const QString& text) { told << text; });
    return told;
}

// After an interrupted operation and the next opening: the company is one of
// the two whole states, dbfread reads the program's lines, nothing is left
// pending, and an opening after that changes nothing.  Returns the state.
QString expectWholeAfterReopening(const QString& folder, const QString& before, const QString& after) {
    const QStringList told = reopen(folder);
    const QString now = state(folder);
    EXPECT_TRUE(now == before || now == after) << now.toStdString() << "\ntold: " << told.join('\n').toStdString();
    EXPECT_EQ(settlement_fixture::readBack(folder), programLines(folder));
    for (const char* note :
         {deletion::kDeletionNote, books::kPendingLinksFile, books::kPendingFile, books::kLinkRepairFile})
        EXPECT_FALSE(fs::exists(journalOf(folder).parent_path() / note)) << note;
    EXPECT_EQ(reopen(folder), QStringList{});
    EXPECT_EQ(state(folder), now);
    return now;
}

// ---------------------------------------------------------------- the operations

// An operation on a company whose journal holds lines, current month 5: it
// opens the journal as the program has it open, then the faults begin
// (action at the at-th change; none when at is 0).  It throws when it fails.
struct Operation {
    const char* name;
    std::vector<Line> lines;
    void (*run)(const QString& folder, faults::Action action, int at, int error);

    void make(const QString& folder) const { settlement_fixture::newCompany(folder, 5, lines); }
    void runWhole(const QString& folder) const { run(folder, faults::Action::None, 0, 0); }
};

// Two open items of partner 2 (postings 1 and 2, months 3 and 4); the last
// posting (month 5) pays the first in full and the second in part, and one of
// its lines settles another of its own.  It is deleted.
const Operation kDeletion = {
    "DeletionOfTheLastPosting",
    {
        {1, 1, "311", "", true, 10000, "", 2, 0, 0, {}, 3},
        {1, 2, "9111", "311", false, 10000, "", 2, 0, 10000, {{3, 2, 10000}}, 3},
        {2, 1, "311", "", true, 5000, "", 2, 0, 0, {}, 4},
        {2, 2, "9111", "311", false, 5000, "", 2, 0, 3000, {{3, 3, 3000}}, 4},
        {3, 1, "384", "", true, 13000, "", 0, 0, 13000, {{3, 4, 13000}}, 5},
        {3, 2, "311", "384", false, 10000, "", 2, 0, 10000, {{1, 2, 10000}}, 5},
        {3, 3, "311", "384", false, 3000, "", 2, 0, 3000, {{2, 2, 3000}}, 5},
        {3, 4, "384", "384", false, 0, "", 0, 0, 13000, {{3, 1, 13000}}, 5},
    },
    [](const QString& folder, faults::Action action, int at, int error) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        const auto shown = deletion::lastLine(*t);
        if (!shown) throw std::runtime_error("no last line");
        if (at > 0) faults::arm(action, at, error);
        const deletion::Result r = deletion::deleteLastPosting(*t, settingsOf(folder), *shown);
        if (!r.refusal.isEmpty()) throw std::runtime_error(r.refusal.toStdString());
    },
};

// Posting 1, a supplier invoice of 1270 still open; posting 2 pays it.
const Operation kPosting = {
    "PostingOfAPayment",
    {{1, 1, "454", "", false, 1270, "", 1, 0, 0, {}, 5}, {1, 2, "5211", "454", true, 1270, "", 1, 0, 0, {}, 5}},
    [](const QString& folder, faults::Action action, int at, int error) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        posting::PostingSession s;
        tables::Record head = t->blankRecord();
        head.set("al_iktato", 1LL);
        head.set("szamlaszam", "384");
        head.set("osszeg", 1270LL);
        head.set("honap", 5LL);
        s.addLine(head);
        tables::Record item = t->blankRecord();
        item.set("al_iktato", 2LL);
        item.set("szamlaszam", "454");
        item.set("ellszamla", "384");
        item.set("tartozik", true);
        item.set("osszeg", 1270LL);
        item.set("honap", 5LL);
        item.set("partnerkod", 1LL);
        item.set("rend_tetel", layout::formatLink({1, 2, 1270}));
        item.set("rendezve", 1270LL);
        item.set("kiegyenlit", true);
        s.addLine(item);
        s.settle(1, 2, 1270, 1, 2);  // record 1 is line 1/2
        if (at > 0) faults::arm(action, at, error);
        s.commit(*t);
    },
};

// A sales invoice item of 10 000 already settled with 4 000 by posting 2, and
// a payment of 8 000 of the same partner; 6 000 of it is settled by hand.
const Operation kSettlement = {
    "SettlementByHand",
    {
        {1, 1, "311", "", true, 10000},
        {1, 2, "9111", "311", false, 10000, "", 2, 0, 4000, {{2, 2, 4000}}},
        {2, 1, "384", "", true, 4000},
        {2, 2, "311", "384", false, 4000, "", 2, 0, 4000, {{1, 2, 4000}}},
        {3, 1, "384", "", true, 8000},
        {3, 2, "311", "384", false, 8000, "", 2},
    },
    [](const QString& folder, faults::Action action, int at, int error) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        if (at > 0) faults::arm(action, at, error);
        const settlement::Result r = settlement::settlePair(*t, 1, 5, 6000);  // lines 1/2 and 3/2
        if (r.outcome != settlement::Outcome::Recorded) throw std::runtime_error(r.message.toStdString());
    },
};

// Line 3/2, a payment of 7 000, settles 4 000 of 1/2 and 3 000 of 2/2; 1/2
// is also settled 3 000 by 4/2.  The correction screen undoes the
// settlements of 3/2: three lines are written, the counterparts first.
const std::vector<Line> kLinkedLines = {
    {1, 1, "311", "", true, 10000},
    {1, 2, "9111", "311", false, 10000, "", 2, 0, 7000, {{3, 2, 4000}, {4, 2, 3000}}},
    {2, 1, "311", "", true, 3000},
    {2, 2, "9111", "311", false, 3000, "", 2, 0, 3000, {{3, 2, 3000}}},
    {3, 1, "384", "", true, 7000},
    {3, 2, "311", "384", false, 7000, "", 2, 0, 7000, {{1, 2, 4000}, {2, 2, 3000}}},
    {4, 1, "384", "", true, 3000},
    {4, 2, "311", "384", false, 3000, "", 2, 0, 3000, {{1, 2, 3000}}},
};

const Operation kUnlinking = {
    "UnlinkingOfALine",
    kLinkedLines,
    [](const QString& folder, faults::Action action, int at, int error) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        if (at > 0) faults::arm(action, at, error);
        books::unlinkLine(*t, 5);  // line 3/2
    },
};

// "Törlés" of the partner change: the line's partner goes with its settlements.
const Operation kPartnerRemoval = {
    "PartnerAndSettlementsRemoved",
    kLinkedLines,
    [](const QString& folder, faults::Action action, int at, int error) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        if (at > 0) faults::arm(action, at, error);
        correction::removePartnerAndSettlements(*t, 5);  // line 3/2
    },
};

struct Mode {
    const char* name;
    faults::Action action;
    int error;

    bool kills() const { return action == faults::Action::Kill || action == faults::Action::KillAtSync; }
};
const Mode kModes[] = {
    {"KilledAtEachChange", faults::Action::Kill, 0},
    {"KilledAtEachSync", faults::Action::KillAtSync, 0},
    {"DiskFullFromEachWrite", faults::Action::Fail, ENOSPC},
    {"DiskFailingFromEachWrite", faults::Action::Fail, EIO},
};
const Operation* const kOperations[] = {&kDeletion, &kPosting, &kSettlement, &kUnlinking, &kPartnerRemoval};

// Runs op stopped at its at-th change in the mode (killed in a child process,
// or the disk failing from there on); true when it was stopped.
template <typename Op>
bool stoppedAt(const Mode& mode, int at, Op op) {
    if (mode.kills())
        return killed_in_child::run([&] { op(mode.action, at, 0); });
    bool failed = false;
    try {
        op(mode.action, at, mode.error);
    } catch (const std::exception&) {
        failed = true;
    }
    const bool stopped = faults::tripped;
    faults::disarm();
    EXPECT_EQ(failed, stopped) << "a failed write is never a success";
    return stopped;
}

// What read sees of the company that make lays out, before run and after it
// has run to its end.
template <typename State>
struct States {
    State before, after;
};
template <typename Make, typename Run, typename Read>
auto statesOf(Make make, Run run, Read read) {
    QTemporaryDir reference;
    make(reference.path());
    States<decltype(read(reference.path()))> s;
    s.before = read(reference.path());
    run(reference.path());
    s.after = read(reference.path());
    return s;
}

// run to its end on the company that make lays out while the disk records
// what each sync made durable; then check(folder) on each state that a power
// cut could leave, laid out as a folder.
template <typename Make, typename Run, typename Check>
void afterEachPowerCut(Make make, Run run, Check check) {
    QTemporaryDir folder;
    make(folder.path());
    disk::start(folder.path().toStdString());
    run(folder.path());
    const std::vector<disk::Picture> pictures = disk::stop();
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "power cut picture " << i);
        QTemporaryDir cut;
        disk::layOut(pictures[i], cut.path().toStdString());
        check(cut.path());
    }
}

void PrintTo(const Operation* op, std::ostream* os) { *os << op->name; }
void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

// The operation stopped at its first change, then its second, and so on until
// it runs to its end; after each, the next opening must leave the company as
// it was before or as the whole operation leaves it.
class StoppedHalfWay : public ::testing::TestWithParam<std::tuple<const Operation*, Mode>> {};

TEST_P(StoppedHalfWay, TheNextOpeningLeavesTheCompanyWhole) {
    const Operation& op = *std::get<0>(GetParam());
    const Mode mode = std::get<1>(GetParam());
    const auto [before, after] = statesOf([&](const QString& f) { op.make(f); },
                                          [&](const QString& f) { op.runWhole(f); }, state);
    ASSERT_NE(before, after);

    int stopped = 0, whole = 0, absent = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the operation never ran to its end";
        SCOPED_TRACE(testing::Message() << "stopped at change " << at);
        QTemporaryDir folder;
        op.make(folder.path());
        const bool wasStopped = stoppedAt(mode, at, [&](faults::Action a, int n, int e) {
            op.run(folder.path(), a, n, e);
        });
        const QString now = expectWholeAfterReopening(folder.path(), before, after);
        if (!wasStopped) {
            EXPECT_EQ(now, after);
            break;
        }
        ++stopped;
        (now == after ? whole : absent)++;
    }
    EXPECT_GT(stopped, 2);
    // Killed before its note, nothing is left of it; after, the opening completes it.
    if (mode.kills()) {
        EXPECT_GT(absent, 0);
        EXPECT_GT(whole, 0);
    }
}

// The opening completes links only where a note asks for it: a last posting
// whose line names an earlier line that does not name it back (or names it
// with another amount) is left as it is, for the book check to report.
TEST(Opening, AOneSidedLinkWithoutANoteIsLeftForTheBookCheck) {
    for (const std::vector<layout::SettlementLink>& earlier :
         {std::vector<layout::SettlementLink>{}, std::vector<layout::SettlementLink>{{2, 2, 900}}}) {
        QTemporaryDir folder;
        settlement_fixture::newCompany(folder.path(), 5,
                                       {{1, 1, "454", "", false, 1270, "", 1, 0, 0, {}, 5},
                                        {1, 2, "5211", "454", true, 1270, "", 1, 0, earlier.empty() ? 0 : 900, earlier, 5},
                                        {2, 1, "384", "", false, 1270, "", 0, 0, 0, {}, 5},
                                        {2, 2, "454", "384", true, 1270, "", 1, 0, 1270, {{1, 2, 1270}}, 5}});
        const QString before = state(folder.path());
        EXPECT_EQ(reopen(folder.path()), QStringList{});
        EXPECT_EQ(state(folder.path()), before);
    }
}

// A note of the book check's repair that cannot be read (damaged after it was
// written) names no lines: the opening mends the one-sided links from the
// journal, says so and asks for the check again; the note goes.
TEST(Opening, AnUnreadableRepairNoteMendsTheOneSidedLinks) {
    QTemporaryDir folder;
    settlement_fixture::newCompany(folder.path(), 5,
                                   {{1, 1, "454", "", false, 1270, "", 1, 0, 0, {}, 5},
                                    {1, 2, "5211", "454", true, 1270, "", 1, 0, 0, {}, 5},
                                    {2, 1, "384", "", false, 1270, "", 0, 0, 0, {}, 5},
                                    {2, 2, "454", "384", true, 1270, "", 1, 0, 1270, {{1, 2, 1270}}, 5}});
    const fs::path note = journalOf(folder.path()).parent_path() / books::kLinkRepairFile;
    std::ofstream(note, std::ios::binary) << "linkrepair 1 2\n3;2;2;T;1270;1:2:1270\n";
    const QStringList told = reopen(folder.path());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("olvashatatlan")) && told[0].contains(QStringLiteral("ellenőrzését")))
        << told[0].toStdString();
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(programLines(folder.path())[1], QStringLiteral("1/2 1270 T 2;2;1270;"));
}

// The operation runs to its end while the disk records what each sync made
// durable; every state a power cut could leave opens whole.
class PowerCut : public ::testing::TestWithParam<const Operation*> {};

TEST_P(PowerCut, EveryStateItLeavesOpensWhole) {
    const Operation& op = *GetParam();
    const auto make = [&](const QString& f) { op.make(f); };
    const auto run = [&](const QString& f) { op.runWhole(f); };
    const States<QString> s = statesOf(make, run, state);
    int whole = 0, absent = 0;
    afterEachPowerCut(make, run, [&](const QString& cut) {
        (expectWholeAfterReopening(cut, s.before, s.after) == s.after ? whole : absent)++;
    });
    EXPECT_GT(whole, 0);
    EXPECT_GT(absent, 0);
}

// The operation's note cannot be removed at its end (a failing disk): the
// operation is done, and the error says so in Hungarian, naming the note
// (the posting says nothing: it is recorded);
// the next opening, with the disk well again, changes nothing and removes it.
class NoteNotRemoved : public ::testing::TestWithParam<const Operation*> {};

TEST_P(NoteNotRemoved, TheOperationIsDoneAndSaysSo) {
    const Operation& op = *GetParam();
    const States<QString> s = statesOf([&](const QString& f) { op.make(f); }, [&](const QString& f) { op.runWhole(f); }, state);
    QTemporaryDir folder;
    op.make(folder.path());
    faults::failNoteRemoval = true;
    std::string error;
    try {
        op.runWhole(folder.path());
    } catch (const std::exception& e) {
        error = e.what();
    }
    faults::failNoteRemoval = false;
    // (A posting is told as recorded: its note of links stays unsaid, as completing it again adds nothing.)
    if (&op != &kPosting) {
        EXPECT_NE(error.find("megtört"), std::string::npos) << error;
        EXPECT_NE(error.find(".pending) nem törölhető (" + std::string(std::strerror(EIO)) + ")"), std::string::npos) << error;
    }
    EXPECT_EQ(error.find("filesystem error"), std::string::npos) << error;
    EXPECT_EQ(state(folder.path()), s.after);
    EXPECT_EQ(expectWholeAfterReopening(folder.path(), s.before, s.after), s.after);
}

INSTANTIATE_TEST_SUITE_P(Operations, NoteNotRemoved, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param->name); });

// Each folder sync of the operation fails in turn (EIO): the operation
// reports it, never carries on as done, and the next opening leaves the
// company whole.
class FolderSyncFails : public ::testing::TestWithParam<const Operation*> {};

TEST_P(FolderSyncFails, ItIsReportedAsAFailedWrite) {
    const Operation& op = *GetParam();
    const States<QString> s = statesOf([&](const QString& f) { op.make(f); }, [&](const QString& f) { op.runWhole(f); }, state);
    int failed = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 50) << "the operation never ran to its end";
        SCOPED_TRACE(testing::Message() << "folder sync " << at << " failing");
        QTemporaryDir folder;
        op.make(folder.path());
        faults::folderSyncFailsAt = at;
        faults::folderSyncFailed = false;
        bool threw = false;
        try {
            op.runWhole(folder.path());
        } catch (const std::exception&) {
            threw = true;
        }
        faults::folderSyncFailsAt = 0;
        if (!faults::folderSyncFailed) {
            EXPECT_FALSE(threw);
            break;
        }
        ++failed;
        EXPECT_TRUE(threw) << "a failed sync of a folder carried on as done";
        expectWholeAfterReopening(folder.path(), s.before, s.after);
    }
    EXPECT_GT(failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, FolderSyncFails, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param->name); });

INSTANTIATE_TEST_SUITE_P(Operations, PowerCut, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param->name); });

INSTANTIATE_TEST_SUITE_P(Operations, StoppedHalfWay,
                         ::testing::Combine(::testing::ValuesIn(kOperations), ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------- the invoice road

// Two invoices of one and two lines.
const char kInvoiceList[] = R"(<szamlak>
<szamla><szlasorszam>A-1</szlasorszam><szladatum>2024-01-15</szladatum>
<termek_szolgaltatas_tetelek><termeknev>egy</termeknev></termek_szolgaltatas_tetelek>
<bruttoarossz>10</bruttoarossz></szamla>
<szamla><szlasorszam>A-2</szlasorszam><szladatum>2024-01-16</szladatum>
<termek_szolgaltatas_tetelek><termeknev>kettő</termeknev></termek_szolgaltatas_tetelek>
<termek_szolgaltatas_tetelek><termeknev>három</termeknev></termek_szolgaltatas_tetelek>
<bruttoarossz>20</bruttoarossz></szamla>
</szamlak>)";

fs::path navFile(const QString& folder, std::string_view name) {
    return fs::path(folder.toStdString()) / layout::kNavFolder / name;
}

// The outgoing headers ("number posted-mark") and lines ("number description") as the program reads them.
struct InvoiceTables {
    std::vector<std::string> headers, lines;
    std::vector<std::string> linesOf(const std::string& number) const {
        std::vector<std::string> of;
        for (const std::string& l : lines)
            if (l.substr(0, l.find(' ')) == number) of.push_back(l);
        return of;
    }
};
InvoiceTables invoiceTables(const QString& folder) {
    InvoiceTables t;
    auto h = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::ReadOnly);
    for (uint32_t r = 0; r < h->recordCount(); ++r)
        if (!h->isDeleted(r))
            t.headers.push_back(h->get(r, "szamlaszam").asText() + (h->get(r, "konyvelt").asBool() ? " T" : " F"));
    auto l = Table::open(navFile(folder, layout::kOutgoingLines), OpenMode::ReadOnly);
    for (uint32_t r = 0; r < l->recordCount(); ++r)
        if (!l->isDeleted(r)) t.lines.push_back(l->get(r, "szamlaszam").asText() + " " + l->get(r, "megnevez").asText());
    return t;
}

void importInvoiceList(const QString& folder, faults::Action action, int at, int error) {
    auto headers = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::Shared);
    auto lines = Table::open(navFile(folder, layout::kOutgoingLines), OpenMode::Shared);
    if (at > 0) faults::arm(action, at, error);
    invoice_list::importList(fs::path(folder.toStdString()) / "lista.xml", *headers, *lines);
}

class InvoiceRoadStopped : public ::testing::TestWithParam<Mode> {};

// The list import stopped at each change: no header is ever without its
// lines, and the same list imported again leaves every invoice once with all
// its lines, marked posted only when its header had been written before.
TEST_P(InvoiceRoadStopped, TheListImportNeverLeavesAHeaderWithoutItsLines) {
    const Mode mode = GetParam();
    InvoiceTables whole;
    {
        QTemporaryDir reference;
        invoice_tables::makeNavTables(reference.path().toStdString());
        invoice_tables::writeFile(fs::path(reference.path().toStdString()) / "lista.xml", kInvoiceList);
        importInvoiceList(reference.path(), faults::Action::None, 0, 0);
        whole = invoiceTables(reference.path());
        ASSERT_EQ(whole.headers, (std::vector<std::string>{"A-1 F", "A-2 F"}));
        ASSERT_EQ(whole.lines.size(), 3u);
    }
    int stopped = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 100) << "the import never ran to its end";
        SCOPED_TRACE(testing::Message() << "stopped at change " << at);
        QTemporaryDir folder;
        invoice_tables::makeNavTables(folder.path().toStdString());
        invoice_tables::writeFile(fs::path(folder.path().toStdString()) / "lista.xml", kInvoiceList);
        const bool wasStopped = stoppedAt(mode, at, [&](faults::Action a, int n, int e) {
            importInvoiceList(folder.path(), a, n, e);
        });
        const InvoiceTables left = invoiceTables(folder.path());
        for (const std::string& h : left.headers) {
            const std::string number = h.substr(0, h.find(' '));
            EXPECT_EQ(left.linesOf(number), whole.linesOf(number)) << number;
        }
        if (!wasStopped) {
            EXPECT_EQ(left.headers, whole.headers);
            EXPECT_EQ(left.lines, whole.lines);
            break;
        }
        ++stopped;
        importInvoiceList(folder.path(), faults::Action::None, 0, 0);
        const InvoiceTables again = invoiceTables(folder.path());
        EXPECT_EQ(again.lines, whole.lines);
        std::vector<std::string> expected = whole.headers;
        for (std::string& h : expected)
            if (std::find(left.headers.begin(), left.headers.end(), h) != left.headers.end()) h.back() = 'T';
        EXPECT_EQ(again.headers, expected);
    }
    EXPECT_GT(stopped, 2);
}

// A company with one cash invoice ready to post (gross 1270 at 27 %).
void newInvoiceCompany(const QString& folder) {
    settlement_fixture::newCompany(folder, 5, {});
    invoice_tables::makeNavTables(folder.toStdString());
    auto t = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::Exclusive);
    tables::Record r = t->blankRecord();
    for (const auto& [field, value] : std::vector<std::pair<std::string, tables::Value>>{
             {"szamlaszam", "K-1"}, {"sz_kelte", tables::Date{2024, 3, 5}}, {"fiz_mod", "készpénz"},
             {"vegosszeg", 1270}, {"nev1", "Vevő Bt."}, {"adoszam", "12345678-2-41"}, {"alap27", 1000},
             {"afa27", 270}, {"tartozik", "311"}, {"kovetel", "911"}})
        r.set(field, value);
    t->append(r);
}

// The posting of the outgoing invoices issued up to the end of 2025, in
// month 5; the faults begin after the tables are opened (none when at is 0).
void postImportedInvoices(const QString& folder, faults::Action action = faults::Action::None, int at = 0,
                          int error = 0) {
    auto headers = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::Shared);
    auto journal = Table::open(journalOf(folder), OpenMode::Shared);
    auto partners = Table::open(settlement_fixture::file(folder, layout::kPartners), OpenMode::Shared);
    invoice_posting::Settings s;
    s.lastIssueDate = {2025, 12, 31};
    s.cashText = "Készpénzes számla";
    s.otherText = "Átutalásos számla";
    s.payableVat = "467";
    s.reclaimableVat = "466";
    s.month = 5;
    if (at > 0) faults::arm(action, at, error);
    const invoice_posting::Result r = invoice_posting::postInvoices(*headers, *journal, *partners, s);
    if (!r.error.isEmpty()) throw std::runtime_error(r.error.toStdString());
}

// The posting of the invoice stopped at each change, the company opened and
// the posting run again: the invoice is in the journal once and marked
// posted, its partner made once.
TEST_P(InvoiceRoadStopped, ThePostingRunAgainPostsOnceAndMarks) {
    const Mode mode = GetParam();
    QString whole;
    const auto partnerCount = [](const QString& folder) {
        auto t = Table::open(settlement_fixture::file(folder, layout::kPartners), OpenMode::ReadOnly);
        return t->recordCount();
    };
    {
        QTemporaryDir reference;
        newInvoiceCompany(reference.path());
        postImportedInvoices(reference.path());
        whole = state(reference.path());
        ASSERT_EQ(invoiceTables(reference.path()).headers, std::vector<std::string>{"K-1 T"});
        ASSERT_EQ(partnerCount(reference.path()), 3u);
    }
    int stopped = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 100) << "the posting never ran to its end";
        SCOPED_TRACE(testing::Message() << "stopped at change " << at);
        QTemporaryDir folder;
        newInvoiceCompany(folder.path());
        const bool wasStopped = stoppedAt(mode, at, [&](faults::Action a, int n, int e) {
            postImportedInvoices(folder.path(), a, n, e);
        });
        reopen(folder.path());
        postImportedInvoices(folder.path());
        EXPECT_EQ(state(folder.path()), whole);
        EXPECT_EQ(invoiceTables(folder.path()).headers, std::vector<std::string>{"K-1 T"});
        EXPECT_EQ(partnerCount(folder.path()), 3u);
        if (!wasStopped) break;
        ++stopped;
    }
    EXPECT_GT(stopped, 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, InvoiceRoadStopped, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- runs of many writes

// Runs whose writes are made durable together: the posting of imported
// invoices and the book check's repair of links.  Each is stopped at every
// change or sync (killed, or the disk full or failing from there on) and
// cut by a power cut after each sync; afterwards, the next opening must show
// each invoice whole or not at all and marked only when its lines are in the
// journal, and each repaired line repaired or as it was, and the same run
// started again must end where an uninterrupted one ends.
struct WriteRun {
    const char* name;
    void (*make)(const QString& folder);
    void (*run)(const QString& folder);
    // What the company holds, read after the next opening.
    QStringList (*read)(const QString& folder);
    // Whether `now` may follow an interruption of the run from before to after.
    bool (*allowed)(const QStringList& now, const QStringList& before, const QStringList& after);
};

// Three cash invoices of three new partners, the second on two rates.
void makeInvoices(const QString& folder) {
    settlement_fixture::newCompany(folder, 5, {});
    invoice_tables::makeNavTables(folder.toStdString());
    auto t = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::Exclusive);
    for (int i = 1; i <= 3; ++i) {
        tables::Record r = t->blankRecord();
        r.set("szamlaszam", "K-" + std::to_string(i));
        r.set("sz_kelte", tables::Date{2025, 5, i});
        r.set("teljesites", "2025-05-0" + std::to_string(i));
        r.set("fiz_mod", "készpénz");
        r.set("nev1", "Vevő " + std::to_string(i));
        r.set("adoszam", std::to_string(i) + "2345678-2-41");
        r.set("tartozik", "311");
        r.set("kovetel", "911");
        r.set("alap27", 1000LL * i);
        r.set("afa27", 270LL * i);
        if (i == 2) {
            r.set("alap5", 200LL);
            r.set("afa5", 10LL);
        }
        r.set("vegosszeg", 1270LL * i + (i == 2 ? 210 : 0));
        t->append(r);
    }
}

// "J posting/line document partner amount" for each journal line,
// "P code name" for each partner, "M number mark" for each header.
QStringList invoiceState(const QString& folder) {
    QStringList s;
    {
        auto t = Table::open(journalOf(folder), OpenMode::ReadOnly);
        for (uint32_t r = 0; r < t->recordCount(); ++r)
            if (!t->isDeleted(r))
                s << QStringLiteral("J %1/%2 %3 %4 %5")
                         .arg(t->get(r, "iktatoszam").asInt())
                         .arg(t->get(r, "al_iktato").asInt())
                         .arg(QString::fromStdString(t->get(r, "biz_szam").asText()))
                         .arg(t->get(r, "partnerkod").asInt())
                         .arg(t->get(r, "osszeg").asInt());
    }
    {
        auto t = Table::open(settlement_fixture::file(folder, layout::kPartners), OpenMode::Shared);
        for (uint32_t r = 0; r < t->recordCount(); ++r)
            if (!t->isDeleted(r))
                s << QStringLiteral("P %1 %2").arg(t->get(r, "partnerkod").asInt()).arg(QString::fromStdString(t->get(r, "nev").asText()));
    }
    auto t = Table::open(navFile(folder, layout::kOutgoingHeaders), OpenMode::Shared);
    for (uint32_t r = 0; r < t->recordCount(); ++r)
        s << QStringLiteral("M %1 %2").arg(QString::fromStdString(t->get(r, "szamlaszam").asText())).arg(t->get(r, "konyvelt").asBool() ? "T" : "F");
    return s;
}

QStringList withPrefix(const QStringList& lines, QChar kind) {
    QStringList r;
    for (const QString& l : lines)
        if (l.startsWith(kind)) r << l;
    return r;
}

// Whole invoices only, in order, on partners that exist; a header marked only
// with its invoice in the journal.
bool invoicesAllowed(const QStringList& now, const QStringList& before, const QStringList& after) {
    const QStringList lines = withPrefix(now, 'J'), allLines = withPrefix(after, 'J');
    if (allLines.mid(0, lines.size()) != lines) return false;
    const auto documentOf = [](const QString& line) { return line.section(' ', 2, 2); };
    if (!lines.isEmpty() && lines.size() < allLines.size() && documentOf(lines.back()) == documentOf(allLines[lines.size()]))
        return false;  // an invoice cut in two
    QStringList codes;
    for (const QString& p : withPrefix(now, 'P')) codes << p.section(' ', 1, 1);
    const QStringList partners = withPrefix(now, 'P');
    if (withPrefix(after, 'P').mid(0, partners.size()) != partners) return false;
    for (const QString& l : lines)
        if (l.section(' ', 3, 3) != "0" && !codes.contains(l.section(' ', 3, 3))) return false;
    for (const QString& m : withPrefix(now, 'M')) {
        if (!m.endsWith(" T")) continue;
        bool found = false;
        for (const QString& l : lines) found = found || documentOf(l) == m.section(' ', 1, 1);
        if (!found) return false;
    }
    (void)before;
    return true;
}

const WriteRun kInvoiceRun = {"PostingOfImportedInvoices", makeInvoices,
                              [](const QString& folder) { postImportedInvoices(folder); }, invoiceState,
                              invoicesAllowed};

// Links the book check repairs: a link not returned (1/2), a settled sum
// without links (2/2), and a line that keeps one of its two links (4/2, its
// memo written anew); the pair 4/2 and 5/2 and the plain 3/2 stay.
const std::vector<Line> kDamagedLinks = {
    {1, 1, "311", "", true, 10000},
    {1, 2, "9111", "311", false, 10000, "", 2, 0, 5000, {{3, 2, 5000}}},
    {2, 1, "384", "", true, 3000},
    {2, 2, "311", "384", false, 3000, "", 2, 0, 3000},
    {3, 1, "384", "", true, 6000},
    {3, 2, "311", "384", false, 6000, "", 2},
    {4, 1, "311", "", true, 8000},
    {4, 2, "9111", "311", false, 8000, "", 2, 0, 3000, {{5, 2, 1000}, {1, 2, 2000}}},
    {5, 1, "384", "", true, 1000},
    {5, 2, "311", "384", false, 1000, "", 2, 0, 1000, {{4, 2, 1000}}},
};

void repairLinks(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::Shared);
    bookcheck::BookCheck(*t, {}).checkLinks(true);
}

// The repair whole or not at all: a line repaired while its counterpart is
// not would be a one-sided link of the repair's own making.
bool repairAllowed(const QStringList& now, const QStringList& before, const QStringList& after) {
    return now == before || now == after;
}

const WriteRun kRepair = {"RepairOfLinks", [](const QString& folder) { settlement_fixture::newCompany(folder, 5, kDamagedLinks); },
                     repairLinks, programLines, repairAllowed};

const WriteRun* const kRuns[] = {&kInvoiceRun, &kRepair};

// The company after an interruption and the next opening: allowed, read the
// same by dbfread, unchanged by another opening, and the run started again
// ends where an uninterrupted one ends.  Returns what the opening showed.
QStringList expectAllowedAfterReopening(const WriteRun& run, const QString& folder, const QStringList& before,
                                        const QStringList& after) {
    reopen(folder);
    const QStringList now = run.read(folder);
    EXPECT_TRUE(run.allowed(now, before, after)) << now.join('\n').toStdString();
    EXPECT_FALSE(fs::exists(journalOf(folder).parent_path() / books::kLinkRepairFile));
    EXPECT_EQ(settlement_fixture::readBack(folder), programLines(folder));
    EXPECT_EQ(reopen(folder), QStringList{});
    EXPECT_EQ(run.read(folder), now);
    run.run(folder);
    EXPECT_EQ(run.read(folder), after);
    return now;
}

// The run's company as the next opening leaves it, before the run.
auto madeAndOpened(const WriteRun& run) {
    return [&run](const QString& folder) {
        run.make(folder);
        reopen(folder);
    };
}

class RunStopped : public ::testing::TestWithParam<std::tuple<const WriteRun*, Mode>> {};

TEST_P(RunStopped, EachPartWholeOrNotAtAll) {
    const WriteRun& run = *std::get<0>(GetParam());
    const Mode mode = std::get<1>(GetParam());
    const auto [before, after] = statesOf(madeAndOpened(run), run.run, run.read);
    ASSERT_NE(before, after);
    int stopped = 0, absent = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the run never ran to its end";
        SCOPED_TRACE(testing::Message() << "stopped at change " << at);
        QTemporaryDir folder;
        run.make(folder.path());
        const bool wasStopped = stoppedAt(mode, at, [&](faults::Action a, int n, int e) {
            // The run opens its tables first; the faults begin with its first change.
            faults::arm(a, n, e);
            run.run(folder.path());
        });
        const QStringList now = expectAllowedAfterReopening(run, folder.path(), before, after);
        if (!wasStopped) break;
        ++stopped;
        absent += now == before;
    }
    // A run syncs together at its end: it has only a few syncs to stop at.
    EXPECT_GT(stopped, mode.action == faults::Action::KillAtSync ? 1 : 2);
    EXPECT_GT(absent, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunStopped, ::testing::Combine(::testing::ValuesIn(kRuns), ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param).name;
                         });

class RunCut : public ::testing::TestWithParam<const WriteRun*> {};

TEST_P(RunCut, EveryStateAPowerCutLeavesIsAllowed) {
    const WriteRun& run = *GetParam();
    const States<QStringList> s = statesOf(madeAndOpened(run), run.run, run.read);
    int changed = 0, unchanged = 0;
    afterEachPowerCut(run.make, run.run, [&](const QString& cut) {
        (expectAllowedAfterReopening(run, cut, s.before, s.after) == s.before ? unchanged : changed)++;
    });
    EXPECT_GT(changed, 0);
    EXPECT_GT(unchanged, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, RunCut, ::testing::ValuesIn(kRuns), [](const auto& info) { return std::string(info.param->name); });

// ---------------------------------------------------------------- new folders

// The first backup of a company makes mentes/: each folder sync failing in
// turn fails the backup with a message; run whole, every state a power cut
// after it leaves holds the archive (mentes' own name was synced too).
TEST(NewFolder, TheFirstBackupIsOnTheDiskWhenItIsReported) {
    const QDate day(2026, 3, 5);
    const auto make = [](const QString& f) { settlement_fixture::newCompany(f, 5, kLinkedLines); };
    const auto backupOf = [&](const QString& f) {
        return backup::writeArchive(f, QDir(f).filePath(QStringLiteral("mentes")), day);
    };
    int failed = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 20);
        QTemporaryDir folder;
        make(folder.path());
        faults::folderSyncFailsAt = at;
        faults::folderSyncFailed = false;
        const QString error = backupOf(folder.path());
        faults::folderSyncFailsAt = 0;
        if (!faults::folderSyncFailed) {
            EXPECT_EQ(error, QString());
            break;
        }
        ++failed;
        EXPECT_FALSE(error.isEmpty()) << "a failed sync of a folder reported as a backup made";
    }
    EXPECT_GE(failed, 3);  // mentes itself, the company folder that names it, mentes after the archive

    QTemporaryDir folder;
    make(folder.path());
    disk::start(folder.path().toStdString());
    ASSERT_EQ(backupOf(folder.path()), QString());
    const std::vector<disk::Picture> pictures = disk::stop();
    const std::filesystem::path archive = std::filesystem::path("mentes") / backup::archiveName(day).toStdString();
    // (libzip writes through stdio, which the record does not see: the name is what counts here.)
    EXPECT_TRUE(pictures.back().count(archive));
}

// The first start makes the user's folder (and the folders above it) and
// puts the installation's tables in it: when it returns, every state a
// power cut leaves holds the folder with its journal and nav/.
TEST(NewFolder, TheUsersFolderIsOnTheDiskAfterTheFirstStart) {
    QTemporaryDir installationDir, root;
    const fs::path installation = installationDir.path().toStdString();
    for (const char* program : {"tavira", "yearopen", "tavira.ver"}) std::ofstream(installation / program) << program;
    const fs::path own = installation / installation::kOwnTables;
    fs::create_directories(own);
    settlement_fixture::newCompany(QString::fromStdString(own.string()), 1, {});
    invoice_tables::makeNavTables(own.string());
    std::ofstream(own / std::string(layout::kIniFile)) << "[ADATOK]\r\n";
    Table::create(own / std::string(layout::kReferenceChart), layout::chartFields());
    ASSERT_TRUE(installation::missing(own).empty());
    const fs::path user = fs::path(root.path().toStdString()) / "home" / "tavira";
    disk::start(root.path().toStdString());
    ASSERT_TRUE(installation::prepareUserFolder(installation, user));
    const std::vector<disk::Picture> pictures = disk::stop();
    for (const char* name : {"home/tavira/sz_tavir.dbf", "home/tavira/tavira", "home/tavira/nav/kszamla.dbf"})
        EXPECT_TRUE(pictures.back().count(name)) << name;
}

// ---------------------------------------------------------------- the old-data conversion

// The DOS program's journal and partners, outside the company folder.
void makeOldBooks(const fs::path& old) {
    Table::create(old / std::string(layout::kJournal),
                  {{"IKTATOSZAM", 'N', 8}, {"AL_IKTATO", 'N', 5}, {"SZAMLASZAM", 'C', 8}, {"ELLSZAMLA", 'C', 8},
                   {"OSSZEG", 'N', 12}, {"REND_TETEL", 'M', 10}},
                  0x22);
    Table::create(old / std::string(layout::kPartners), {{"KOD", 'N', 8}, {"NEV", 'C', 60}}, 0x22);
    {
        auto t = Table::open(old / std::string(layout::kJournal), OpenMode::Exclusive);
        for (int i = 1; i <= 3; ++i) {
            tables::Record r = t->blankRecord();
            r.set("iktatoszam", static_cast<long long>(i));
            r.set("al_iktato", 2LL);
            r.set("szamlaszam", "311");
            r.set("ellszamla", "384");
            r.set("osszeg", 1000LL * i);
            r.set("rend_tetel", std::to_string(i + 10) + " " + std::to_string(1000 * i) + " 2");
            t->append(r);
        }
    }
    auto t = Table::open(old / std::string(layout::kPartners), OpenMode::Exclusive);
    tables::Record r = t->blankRecord();
    r.set("kod", 7LL);
    r.set("nev", "Gamma");
    t->append(r);
}

// Every field of every record of the journal (memos included) and the partners.
QString convertedState(const QString& folder) {
    QString all;
    for (std::string_view name : {layout::kJournal, layout::kPartners}) {
        auto t = Table::open(settlement_fixture::file(folder, name), OpenMode::ReadOnly);
        all += QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + "\n";
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            for (size_t f = 0; f < t->fields().size(); ++f)
                all += QString::fromStdString(t->get(r, static_cast<int>(f)).asText()) + "|";
            all += "\n";
        }
    }
    return all;
}

// The conversion runs to its end while the disk records what each sync made
// durable; every state a power cut could leave is completed or undone by the
// next opening: the whole old or the whole new set, no note, no working folder.
TEST(ConversionCut, EveryStateAPowerCutLeavesIsCompletedByTheOpening) {
    QTemporaryDir oldDir;
    const fs::path old = oldDir.path().toStdString();
    makeOldBooks(old);
    const auto make = [](const QString& f) { settlement_fixture::newCompany(f, 5, kLinkedLines); };
    const auto run = [&](const QString& f) { olddata::convert(old, f.toStdString()); };
    const States<QString> s = statesOf(make, run, convertedState);
    ASSERT_NE(s.before, s.after);
    int converted = 0, unchanged = 0;
    afterEachPowerCut(make, run, [&](const QString& cut) {
        const fs::path folder = cut.toStdString();
        EXPECT_NO_THROW(olddata::completeInterruptedSwap(folder));
        leftovers::removeFromCompanyFolder(folder);
        const QString now = convertedState(cut);
        EXPECT_TRUE(now == s.before || now == s.after) << now.toStdString();
        (now == s.after ? converted : unchanged)++;
        EXPECT_FALSE(fs::exists(folder / olddata::kSwapNote));
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(e.path().filename().string().starts_with(olddata::kWorkFolderPrefix)) << e.path();
    });
    EXPECT_GT(converted, 0);
    EXPECT_GT(unchanged, 0);
}

}  // namespace
