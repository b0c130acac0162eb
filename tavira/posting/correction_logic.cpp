#include "correction_logic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <span>
#include <utility>

#include "books/journal.h"
#include "books/links.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "platform/file_writer.h"
#include "tables/layouts.h"
#include "tables/schema.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;

namespace correction {

namespace {

bool blank(std::string_view raw) { return raw.find_first_not_of(' ') == std::string_view::npos; }

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A whole-number field's value, nullopt when the field is blank.
std::optional<int64_t> numberAt(const tables::Table& t, uint32_t r, int field) {
    if (blank(t.raw(r, field))) return std::nullopt;
    return t.getInt(r, field);
}

[[noreturn]] void ioFailure(const std::string& what, const fs::path& p) {
    throw tables::TableError(what + " (" + p.string() + "): " + std::strerror(errno));
}

void syncFile(const fs::path& p) {
    const platform::SyncResult sync = platform::syncFile(p);
    if (sync.error == 0) return;
    errno = sync.error;  // what ioFailure names
    ioFailure(sync.opened ? "Írási hiba" : "Nem nyitható meg", p);
}

// Copies a file's bytes over target and puts them on the disk.
void copyFileSynced(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) ioFailure("Nem olvasható", from);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        ioFailure("Nem hozható létre", to);
    }
    const platform::CopyResult copied = platform::copyBytes(in, out);
    int error = copied.error;
    if (error == 0 && ::fsync(out) != 0) error = errno;
    ::close(in);
    ::close(out);
    errno = error;  // what ioFailure names
    if (error != 0) ioFailure("Másolási hiba", to);
}

// A second name for a file: a hard link, or a copy where the folder has no links.
void keepUnderName(const fs::path& file, const fs::path& name) {
    if (::link(file.c_str(), name.c_str()) == 0) return;
    if (errno == EEXIST) ioFailure("A mentés neve foglalt", name);
    copyFileSynced(file, name);
}

// A rename, a new file's mode and a folder's sync, each failing in Hungarian.
void renameTo(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) ioFailure("Nem nevezhető át " + to.filename().string() + " névre", from);
}
void sameMode(const fs::path& file, const fs::path& like) {
    struct stat st {};
    if (::stat(like.c_str(), &st) != 0) ioFailure("Nem olvasható", like);
    if (::chmod(file.c_str(), st.st_mode & 07777) != 0) ioFailure("A jogai nem állíthatók be", file);
}
void syncFolder(const fs::path& folder) {
    const platform::SyncResult sync = platform::syncFolder(folder);
    if (sync.error == 0) return;
    errno = sync.error;
    ioFailure(sync.opened ? "A könyvtár nem írható a lemezre" : "A könyvtár nem nyitható meg", folder);
}

// A file of the folder by its name in any letter case, removed when present;
// failures are left to the step that needs the name.
void removeLeftover(const fs::path& file) {
    if (auto p = tables::resolvePath(file)) {
        std::error_code ec;
        fs::remove(*p, ec);
    }
}

}  // namespace

int64_t wholeNumberOr(const QString& text, int64_t fallback) {
    const std::string s = text.trimmed().toStdString();
    int64_t value = 0;
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    if (begin != end && *begin == '+') ++begin;
    auto [p, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || p != end || begin == end) return fallback;
    return value;
}

// ---- Undoing the settlements of one line

bool unlinkLine(tables::Table& journal, int64_t posting, int64_t line) {
    const auto r = books::findLine(journal, posting, line);
    if (!r) return false;
    books::unlinkLine(journal, *r);
    return true;
}

// ---- Partner change

void setPartner(tables::Table& journal, uint32_t recno, int64_t partnerCode) {
    tables::Record rec = journal.record(recno);
    rec.set("partnerkod", tables::Value(static_cast<long long>(partnerCode)));
    journal.update(recno, rec);
}

void removePartnerAndSettlements(tables::Table& journal, uint32_t recno) {
    // Earlier this removed only the line's own links and settled sum: its
    // flag stayed, and its counterparts kept links to a line that no longer
    // named them.  Both sides are undone now, as the unlinking does, with its
    // note, and the line loses its partner in the same write.
    books::unlinkLine(journal, recno, true);
}

std::vector<uint32_t> postingLinesFrom(const tables::Table& journal, uint32_t recno) {
    const int number = journal.requireField("iktatoszam");
    std::vector<uint32_t> lines;
    const auto posting = numberAt(journal, recno, number);
    for (uint32_t r = recno; r < journal.recordCount(); ++r) {
        if (journal.isDeleted(r)) continue;
        if (numberAt(journal, r, number) != posting) break;
        lines.push_back(r);
    }
    return lines;
}

StepperLine stepperLine(const tables::Table& journal, uint32_t recno, bool firstLine) {
    StepperLine s;
    s.recno = recno;
    s.code = firstLine ? -1 : 0;
    const tables::Value partner = journal.get(recno, "partnerkod");
    if (!partner.isNull()) {
        s.code = partner.asInt();
    } else if (!trimmed(journal.get(recno, "afatipus").asText()).empty()) {
        s.noPartner = true;
        s.code = 0;
    }
    s.gross = journal.get(recno, "osszeg").asInt() + journal.get(recno, "afa").asInt();
    s.waits = s.code >= 0;
    return s;
}

std::optional<std::vector<StepperLine>> stepperLines(const tables::Table& journal, int64_t posting) {
    const auto head = books::findLine(journal, posting, 1);
    if (!head) return std::nullopt;
    std::vector<StepperLine> steps;
    for (uint32_t r : postingLinesFrom(journal, *head)) steps.push_back(stepperLine(journal, r, steps.empty()));
    return steps;
}

std::optional<std::string> partnerName(const tables::Table& partners, int64_t code) {
    const int field = partners.requireField("partnerkod");
    for (uint32_t r = 0; r < partners.recordCount(); ++r) {
        if (partners.isDeleted(r) || numberAt(partners, r, field) != code) continue;
        return trimmed(partners.get(r, "nev").asText());
    }
    return std::nullopt;
}

// ---- Amount search

std::string amountSearchFilter(const QString& typed) {
    const std::string n = std::to_string(wholeNumberOr(typed, -1));
    return "osszeg=" + n + " or afa=" + n;
}

// ---- Swap

fs::path swapWorkCopyPath(const fs::path& journal) { return journal.parent_path() / std::string(layout::kSwapCopy); }

void makeSwapWorkCopy(const fs::path& journal) {
    const fs::path copy = swapWorkCopyPath(journal);
    for (const char* ext : {".mdx", ".dbf", ".dbt"}) {
        if (auto p = tables::resolvePath(fs::path(copy).replace_extension(ext))) {
            std::error_code ec;
            fs::remove(*p, ec);
            if (ec) throw fs::filesystem_error("A munkapéldány nem törölhető", *p, ec);
        }
    }
    tables::copyTable(journal, copy);
}

std::optional<int64_t> lastPostingNumber(const tables::Table& journal) {
    const auto last = books::lastLine(journal);
    if (!last) return std::nullopt;
    return numberAt(journal, *last, journal.requireField("iktatoszam"));
}

std::string exchangeLinkPostings(const std::string& memo, int64_t a, int64_t b) {
    std::string out;
    bool changed = false;
    for (const std::string& line : books::memoLines(memo)) {
        auto links = layout::parseLinks(line);
        if (links.size() == 1 && (links[0].posting == a || links[0].posting == b)) {
            links[0].posting = links[0].posting == a ? b : a;
            out += layout::formatLink(links[0]);
            changed = true;
        } else {
            out += line + "\r\n";
        }
    }
    return changed ? out : memo;
}

SwapResult swapLastPosting(const fs::path& requested, int64_t original, int64_t last,
                           const std::function<void(SwapStep)>& onStep) {
    SwapResult result;
    const auto path = tables::resolvePath(requested);
    if (!path) {
        result.outcome = SwapResult::Outcome::NoJournal;
        return result;
    }
    if (original == last) {
        result.outcome = SwapResult::Outcome::SamePosting;
        return result;
    }
    // Exclusive use from the first look to the last rename: nobody writes
    // the journal meanwhile, and nobody reads a half-made one.
    auto journal = tables::Table::open(*path, tables::OpenMode::Exclusive);
    if (journal->cutShort()) throw tables::TableError(journal->report());
    const int number = journal->requireField("iktatoszam");
    const int memo = journal->fieldIndex("rend_tetel");

    // The lines in their new order: the last posting's lines where the
    // original posting's first line was, the original posting's lines at the
    // end, where the deletion of the last posting takes them away.
    std::vector<uint32_t> kept, originalLines, lastLines;
    std::optional<size_t> originalAt;
    for (uint32_t r = 0; r < journal->recordCount(); ++r) {
        if (journal->isDeleted(r)) continue;
        const auto n = numberAt(*journal, r, number);
        if (n == original) {
            if (!originalAt) originalAt = kept.size();
            originalLines.push_back(r);
        } else if (n == last) {
            lastLines.push_back(r);
        } else {
            kept.push_back(r);
        }
    }
    if (originalLines.empty()) result.outcome = SwapResult::Outcome::OriginalNotFound;
    else if (lastLines.empty()) result.outcome = SwapResult::Outcome::LastNotFound;
    else if (lastPostingNumber(*journal) != last) result.outcome = SwapResult::Outcome::LastNotLast;
    if (result.outcome != SwapResult::Outcome::Done) return result;

    // A line as it goes into the new journal: its new number, and its links
    // renumbered as the lines are (the old swap left them naming the lines
    // that used to carry those numbers).
    auto moved = [&](uint32_t r, std::optional<int64_t> newNumber) {
        tables::Record rec = journal->record(r);
        if (newNumber) rec.set(number, tables::Value(static_cast<long long>(*newNumber)));
        if (memo >= 0) {
            const std::string text = journal->get(r, memo).asText();
            const std::string renumbered = exchangeLinkPostings(text, original, last);
            if (renumbered != text) rec.set(memo, tables::Value(renumbered));
        }
        return rec;
    };
    std::vector<tables::Record> records;
    records.reserve(kept.size() + lastLines.size() + originalLines.size());
    for (size_t i = 0; i <= kept.size(); ++i) {
        if (i == *originalAt)
            for (uint32_t r : lastLines) records.push_back(moved(r, original));
        if (i < kept.size()) records.push_back(moved(kept[i], std::nullopt));
    }
    for (uint32_t r : originalLines) records.push_back(moved(r, last));

    // The files.  The old swap emptied the journal and filled it again from
    // the work copy, so a failure or a crash in between lost the journal.
    // Now the new journal is written whole beside the old one first.
    const fs::path folder = path->parent_path();
    std::optional<fs::path> memoPath;
    if (memo >= 0) memoPath = tables::siblingFile(*path, "dbt");
    const fs::path newTable = folder / std::string(kSwapNewJournal);
    const fs::path newMemo = fs::path(newTable).replace_extension(".dbt");
    const fs::path oldTable = folder / std::string(kSwapOldJournal);
    const fs::path oldMemo = fs::path(oldTable).replace_extension(".dbt");
    for (const fs::path& p : {newTable, newMemo, oldTable, oldMemo}) removeLeftover(p);

    auto step = [&](SwapStep s) {
        if (onStep) onStep(s);
    };
    bool madeNew = false, keptOldTable = false, keptOldMemo = false, memoRenamed = false, tableRenamed = false;
    try {
        madeNew = true;  // from here on the new pair may exist in part
        tables::Table::create(newTable, journal->fields(), journal->languageByte());
        // The new memo file begins as the old one and only grows, so the old
        // table reads correctly with it too.
        if (memoPath) copyFileSynced(*memoPath, newMemo);
        {
            auto fresh = tables::Table::open(newTable, tables::OpenMode::Exclusive);
            const size_t half = records.size() / 2;
            fresh->appendBatch(std::span<const tables::Record>(records.data(), half));
            step(SwapStep::NewJournalHalfWritten);
            fresh->appendBatch(std::span<const tables::Record>(records.data() + half, records.size() - half));
            // The original posting goes as a deleted posting goes: its
            // counterparts lose their links to it (the old swap left them).
            result.linesRemoved = books::deleteTrailingPosting(*fresh, last);
        }
        // The new pair may be used by whoever could use the old one.
        sameMode(newTable, *path);
        if (memoPath) sameMode(newMemo, *memoPath);
        syncFile(newTable);
        if (memoPath) syncFile(newMemo);

        keepUnderName(*path, oldTable);
        keptOldTable = true;
        if (memoPath) {
            keepUnderName(*memoPath, oldMemo);
            keptOldMemo = true;
        }
        syncFolder(folder);
        step(SwapStep::NewJournalWritten);

        if (memoPath) {
            renameTo(newMemo, *memoPath);
            memoRenamed = true;
            syncFolder(folder);
        }
        step(SwapStep::MemoRenamed);
        renameTo(newTable, *path);
        tableRenamed = true;
        // Only with the folder on the disk is the new journal the journal.
        syncFolder(folder);
    } catch (const std::exception& e) {
        // The old pair back at its names, byte for byte, and the new pair gone.
        bool back = true;
        const auto undo = [&](bool ok) { back = back && ok; };
        if (tableRenamed) undo(::rename(oldTable.c_str(), path->c_str()) == 0);
        else if (keptOldTable) ::unlink(oldTable.c_str());
        if (memoRenamed) undo(::rename(oldMemo.c_str(), memoPath->c_str()) == 0);
        else if (keptOldMemo) ::unlink(oldMemo.c_str());
        if (madeNew) {
            if (!tableRenamed) ::unlink(newTable.c_str());
            if (!memoRenamed) ::unlink(newMemo.c_str());
        }
        undo(platform::syncFolder(folder).error == 0);
        if (back)
            throw tables::TableError("A csere nem sikerült, a napló a csere előtti állapotában maradt: " +
                                     std::string(e.what()));
        throw tables::TableError("A csere nem sikerült, és a napló visszaállítása sem sikerült teljesen (" +
                                 std::string(e.what()) + "). A régi napló a(z) " + oldTable.string() + " és " +
                                 oldMemo.string() + " néven megvan; ne dolgozzon tovább, amíg helyre nem állítják.");
    }
    // The new journal is in place; the backup names and a stale index go.
    std::error_code ec;
    fs::remove(oldTable, ec);
    if (keptOldMemo) fs::remove(oldMemo, ec);
    if (auto mdx = tables::siblingFile(*path, "mdx")) fs::remove(*mdx, ec);
    result.linesMoved = static_cast<int>(lastLines.size());
    return result;
}

}  // namespace correction
