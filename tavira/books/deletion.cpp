/*
 * Deletes the journal's last posting and steps the current month back, and a note of intent lets
 * an interrupted deletion be completed later. deleteLastPosting works under the journal's write
 * lock. It first finishes any earlier settlement or deletion and checks that the shown posting is
 * still last. It then writes the note (posting and month before), changes the month in the
 * settings table, deletes the lines and removes the note. completeInterruptedDeletion reads that
 * note and repeats the remaining steps, restores the month when another posting followed, or
 * simply drops the note. All reads and writes of the settings month go through changeMonth.
 */
#include "books/deletion.h"

#include <functional>

#include "books/intent_note.h"
#include "books/journal.h"
#include "books/links.h"
#include "books/repairs.h"
#include "books/settlement_note.h"
#include "platform/file_writer.h"
#include "tables/cursor.h"
#include "tables/layouts.h"

namespace deletion {

std::optional<LastLine> lastLine(const tables::Table& journal) {
    const auto r = books::lastLine(journal);
    // A last line without a posting number counts as having no deletable posting.
    if (!r || journal.get(*r, "iktatoszam").isNull()) return std::nullopt;
    return LastLine{*r, journal.get(*r, "iktatoszam").asInt()};
}

int64_t monthAfterDeletion(int64_t currentMonth, std::optional<int64_t> lastLineMonth) {
    // For example, current 5 with a previous-line month of 3 gives 3; current 1 stays 1; with no
    // previous line, or a month of 0 or 13, current 5 stays 5.
    if (currentMonth <= 1 || !lastLineMonth || *lastLineMonth < 1 || *lastLineMonth > 12) return currentMonth;
    return *lastLineMonth;
}

namespace {

// The month of the live line just before the posting's trailing run.
std::optional<int64_t> monthBefore(const tables::Table& journal, const LastLine& last) {
    const int number = journal.requireField("iktatoszam");
    // r starts one past the last line and is decremented in the test, so the loop visits
    // last.recno down to 0 and ends without wrapping the unsigned counter.
    for (uint32_t r = last.recno + 1; r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        // Every live line bearing the posting's number is skipped; a line with no number is not
        // skipped, and its month is taken.
        if (!journal.get(r, number).isNull() && journal.get(r, number).asInt() == last.posting) continue;
        return journal.get(r, "honap").asInt();
    }
    // When no other live line exists, the caller leaves the month unchanged.
    return std::nullopt;
}

// Sets the current month with set(current) -> new month; returns the month it was.
std::optional<int64_t> changeMonth(const std::filesystem::path& settingsFile,
                                   const std::function<int64_t(int64_t)>& set) {
    auto settings = tables::Table::open(settingsFile, tables::OpenMode::Exclusive);
    tables::Cursor c(*settings);
    // Without the current-month row nothing changes, and nullopt tells the caller there was no
    // month.
    if (!c.locate({{"megnevezes", std::string(tables::layout::settings::kCurrentMonth)}})) return std::nullopt;
    const int64_t current = c.getInt("ertek1");
    const int64_t month = set(current);
    // An unchanged month is not written back, so currentMonth, whose set returns its input, only
    // reads.
    if (month == current) return current;
    tables::Record r = settings->record(c.recno());
    // The month is stored as long long, which selects Value's Integer constructor.
    r.set("ertek1", static_cast<long long>(month));
    settings->update(c.recno(), r);
    return current;
}

void stepMonthBack(const std::filesystem::path& settingsFile, std::optional<int64_t> lastLineMonth) {
    // Repeating this step is harmless: once the month equals the previous line's month,
    // monthAfterDeletion returns that month again.
    changeMonth(settingsFile, [&](int64_t current) { return monthAfterDeletion(current, lastLineMonth); });
}

std::optional<int64_t> currentMonth(const std::filesystem::path& settingsFile) {
    // The identity set reads the month without writing it.
    return changeMonth(settingsFile, [](int64_t current) { return current; });
}

// The note lies in the journal's own folder, beside the journal file.
std::filesystem::path noteOf(const tables::Table& journal) { return journal.path().parent_path() / kDeletionNote; }

struct DeletionNote {
    int64_t posting = 0;
    int64_t month = 0;  // the current month before the deletion; 0 when there was none
};

void writeNote(const tables::Table& journal, const DeletionNote& n) {
    try {
        // The note is one line, "POSTING;MONTH", for example "57;4\n".
        books::intent_note::write(noteOf(journal), std::to_string(n.posting) + ";" + std::to_string(n.month) + "\n");
    } catch (const platform::WriteError& e) {
        // The note is written before any change, so this failure refuses the deletion with the
        // journal and the month untouched.
        throw tables::TableError("A könyvelés nem törölhető, mert a törlés jegyzete nem írható. " +
                                 std::string(e.what()));
    }
}

// nullopt when there is no note; a note of posting 0 when it cannot be read.
std::optional<DeletionNote> readNote(const tables::Table& journal) {
    namespace note = books::intent_note;
    const note::Contents c = note::read(noteOf(journal), 4096);  // one line: "POSTING;MONTH"
    // When no note is present there is nothing to complete.
    if (!c.found) return std::nullopt;
    const auto parts = c.readable && c.lines.size() == 1 ? note::fields(c.lines.front(), ';', 2) : std::nullopt;
    const auto posting = parts ? note::number((*parts)[0]) : std::nullopt;
    const auto month = parts ? note::number((*parts)[1]) : std::nullopt;
    // Any damage (not exactly one line, not two number fields, or a posting of 0 or below) reads
    // as posting 0, which completeInterruptedDeletion reports as unreadable; a month of 0 is kept
    // as read.
    if (!posting || !month || *posting <= 0) return DeletionNote{};
    return DeletionNote{*posting, *month};
}

}  // namespace

Result deleteLastPosting(tables::Table& journal, const std::filesystem::path& settingsFile, const LastLine& shown) {
    tables::Table::WriteLock lock(journal);
    // refresh takes in other programs' writes before the last line is checked.
    journal.refresh();
    books::completeInterruptedSettlement(journal);
    // Earlier notes are settled here, before a new deletion note is written under the same name.
    completeInterruptedDeletion(journal, settingsFile);
    // Another program may have written or deleted a posting since the screen
    // showed this one: only the posting that is still last is deleted.
    const std::optional<LastLine> now = lastLine(journal);
    if (!now) return {0, QStringLiteral("A naplóban nincs törölhető könyvelés.")};
    // Both the record number and the posting must match, so a posting that was deleted and
    // replaced at the same position is also refused.
    if (now->recno != shown.recno || now->posting != shown.posting)
        return {0, QStringLiteral("A(z) %1 iktatószámú könyvelés már nem a napló utolsó könyvelése: időközben más "
                                  "könyvelés is történt. Semmi sem törlődött; nyissa meg újra a Könyvelés törlése "
                                  "menüpontot.")
                       .arg(shown.posting)};
    // The note first, then the month: should the deletion stop half-way, the
    // next opening finds the note and finishes it.
    writeNote(journal, {now->posting, currentMonth(settingsFile).value_or(0)});
    // The month moves before the lines go; if the deletion stops between the two, the posting is
    // still last, and completion repeats both steps, with the month step changing nothing further.
    stepMonthBack(settingsFile, monthBefore(journal, *now));
    const int deleted = books::deleteTrailingPosting(journal, now->posting);
    // The message names the completed deletion in case the note cannot be removed and an error is
    // thrown.
    books::removeFinishedNote(noteOf(journal), "A(z) " + std::to_string(now->posting) + " iktatószámú könyvelés törlése megtörtént");
    // An empty refusal marks success.
    return {deleted, {}};
}

QString completeInterruptedDeletion(tables::Table& journal, const std::filesystem::path& settingsFile) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const std::optional<DeletionNote> note = readNote(journal);
    // With no note, nothing is told and nothing changes.
    if (!note) return {};
    QString told;
    // For an unreadable note nothing is completed; the note is removed below with this warning.
    if (note->posting == 0) {
        told = QStringLiteral("Egy félbeszakadt könyvelés-törlés jegyzete olvashatatlan (%1); ellenőrizze az aktuális "
                              "hónapot és a napló utolsó könyvelését.")
                   .arg(QString::fromStdString(noteOf(journal).string()));
    } else if (const auto now = lastLine(journal); now && now->posting == note->posting) {
        // The posting is still last, so its lines were not yet deleted, and both steps are
        // repeated.
        stepMonthBack(settingsFile, monthBefore(journal, *now));
        books::deleteTrailingPosting(journal, now->posting);
        told = QStringLiteral("Egy félbeszakadt könyvelés-törlés befejeződött (iktatószám: %1).").arg(note->posting);
    } else if (books::findLine(journal, note->posting, 1) && note->month > 0) {
        // Another posting came after it: the posting stays, and so does its month.
        changeMonth(settingsFile, [&](int64_t) { return note->month; });
        told = QStringLiteral("Egy félbeszakadt könyvelés-törlés visszavonva (iktatószám: %1).").arg(note->posting);
    }
    // A note matching none of the cases (its posting is gone, or its month is 0) is removed and an
    // empty string is returned, just as when there is no note.
    books::removeFinishedNote(noteOf(journal), told.isEmpty() ? std::string("Egy félbeszakadt könyvelés-törlés jegyzete feleslegessé vált")
                                                              : told.toStdString());
    return told;
}

}  // namespace deletion
