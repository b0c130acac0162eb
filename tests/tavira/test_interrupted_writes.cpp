// Writes that stop half-way, at every step in turn: the deletion of the last
// posting killed (SIGKILL) before each of the changes it makes to the disk,
// and a posting whose writes fail with a full or failing disk at each step.
// After each, the next opening's repairs must leave the company as it was
// before or as it is after the whole operation, nothing in between, and an
// independent reader (dbfread) must see exactly the program's lines.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "books/repairs.h"
#include "company/journal_repairs.h"
#include "posting/deletion_logic.h"
#include "posting/posting_session.h"
#include "settlement_fixture.h"
#include "tables/cursor.h"

namespace fs = std::filesystem;
namespace layout = tables::layout;
using settlement_fixture::Line;
using tables::OpenMode;
using tables::Table;

// ---------------------------------------------------------------- the disk's faults

// Every call below that changes a file counts; the one at which the countdown
// ends kills the process (Kill) or fails with the error, and so does every
// write after it, as a disk that stays full (Fail).
namespace faults {

enum class Action { None, Kill, Fail };
Action action = Action::None;
int countdown = 0;
int error = 0;
bool tripped = false;

void arm(Action a, int at, int err = 0) {
    action = a;
    countdown = at;
    error = err;
    tripped = false;
}
void disarm() { action = Action::None; }

// Whether this change must fail (errno is set then); a Kill never returns.
bool trip(bool isWrite) {
    if (action == Action::None) return false;
    if (action == Action::Fail && !isWrite) return false;
    if (!tripped && --countdown > 0) return false;
    if (action == Action::Kill) ::raise(SIGKILL);
    tripped = true;
    errno = error;
    return true;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace faults

extern "C" {
ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (faults::trip(true)) return -1;
    return next(fd, data, size);
}
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (faults::trip(true)) return -1;
    return next(fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto next = faults::real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (faults::trip(true)) return -1;
    return next(fd, data, size, offset);
}
int ftruncate(int fd, off_t length) {
    static const auto next = faults::real<int (*)(int, off_t)>("ftruncate");
    if (faults::trip(false)) return -1;
    return next(fd, length);
}
int ftruncate64(int fd, off64_t length) {
    static const auto next = faults::real<int (*)(int, off64_t)>("ftruncate64");
    if (faults::trip(false)) return -1;
    return next(fd, length);
}
int rename(const char* from, const char* to) {
    static const auto next = faults::real<int (*)(const char*, const char*)>("rename");
    if (faults::trip(false)) return -1;
    return next(from, to);
}
int unlink(const char* path) {
    static const auto next = faults::real<int (*)(const char*)>("unlink");
    if (faults::trip(false)) return -1;
    return next(path);
}
int remove(const char* path) {
    static const auto next = faults::real<int (*)(const char*)>("remove");
    if (faults::trip(false)) return -1;
    return next(path);
}
}

namespace {

// ---------------------------------------------------------------- the company

fs::path journalOf(const QString& folder) { return settlement_fixture::file(folder, layout::kJournal); }
fs::path settingsOf(const QString& folder) { return settlement_fixture::file(folder, layout::kSettings); }

int64_t currentMonth(const QString& folder) {
    auto t = Table::open(settingsOf(folder), OpenMode::ReadOnly);
    tables::Cursor c(*t);
    return c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}) ? c.getInt("ertek1") : -1;
}

// The live lines as the program reads them, in the form of settlement_fixture::readBack.
QStringList programLines(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::ReadOnly);
    QStringList lines;
    for (uint32_t r = 0; r < t->recordCount(); ++r) {
        if (t->isDeleted(r)) continue;
        QStringList links;
        for (const auto& l : layout::parseLinks(t->get(r, "rend_tetel").asText()))
            links << QString::fromStdString(layout::formatLink(l)).trimmed();
        lines << QStringLiteral("%1/%2 %3 %4 %5")
                     .arg(t->get(r, "iktatoszam").asInt())
                     .arg(t->get(r, "al_iktato").asInt())
                     .arg(t->get(r, "rendezve").asInt())
                     .arg(t->get(r, "kiegyenlit").asBool() ? "T" : "F")
                     .arg(links.join(QLatin1Char('|')));
    }
    return lines;
}

// What the company holds: its lines and its current month.
QString state(const QString& folder) {
    return programLines(folder).join(QLatin1Char('\n')) + QStringLiteral("\nmonth %1").arg(currentMonth(folder));
}

// The next opening: the journal opened and repaired; returns what the user is told.
QStringList reopen(const QString& folder) {
    auto t = Table::open(journalOf(folder), OpenMode::Shared);
    QStringList told;
    opening::repairJournal(*t, settingsOf(folder), [&](const QString& text) { told << text; });
    return told;
}

// After an interrupted operation and the next opening: the company is one of
// the two whole states, dbfread reads the program's lines, nothing is left
// pending, and an opening after that changes nothing.  Returns the state.
QString expectWholeAfterReopening(const QString& folder, const QString& before, const QString& after) {
    const QStringList told = reopen(folder);
    const QString now = state(folder);
    EXPECT_TRUE(now == before || now == after) << now.toStdString() << "\ntold: " << told.join('\n').toStdString();
    EXPECT_EQ(settlement_fixture::readBack(folder), programLines(folder));
    for (const char* note : {deletion::kDeletionNote, books::kPendingLinksFile})
        EXPECT_FALSE(fs::exists(journalOf(folder).parent_path() / note)) << note;
    EXPECT_EQ(reopen(folder), QStringList{});
    EXPECT_EQ(state(folder), now);
    return now;
}

// Runs body in a child process, which arms the kill itself; true when the
// child was killed at a change, false when it ran to its end.
template <typename Body>
bool killedInChild(Body body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation itself failed";
    return false;
}

// Two open items of partner 2 (postings 1 and 2, months 3 and 4); the last
// posting (month 5) pays the first in full and the second in part, and one of
// its lines settles another of its own.
const std::vector<Line> kPaidItems = {
    {1, 1, "311", "", true, 10000, "", 2, 0, 0, {}, 3},
    {1, 2, "9111", "311", false, 10000, "", 2, 0, 10000, {{3, 2, 10000}}, 3},
    {2, 1, "311", "", true, 5000, "", 2, 0, 0, {}, 4},
    {2, 2, "9111", "311", false, 5000, "", 2, 0, 3000, {{3, 3, 3000}}, 4},
    {3, 1, "384", "", true, 13000, "", 0, 0, 13000, {{3, 4, 13000}}, 5},
    {3, 2, "311", "384", false, 10000, "", 2, 0, 10000, {{1, 2, 10000}}, 5},
    {3, 3, "311", "384", false, 3000, "", 2, 0, 3000, {{2, 2, 3000}}, 5},
    {3, 4, "384", "384", false, 0, "", 0, 0, 13000, {{3, 1, 13000}}, 5},
};

TEST(InterruptedDeletion, KilledAtAnyChangeTheNextOpeningFinishesOrUndoesIt) {
    const auto deleteLast = [](const QString& folder) {
        auto t = Table::open(journalOf(folder), OpenMode::Shared);
        const auto shown = deletion::lastLine(*t);
        if (!shown) throw std::runtime_error("no last line");
        const deletion::Result r = deletion::deleteLastPosting(*t, settingsOf(folder), *shown);
        if (!r.refusal.isEmpty()) throw std::runtime_error(r.refusal.toStdString());
    };
    QString before, after;
    {
        QTemporaryDir reference;
        settlement_fixture::newCompany(reference.path(), 5, kPaidItems);
        before = state(reference.path());
        deleteLast(reference.path());
        after = state(reference.path());
        ASSERT_NE(before, after);
        ASSERT_TRUE(after.endsWith(QLatin1String("month 4"))) << after.toStdString();
    }

    int killed = 0, finished = 0, undone = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the deletion never ran to its end";
        SCOPED_TRACE(at);
        QTemporaryDir folder;
        settlement_fixture::newCompany(folder.path(), 5, kPaidItems);
        const bool wasKilled = killedInChild([&] {
            faults::arm(faults::Action::Kill, at);
            deleteLast(folder.path());
        });
        const QString now = expectWholeAfterReopening(folder.path(), before, after);
        if (!wasKilled) {
            EXPECT_EQ(now, after);
            break;
        }
        ++killed;
        (now == after ? finished : undone)++;
    }
    // Killed before its note it leaves the posting; after, the opening finishes it.
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
    EXPECT_GT(killed, 3);
    std::printf("%d kills: %d finished, %d undone\n", killed, finished, undone);
}

// Posting 1, a supplier invoice of 1270 still open; posting 2 pays it.
const std::vector<Line> kInvoice = {{1, 1, "454", "", false, 1270, "", 1, 0, 0, {}, 5},
                                    {1, 2, "5211", "454", true, 1270, "", 1, 0, 0, {}, 5}};

// Posts the payment; the faults begin after the journal is opened, as the
// program's is open before "Rögzít": action at the at-th change, none when 0.
void postPayment(const QString& folder, faults::Action action = faults::Action::None, int at = 0, int error = 0) {
    auto t = Table::open(journalOf(folder), OpenMode::Shared);
    posting::PostingSession s;
    tables::Record head = t->blankRecord();
    head.set("al_iktato", 1LL);
    head.set("szamlaszam", "384");
    head.set("osszeg", 1270LL);
    head.set("honap", 5LL);
    s.addLine(head);
    tables::Record item = t->blankRecord();
    item.set("al_iktato", 2LL);
    item.set("szamlaszam", "454");
    item.set("ellszamla", "384");
    item.set("tartozik", true);
    item.set("osszeg", 1270LL);
    item.set("honap", 5LL);
    item.set("partnerkod", 1LL);
    item.set("rend_tetel", layout::formatLink({1, 2, 1270}));
    item.set("rendezve", 1270LL);
    item.set("kiegyenlit", true);
    s.addLine(item);
    s.settle(1, 2, 1270, 1, 2);  // record 1 is line 1/2
    if (at > 0) faults::arm(action, at, error);
    s.commit(*t);
}

class InterruptedPosting : public ::testing::Test {
protected:
    void SetUp() override {
        QTemporaryDir reference;
        settlement_fixture::newCompany(reference.path(), 5, kInvoice);
        before = state(reference.path());
        postPayment(reference.path());
        after = state(reference.path());
        ASSERT_NE(before, after);
    }
    QString before, after;
};

TEST_F(InterruptedPosting, KilledAtAnyChangeThePostingIsWholeOrAbsentAfterTheOpening) {
    int killed = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 500) << "the posting never ran to its end";
        SCOPED_TRACE(at);
        QTemporaryDir folder;
        settlement_fixture::newCompany(folder.path(), 5, kInvoice);
        const bool wasKilled = killedInChild([&] { postPayment(folder.path(), faults::Action::Kill, at); });
        const QString now = expectWholeAfterReopening(folder.path(), before, after);
        if (!wasKilled) {
            EXPECT_EQ(now, after);
            break;
        }
        ++killed;
    }
    EXPECT_GT(killed, 2);
}

TEST_F(InterruptedPosting, AFailingDiskAtAnyWriteLeavesThePostingWholeOrAbsent) {
    for (int error : {ENOSPC, EIO}) {
        int failures = 0;
        for (int at = 1;; ++at) {
            ASSERT_LT(at, 500) << "the posting never ran to its end";
            SCOPED_TRACE(testing::Message() << std::strerror(error) << " at write " << at);
            QTemporaryDir folder;
            settlement_fixture::newCompany(folder.path(), 5, kInvoice);
            bool failed = false;
            try {
                postPayment(folder.path(), faults::Action::Fail, at, error);
            } catch (const tables::TableError&) {
                failed = true;
            }
            const bool tripped = faults::tripped;
            faults::disarm();
            EXPECT_EQ(failed, tripped) << "a failed write is never a success";
            expectWholeAfterReopening(folder.path(), before, after);
            if (!tripped) {
                EXPECT_EQ(state(folder.path()), after);
                break;
            }
            ++failures;
        }
        EXPECT_GT(failures, 2);
        std::printf("%d failing writes tried\n", failures);
    }
}

}  // namespace
