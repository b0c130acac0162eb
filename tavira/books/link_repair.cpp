/*
 * Writes and replays the intent note of a settlement-link repair. writeLinkRepair takes the
 * journal's write lock, renders the lines with noteText, writes the note, applies every line with
 * applyRepair and then removes the note. That order means an interruption leaves either no change
 * or a note that names every change. completeInterruptedLinkRepair reads a found note back through
 * parseNote and parseLine and rewrites only lines that still match and differ. When the note does
 * not parse, it falls back to repairOneSidedLinks, and it removes the note in both cases.
 */
#include "books/link_repair.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "books/intent_note.h"
#include "books/settlement_note.h"
#include "platform/file_writer.h"
#include "platform/input_file.h"

namespace books {

namespace {

namespace layout = tables::layout;

// The version and a space come before the line count, so parseNote strips this whole head and
// expects only digits after it.
constexpr std::string_view kHead = "linkrepair 1 ";
constexpr std::string_view kEnd = "end";
// The largest note read back, and so written: far above a repair of every
// line of a large journal.
constexpr size_t kNoteLimit = size_t{1} << 30;

std::string noteText(const std::vector<RepairedLine>& lines) {
    std::string text;
    // Reserving 48 bytes a line is only a guess; longer lines grow the string.
    text.reserve(lines.size() * 48);
    text.append(kHead).append(std::to_string(lines.size())).push_back('\n');
    for (const RepairedLine& l : lines) {
        text.append(std::to_string(l.recno)).push_back(';');
        text.append(std::to_string(l.posting)).push_back(';');
        text.append(std::to_string(l.line)).push_back(';');
        text.push_back(l.full ? 'T' : 'F');
        // A relinked line with no links still ends in ';' after the settled sum, and parseLine
        // reads that back as an empty list.
        if (l.relinked) {
            text.push_back(';');
            text.append(std::to_string(l.settled)).push_back(';');
            for (size_t i = 0; i < l.links.size(); ++i) {
                if (i > 0) text.push_back(',');
                text.append(std::to_string(l.links[i].posting)).push_back(':');
                text.append(std::to_string(l.links[i].line)).push_back(':');
                text.append(std::to_string(l.links[i].amount));
            }
        }
        text.push_back('\n');
    }
    text.append(kEnd).push_back('\n');
    return text;
}

// Reads a whole number that ends at one of the stop characters or at the
// end; moves s past it.
template <typename Int>
bool number(std::string_view& s, Int& v) {
    // A value too large for Int, or a minus sign for the unsigned recno, fails here, so the whole
    // line is rejected.
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p == s.data()) return false;
    s.remove_prefix(static_cast<size_t>(p - s.data()));
    return true;
}
bool skip(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

std::optional<RepairedLine> parseLine(std::string_view s) {
    RepairedLine l;
    if (!number(s, l.recno) || !skip(s, ';') || !number(s, l.posting) || !skip(s, ';') || !number(s, l.line) ||
        !skip(s, ';') || s.empty() || (s.front() != 'T' && s.front() != 'F'))
        return std::nullopt;
    l.full = s.front() == 'T';
    s.remove_prefix(1);
    if (s.empty()) return l;
    l.relinked = true;
    if (!skip(s, ';') || !number(s, l.settled) || !skip(s, ';')) return std::nullopt;
    while (!s.empty()) {
        layout::SettlementLink link;
        if (!number(s, link.posting) || !skip(s, ':') || !number(s, link.line) || !skip(s, ':') ||
            !number(s, link.amount))
            return std::nullopt;
        l.links.push_back(link);
        if (!s.empty() && !skip(s, ',')) return std::nullopt;
    }
    return l;
}

// The lines of the note; nullopt when it is not whole.
std::optional<std::vector<RepairedLine>> parseNote(const std::vector<std::string>& text) {
    // The head, the count it names, and "end" after as many lines.
    if (text.size() < 2 || !text.front().starts_with(kHead) || text.back() != kEnd) return std::nullopt;
    std::string_view head = text.front();
    head.remove_prefix(kHead.size());
    size_t count = 0;
    // Text after the count is rejected. A head of "linkrepair 1 3" needs exactly five lines: the
    // head, three entries and "end", so a cut-off note fails here.
    if (!number(head, count) || !head.empty() || count != text.size() - 2) return std::nullopt;
    std::vector<RepairedLine> lines;
    lines.reserve(count);
    for (size_t i = 1; i <= count; ++i) {
        auto l = parseLine(text[i]);
        // One bad entry rejects the whole note, which sends the caller to the fallback.
        if (!l) return std::nullopt;
        lines.push_back(std::move(*l));
    }
    return lines;
}

bool sameLine(const tables::Table& journal, const RepairedLine& l, int posting, int line) {
    return l.recno < journal.recordCount() && !journal.isDeleted(l.recno) &&
           journal.getInt(l.recno, posting) == l.posting && journal.getInt(l.recno, line) == l.line;
}

// Writes the lines as the repair gives them, made durable together.  With
// onlyWhereDiffers, a line that holds its values already is left alone and
// a line that is no longer the one named is passed over.  Returns how many
// lines were written.
size_t applyRepair(tables::Table& journal, const std::vector<RepairedLine>& lines, bool onlyWhereDiffers) {
    const int memo = journal.requireField("rend_tetel");
    const int settled = journal.requireField("rendezve");
    const int flag = journal.requireField("kiegyenlit");
    const int posting = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    tables::SyncGroup group{&journal};
    std::vector<std::pair<uint32_t, tables::Record>> changes;
    changes.reserve(lines.size());
    for (const RepairedLine& l : lines) {
        const std::string links = l.relinked && !l.links.empty() ? layout::formatLinks(l.links) : std::string();
        if (onlyWhereDiffers) {
            // A recno that is out of range, deleted, or now holds another posting or line number
            // is skipped.
            if (!sameLine(journal, l, posting, lineNo)) continue;
            const bool flagHeld = journal.get(l.recno, flag).asBool() == l.full;
            const bool linksHeld = !l.relinked || (journal.getInt(l.recno, settled) == l.settled &&
                                                   journal.get(l.recno, memo).asText() == links);
            // A line that already holds its flag, and when relinked its sum and links text, needs
            // no write, so a replay after a finished pass changes nothing.
            if (flagHeld && linksHeld) continue;
        }
        tables::Record rec = journal.record(l.recno);
        if (l.relinked) {
            // An empty link list becomes a blank value rather than empty text.
            rec.set(memo, links.empty() ? tables::Value() : tables::Value(links));
            rec.set(settled, static_cast<long long>(l.settled));
        }
        rec.set(flag, l.full);
        journal.writeMemos(rec);
        changes.emplace_back(l.recno, std::move(rec));
    }
    // Records are updated only after every record and its memos are prepared, and then the group's
    // commit makes them durable together.
    for (const auto& [r, rec] : changes) journal.update(r, rec);
    group.commit();
    return changes.size();
}

void removeNote(const tables::Table& journal) {
    // Synced: the note, run again after later changes of its lines, would undo them.
    const std::filesystem::path note = linkRepairFile(journal);
    // A nonzero error throws while the note stays, so the next opening replays it.
    if (const int error = intent_note::remove(note, intent_note::Removal::Synced))
        throw tables::TableError("Az összevezetések javítása elkészült, de a jegyzete (" + note.string() +
                                 ") nem törölhető: " + std::generic_category().message(error) +
                                 ". A program a következő megnyitáskor újra ellenőrzi a javítást.");
}

}  // namespace

std::filesystem::path linkRepairFile(const tables::Table& journal) {
    return journal.path().parent_path() / kLinkRepairFile;
}

void writeLinkRepair(tables::Table& journal, const std::vector<RepairedLine>& lines) {
    // With no lines there is no lock, no note and no change.
    if (lines.empty()) return;
    // A journal read only (cut short) takes no note either.
    if (journal.cutShort()) throw tables::TableError(journal.report());
    if (journal.mode() == tables::OpenMode::ReadOnly)
        throw tables::TableError("A napló csak olvasásra van megnyitva: " + journal.path().string());
    // The lock spans the note, the lines and the note's removal.
    tables::Table::WriteLock lock(journal);
    const std::string note = noteText(lines);
    // The size is checked before the note is written, so an oversized repair leaves both the disk
    // and the journal unchanged.
    if (note.size() > kNoteLimit)
        throw tables::TableError("Az összevezetések javítása nem kezdhető el, mert túl sok sort érint (a jegyzete " +
                                 platform::sizeText(note.size()) + ", legfeljebb " + platform::sizeText(kNoteLimit) +
                                 " lehet); a napló nem változott.");
    try {
        // The note must be on disk before any line changes; a failed write becomes a TableError
        // while the journal is still untouched.
        intent_note::write(linkRepairFile(journal), note);
    } catch (const platform::WriteError& e) {
        throw tables::TableError(std::string("Az összevezetések javítása nem kezdhető el, mert a jegyzete nem írható; "
                                             "a napló nem változott. ") +
                                 e.what());
    }
    // With false, every named line is written without comparison.
    applyRepair(journal, lines, false);
    removeNote(journal);
}

bool completeInterruptedLinkRepair(tables::Table& journal, std::string* report) {
    const std::filesystem::path note = linkRepairFile(journal);
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const intent_note::Contents contents = intent_note::read(note, kNoteLimit);
    // With no note there is nothing to complete, and *report is left as it was.
    if (!contents.found) return false;
    // An unreadable file and a malformed note both take the fallback.
    const auto lines = contents.readable ? parseNote(contents.lines) : std::nullopt;
    std::string told;
    if (!lines) {
        const int mended = repairOneSidedLinks(journal);
        told = "Egy félbeszakadt összevezetés-javítás jegyzete olvashatatlan (" + note.string() +
               "). A program a kiegyenlítések kapcsolatait a naplóból ellenőrizte: " + std::to_string(mended) +
               " egyoldalú kapcsolatot javított. Futtassa újra a könyvelés ellenőrzését.";
    } else {
        // With true, only lines that still match and differ are rewritten, and written counts them
        // for the report.
        const size_t written = applyRepair(journal, *lines, true);
        told = "Egy félbeszakadt összevezetés-javítás befejeződött (" + std::to_string(written) + " sor).";
    }
    // The note is removed after either branch; a failure to remove it throws before report is set.
    removeNote(journal);
    if (report) *report = told;
    return true;
}

}  // namespace books
