#include "books/leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QString>
#include <system_error>

#include "tables/paths.h"

namespace fs = std::filesystem;

namespace leftovers {

namespace {

// The six characters that mkstemp and libzip put at the end of a temporary name.
#define SIX "[A-Za-z0-9]{6}"
// The installation's tables and settings file (installation::groups), by
// their names in tables/layouts.h, and those of nav/.
#define INSTALLED "(m1adatok|sz_nev|sz_tukor|beszamolo|sz_tavir|partner|munkak)\\.(dbf|dbt)|tavira\\.ini"
#define INSTALLED_NAV "(kszamla|ktetel|bszamla|btetel)\\.dbf"

enum class Kind { File, Folder };

struct Leftover {
    Leftover(const char* pattern, Kind k, const char* m)
        : name(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)),
               QRegularExpression::CaseInsensitiveOption),
          kind(k),
          maker(m) {}
    // The whole name; compiled at its first match and kept for every later
    // one (the year change asks about every file of a folder tree).
    QRegularExpression name;
    Kind kind;
    // Who makes it (for the reader; the list is kept complete by hand).
    const char* maker;
};

// The program folder, besides the *.tmp and _*.pdf of every opening.
const Leftover kProgramFolder[] = {
    {"_.*\\.pdf\\." SIX, Kind::File, "a list's PDF being written (platform::FileReplacement, report_frame)"},
    {".+\\.sig\\." SIX, Kind::File, "a program's signature being kept (platform::writeFileWhole, update_server)"},
    {".+\\.obr\\." SIX "\\.tmp\\." SIX, Kind::File,
     "libzip's copy of the filled annual-report package (platform::zip::Writer makes _NAME.obr." SIX ".tmp, a *.tmp)"},
    {"\\..+\\.(dbf|dbt)\\.new", Kind::File, "the report-line template being rewritten (tables::patchHeader)"},
    {"(tavira|yearopen|tavira\\.ver)\\." SIX, Kind::File,
     "a program being copied into the user's folder (platform::writeFileWhole, installation::prepareUserFolder)"},
    {"(" INSTALLED ")\\." SIX, Kind::File,
     "an installation table or settings file being placed (platform::writeFileNew, installation::placeMissing)"},
    {"\\.make_tables\\.tmp", Kind::Folder, "the tables an earlier make_tables was making (now in the system's temporary folder)"},
};

const Leftover kCompanyFolder[] = {
    {".+\\.pending\\." SIX, Kind::File,
     "a note being written (platform::writeFileWhole): settlement.pending, links.pending, deletion.pending, "
     "conversion.pending"},
    {"tavira\\.ini\\." SIX, Kind::File, "the company's settings file being written (ini_file)"},
    {"afa\\.xml\\." SIX, Kind::File, "the VAT return being written (vat_return_file)"},
    {"\\..+\\.(dbf|dbt)\\.new", Kind::File, "a table whose columns or code page change (tables/schema.cpp)"},
    {"temp_(new|old)\\.(dbf|dbt)", Kind::File, "the correction's swap of the journal (correction_logic)"},
    {"\\.adatatvetel-" SIX, Kind::Folder, "the old-data conversion's working folder (old_data_logic)"},
    {"(" INSTALLED ")\\." SIX, Kind::File,
     "an installation table being placed (platform::writeFileNew, installation::placeMissing)"},
};

// The company's nav folder (the invoice tables).
const Leftover kNavFolder[] = {
    {"(" INSTALLED_NAV ")\\." SIX, Kind::File,
     "an installation invoice table being placed (platform::writeFileNew, installation::placeMissing)"},
};

const Leftover kBackupFolder[] = {
    {"ment[0-9]{6}\\.zip\\." SIX "\\.tmp(\\." SIX ")?", Kind::File,
     "a backup archive being written (platform::zip::Writer), and libzip's copy of it"},
};

// The parent of a program folder.
const Leftover kNewYearParent[] = {
    {"\\..+\\.evnyitas-" SIX, Kind::Folder,
     "the new year's folder being made (yearopen: its CopyDir, renamed to its own name when the year is whole)"},
};

const Leftover kConfigFolder[] = {
    {"registry\\.ini\\." SIX, Kind::File, "the registry values being written (platform::registry)"},
};

#undef SIX
#undef INSTALLED
#undef INSTALLED_NAV

template <size_t N>
bool matches(const Leftover (&list)[N], const QString& name, Kind kind) {
    for (const Leftover& l : list)
        if (l.kind == kind && l.name.match(name).hasMatch()) return true;
    return false;
}

// A temporary that a running program holds (an exclusive flock, which the
// checked writer, the archive writer, the update server's download, a
// table's rewrite and the conversion take on what they make) is still being
// written.
bool held(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return busy;
}
bool heldFile(const fs::path& path) {
    if (held(path, 0)) return true;
    // libzip's copy (NAME.tmp.XXXXXX) belongs to the archive beside it.
    const std::string name = path.filename().string();
    const size_t tmp = name.rfind(".tmp.");
    return tmp != std::string::npos && tmp + 11 == name.size() && held(path.parent_path() / name.substr(0, tmp + 4), 0);
}

// Removes what matches the list (and, when given, what extra says) in folder;
// never below it, and never a link.
template <size_t N, typename Extra>
void removeIn(const fs::path& folder, const Leftover (&list)[N], Extra extra) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const QString name = QString::fromStdString(path.filename().string());
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;
        // A leftover that is a second name of a file (a hard link: the
        // correction's temp_old.dbf of the live journal, a table being placed)
        // goes whoever holds the file: its removal takes nothing away.
        if (S_ISREG(st.st_mode) && (matches(list, name, Kind::File) || extra(name)) &&
            (st.st_nlink > 1 || !heldFile(path))) {
            ::unlink(path.c_str());
        } else if (S_ISDIR(st.st_mode) && matches(list, name, Kind::Folder) && !held(path, O_DIRECTORY)) {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    }
}

}  // namespace

// The program folder's temporaries besides its list: every *.tmp but
// BER.TMP, and the lists' files.
static bool programTemporary(const QString& name) {
    return (name.endsWith(QStringLiteral(".tmp"), Qt::CaseInsensitive) && name != QStringLiteral("BER.TMP")) ||
           (name.startsWith(QLatin1Char('_')) && name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive));
}

void removeFromProgramFolder(const fs::path& folder) { removeIn(folder, kProgramFolder, programTemporary); }

void removeFromCompanyFolder(const fs::path& folder, const fs::path& secondBackupFolder) {
    const auto none = [](const QString&) { return false; };
    removeIn(folder, kCompanyFolder, none);
    removeIn(tables::resolvePath(folder / "nav").value_or(folder / "nav"), kNavFolder, none);
    removeIn(tables::resolvePath(folder / "mentes").value_or(folder / "mentes"), kBackupFolder, none);
    if (!secondBackupFolder.empty()) removeIn(secondBackupFolder, kBackupFolder, none);
}

void removeFromConfigFolder(const fs::path& folder) {
    removeIn(folder, kConfigFolder, [](const QString&) { return false; });
}

std::string newYearWorkPrefix(const std::string& name) { return "." + name + ".evnyitas-"; }

std::vector<fs::path> unfinishedNewYears(const fs::path& parent, const std::string& name) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = newYearWorkPrefix(name);
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string file = path.filename().string();
        struct stat st {};
        if (!file.starts_with(prefix) || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (!matches(kNewYearParent, QString::fromStdString(file), Kind::Folder) || held(path, O_DIRECTORY)) continue;
        found.push_back(path);
    }
    return found;
}

bool isLeftover(const std::string& fileName, bool folder) {
    const QString name = QString::fromStdString(fileName);
    const Kind kind = folder ? Kind::Folder : Kind::File;
    return matches(kProgramFolder, name, kind) || matches(kCompanyFolder, name, kind) ||
           matches(kNavFolder, name, kind) || matches(kBackupFolder, name, kind) ||
           (!folder && programTemporary(name));
}

}  // namespace leftovers
