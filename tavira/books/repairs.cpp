/*
 * Mends a half-written journal. removeUnfinishedTail drops unnumbered trailing lines and a bare
 * head line. deleteTrailingPosting undoes a trailing posting's links and then deletes its lines. A
 * note beside the journal lists postings whose counterparts may lack links back: notePendingLinks
 * and pendingLinksWritten add and strike postings under the write lock. completePendingLinks tops
 * up each noted posting's counterparts, or runs repairOneSidedLinks when the note cannot be read,
 * then deletes the note.
 */
#include "books/repairs.h"

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "books/intent_note.h"
#include "books/journal.h"
#include "books/links.h"
#include "books/settlement_note.h"
#include "platform/file_writer.h"

namespace books {

int removeUnfinishedTail(tables::Table& journal, bool keepTrailingHead) {
    const int number = journal.requireField("iktatoszam");
    const int contra = journal.requireField("ellszamla");
    int deleted = 0;
    std::optional<uint32_t> last;
    // The loop stops at the first line lastLine gives that has a posting number. At most one head
    // line goes after it, and an empty contra account counts as blank.
    while ((last = lastLine(journal)) && journal.get(*last, number).isNull()) {
        journal.remove(*last);
        ++deleted;
    }
    if (!keepTrailingHead && (last = lastLine(journal)) &&
        journal.get(*last, contra).asText().find_first_not_of(' ') == std::string::npos) {
        journal.remove(*last);
        ++deleted;
    }
    return deleted;
}

namespace {

// Gives every open item that the given lines of posting n settled the link
// back and the settled sum it is missing.
int completeLinksOf(tables::Table& journal, int64_t n, const std::vector<uint32_t>& lines) {
    const int lineNo = journal.requireField("al_iktato");
    // The links that the posting's lines hold to lines outside it.
    std::vector<std::pair<int64_t, SettlementLink>> wanted;  // (own line, link)
    for (uint32_t r : lines)
        for (const auto& l : linksOf(journal, r))
            if (l.posting != n) wanted.push_back({journal.get(r, lineNo).asInt(), l});
    int added = 0;
    // Each counterpart must hold as many links back as it is given.
    std::map<std::tuple<int64_t, int64_t, int64_t, int64_t>, int> needed;
    for (const auto& [own, l] : wanted) ++needed[{l.posting, l.line, own, l.amount}];
    for (const auto& [key, count] : needed) {
        const auto& [posting, line, own, amount] = key;
        // A counterpart that is gone is passed over. One whose memo cannot be read stops the
        // completion with countLinks' TableError.
        const auto r = findLine(journal, posting, line);
        if (!r) continue;
        for (int64_t have = countLinks(journal, *r, {n, own, amount}); have < count; ++have, ++added)
            addLink(journal, *r, n, own, amount);
    }
    return added;
}

std::filesystem::path pendingLinksFile(const tables::Table& journal) {
    return journal.path().parent_path() / kPendingLinksFile;
}

// The note's limit: a posting number a line, and few wait at a time.
constexpr size_t kPendingLinksLimit = 1 << 20;

// The posting numbers of the note (none when there is no note); nullopt when
// it cannot be read.
std::optional<std::vector<int64_t>> postingsOf(const intent_note::Contents& c) {
    // A missing note gives an empty list. An unreadable note, or one with any line that is no
    // number or not above 0, gives nullopt, so the caller can tell the two apart.
    if (!c.found) return std::vector<int64_t>{};
    if (!c.readable) return std::nullopt;
    std::vector<int64_t> postings;
    for (const std::string& line : c.lines) {
        if (line.empty()) continue;
        const auto n = intent_note::number(line);
        if (!n || *n <= 0) return std::nullopt;
        postings.push_back(*n);
    }
    return postings;
}
std::optional<std::vector<int64_t>> readPendingLinks(const std::filesystem::path& note) {
    return postingsOf(intent_note::read(note, kPendingLinksLimit));
}

void writePendingLinks(const std::filesystem::path& note, const std::vector<int64_t>& postings) {
    // An empty list deletes the note rather than leaving an empty file.
    if (postings.empty()) {
        books::removeFinishedNote(note, "A könyvelés kiegyenlítési kapcsolatai elkészültek");
        return;
    }
    std::string text;
    for (int64_t n : postings) text += std::to_string(n) + "\n";
    try {
        intent_note::write(note, text);
    } catch (const platform::WriteError& e) {
        throw tables::TableError(e.what());
    }
}

}  // namespace

void notePendingLinks(tables::Table& journal, int64_t posting) {
    tables::Table::WriteLock lock(journal);
    const auto note = pendingLinksFile(journal);
    std::vector<int64_t> postings = readPendingLinks(note).value_or(std::vector<int64_t>{});
    // A posting noted twice stays twice; std::erase in pendingLinksWritten strikes every copy.
    postings.push_back(posting);
    writePendingLinks(note, postings);
}

void pendingLinksWritten(tables::Table& journal, int64_t posting) {
    tables::Table::WriteLock lock(journal);
    const auto note = pendingLinksFile(journal);
    std::vector<int64_t> postings = readPendingLinks(note).value_or(std::vector<int64_t>{});
    std::erase(postings, posting);
    writePendingLinks(note, postings);
}

int completePendingLinks(tables::Table& journal, std::string* report) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const auto note = pendingLinksFile(journal);
    const intent_note::Contents found = intent_note::read(note, kPendingLinksLimit);
    // An absent note returns 0 without writing anything.
    if (!found.found) return 0;
    const auto postings = postingsOf(found);
    int added = 0;
    if (!postings) {
        // Nothing tells which postings wait: the journal's links tell it all.
        added = repairOneSidedLinks(journal);
        if (report)
            *report = "A kiegyenlítésre váró hivatkozások jegyzete olvashatatlan (" + note.string() +
                      "); a program a naplóból " + std::to_string(added) + " egyoldalú kapcsolatot javított.";
    } else {
        const int number = journal.requireField("iktatoszam");
        // Each noted posting takes a full scan of the journal; a noted posting with no live lines
        // adds nothing.
        for (int64_t n : *postings) {
            std::vector<uint32_t> lines;
            for (uint32_t r = 0; r < journal.recordCount(); ++r)
                if (!journal.isDeleted(r) && !journal.get(r, number).isNull() && journal.getInt(r, number) == n)
                    lines.push_back(r);
            added += completeLinksOf(journal, n, lines);
        }
    }
    books::removeFinishedNote(note, "A félbemaradt kiegyenlítési kapcsolatok kiegészítése (" + std::to_string(added) +
                                        " kapcsolat) megtörtént");
    return added;
}

int deleteTrailingPosting(tables::Table& journal, int64_t posting) {
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    // The trailing run of the posting, from the last line backwards.
    std::vector<uint32_t> run;
    std::vector<RemovedLink> links;
    // Walking back, deleted records are skipped, and the run ends at the first live line whose
    // number is blank or belongs to another posting. If the last live line is of another posting,
    // 0 returns. linksOf reads every memo here, so an unreadable one stops the deletion before any
    // write.
    for (uint32_t r = journal.recordCount(); r-- > 0;) {
        if (journal.isDeleted(r)) continue;
        if (journal.get(r, number).isNull() || journal.getInt(r, number) != posting) break;
        run.push_back(r);
        for (const auto& l : linksOf(journal, r)) links.push_back({l.posting, l.line, journal.get(r, lineNo).asInt()});
    }
    // Links between two lines of the posting itself need no mending.
    std::vector<RemovedLink> outside;
    for (const auto& l : links) {
        bool inside = false;
        // A link to this posting counts as inside only when its line is in the run; links to other
        // lines of the posting are mended like any other.
        if (l.counterpartPosting == posting)
            for (uint32_t r : run)
                if (journal.getInt(r, lineNo) == l.counterpartLine) inside = true;
        if (!inside) outside.push_back(l);
    }
    removeLinksTo(journal, posting, outside);
    for (uint32_t r : run) journal.remove(r);
    return static_cast<int>(run.size());
}

}  // namespace books
