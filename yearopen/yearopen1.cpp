/*
 * Opens a new bookkeeping year from the folder the program runs in. Start checks that no
 * unfinished run or half-done operation is in the way, stops the bookkeeping program, and copies
 * the old year's folder into a sibling with a temporary name, locked and marked unfinished. It
 * then closes the old year in each company folder if asked, posts opening entries and resets
 * settings in the copy, and renames the copy to the chosen name before removing its mark.
 * current_folder, work_, target_, oldTree_ and runMark_ carry the run's state between these steps,
 * and a failure removes the copy only when its note carries this run's mark.
 */
#include "yearopen1.h"

#include <QApplication>
#include <algorithm>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QVBoxLayout>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "books/intent_note.h"
#include "books/journal.h"
#include "books/leftovers.h"
#include "books/year_change.h"
#include "platform/qt_texts.h"
#include "platform/desktop_entry.h"
#include "platform/dialogs.h"
#include "platform/file_writer.h"
#include "platform/processes.h"
#include "platform/update_files.h"
#include "platform/update_server.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "tables/paths.h"
#include "tables/schema.h"

namespace yearopen {

namespace fs = std::filesystem;
namespace layout = tables::layout;
namespace dialogs = platform::dialogs;

namespace {

// Converts through toStdString, so the path's bytes are the string's UTF-8 form.
fs::path toPath(const QString& s) { return fs::path(s.toStdString()); }

// Gives a widget its object name and hands it back, so each widget is made and named in one
// expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// The three account fields start at 493, 492 and 491, and Edit5 is read-only, so the year it shows
// is set only by FormCreate. The signals are connected before FormCreate runs, so the text it sets
// already reaches Edit5Change.
TForm2::TForm2(const QString& folder, QWidget* parent) : QWidget(parent), current_folder(folder) {
    setObjectName(QStringLiteral("Form2"));
    auto* form = new QFormLayout;
    Edit5 = named(new QLineEdit, "Edit5");
    Edit5->setReadOnly(true);
    Edit1 = named(new QLineEdit, "Edit1");
    Edit2 = named(new QLineEdit(QStringLiteral("493")), "Edit2");
    Edit3 = named(new QLineEdit(QStringLiteral("492")), "Edit3");
    Edit4 = named(new QLineEdit(QStringLiteral("491")), "Edit4");
    DateTimePicker1 = named(new QDateEdit, "DateTimePicker1");
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    DateTimePicker1->setCalendarPopup(true);
    platform::useHungarianCalendar(DateTimePicker1);
    CheckBox1 = named(new QCheckBox(QStringLiteral("     Aktuális év zárótételek")), "CheckBox1");
    CheckBox2 = named(new QCheckBox(QStringLiteral("Következő év nyitótételek")), "CheckBox2");
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    ProgressBar2 = named(new QProgressBar, "ProgressBar2");
    Label1 = named(new QLabel, "Label1");
    Label2 = named(new QLabel, "Label2");
    Label2->setAlignment(Qt::AlignCenter);
    Button1 = named(new QPushButton(QStringLiteral("Start")), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Kilépés")), "Button2");
    form->addRow(QStringLiteral("Megnyitandó év"), Edit5);
    form->addRow(Label1, Edit1);
    form->addRow(QStringLiteral("Eredmény számlaszáma"), Edit2);
    form->addRow(QStringLiteral("Záró számlaszám"), Edit3);
    form->addRow(QStringLiteral("Nyitó számlaszám"), Edit4);
    form->addRow(QStringLiteral("Nyitás dátuma"), DateTimePicker1);
    form->addRow(CheckBox1);
    form->addRow(CheckBox2);
    form->addRow(ProgressBar1);
    form->addRow(ProgressBar2);
    form->addRow(Label2);
    form->addRow(Button1, Button2);
    setLayout(form);
    connect(Edit5, &QLineEdit::textChanged, this, &TForm2::Edit5Change);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    FormCreate();
}

// Defaults: old_year is the current year minus 2001 and new_year the current year minus 2000. A
// settings row for the current year overrides them with its own text and that number plus one.
// Text outside 0..98 disables Start instead. A one-digit year is padded, so a row holding "5"
// keeps old_year "5", gives new_year "06", and Edit5 shows "2006".
void TForm2::FormCreate() {
    DateTimePicker1->setDate(QDate::currentDate());
    const int year = QDate::currentDate().year();
    old_year = QString::number(year - 2001);
    new_year = QString::number(year - 2000);
    try {
        // resolvePath yields nothing when the settings file is missing, and the defaults then
        // stay.
        if (auto path = tables::resolvePath(toPath(current_folder) / std::string(layout::kSettings))) {
            auto settings = tables::Table::open(*path, tables::OpenMode::ReadOnly);
            tables::Cursor c(*settings);
            if (c.locate({{"megnevezes", std::string(layout::settings::kCurrentYear)}})) {
                const QString text =
                    QString::fromStdString(settings->get(c.recno(), "szoveg").asText()).trimmed();
                const auto number = books::wholeNumber(text);
                // The upper limit of 98 keeps the new year, the number plus one, within two
                // digits.
                if (!number || *number < 0 || *number > 98) {
                    dialogs::error(this, QStringLiteral("A beállítások \"aktuális év\" sora nem évszám: \"%1\". "
                                                        "Az évnyitás nem indítható.")
                                             .arg(text));
                    Button1->setEnabled(false);
                } else {
                    old_year = text;
                    new_year = QString::number(*number + 1);
                }
            }
        }
    } catch (const std::exception& e) {
        // A settings table that cannot be read keeps the defaults; only the message is shown.
        dialogs::error(this, QString::fromStdString(tables::userText(e.what())));
    }
    if (new_year.size() < 2) new_year.prepend(u'0');
    Edit5->setText(QStringLiteral("20") + new_year);
    // Called directly as well, so the dependent fields are filled even when setText left the text
    // unchanged.
    Edit5Change();
}

// Takes the two digits after the century, so "2025" gives new_year "25", and derives the title,
// the label and a target folder beside the current one: from /data/tavira2024 the target becomes
// /data/tavira2025.
void TForm2::Edit5Change() {
    new_year = Edit5->text().trimmed().mid(2, 2);
    setWindowTitle(QStringLiteral("20") + new_year + QStringLiteral("-es évnyitás"));
    // The new year's folder is beside the current program folder.
    const QString parent = QFileInfo(QDir::cleanPath(current_folder)).absolutePath();
    Edit1->setText(QDir(parent).filePath(QStringLiteral("tavira20") + new_year));
    // The whole path in sight (up to most of a small screen's width).
    Edit1->setMinimumWidth(std::min(Edit1->fontMetrics().horizontalAdvance(Edit1->text()) + 24, 800));
    Label1->setText(QStringLiteral("20") + new_year + QStringLiteral(" évi könyvtár neve"));
}

// Shows a step and lets the window repaint while a run is in progress; user input is held back so
// no click reaches the form meanwhile.
void TForm2::status(const QString& text) {
    Label2->setText(text);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Runs the whole opening. Before anything is written it checks, in this order: unfinished marks in
// the target and in the current folder, leftovers of stopped runs, an empty or existing target, a
// target inside the old folder, the running bookkeeping program, and half-done operations. The
// closing runs on the old folder before current_folder switches to the copy, so closing entries
// stay in the old year even when the opening later fails.
void TForm2::Button1Click() {
    const QString target = Edit1->text().trimmed();
    const QString absoluteTarget = QDir::cleanPath(QDir(current_folder).absoluteFilePath(target));
    // A folder left by a run that did not end: the user is told what to do.
    if (!target.isEmpty() && QFileInfo::exists(QDir(absoluteTarget).filePath(QString::fromLatin1(kUnfinishedNote)))) {
        dialogs::message(this, unfinishedText(absoluteTarget));
        return;
    }
    // Nor does a run start from such a folder: its mark is not copied, so
    // the new year would look whole.
    if (QFileInfo::exists(QDir(current_folder).filePath(QString::fromLatin1(kUnfinishedNote)))) {
        dialogs::message(this, unfinishedText(QDir::cleanPath(current_folder)));
        return;
    }
    // What a stopped run left of this folder under its temporary name goes,
    // marked or not yet: it never held a whole year, and no run holds it.
    for (const fs::path& left : leftovers::unfinishedNewYears(toPath(QFileInfo(absoluteTarget).absolutePath()),
                                                             QFileInfo(absoluteTarget).fileName().toStdString())) {
        std::error_code ec;
        fs::remove_all(left, ec);
        if (ec || fs::exists(left)) {
            dialogs::message(this, unfinishedText(QString::fromStdString(left.string())));
            return;
        }
    }
    if (target.isEmpty() || QFileInfo::exists(target)) {
        dialogs::message(this, QStringLiteral("A megadott könyvtár már létezik. Évnyitás csak új könyvtárba lehetséges"));
        return;
    }
    const QString source = QDir(current_folder).canonicalPath();
    // Only targets strictly under the old folder are refused; the added slash keeps a sibling such
    // as /data/tavira2024b from matching /data/tavira2024.
    if (absoluteTarget.startsWith(source + u'/')) {
        dialogs::message(this, QStringLiteral("Az új év könyvtára nem lehet a régi év könyvtárán belül"));
        return;
    }
    // If the bookkeeping program cannot be stopped, Start ends here, before anything has been
    // written.
    if (!KillTask(taskName)) return;
    // An operation that a crash (or the stop above) left half done is
    // completed by the bookkeeping program; neither year may start from it.
    const QStringList notes = pendingNotes(current_folder);
    if (!notes.isEmpty()) {
        dialogs::message(this, QStringLiteral("Egy könyvelési művelet félbeszakadt, és még nincs befejezve:\n%1\n"
                                              "Nyissa meg ezt a céget a könyvelőprogramban (az befejezi a műveletet), "
                                              "majd indítsa újra az évnyitást.")
                                   .arg(notes.join(u'\n')));
        return;
    }
    status(QStringLiteral("Adatok másolása"));
    Button2->setVisible(false);
    // target_ lets shown() put this name in place of the temporary folder's path in messages.
    target_ = absoluteTarget;
    // On failure CopyDir has already shown its message and cleaned up, so only the form is
    // restored here.
    if (!CopyDir(current_folder, absoluteTarget)) {
        Button2->setVisible(true);
        status(QString());
        return;
    }
    const QString oldFolder = current_folder;
    bool closing = false;
    bool named = false;  // the new year has its own name
    try {
        closing = CheckBox1->isChecked();
        // current_folder is still the old folder here, so the closing walks the old year.
        zarofilekereses(current_folder + QStringLiteral("/sz_tavir.dbf"));
        // From here the opening works in the copy under its temporary name; oldTree_ lets yearopen
        // find each company's old journal.
        current_folder = work_;
        status(QStringLiteral("Adatok módosítása   "));
        oldTree_ = oldFolder;
        nyitofilekereses(current_folder + QStringLiteral("/sz_tavir.dbf"));
        // The new year is whole: it takes its name, and loses the note.
        named = true;
        finishNewYear(absoluteTarget);
        current_folder = absoluteTarget;
    } catch (const std::exception& e) {
        current_folder = oldFolder;
        // work_ follows the rename in finishNewYear, so left is the named folder once the rename
        // is done, and the temporary folder before that.
        const QString left = fs::exists(toPath(work_)) ? work_ : absoluteTarget;
        // A folder that already has its name is not removed: "-" marks that no removal was tried,
        // so the message only asks the user to delete it. An empty result from removeNewTree means
        // the folder was removed.
        const QString removal = named && left == absoluteTarget ? QStringLiteral("-") : removeNewTree(left);
        // Releases the lock taken in CopyDir once the folder has been removed or left in place.
        if (workHold_ >= 0) ::close(workHold_);
        workHold_ = -1;
        QString text = QStringLiteral("Az évnyitás hibával leállt:\n%1\n").arg(QString::fromStdString(tables::userText(e.what())));
        text += removal.isEmpty()
                    ? QStringLiteral("Az új év félkész könyvtárát (%1) az évnyitás törölte.").arg(left)
                    : (removal == QStringLiteral("-") ? QString() : removal + u'\n') + unfinishedText(left);
        // With closing chosen, the old companies may already hold closing entries, and a failure
        // does not take them back.
        text += closing ? QStringLiteral("\nA régi év már lezárt cégeinél a zárótételek megmaradnak; az újabb futás "
                                         "ezeknél azt jelzi, hogy az év már korábban le lett zárva.")
                        : QStringLiteral("\nA régi év adatai változatlanok.");
        dialogs::error(this, text);
        Button2->setVisible(true);
        status(QString());
        return;
    }
    // Start stays hidden after success, since current_folder now names the new year.
    Button1->setVisible(false);
    // The downloads and the shortcut go into current_folder, which is now the new year's folder.
    downloads();
    desktopIcon(current_folder + QStringLiteral("/tavira"), QString(), QStringLiteral("Tavira 20") + new_year);
    Button2->setVisible(true);
    status(QStringLiteral("Átalakítás befejezve"));
}

void TForm2::Button2Click() { close(); }

// Returns true when stopPrograms reports success; otherwise it tells the user to quit the program
// and returns false.
bool TForm2::KillTask(const QString& name) {
    if (platform::processes::stopPrograms(name)) return true;
    dialogs::message(this, QStringLiteral("A könyvelőprogram még fut, és nem sikerült leállítani. "
                                          "Lépjen ki belőle, majd indítsa újra az évnyitást."));
    return false;
}

QString TForm2::unfinishedText(const QString& target) const {
    return QStringLiteral("A(z) %1 könyvtár egy félbeszakadt évnyitás befejezetlen könyvtára, "
                          "amely nem használható. Törölje ezt a könyvtárat, majd indítsa újra az évnyitást.")
        .arg(target);
}

// Lists, at any depth under folder, the files that books::pendingNote recognises. The
// unfinished-year note is left out because Start checks it separately. A directory error ends the
// walk, and the list gathered so far is returned.
QStringList TForm2::pendingNotes(const QString& folder) const {
    QStringList notes;
    std::error_code ec;
    const fs::path root = toPath(folder);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_directory(ec) && books::pendingNote(name) && name != kUnfinishedNote)
            notes << QString::fromStdString(it->path().string());
    }
    return notes;
}

// Copies source into a new folder next to target with a temporary name and returns true. On
// failure it shows why, removes what it made where it can, and returns false. work_, workHold_ and
// runMark_ are set here for the later steps.
bool TForm2::CopyDir(const QString& source, const QString& target) {
    const fs::path from = toPath(source);
    const fs::path named = toPath(target);
    fs::path to;
    QString failure;
    bool made = false, marked = false;
    try {
        std::error_code ec;
        // An error here is not checked; mkdtemp below then fails and reports it.
        if (named.has_parent_path()) fs::create_directories(named.parent_path(), ec);
        // A folder of its own under a temporary name, made now (never one that
        // appeared meanwhile), held by this run and marked as unfinished until
        // the run ends; it takes the old year's folder's permissions.
        std::string name = (named.parent_path() / (leftovers::newYearWorkPrefix(named.filename().string()) + "XXXXXX")).string();
        // mkdtemp replaces the six X's with a unique suffix and creates the folder with mode 0700,
        // failing rather than reusing a folder that exists.
        if (::mkdtemp(name.data()) == nullptr) throw platform::WriteError(named.string() + ": " + std::strerror(errno));
        to = name;
        work_ = QString::fromStdString(to.string());
        made = true;
        // The descriptor and its lock stay held until the run ends; if the open or the lock fails,
        // the run goes on.
        workHold_ = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (workHold_ >= 0) ::flock(workHold_, LOCK_EX | LOCK_NB);
        struct stat st {};
        // Owner read, write and search are always added so this run can fill the copy: an old
        // folder of 0550 gives 0750, and 0700 is used when stat fails.
        const mode_t folderMode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) | S_IRWXU : 0700;
        if (::chmod(to.c_str(), folderMode) != 0) throw platform::WriteError(to.string() + ": " + std::strerror(errno));
        // The mark is the process id and the time in milliseconds; removeNewTree deletes a folder
        // only when its note ends with this line.
        runMark_ = QStringLiteral("%1 %2").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch());
        // The note gets the folder's mode without execute bits, so 0750 gives 0640.
        books::intent_note::write(to / kUnfinishedNote,
                                  (QStringLiteral("Évnyitás folyamatban, a régi év könyvtára: %1\n%2\n").arg(source, runMark_))
                                      .toStdString(),
                                  folderMode & 0666);
        marked = true;
        // The companies' journals are made empty, not copied: the opening
        // would only empty them, and makes its posting from the old year's.
        std::vector<fs::path> journals;
        // Returns true for entries not to copy: whatever books::leftOutOfNewYear names, and each
        // file of a company's journal. Of those files, only the .dbf ones are recorded, to be made
        // empty below.
        const auto skip = [&](const fs::path& relative, bool folder) {
            if (books::leftOutOfNewYear(relative, folder)) return true;
            if (folder || !books::journalOfCompany(from, relative)) return false;
            if (tables::lowerAscii(relative.extension().string()) == ".dbf")
                journals.push_back(relative);
            return true;
        };
        platform::copyTree(from, to, skip,
                           [this](int files) { status(QStringLiteral("Adatok másolása (%1 fájl)").arg(files)); });
        // Each journal is recreated from the old one rather than copied with its records.
        for (const fs::path& journal : journals) {
            try {
                tables::copyTableEmpty(from / journal, to / journal);
            } catch (const tables::TableError&) {
                // A journal that cannot be read as a table goes over as it is,
                // for the opening to name.
                tables::copyTable(from / journal, to / journal);
            }
            // The new journal and its memo file get the old ones' modes.
            for (const char* extension : {".dbf", ".dbt"}) {
                const auto old = tables::resolvePath(fs::path(from / journal).replace_extension(extension));
                const auto made = tables::resolvePath(fs::path(to / journal).replace_extension(extension));
                struct stat js {};
                if (old && made && ::stat(old->c_str(), &js) == 0 && ::chmod(made->c_str(), js.st_mode & 07777) != 0)
                    throw platform::WriteError(made->string() + ": " + std::strerror(errno));
            }
        }
        return true;
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    QString text = QStringLiteral("A könyvtár másolása nem sikerült, az évnyitás leállt; a régi év adatai változatlanok.\n%1")
                       .arg(failure);
    // Before the note exists nothing has been copied into the folder, so only a marked folder goes
    // through removeNewTree.
    if (marked) {
        const QString removal = removeNewTree(work_);
        if (!removal.isEmpty()) text += u'\n' + removal + u'\n' + unfinishedText(work_);
    } else if (made) {
        ::rmdir(to.c_str());  // made empty just now; it goes only if still empty
    }
    if (workHold_ >= 0) ::close(workHold_);
    workHold_ = -1;
    dialogs::message(this, text);
    return false;
}

// Puts the target's path in place of the temporary folder's in a message, so a company path is
// shown under tavira2025 rather than under the temporary name.
QString TForm2::shown(QString text) const {
    if (!work_.isEmpty() && !target_.isEmpty() && work_ != target_) text.replace(work_, target_);
    return text;
}

// Renames the filled temporary folder to target, then syncs the parent folder so the new name is
// on disk before the note marking it unfinished is removed. A crash in between leaves a named
// folder that still carries its note. work_ follows the rename at once, so Start's error handling
// finds the named folder, and any error is thrown only after the lock is released.
void TForm2::finishNewYear(const QString& target) {
    const fs::path work = toPath(work_);
    const fs::path named = toPath(target);
    // The name is taken only when no folder holds it: a folder that appeared
    // meanwhile is never replaced.
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0)
        throw tables::TableError(named.string() + ": " + std::strerror(errno));
    work_ = target;
    int error = platform::syncFolder(named.parent_path()).error;
    // Named, the new year still holds its note until that goes too.
    const fs::path note = named / kUnfinishedNote;
    if (!error) error = books::intent_note::remove(note, books::intent_note::Removal::Synced);
    if (workHold_ >= 0) ::close(workHold_);
    workHold_ = -1;
    if (error) throw tables::TableError(note.string() + ": " + std::strerror(error));
}

// Returns an empty string after removing the run's folder, or a message when the folder is left.
QString TForm2::removeNewTree(const QString& target) {
    const fs::path root = toPath(target);
    const fs::path note = root / kUnfinishedNote;
    // Only the folder that this run made: its note holds this run's mark.
    const books::intent_note::Contents own = books::intent_note::read(note, books::kUnfinishedYearNoteLimit);
    // An empty runMark_ (no folder made in this run), a symlink, an unreadable or empty note, or a
    // last line other than runMark_ leaves the folder untouched.
    if (runMark_.isEmpty() || fs::is_symlink(root) || !own.readable || own.lines.empty() ||
        own.lines.back() != runMark_.toStdString())
        return QStringLiteral("Az új év könyvtárát az évnyitás nem törölte, mert nem ismeri fel a sajátjaként.");
    // Everything but the note first: what is left of a failed removal stays marked.
    std::error_code ec;
    std::vector<fs::path> entries;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::end(it); it.increment(ec))
        if (it->path().filename() != kUnfinishedNote) entries.push_back(it->path());
    // The first error, including one from the listing, stops the removal, so the note and the
    // folder stay from then on.
    for (const fs::path& entry : entries)
        if (!ec) fs::remove_all(entry, ec);
    if (!ec) fs::remove(note, ec);
    if (!ec) fs::remove(root, ec);
    if (ec)
        return QStringLiteral("Az új év könyvtárát nem sikerült törölni (%1).").arg(QString::fromStdString(ec.message()));
    return QString();
}

// Visits each entry of the folder that holds path and recurses into real subfolders; the file part
// of path only names the folder, so the recursion appends sz_tavir.dbf to reach a subfolder.
// Symlinked folders are not entered but visited like files. visit gets the folder with a trailing
// slash and the lowercased name, so matching is case-insensitive.
template <typename Visit>
void TForm2::walk(const QString& path, Visit&& visit) {
    const QString folder = QFileInfo(path).path();
    const fs::path dir = toPath(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // Dot-named entries are skipped, folders among them.
        if (name.empty() || name[0] == '.') continue;
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            walk(QString::fromStdString((entry.path() / "sz_tavir.dbf").string()), visit);
            continue;
        }
        visit(folder + u'/', QString::fromStdString(name).toLower());
    }
}

// Visits each old-year folder that holds sz_tavir.dbf and, with CheckBox1 set, closes that
// company's year there; without it only the status changes.
void TForm2::zarofilekereses(const QString& path) {
    walk(path, [this](const QString& folder, const QString& name) {
        if (name != QStringLiteral("sz_tavir.dbf")) return;
        status(QStringLiteral("Évzárás\n\r(") + folder + u')');
        if (CheckBox1->isChecked()) evzaras(folder);
    });
}

// In the copy, opens the year for each folder with sz_tavir.dbf, then deletes that folder's listed
// files. An m1adatok.dbf found by the walk gets the new year's settings.
void TForm2::nyitofilekereses(const QString& path) {
    walk(path, [this](const QString& folder, const QString& name) {
        if (name == QStringLiteral("sz_tavir.dbf")) {
            status(QStringLiteral("Évnyitás\n\r(") + shown(folder) + u')');
            yearopen(folder);
            file_karbantartas(folder);
        } else if (name == QStringLiteral("m1adatok.dbf")) {
            adatok(folder + QStringLiteral("m1adatok.dbf"));
        }
    });
}

// Closes the year in the old company folder with the result and closing accounts, the chosen date
// and old_year; ProgressBar1 follows the progress, and an already closed year is only reported.
void TForm2::evzaras(const QString& folder) {
    books::ClosingInput input{Edit2->text().trimmed(), Edit3->text().trimmed(), DateTimePicker1->date(), old_year};
    const auto result = books::closeYear(toPath(folder), input, [this](int done, int total) {
        ProgressBar1->setMaximum(total);
        ProgressBar1->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (result == books::ClosingResult::AlreadyClosed)
        dialogs::message(this, QString::fromUtf8(books::kAlreadyClosed));
}

void TForm2::yearopen(const QString& folder) {
    books::OpeningInput input;
    input.posting.openingAccount = Edit4->text().trimmed();
    input.posting.date = DateTimePicker1->date();
    input.writeEntries = CheckBox2->isChecked();
    // The old year's journal as it was: the closing's backup of it, or the
    // journal itself where the year was not closed.
    const QString company = QDir(oldTree_).filePath(QDir(current_folder).relativeFilePath(folder));
    input.source = toPath(QDir(company).filePath(CheckBox1->isChecked() ? old_year + QStringLiteral("sz_tavir.dbf")
                                                                         : QStringLiteral("sz_tavir.dbf")));
    const QStringList errors = books::openYear(toPath(folder), input, [this](int done, int total) {
        ProgressBar2->setMaximum(total);
        ProgressBar2->setValue(done);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Each error of the opening is shown with the final path and does not stop the run.
    for (const QString& e : errors) dialogs::message(this, shown(e));
}

// Sets the month to 1 and the current year to new_year (e.g. "25") in the settings table. Each
// key's row is updated, or appended when missing. The table is opened exclusively, and a file that
// does not resolve is left alone.
void TForm2::adatok(const QString& settingsFile) {
    auto path = tables::resolvePath(toPath(settingsFile));
    if (!path) return;
    auto settings = tables::Table::open(*path, tables::OpenMode::Exclusive);
    auto put = [&](std::string_view key, const char* field, const tables::Value& value) {
        tables::Cursor c(*settings);
        if (c.locate({{"megnevezes", std::string(key)}})) {
            tables::Record r = settings->record(c.recno());
            r.set(field, value);
            settings->update(c.recno(), r);
        } else {
            tables::Record r = settings->blankRecord();
            r.set("megnevezes", key);
            r.set(field, value);
            settings->append(r);
        }
    };
    put(layout::settings::kCurrentMonth, "ertek1", 1);
    put(layout::settings::kCurrentYear, "szoveg", new_year.toStdString());
}

void TForm2::file_karbantartas(const QString& folder) {
    // Deletes, in the company folder, the files these patterns match; removal failures are not
    // reported.
    for (const char* pattern : {"*.tmp", "*.ndx", "*.prn", "_*.db*", "*.ver"})
        Deletefiles(folder, QString::fromLatin1(pattern));
    // The old year's backups: ZIP archives now, RAR archives of earlier years.
    Deletefiles(folder, QStringLiteral("mentes/ment") + old_year + QStringLiteral("*.zip"));
    Deletefiles(folder, QStringLiteral("mentes/ment") + old_year + QStringLiteral("*.rar"));
}

// A pattern with a folder part, such as mentes/ment24*.zip, lists only that subfolder, and deletes
// nothing when it does not resolve. Hidden and system files are matched too, and failed removals
// are ignored.
void TForm2::Deletefiles(const QString& folder, const QString& pattern) {
    const QFileInfo p(pattern);
    QString dir = folder;
    if (p.path() != QStringLiteral(".")) {
        auto resolved = tables::resolvePath(toPath(folder) / p.path().toStdString());
        if (!resolved) return;
        dir = QString::fromStdString(resolved->string());
    }
    QDir d(dir);
    d.setNameFilters({p.fileName()});
    d.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : d.entryList()) QFile::remove(d.filePath(name));
}

// Fetches the three programs into the new year's folder under names prefixed with new_year. The
// first failure is reported and stops the rest, and after a successful connect the connection is
// closed in every case.
void TForm2::downloads() {
    namespace files = platform::update_files;
    // Without update-server.ini no server is used: the new year's folder
    // goes on with the programs copied into it, and nothing is said.
    if (!QFileInfo::exists(platform::UpdateServer::settingsPath())) return;
    platform::UpdateServer server;
    if (!server.connect()) {
        dialogs::message(this, QStringLiteral("Nem sikerült a szerverhez kapcsolódni: ") + server.lastError() +
                                   QStringLiteral("\nAz új év programjai nem töltődtek le; az új év könyvtárában az "
                                                  "oda másolt mostani programok működnek."));
        return;
    }
    for (const QString& name : {files::kYearChangeHelper, files::kTavira, files::kYearOpen}) {
        if (!server.fetchProgram(files::remote(name), current_folder, new_year + name)) {
            dialogs::message(this, QStringLiteral(" A 20") + new_year + QStringLiteral(" évi program letöltése nem sikerült"));
            break;
        }
    }
    server.disconnect();
}

// Writes a desktop shortcut to target; an empty arguments string passes no argument at all, and a
// failure is only reported.
void TForm2::desktopIcon(const QString& target, const QString& arguments, const QString& name) {
    try {
        platform::desktop::writeShortcut(target, arguments.isEmpty() ? QStringList() : QStringList{arguments}, name);
    } catch (const std::exception& e) {
        dialogs::message(this, QStringLiteral("Az asztali parancsikon nem készült el: ") +
                                   QString::fromStdString(e.what()));
    }
}

}  // namespace yearopen
