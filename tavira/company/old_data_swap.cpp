#include "company/old_data_swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "books/intent_note.h"
#include "platform/file_writer.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;

namespace olddata {

namespace {

constexpr const char* kOldFolder = "old";

class SwapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failed(const std::string& what, const fs::path& path, int error) {
    throw SwapError(what + ": " + path.string() + " (" + std::strerror(error) + ")");
}

// A folder's entries, or a file's bytes, reach the disk; a failure is a failed write.
void synced(const platform::SyncResult& sync, const std::string& what, const fs::path& path) {
    if (!sync.opened) failed(what + " nem nyitható meg", path, sync.error);
    if (sync.error) failed(what + " nem írható a lemezre", path, sync.error);
}
void syncFolder(const fs::path& folder) { synced(platform::syncFolder(folder), "A könyvtár", folder); }
void syncFile(const fs::path& file) { synced(platform::syncFile(file), "A fájl", file); }

bool present(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// A folder opened for the swap's renames: never through a symbolic link, so
// that every name the swap moves lies in the very folder it checked.
// (The company folder itself may be reached through a link: it is the
// folder the user chose.)
struct Folder {
    fs::path path;
    platform::OpenFd fd;
    Folder(const fs::path& p, int at, const char* name, int follow = O_NOFOLLOW)
        : path(p), fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow)) {}
};

// What lies at a name of a folder: nothing, a plain file, or something else
// (a link, a folder), which the swap never moves.
enum class Kind { Missing, File, Other };
Kind kindAt(const Folder& folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder.fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? Kind::Missing : Kind::Other;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

void move(const Folder& from, const std::string& fromName, const Folder& to, const std::string& toName) {
    if (::renameat(from.fd.fd, fromName.c_str(), to.fd.fd, toName.c_str()) != 0)
        failed("A fájl nem nevezhető át", from.path / fromName, errno);
}

// The folders of a swap: the company's, the working folder and its "old".
struct Folders {
    const Folder& company;
    const Folder& work;
    const Folder& old;
};

// One file of the swap.  Before the note, the new file is ready in the
// working folder and the company's file has a second name in "old" there (a
// hard link: the company never lacks it); after the note, the new file is
// renamed over the company's.  So, for a file the company had:
//   new file in the working folder, old link there  -> the rename may be due
//   no new file, company file and old link there    -> renamed
// and for one it had not (a memo file the old table lacked) the new file is
// either still in the working folder or at the company's name.
struct Entry {
    std::string staged;   // the new file's name in the working folder (and the old link's in "old")
    std::string company;  // the company's name
    bool existed = true;

    enum class State { Due, Done, Unknown };
    State state(const Folders& f) const {
        const Kind fresh = kindAt(f.work, staged), company = kindAt(f.company, this->company);
        const Kind old = existed ? kindAt(f.old, staged) : Kind::Missing;
        if (fresh == Kind::Other || company == Kind::Other || old == Kind::Other) return State::Unknown;
        if (existed && old != Kind::File) return State::Unknown;
        if (fresh == Kind::File) return State::Due;
        return company == Kind::File ? State::Done : State::Unknown;
    }
    void forward(const Folders& f) const {
        switch (state(f)) {
        case State::Due: move(f.work, staged, f.company, company); break;
        case State::Done: break;
        case State::Unknown: throw SwapError("Ismeretlen állapotú fájl: " + (f.company.path / company).string());
        }
    }
    // Whether the company's own file can be put back (or is back): its second
    // name in "old", else the company's name alone.
    bool canGoBack(const Folders& f) const {
        const Kind company = kindAt(f.company, this->company);
        if (company == Kind::Other) return false;
        if (!existed) return true;
        const Kind old = kindAt(f.old, staged);
        return old == Kind::File || (old == Kind::Missing && company == Kind::File);
    }
    // The company's own file back at its name (a file it had not: its name
    // gone).  Run only under a note marked as an undoing, so that a second
    // run after a stop goes on backward.
    void backward(const Folders& f) const {
        if (!canGoBack(f)) throw SwapError("Ismeretlen állapotú fájl: " + (f.company.path / company).string());
        if (existed) {
            if (kindAt(f.old, staged) == Kind::File) move(f.old, staged, f.company, company);
        } else if (kindAt(f.company, company) == Kind::File &&
                   ::unlinkat(f.company.fd.fd, company.c_str(), 0) != 0) {
            failed("A fájl nem törölhető", f.company.path / company, errno);
        }
    }
};

struct Note {
    std::string workFolder;
    std::vector<SwapFile> files;
    std::vector<bool> existed;
    bool undo = false;  // the swap is being undone
};

// The line after the working folder's in a note of a swap being undone.
constexpr const char* kUndoMark = "undo";
// The note names a folder and a few files.
constexpr size_t kNoteLimit = 64 * 1024;

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/;\r\n") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The names a conversion makes: its four tables and their memo files.
bool convertedName(const std::string& name) {
    for (std::string_view table : {tables::layout::kJournal, tables::layout::kPartners, tables::layout::kChart,
                                   tables::layout::kSettings}) {
        const std::string dbf(table);
        const std::string dbt = fs::path(dbf).replace_extension(".dbt").string();
        if (name == dbf || name == dbt) return true;
    }
    return false;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string noteText(const Note& note) {
    std::string text = note.workFolder + "\n";
    if (note.undo) text += std::string(kUndoMark) + "\n";
    for (size_t i = 0; i < note.files.size(); ++i)
        text += note.files[i].staged + ";" + note.files[i].company + ";" + (note.existed[i] ? "1" : "0") + "\n";
    return text;
}

// The note as written by noteText (its lines); nullopt when it is not in
// that form or names a file the conversion does not make.
std::optional<Note> parseNote(const std::vector<std::string>& lines) {
    if (lines.size() < 2 || !lines.front().starts_with(kWorkFolderPrefix) || !plainName(lines.front()))
        return std::nullopt;
    Note note;
    note.workFolder = lines.front();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line == kUndoMark && i == 1) {
            note.undo = true;
            continue;
        }
        const auto parts = books::intent_note::fields(line, ';', 3);
        if (!parts) return std::nullopt;
        SwapFile f{std::string((*parts)[0]), std::string((*parts)[1])};
        const std::string_view flag = (*parts)[2];
        if (!plainName(f.staged) || !plainName(f.company) || (flag != "0" && flag != "1")) return std::nullopt;
        if (!convertedName(f.staged) || !sameIgnoringCase(f.staged, f.company)) return std::nullopt;
        note.files.push_back(std::move(f));
        note.existed.push_back(flag == "1");
    }
    if (note.files.empty()) return std::nullopt;
    return note;
}

std::vector<Entry> entriesOf(const Note& note) {
    std::vector<Entry> entries;
    for (size_t i = 0; i < note.files.size(); ++i)
        entries.push_back({note.files[i].staged, note.files[i].company, note.existed[i]});
    return entries;
}

// Every rename on the disk, then the note goes, then the working folder.
// The note goes through the company folder's descriptor, as every name of
// the swap does, and its removal is synced like the renames.
void finish(const Folders& f) {
    syncFolder(f.company.path);
    const fs::path note = f.company.path / kSwapNote;
    if (::unlinkat(f.company.fd.fd, kSwapNote, 0) != 0) failed("A jegyzet nem törölhető", note, errno);
    syncFolder(f.company.path);
    std::error_code ec;
    fs::remove_all(f.work.path, ec);  // what is left of it goes at the next opening
}

// Every file back, under a note marked as an undoing.
void undo(const Folders& f, Note note, const std::vector<Entry>& entries) {
    if (!note.undo) {
        note.undo = true;
        try {
            books::intent_note::write(f.company.path / kSwapNote, noteText(note));
        } catch (const platform::WriteError& e) {
            throw SwapError(e.what());
        }
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) e->backward(f);
    finish(f);
}

// All forward, else all back; rethrows when even that failed.
enum class Outcome { Completed, Undone };
Outcome completeOrUndo(const Folders& f, const Note& note, const std::vector<Entry>& entries, std::string* why) {
    if (!note.undo) {
        try {
            for (const Entry& e : entries) e.forward(f);
            finish(f);
            return Outcome::Completed;
        } catch (const SwapError& e) {
            *why = e.what();
        }
    } else {
        *why = "a csere visszavonása már elkezdődött";
    }
    undo(f, note, entries);
    return Outcome::Undone;
}

// The folders of a swap, opened without following a link; SwapError when one
// cannot be opened as a folder of its own.
struct OpenFolders {
    Folder company, work, old;
    OpenFolders(const fs::path& companyFolder, const std::string& workName)
        : company(companyFolder, AT_FDCWD, companyFolder.c_str(), 0),
          work(companyFolder / workName, company.fd.fd, workName.c_str()),
          old(companyFolder / workName / kOldFolder, work.fd.fd, kOldFolder) {}
    Folders folders() const { return {company, work, old}; }
    // The folder that cannot be used, if any.
    const Folder* unusable() const {
        for (const Folder* f : {&company, &work, &old})
            if (f->fd.fd < 0) return f;
        return nullptr;
    }
};

}  // namespace

void swapIn(const fs::path& companyFolder, const fs::path& workFolder, const std::vector<SwapFile>& files) {
    const std::string nothingChanged = "Az adatátvétel nem sikerült, a cég adatai nem változtak: ";
    Note note;
    note.workFolder = workFolder.filename().string();
    note.files = files;
    std::optional<OpenFolders> open;
    try {
        const fs::path old = workFolder / kOldFolder;
        if (::mkdir(old.c_str(), 0700) != 0) failed("A könyvtár nem hozható létre", old, errno);
        open.emplace(companyFolder, note.workFolder);
        if (const Folder* f = open->unusable()) failed("A könyvtár nem nyitható meg", f->path, errno);
        for (const SwapFile& f : files) {
            // The new file may be used by whoever could use the old one.
            struct stat st {};
            const bool existed = ::fstatat(open->company.fd.fd, f.company.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (existed && !S_ISREG(st.st_mode)) failed("A cég fájlja nem közönséges fájl", companyFolder / f.company, EINVAL);
            if (existed && ::chmod((workFolder / f.staged).c_str(), st.st_mode & 07777) != 0)
                failed("A fájl jogai nem állíthatók be", workFolder / f.staged, errno);
            syncFile(workFolder / f.staged);
            // The company's file keeps a second name in "old" until the swap is over.
            if (existed && ::linkat(open->company.fd.fd, f.company.c_str(), open->old.fd.fd, f.staged.c_str(), 0) != 0)
                failed("A fájl nem kapcsolható", companyFolder / f.company, errno);
            note.existed.push_back(existed);
        }
        syncFolder(old);
        syncFolder(workFolder);
        books::intent_note::write(companyFolder / kSwapNote, noteText(note));
    } catch (const std::exception& e) {
        throw ConversionError(nothingChanged + e.what());
    }
    const std::vector<Entry> entries = entriesOf(note);
    std::string why;
    try {
        if (completeOrUndo(open->folders(), note, entries, &why) == Outcome::Completed) return;
    } catch (const std::exception& e) {
        throw SwapUnfinished("Az adatátvétel során a táblák cseréje félbemaradt (" + why + "; " + e.what() +
                             "). A cég megnyitásakor a program befejezi vagy visszacsinálja a cserét; addig ne "
                             "töröljön semmit a cég könyvtárából.");
    }
    throw ConversionError(nothingChanged + why);
}

bool swapPending(const fs::path& companyFolder) { return present(companyFolder / kSwapNote); }

std::string completeInterruptedSwap(const fs::path& companyFolder) {
    const fs::path notePath = companyFolder / kSwapNote;
    if (!present(notePath)) return {};
    const books::intent_note::Contents contents = books::intent_note::read(notePath, kNoteLimit);
    const std::optional<Note> note = contents.readable ? parseNote(contents.lines) : std::nullopt;
    if (!note)
        throw ConversionError("Az adatátvétel félbemaradt, és a jegyzete (" + notePath.string() +
                              ") nem olvasható, ezért a cég táblái nem nyithatók meg. Állítsa vissza a cég könyvtárát "
                              "az átvétel előtt készített másolatból.");
    const fs::path work = companyFolder / note->workFolder;
    const std::vector<Entry> entries = entriesOf(*note);
    // The working folder is a folder of the company's own, never a link to
    // another; "old" in it likewise.
    const OpenFolders open(companyFolder, note->workFolder);
    if (const Folder* f = open.unusable())
        throw ConversionError("Az adatátvétel félbemaradt, és a munkakönyvtára (" + f->path.string() +
                              ") nem a cég saját könyvtára (hiányzik, vagy más helyre mutató hivatkozás), ezért a cég "
                              "táblái nem nyithatók meg. Állítsa vissza a cég könyvtárát az átvétel előtt készített "
                              "másolatból.");
    // A conversion that still runs holds its working folder.
    if (::flock(open.work.fd.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw tables::tableBusy(companyFolder / entries.front().company);
    const Folders folders = open.folders();
    for (const Entry& e : entries)
        if (note->undo ? !e.canGoBack(folders) : e.state(folders) == Entry::State::Unknown)
            throw ConversionError("Az adatátvétel félbemaradt, és a(z) " + e.company +
                                  " sem a korábbi, sem az átvett tábla, ezért a cég táblái nem nyithatók meg. A táblák "
                                  "a(z) " + work.string() + " könyvtárban vannak; állítsa vissza a cég könyvtárát "
                                  "az átvétel előtt készített másolatból.");
    std::string why;
    try {
        if (completeOrUndo(folders, *note, entries, &why) == Outcome::Completed)
            return "Az adatátvétel a program leállása miatt félbemaradt; a cég táblái most az átvett adatokat tartalmazzák.";
    } catch (const std::exception& e) {
        throw ConversionError("Az adatátvétel félbemaradt, és a táblák cseréje sem befejezni, sem visszacsinálni nem "
                              "sikerült (" + why + "; " + e.what() + "). A táblák a(z) " + work.string() +
                              " könyvtárban vannak.");
    }
    return "Az adatátvétel a program leállása miatt félbemaradt, és nem volt befejezhető (" + why +
           "); a cég táblái a korábbi adatokat tartalmazzák.";
}

}  // namespace olddata
