#include "books/settlement_note.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "books/intent_note.h"
#include "books/link_repair.h"
#include "books/links.h"
#include "platform/file_writer.h"

namespace books {

namespace {

// One side of a settlement as the note keeps it: the line, where it was, and
// how many links equal to the one it gets it held before.
struct Side {
    int64_t posting = 0;
    int64_t line = 0;
    uint32_t recno = 0;
    int64_t linksBefore = 0;
};

struct Note {
    Side first, second;
    int64_t amount = 0;
    // An unlinking of the line first (second and amount unused), and whether
    // its partner code goes too.
    bool unlink = false;
    bool removePartner = false;
};

// The note of an unlinking begins with this field.
constexpr const char* kUnlinkMark = "U";

int64_t postingOf(const tables::Table& t, uint32_t r) { return t.get(r, "iktatoszam").asInt(); }
int64_t lineOf(const tables::Table& t, uint32_t r) { return t.get(r, "al_iktato").asInt(); }

bool live(const tables::Table& t, uint32_t r) { return r < t.recordCount() && !t.isDeleted(r); }

// The line of a side now: where the note saw it when it is still there,
// else wherever its posting and line number are.
std::optional<uint32_t> locate(const tables::Table& t, const Side& s) {
    if (live(t, s.recno) && !t.get(s.recno, "iktatoszam").isNull() && postingOf(t, s.recno) == s.posting &&
        lineOf(t, s.recno) == s.line)
        return s.recno;
    return findLine(t, s.posting, s.line);
}

// The note, one line of numbers separated by ';':
//   "P1;L1;R1;B1;P2;L2;R2;B2;AMOUNT"   a settlement: each line's posting, line
//                                       number, record and links held before
//   "U;P;L;R;X"                        an unlinking; X 1 when the partner goes too
constexpr size_t kNoteLimit = 4096;

void writeNote(const std::filesystem::path& path, const Note& n) {
    std::string text;
    const auto add = [&](int64_t v) { text += (text.empty() ? "" : ";") + std::to_string(v); };
    if (n.unlink) {
        text = kUnlinkMark;
        for (int64_t v : {n.first.posting, n.first.line, int64_t{n.first.recno}, int64_t{n.removePartner}}) add(v);
    } else {
        for (const Side* s : {&n.first, &n.second})
            for (int64_t v : {s->posting, s->line, int64_t{s->recno}, s->linksBefore}) add(v);
        add(n.amount);
    }
    try {
        intent_note::write(path, text + "\n");
    } catch (const platform::WriteError& e) {
        throw tables::TableError(std::string(n.unlink ? "A szétvezetés" : "Az összevezetés") +
                                 " nem kezdhető el, mert a jegyzete nem írható. " + e.what());
    }
}

// The numbers of a note's line after its first skipped fields; nullopt when
// the line holds another number of fields or one is no number.
std::optional<std::vector<int64_t>> numbersOf(std::string_view line, size_t count, size_t skipped) {
    const auto parts = intent_note::fields(line, ';', count);
    if (!parts) return std::nullopt;
    std::vector<int64_t> v;
    for (size_t i = skipped; i < count; ++i) {
        const auto n = intent_note::number((*parts)[i]);
        if (!n) return std::nullopt;
        v.push_back(*n);
    }
    return v;
}

bool isRecno(int64_t v) { return v >= 0 && v <= UINT32_MAX; }

std::optional<Note> readNote(const std::filesystem::path& path) {
    const intent_note::Contents c = intent_note::read(path, kNoteLimit);
    if (!c.found) return std::nullopt;
    const auto unreadable = [&] {
        return tables::TableError("Egy félbeszakadt összevezetés jegyzete olvashatatlan: " + path.string());
    };
    if (!c.readable || c.lines.size() != 1) throw unreadable();
    const std::string& line = c.lines.front();
    Note n;
    if (line.starts_with(std::string(kUnlinkMark) + ";")) {
        const auto v = numbersOf(line, 5, 1);
        if (!v || !isRecno((*v)[2]) || ((*v)[3] != 0 && (*v)[3] != 1)) throw unreadable();
        n.unlink = true;
        n.first = {(*v)[0], (*v)[1], static_cast<uint32_t>((*v)[2]), 0};
        n.removePartner = (*v)[3] == 1;
        return n;
    }
    const auto v = numbersOf(line, 9, 0);
    if (!v || !isRecno((*v)[2]) || !isRecno((*v)[6])) throw unreadable();
    n.first = {(*v)[0], (*v)[1], static_cast<uint32_t>((*v)[2]), (*v)[3]};
    n.second = {(*v)[4], (*v)[5], static_cast<uint32_t>((*v)[6]), (*v)[7]};
    n.amount = (*v)[8];
    return n;
}

}  // namespace

std::filesystem::path pendingFile(const tables::Table& journal) { return journal.path().parent_path() / kPendingFile; }

void notePending(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount) {
    Note note{{postingOf(journal, first), lineOf(journal, first), first, 0},
              {postingOf(journal, second), lineOf(journal, second), second, 0},
              amount};
    note.first.linksBefore = countLinks(journal, first, {note.second.posting, note.second.line, amount});
    note.second.linksBefore = countLinks(journal, second, {note.first.posting, note.first.line, amount});
    writeNote(pendingFile(journal), note);
}

void writeSettledPair(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount) {
    notePending(journal, first, second, amount);
    addLink(journal, second, postingOf(journal, first), lineOf(journal, first), amount);
    addLink(journal, first, postingOf(journal, second), lineOf(journal, second), amount);
    removeFinishedNote(pendingFile(journal), "Az összevezetés megtörtént");
}

namespace {

// The counterparts of the line at recno that hold links, each named once.
// Every memo read is checked: one that cannot be read stops here.
std::vector<RemovedLink> counterpartsOf(const tables::Table& journal, uint32_t recno) {
    const int64_t line = lineOf(journal, recno);
    std::vector<RemovedLink> counterparts;
    std::set<std::pair<int64_t, int64_t>> named;
    for (const auto& link : linksOf(journal, recno)) {
        if (!named.insert({link.posting, link.line}).second) continue;
        const auto other = findLine(journal, link.posting, link.line);
        if (!other || linksOf(journal, *other).empty()) continue;
        counterparts.push_back({link.posting, link.line, line});
    }
    return counterparts;
}

// The writes of an unlinking: the counterparts, then the line.
void unlinkWrites(tables::Table& journal, uint32_t recno, bool removePartner,
                  const std::vector<RemovedLink>& counterparts) {
    removeLinksTo(journal, postingOf(journal, recno), counterparts);

    tables::Record rec = journal.record(recno);
    rec.set("rend_tetel", tables::Value());
    rec.set("rendezve", 0);
    rec.set("kiegyenlit", false);
    if (removePartner) rec.setNull("partnerkod");
    journal.update(recno, rec);
}

}  // namespace

void unlinkLine(tables::Table& journal, uint32_t recno, bool removePartner) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    completeInterruptedSettlement(journal);
    if (!live(journal, recno)) throw tables::TableError("A kiválasztott tétel időközben törlődött a naplóból.");
    // Every memo is read before the note: one that cannot be read stops it here.
    const std::vector<RemovedLink> counterparts = counterpartsOf(journal, recno);
    Note note;
    note.unlink = true;
    note.removePartner = removePartner;
    note.first = {postingOf(journal, recno), lineOf(journal, recno), recno, 0};
    writeNote(pendingFile(journal), note);
    unlinkWrites(journal, recno, removePartner, counterparts);
    removeFinishedNote(pendingFile(journal), "A szétvezetés megtörtént");
}

int repairOneSidedLinks(tables::Table& journal) {
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const int number = journal.requireField("iktatoszam");
    const int lineNo = journal.requireField("al_iktato");
    const int memo = journal.requireField("rend_tetel");
    // Every live numbered line by (posting, line), the first one found.
    std::map<std::pair<int64_t, int64_t>, uint32_t> lines;
    std::vector<uint32_t> linked;
    for (uint32_t r = 0; r < journal.recordCount(); ++r) {
        if (journal.isDeleted(r) || journal.get(r, number).isNull() || journal.get(r, lineNo).isNull()) continue;
        lines.emplace(std::make_pair(journal.getInt(r, number), journal.getInt(r, lineNo)), r);
        if (journal.raw(r, memo).find_first_not_of(" 0") != std::string_view::npos) linked.push_back(r);
    }
    int mended = 0;
    for (uint32_t r : linked) {
        const int64_t posting = journal.getInt(r, number), line = journal.getInt(r, lineNo);
        for (const SettlementLink& link : linksOf(journal, r)) {
            const auto other = lines.find({link.posting, link.line});
            if (other == lines.end() || other->second == r) continue;
            const uint32_t c = other->second;
            const SettlementLink back{posting, line, link.amount};
            const int64_t own = countLinks(journal, r, link), theirs = countLinks(journal, c, back);
            if (theirs >= own) continue;
            const int64_t settled = journal.get(c, "rendezve").asInt();
            if (own - theirs == 1 && settlementFits(grossOf(journal, c), settled, link.amount)) {
                addLink(journal, c, posting, line, link.amount);
            } else {
                removeLinksTo(journal, link.posting, {{posting, line, link.line}});
            }
            ++mended;
        }
    }
    return mended;
}

bool completeInterruptedSettlement(tables::Table& journal, std::string* report) {
    const std::filesystem::path pending = pendingFile(journal);
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    // A repair of the book check that stopped half-way is completed before
    // any link is read.
    completeInterruptedLinkRepair(journal);
    std::optional<Note> note;
    try {
        note = readNote(pending);
    } catch (const tables::TableError& e) {
        const int mended = repairOneSidedLinks(journal);
        removeFinishedNote(pending, "Az egyoldalú kapcsolatok javítása (" + std::to_string(mended) + " kapcsolat) megtörtént");
        if (report)
            *report = std::string(e.what()) + "\nA program a kiegyenlítések kapcsolatait a naplóból ellenőrizte: " +
                      std::to_string(mended) + " egyoldalú kapcsolatot javított.";
        return true;
    }
    if (!note) return false;
    if (note->unlink) {
        if (const auto line = locate(journal, note->first))
            unlinkWrites(journal, *line, note->removePartner, counterpartsOf(journal, *line));
        removeFinishedNote(pending, "Egy félbeszakadt szétvezetés befejeződött");
        return true;
    }
    const std::optional<uint32_t> first = locate(journal, note->first);
    const std::optional<uint32_t> second = locate(journal, note->second);
    if (first && second) {
        // Each line gets its link unless it already has it.
        auto complete = [&](uint32_t r, const Side& own, const Side& other) {
            if (countLinks(journal, r, {other.posting, other.line, note->amount}) == own.linksBefore)
                addLink(journal, r, other.posting, other.line, note->amount);
        };
        complete(*second, note->second, note->first);
        complete(*first, note->first, note->second);
    } else if (first || second) {
        // One line has been deleted since: the other keeps no link to it.
        // (Its settled sum is worked out again only when it holds one, so a
        // line that never got the link stays exactly as it is.)
        const Side& gone = first ? note->second : note->first;
        const Side& kept = first ? note->first : note->second;
        bool names = false;
        for (const auto& l : linksOf(journal, first ? *first : *second))
            if (l.posting == gone.posting && l.line == gone.line) names = true;
        if (names) removeLinksTo(journal, gone.posting, {{kept.posting, kept.line, gone.line}});
    }
    removeFinishedNote(pending, "Egy félbeszakadt összevezetés befejeződött");
    return true;
}

}  // namespace books
