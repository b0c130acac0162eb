#include "books/settlement_note.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <array>
#include <cstdint>

#include "books/links.h"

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
};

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
    for (const Side* s : {&n.first, &n.second})
        parts << QString::number(s->posting) << QString::number(s->line) << QString::number(s->recno)
              << QString::number(s->linksBefore);
    parts << QString::number(n.amount);
    QSaveFile f(fileName(path));
    if (!f.open(QIODevice::WriteOnly) || f.write((parts.join(QLatin1Char(';')) + QLatin1Char('\n')).toUtf8()) < 0 ||
        !f.commit())  // written to a new file, synced and renamed into place
        throw tables::TableError("Az összevezetés nem kezdhető el, mert a jegyzete nem írható: " + path.string());
}

std::optional<Note> readNote(const std::filesystem::path& path) {
    QFile f(fileName(path));
    if (!f.exists()) return std::nullopt;
    const auto unreadable = [&] {
        return tables::TableError("Egy félbeszakadt összevezetés jegyzete olvashatatlan: " + path.string());
    };
    if (!f.open(QIODevice::ReadOnly)) throw unreadable();
    const QStringList parts = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char(';'));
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

void writeSettledPair(tables::Table& journal, uint32_t first, uint32_t second, int64_t amount) {
    notePending(journal, first, second, amount);
    addLink(journal, second, postingOf(journal, first), lineOf(journal, first), amount);
    addLink(journal, first, postingOf(journal, second), lineOf(journal, second), amount);
    std::filesystem::remove(pendingFile(journal));
}

bool completeInterruptedSettlement(tables::Table& journal) {
    const std::filesystem::path pending = pendingFile(journal);
    tables::Table::WriteLock lock(journal);
    journal.refresh();
    const std::optional<Note> note = readNote(pending);
    if (!note) return false;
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
    std::filesystem::remove(pending);
    return true;
}

}  // namespace books
