#include "company/old_data_swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/file_writer.h"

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

void move(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) failed("A fájl nem nevezhető át", from, errno);
}

bool present(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// One file of the swap, where its three names are.
struct Entry {
    fs::path fresh;    // the new file in the working folder
    fs::path old;      // the company's file, moved aside
    fs::path company;  // the company's name
    bool existed = true;

    enum class State { Before, Half, After, Unknown };
    State state() const {
        const bool f = present(fresh), o = present(old), c = present(company);
        if (existed) {
            if (f && c && !o) return State::Before;
            if (f && !c && o) return State::Half;
            if (!f && c && o) return State::After;
        } else {
            if (f && !c && !o) return State::Before;
            if (!f && c && !o) return State::After;
        }
        return State::Unknown;
    }
    void forward() const {
        switch (state()) {
        case State::Before:
            if (existed) move(company, old);
            move(fresh, company);
            break;
        case State::Half: move(fresh, company); break;
        case State::After: break;
        case State::Unknown: throw SwapError("Ismeretlen állapotú fájl: " + company.string());
        }
    }
    void backward() const {
        switch (state()) {
        case State::After:
            move(company, fresh);
            if (existed) move(old, company);
            break;
        case State::Half: move(old, company); break;
        case State::Before: break;
        case State::Unknown: throw SwapError("Ismeretlen állapotú fájl: " + company.string());
        }
    }
};

struct Note {
    std::string workFolder;
    std::vector<SwapFile> files;
    std::vector<bool> existed;
};

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/;\r\n") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string noteText(const Note& note) {
    std::string text = note.workFolder + "\n";
    for (size_t i = 0; i < note.files.size(); ++i)
        text += note.files[i].staged + ";" + note.files[i].company + ";" + (note.existed[i] ? "1" : "0") + "\n";
    return text;
}

// The note as written by noteText; nullopt when it is not in that form.
std::optional<Note> parseNote(const std::string& text) {
    Note note;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // every line ends
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (!line.starts_with(kWorkFolderPrefix) || !plainName(line)) return std::nullopt;
            note.workFolder = line;
            first = false;
            continue;
        }
        const size_t a = line.find(';');
        const size_t b = a == std::string::npos ? a : line.find(';', a + 1);
        if (b == std::string::npos) return std::nullopt;
        SwapFile f{line.substr(0, a), line.substr(a + 1, b - a - 1)};
        const std::string flag = line.substr(b + 1);
        if (!plainName(f.staged) || !plainName(f.company) || (flag != "0" && flag != "1")) return std::nullopt;
        note.files.push_back(std::move(f));
        note.existed.push_back(flag == "1");
    }
    if (first || note.files.empty()) return std::nullopt;
    return note;
}

std::vector<Entry> entriesOf(const fs::path& companyFolder, const Note& note) {
    const fs::path work = companyFolder / note.workFolder;
    std::vector<Entry> entries;
    for (size_t i = 0; i < note.files.size(); ++i)
        entries.push_back({work / note.files[i].staged, work / kOldFolder / note.files[i].staged,
                           companyFolder / note.files[i].company, note.existed[i]});
    return entries;
}

// Every rename on the disk, then the note goes, then the working folder.
void finish(const fs::path& companyFolder, const fs::path& work) {
    syncFolder(companyFolder);
    syncFolder(work / kOldFolder);
    syncFolder(work);
    const fs::path note = companyFolder / kSwapNote;
    if (::unlink(note.c_str()) != 0) failed("A jegyzet nem törölhető", note, errno);
    syncFolder(companyFolder);
    std::error_code ec;
    fs::remove_all(work, ec);  // what is left of it goes at the next opening
}

// All forward, else all back; rethrows when even that failed.
enum class Outcome { Completed, Undone };
Outcome completeOrUndo(const fs::path& companyFolder, const fs::path& work, const std::vector<Entry>& entries,
                       std::string* why) {
    try {
        for (const Entry& e : entries) e.forward();
        finish(companyFolder, work);
        return Outcome::Completed;
    } catch (const SwapError& e) {
        *why = e.what();
    }
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) e->backward();
    finish(companyFolder, work);
    return Outcome::Undone;
}

}  // namespace

void swapIn(const fs::path& companyFolder, const fs::path& workFolder, const std::vector<SwapFile>& files) {
    const std::string nothingChanged = "Az adatátvétel nem sikerült, a cég adatai nem változtak: ";
    Note note;
    note.workFolder = workFolder.filename().string();
    note.files = files;
    try {
        const fs::path old = workFolder / kOldFolder;
        if (::mkdir(old.c_str(), 0700) != 0) failed("A könyvtár nem hozható létre", old, errno);
        for (const SwapFile& f : files) {
            // The new file may be used by whoever could use the old one.
            struct stat st {};
            const bool existed = ::stat((companyFolder / f.company).c_str(), &st) == 0;
            if (existed && ::chmod((workFolder / f.staged).c_str(), st.st_mode & 07777) != 0)
                failed("A fájl jogai nem állíthatók be", workFolder / f.staged, errno);
            syncFile(workFolder / f.staged);
            note.existed.push_back(existed);
        }
        syncFolder(old);
        syncFolder(workFolder);
        platform::writeFileWhole(companyFolder / kSwapNote, noteText(note));
    } catch (const std::exception& e) {
        throw ConversionError(nothingChanged + e.what());
    }
    const std::vector<Entry> entries = entriesOf(companyFolder, note);
    std::string why;
    try {
        if (completeOrUndo(companyFolder, workFolder, entries, &why) == Outcome::Completed) return;
    } catch (const std::exception& e) {
        throw SwapUnfinished("Az adatátvétel során a táblák cseréje félbemaradt (" + why + "; " + e.what() +
                             "). A cég megnyitásakor a program befejezi vagy visszacsinálja a cserét; addig ne "
                             "töröljön semmit a cég könyvtárából.");
    }
    throw ConversionError(nothingChanged + why);
}

std::string completeInterruptedSwap(const fs::path& companyFolder) {
    const fs::path notePath = companyFolder / kSwapNote;
    if (!present(notePath)) return {};
    std::ifstream in(notePath, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::optional<Note> note = in ? parseNote(text) : std::nullopt;
    if (!note)
        throw ConversionError("Az adatátvétel félbemaradt, és a jegyzete (" + notePath.string() +
                              ") nem olvasható, ezért a cég táblái nem nyithatók meg. Állítsa vissza a cég könyvtárát "
                              "az átvétel előtt készített másolatból.");
    const fs::path work = companyFolder / note->workFolder;
    const std::vector<Entry> entries = entriesOf(companyFolder, *note);
    // A conversion that still runs holds its working folder.
    const platform::OpenFd held(::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = held.fd;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) throw tables::tableBusy(entries.front().company);
    for (const Entry& e : entries)
        if (e.state() == Entry::State::Unknown)
            throw ConversionError("Az adatátvétel félbemaradt, és a(z) " + e.company.filename().string() +
                                  " sem a korábbi, sem az átvett tábla, ezért a cég táblái nem nyithatók meg. A táblák "
                                  "a(z) " + work.string() + " könyvtárban vannak; állítsa vissza a cég könyvtárát "
                                  "az átvétel előtt készített másolatból.");
    std::string why;
    try {
        if (completeOrUndo(companyFolder, work, entries, &why) == Outcome::Completed)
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
