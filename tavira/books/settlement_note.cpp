#include "books/settlement_note.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <map>
#include <set>
#include <cstring>
#include <cerrno>
#include <unistd.h>
#include <cstdint>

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

QString fileName(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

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

void writeNote(const std::filesystem::path& path, const Note& n) {
    QStringList parts;
    if (n.unlink) {
        parts << QLatin1String(kUnlinkMark) << QString::number(n.first.posting) << QString::number(n.first.line)
              << QString::number(n.first.recno) << QString::number(n.removePartner ? 1 : 0);
    } else {
        for (const Side* s : {&n.first, &n.second})
            parts << QString::number(s->posting) << QString::number(s->line) << QString::number(s->recno)
                  << QString::number(s->linksBefore);
        parts << QString::number(n.amount);
    }
    try {
        platform::writeFileWhole(path, (parts.join(QLatin1Char(';')) + QLatin1Char('\n')).toUtf8().toStdString());
    } catch (const platform::WriteError& e) {
        throw tables::TableError(std::string(n.unlink ? "A szétvezetés" : "Az összevezetés") +
                                 " nem kezdhető el, mert a jegyzete nem írható. " + e.what());
    }
}

std::optional<Note> readNote(const std::filesystem::path& path) {
    QFile f(fileName(path));
    if (!f.exists()) return std::nullopt;
    const auto unreadable = [&] {
        return tables::TableError("Egy félbeszakadt összevezetés jegyzete olvashatatlan: " + path.string());
    };
    if (!f.open(QIODevice::ReadOnly)) throw unreadable();
    QStringList parts = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char(';'));
    if (parts.size() == 5 && parts[0] == QLatin1String(kUnlinkMark)) {
        std::array<int64_t, 4> v{};
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[static_cast<size_t>(i)] = parts[i + 1].toLongLong(&ok);
            if (!ok) throw unreadable();
        }
        if (v[2] < 0 || v[2] > UINT32_MAX || (v[3] != 0 && v[3] != 1)) throw unreadable();
        Note n;
        n.unlink = true;
        n.first = {v[0], v[1], static_cast<uint32_t>(v[2]), 0};
        n.removePartner = v[3] == 1;
        return n;
    }
    if (parts.size() != 9) throw unreadable();
    std::array<int64_t, 9> v{};
    for (int i = 0; i < 9; ++i) {
        bool ok = false;
        v[static_cast<size_t>(i)] = parts[i].toLongLong(&ok);
        if (!ok) throw unreadable();
    }
    if (v[2] < 0 || v[6] < 0 || v[2] > UINT32_MAX || v[6] > UINT32_MAX) throw unreadable();
    Note n;
    n.first = {v[0], v[1], static_cast<uint32_t>(v[2]), v[3]};
    n.second = {v[4], v[5], static_cast<uint32_t>(v[6]), v[7]};
    n.amount = v[8];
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

void removeFinishedNote(const std::filesystem::path& note, const std::string& done) {
    if (::unlink(note.c_str()) == 0 || errno == ENOENT) return;
    const int error = errno;
    const std::string what = done.ends_with('.') ? done.substr(0, done.size() - 1) : done;
    throw tables::TableError(what + ", de a jegyzete (" + note.string() + ") nem törölhető (" + std::strerror(error) +
                             "). A jegyzet megmarad: a program minden további írás előtt újra elvégzi a benne "
                             "foglaltakat, ami már semmit sem változtat, és újra megpróbálja törölni. Ellenőrizze a "
                             "lemezt.");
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
