// Settlement by hand and the deletion of the last posting, without a window:
// the links on both lines, the checks that refuse a pair, an interrupted
// settlement completed, the counterparts of a deleted posting and the month.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <set>

#include "books/deletion.h"
#include "posting/manual_settlement.h"
#include "posting/posting_session.h"
#include "books/journal.h"
#include "books/repairs.h"
#include "books/links.h"
#include "books/settlement_note.h"
#include "platform/file_writer.h"
#include "settlement_fixture.h"
#include "tables/cursor.h"
#include "tables/layouts.h"

namespace fs = std::filesystem;
using tables::OpenMode;
using tables::Table;
namespace layout = tables::layout;

namespace {

// A journal line as the tests write it.
struct Line {
    int64_t posting, line;
    const char* account;
    const char* contra;
    bool debit;
    int64_t amount, vat;
    int64_t partner = 2;
    int64_t settled = 0;
    std::vector<layout::SettlementLink> links = {};
    int64_t month = 4;
};

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        path = fs::path(dir.path().toStdString()) / std::string(layout::kJournal);
        fresh();
    }

    // An empty journal, with no note of a settlement beside it.
    void fresh() {
        for (const char* ext : {".dbf", ".dbt"}) fs::remove(fs::path(path).replace_extension(ext));
        fs::remove(path.parent_path() / books::kPendingFile);
        Table::create(path, layout::journalFields());
    }

    // Appends lines as the settlement screens' company has them; returns their record numbers.
    std::vector<uint32_t> add(const std::vector<Line>& lines) {
        std::vector<settlement_fixture::Line> same;
        for (const Line& l : lines)
            same.push_back({l.posting, l.line, l.account, l.contra, l.debit, l.amount, "", l.partner, l.vat, l.settled,
                            l.links, l.month});
        return settlement_fixture::addLines(dir.path(), same);
    }

    // The journal's files as they are on the disk.
    std::string snapshot() const { return bytes(path) + bytes(fs::path(path).replace_extension(".dbt")); }

    QTemporaryDir dir;
    fs::path path;
};

struct State {
    int64_t settled;
    bool full;
    std::vector<layout::SettlementLink> links;
    bool operator==(const State&) const = default;
};
void PrintTo(const State& s, std::ostream* os) {
    *os << "settled " << s.settled << (s.full ? " full" : " open") << " links";
    for (const auto& l : s.links) *os << " " << l.posting << "/" << l.line << ":" << l.amount;
}

State stateOf(const Table& t, uint32_t r) {
    return {t.get(r, "rendezve").asInt(), t.get(r, "kiegyenlit").asBool(), layout::parseLinks(t.get(r, "rend_tetel").asText())};
}

// ---------------------------------------------------------------- settlement

class ManualSettlement : public Journal {
protected:
    void SetUp() override {
        Journal::SetUp();
        addLines();
    }
    void addLines() {
        // A sales invoice item of 10 000 already settled with 4 000 by posting 2,
        // and a payment of 8 000 of the same partner, still open.
        recs = add({
            {1, 1, "311", "", true, 10000, 0, 0},
            {1, 2, "9111", "311", false, 8000, 2000, 2, 4000, {{2, 2, 4000}}},
            {2, 1, "384", "", true, 4000, 0, 0},
            {2, 2, "311", "384", false, 4000, 0, 2, 4000, {{1, 2, 4000}}},
            {3, 1, "384", "", true, 8000, 0, 0},
            {3, 2, "311", "384", false, 8000, 0, 2},
            {4, 1, "384", "", true, 5000, 0, 0},
            {4, 2, "311", "384", false, 5000, 0, 1},  // another partner's payment
        });
    }
    uint32_t invoice() const { return recs[1]; }
    uint32_t payment() const { return recs[5]; }
    uint32_t otherPartners() const { return recs[7]; }
    std::vector<uint32_t> recs;
};

TEST_F(ManualSettlement, TheProposalAndTheLinksOnBothLines) {
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(books::grossOf(*t, invoice()), 10000);
    const int64_t proposed =
        settlement::proposal(books::remainderOf(*t, invoice()), books::remainderOf(*t, payment()));
    EXPECT_EQ(proposed, 6000);
    const settlement::Result r = settlement::settlePair(*t, invoice(), payment(), proposed);
    EXPECT_EQ(r.outcome, settlement::Outcome::Recorded);
    EXPECT_TRUE(r.message.isEmpty());
    // The earlier link stays first; each line names the other.
    EXPECT_EQ(stateOf(*t, invoice()), (State{10000, true, {{2, 2, 4000}, {3, 2, 6000}}}));
    EXPECT_EQ(stateOf(*t, payment()), (State{6000, false, {{1, 2, 6000}}}));
    EXPECT_EQ(t->get(payment(), "rend_tetel").asText(), "1;2;6000;\r\n");
    EXPECT_FALSE(fs::exists(books::pendingFile(*t)));
}

TEST_F(ManualSettlement, APairThatFailsACheckWritesNothing) {
    struct Case {
        const char* what;
        int64_t paymentSettledBefore;  // of the 8 000 payment
        bool sameLine;
        bool otherPartner;
        int64_t amount;
        settlement::Outcome outcome;
    };
    const Case cases[] = {
        {"above the first line's remainder of 6 000", 0, false, false, 6001, settlement::Outcome::AmountTooLarge},
        {"above the second line's remainder of 1 000", 7000, false, false, 1001, settlement::Outcome::AmountTooLarge},
        {"a second line already fully settled", 8000, false, false, 1, settlement::Outcome::AmountTooLarge},
        {"a line with itself", 0, true, false, 1000, settlement::Outcome::SameLine},
        {"lines of two partners", 0, false, true, 1000, settlement::Outcome::OtherPartner},
        {"an amount of 0", 0, false, false, 0, settlement::Outcome::NothingToRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto t = Table::open(path, OpenMode::Shared);
            tables::Record r = t->record(payment());
            r.set("rendezve", static_cast<long long>(c.paymentSettledBefore));
            t->update(payment(), r);
        }
        const std::string before = snapshot();
        auto t = Table::open(path, OpenMode::Shared);
        const uint32_t second = c.sameLine ? invoice() : c.otherPartner ? otherPartners() : payment();
        const settlement::Result r = settlement::settlePair(*t, invoice(), second, c.amount);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message.isEmpty(), c.outcome == settlement::Outcome::NothingToRecord);
        EXPECT_EQ(snapshot(), before);
    }
}

// A credit note (negative) and an invoice (positive) are refused as a pair,
// whichever is picked first and whatever the sign of the amount: one amount
// cannot move both settled sums toward their own gross.  Two lines on the
// same side of nothing settle as any pair does.
TEST_F(ManualSettlement, ACreditNoteAndAnInvoiceAreNotSettledAsAPair) {
    const std::vector<uint32_t> credit = add({
        {5, 1, "311", "", true, -1250, 0, 0},
        {5, 2, "9111", "311", false, -1000, -250, 2},  // the credit note's item, gross -1 250
        {6, 1, "384", "", true, -1250, 0, 0},
        {6, 2, "311", "384", false, -1250, 0, 2},      // the refund, a negative receipt
    });
    const uint32_t note = credit[1], refund = credit[3];
    const std::string before = snapshot();
    for (const auto& [first, second, amount] :
         {std::tuple{note, invoice(), int64_t{-1250}}, std::tuple{invoice(), note, int64_t{-1250}},
          std::tuple{note, invoice(), int64_t{1250}}, std::tuple{invoice(), note, int64_t{1250}}}) {
        auto t = Table::open(path, OpenMode::Shared);
        const settlement::Result r = settlement::settlePair(*t, first, second, amount);
        EXPECT_EQ(r.outcome, settlement::Outcome::OppositeSigns) << amount;
        EXPECT_EQ(r.message, QString::fromUtf8(books::kOppositeSignsRefused));
        t.reset();
        EXPECT_EQ(snapshot(), before);
    }
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(settlement::settlePair(*t, note, refund, -1250).outcome, settlement::Outcome::Recorded);
    EXPECT_EQ(stateOf(*t, note), (State{-1250, true, {{6, 2, -1250}}}));
    EXPECT_EQ(stateOf(*t, refund), (State{-1250, true, {{5, 2, -1250}}}));
}

TEST_F(ManualSettlement, TheExactRemaindersOfBothLinesAreAccepted) {
    auto t = Table::open(path, OpenMode::Shared);
    tables::Record r = t->record(payment());
    r.set("rendezve", 7000);
    t->update(payment(), r);
    EXPECT_EQ(settlement::settlePair(*t, invoice(), payment(), 1000).outcome, settlement::Outcome::Recorded);
    EXPECT_EQ(stateOf(*t, payment()), (State{8000, true, {{1, 2, 1000}}}));
    EXPECT_EQ(stateOf(*t, invoice()), (State{5000, false, {{2, 2, 4000}, {3, 2, 1000}}}));
}

TEST_F(ManualSettlement, ALineDeletedMeanwhileIsNotSettled) {
    {
        auto other = Table::open(path, OpenMode::Shared);  // another program
        other->remove(payment());
    }
    const std::string before = snapshot();
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(settlement::settlePair(*t, invoice(), payment(), 1000).outcome, settlement::Outcome::LineGone);
    EXPECT_EQ(snapshot(), before);
}

// An interruption after the note, after one write or after both ends, once
// the note is found, exactly as the uninterrupted settlement; finding it
// again changes nothing.
TEST_F(ManualSettlement, AnInterruptedSettlementIsCompleted) {
    for (int writesDone : {0, 1, 2}) {
        SCOPED_TRACE(writesDone);
        if (writesDone > 0) {
            fresh();
            addLines();
        }
        {
            auto t = Table::open(path, OpenMode::Shared);
            books::notePending(*t, invoice(), payment(), 6000);
            if (writesDone >= 1) books::addLink(*t, payment(), 1, 2, 6000);
            if (writesDone >= 2) books::addLink(*t, invoice(), 3, 2, 6000);
        }  // the program stops here
        auto t = Table::open(path, OpenMode::Shared);
        EXPECT_TRUE(fs::exists(books::pendingFile(*t)));
        EXPECT_TRUE(books::completeInterruptedSettlement(*t));
        EXPECT_FALSE(fs::exists(books::pendingFile(*t)));
        EXPECT_EQ(stateOf(*t, invoice()), (State{10000, true, {{2, 2, 4000}, {3, 2, 6000}}}));
        EXPECT_EQ(stateOf(*t, payment()), (State{6000, false, {{1, 2, 6000}}}));
        const std::string completed = snapshot();
        EXPECT_FALSE(books::completeInterruptedSettlement(*t));
        EXPECT_EQ(snapshot(), completed);
    }
}

// A note as an earlier build wrote it, byte for byte, is completed: the pair
// (the invoice's side first, then the payment's, then the amount) and an
// unlinking of the invoice's line (the partner kept).
TEST_F(ManualSettlement, ANoteInAnEarlierBuildsBytesIsCompleted) {
    const std::string pair = "1;2;1;0;3;2;5;0;6000\n";
    {
        auto t = Table::open(path, OpenMode::Shared);
        books::notePending(*t, invoice(), payment(), 6000);
        EXPECT_EQ(bytes(books::pendingFile(*t)), pair);  // the form is unchanged
    }
    struct Case {
        const char* what;
        std::string note;
        State invoice, payment, earlierPayment;
    } cases[] = {
        {"a settlement", pair, {10000, true, {{2, 2, 4000}, {3, 2, 6000}}}, {6000, false, {{1, 2, 6000}}},
         {4000, true, {{1, 2, 4000}}}},
        {"an unlinking", "U;1;2;1;0\n", {0, false, {}}, {0, false, {}}, {0, false, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        addLines();
        std::ofstream(path.parent_path() / books::kPendingFile, std::ios::binary) << c.note;
        auto t = Table::open(path, OpenMode::Shared);
        EXPECT_TRUE(books::completeInterruptedSettlement(*t));
        EXPECT_FALSE(fs::exists(books::pendingFile(*t)));
        EXPECT_EQ(stateOf(*t, invoice()), c.invoice);
        EXPECT_EQ(stateOf(*t, payment()), c.payment);
        EXPECT_EQ(stateOf(*t, recs[3]), c.earlierPayment);
    }
}

// A full disk when the note is written: nothing of the pair is written, no
// note is left, and the company opens as before.
TEST_F(ManualSettlement, AFullDiskAtTheNoteWritesNothing) {
    auto t = Table::open(path, OpenMode::Shared);
    const std::string before = snapshot();
    for (auto step : {platform::write_faults::Step::Write, platform::write_faults::Step::Sync,
                      platform::write_faults::Step::Rename}) {
        platform::write_faults::inject(step, ENOSPC);
        try {
            EXPECT_NE(settlement::settlePair(*t, invoice(), payment(), 6000).outcome, settlement::Outcome::Recorded);
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("jegyzete nem írható"), std::string::npos) << e.what();
        }
        platform::write_faults::clear();
        EXPECT_FALSE(fs::exists(books::pendingFile(*t)));
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(books::completeInterruptedSettlement(*t));
    }
    EXPECT_EQ(settlement::settlePair(*t, invoice(), payment(), 6000).outcome, settlement::Outcome::Recorded);
}

// A note left empty or garbled locks nothing out: the links only one line of
// a pair holds are mended from the journal, and the opening is told.
TEST_F(ManualSettlement, AnUnreadableNoteIsReplacedByARepairFromTheJournal) {
    for (const char* note : {"", "3;2;6\n", "\xFF\xFE garbage"}) {
        SCOPED_TRACE(note);
        fresh();
        addLines();
        {
            auto t = Table::open(path, OpenMode::Shared);
            books::notePending(*t, invoice(), payment(), 6000);
            books::addLink(*t, payment(), 1, 2, 6000);
        }  // the program stops here, and the note is found damaged
        std::ofstream(path.parent_path() / books::kPendingFile, std::ios::binary | std::ios::trunc) << note;
        auto t = Table::open(path, OpenMode::Shared);
        std::string report;
        EXPECT_TRUE(books::completeInterruptedSettlement(*t, &report));
        EXPECT_NE(report.find("olvashatatlan"), std::string::npos) << report;
        EXPECT_NE(report.find("1 egyoldalú"), std::string::npos) << report;
        EXPECT_FALSE(fs::exists(books::pendingFile(*t)));
        EXPECT_EQ(stateOf(*t, invoice()), (State{10000, true, {{2, 2, 4000}, {3, 2, 6000}}}));
        EXPECT_EQ(stateOf(*t, payment()), (State{6000, false, {{1, 2, 6000}}}));
        const std::string repaired = snapshot();
        EXPECT_EQ(books::repairOneSidedLinks(*t), 0);
        EXPECT_EQ(snapshot(), repaired);
    }
}

// A one-sided link that the counterpart cannot take goes instead.
TEST_F(ManualSettlement, AOneSidedLinkTheCounterpartCannotTakeIsRemoved) {
    {
        auto t = Table::open(path, OpenMode::Shared);
        books::addLink(*t, payment(), 1, 2, 7000);  // the invoice has only 6 000 left
    }
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_EQ(books::repairOneSidedLinks(*t), 1);
    EXPECT_EQ(stateOf(*t, invoice()), (State{4000, false, {{2, 2, 4000}}}));
    EXPECT_EQ(stateOf(*t, payment()), (State{0, false, {}}));
}

TEST_F(ManualSettlement, TheNextSettlementCompletesAnInterruptedOneFirst) {
    {
        auto t = Table::open(path, OpenMode::Shared);
        books::notePending(*t, invoice(), payment(), 2000);
        books::addLink(*t, payment(), 1, 2, 2000);
    }
    auto t = Table::open(path, OpenMode::Shared);
    // Only 4 000 is left of the invoice once the first settlement is complete.
    EXPECT_EQ(settlement::settlePair(*t, invoice(), payment(), 4001).outcome, settlement::Outcome::AmountTooLarge);
    EXPECT_EQ(settlement::settlePair(*t, invoice(), payment(), 4000).outcome, settlement::Outcome::Recorded);
    EXPECT_EQ(stateOf(*t, invoice()), (State{10000, true, {{2, 2, 4000}, {3, 2, 2000}, {3, 2, 4000}}}));
    EXPECT_EQ(stateOf(*t, payment()), (State{6000, false, {{1, 2, 2000}, {1, 2, 4000}}}));
}

TEST_F(ManualSettlement, ALineDeletedBeforeTheCompletionLeavesNoLinkToIt) {
    {
        auto t = Table::open(path, OpenMode::Shared);
        books::notePending(*t, invoice(), payment(), 6000);
        books::addLink(*t, payment(), 1, 2, 6000);  // the second line's link only
    }
    {
        // Posting 1 goes before anyone completes the settlement; the invoice
        // knew nothing of the payment, so the payment kept its link.
        auto t = Table::open(path, OpenMode::Shared);
        t->remove(recs[0]);
        t->remove(invoice());
    }
    auto t = Table::open(path, OpenMode::Shared);
    EXPECT_TRUE(books::completeInterruptedSettlement(*t));
    EXPECT_EQ(stateOf(*t, payment()), (State{0, false, {}}));
    EXPECT_EQ(stateOf(*t, recs[3]), (State{4000, true, {{1, 2, 4000}}}));  // untouched
}

TEST(SettlementAccountPrefixes, AMissingOrEmptyRowGivesAPrefixNoAccountBeginsWith) {
    QTemporaryDir dir;
    const fs::path path = fs::path(dir.path().toStdString()) / std::string(layout::kSettings);
    Table::create(path, layout::settingsFields());
    auto t = Table::open(path, OpenMode::Exclusive);
    EXPECT_EQ(books::accountPrefixes(*t).customer, "--");
    EXPECT_EQ(books::accountPrefixes(*t).supplier, "--");
    for (auto [key, value] : {std::pair{"vevőszámla", "311"}, {"szállítósz", ""}}) {
        tables::Record r = t->blankRecord();
        r.set("szoveg", key);
        r.set("megnevezes", value);
        t->append(r);
    }
    EXPECT_EQ(books::accountPrefixes(*t).customer, "311");
    EXPECT_EQ(books::accountPrefixes(*t).supplier, "--");
}

// ---------------------------------------------------------------- deletion

class LastPostingDeletion : public Journal {
protected:
    void SetUp() override {
        Journal::SetUp();
        settings = fs::path(dir.path().toStdString()) / std::string(layout::kSettings);
        Table::create(settings, layout::settingsFields());
        setMonth(5);
    }
    void setMonth(int64_t month) {
        auto t = Table::open(settings, OpenMode::Exclusive);
        tables::Cursor c(*t);
        tables::Record r = c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}})
                               ? t->record(c.recno())
                               : t->blankRecord();
        r.set("megnevezes", std::string(layout::settings::kCurrentMonth));
        r.set("ertek1", static_cast<long long>(month));
        if (c.eof()) t->append(r);
        else t->update(c.recno(), r);
    }
    int64_t month() const {
        auto t = Table::open(settings, OpenMode::ReadOnly);
        tables::Cursor c(*t);
        return c.locate({{"megnevezes", std::string(layout::settings::kCurrentMonth)}}) ? c.getInt("ertek1") : -1;
    }
    // Deletes the posting of the journal's last line, as the screen shows it.
    deletion::Result deleteShown() {
        auto t = Table::open(path, OpenMode::Shared);
        auto shown = deletion::lastLine(*t);
        EXPECT_TRUE(shown);
        return shown ? deletion::deleteLastPosting(*t, settings, *shown) : deletion::Result{};
    }
    fs::path settings;
};

// The journal's lines after a deletion: every line's settled sum is the sum
// of the links it keeps, and no link names a deleted line.
void expectSettlementsConsistent(const Table& t) {
    std::set<std::pair<int64_t, int64_t>> gone;
    for (uint32_t r = 0; r < t.recordCount(); ++r)
        if (t.isDeleted(r)) gone.insert({t.get(r, "iktatoszam").asInt(), t.get(r, "al_iktato").asInt()});
    for (uint32_t r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r)) continue;
        SCOPED_TRACE(t.get(r, "iktatoszam").asText() + "/" + t.get(r, "al_iktato").asText());
        int64_t sum = 0;
        for (const auto& l : layout::parseLinks(t.get(r, "rend_tetel").asText())) {
            sum += l.amount;
            EXPECT_FALSE(gone.count({l.posting, l.line})) << "names " << l.posting << "/" << l.line;
        }
        EXPECT_EQ(t.get(r, "rendezve").asInt(), sum);
        EXPECT_EQ(t.get(r, "kiegyenlit").asBool(), sum == t.get(r, "osszeg").asInt() + t.get(r, "afa").asInt());
    }
}

TEST_F(LastPostingDeletion, ThePostingGoesAndItsCounterpartsKeepOnlyTheirOtherLinks) {
    // Two open invoice items of partner 2; the last posting pays the first
    // in full and the second in part, and one of its lines settles another of
    // its own.  The second item has earlier links of -500 and 1270.
    const auto recs = add({
        {1, 1, "311", "", true, 10000, 0, 0, 0, {}, 3},
        {1, 2, "9111", "311", false, 10000, 0, 2, 10000, {{3, 2, 10000}}, 3},
        {2, 1, "311", "", true, 5000, 0, 0, 0, {}, 4},
        {2, 2, "9111", "311", false, 4000, 1000, 2, 3770, {{3, 3, 3000}, {7, 1, -500}, {8, 1, 1270}}, 4},
        {3, 1, "384", "", true, 13000, 0, 0, 13000, {{3, 4, 13000}}, 5},
        {3, 2, "311", "384", false, 10000, 0, 2, 10000, {{1, 2, 10000}}, 5},
        {3, 3, "311", "384", false, 3000, 0, 2, 3000, {{2, 2, 3000}}, 5},
        {3, 4, "384", "384", false, 0, 0, 0, 13000, {{3, 1, 13000}}, 5},
    });
    const deletion::Result r = deleteShown();
    EXPECT_TRUE(r.refusal.isEmpty()) << r.refusal.toStdString();
    EXPECT_EQ(r.linesDeleted, 4);
    auto t = Table::open(path, OpenMode::ReadOnly);
    for (size_t i = 4; i < recs.size(); ++i) EXPECT_TRUE(t->isDeleted(recs[i]));
    EXPECT_EQ(stateOf(*t, recs[1]), (State{0, false, {}}));
    EXPECT_EQ(stateOf(*t, recs[3]), (State{770, false, {{7, 1, -500}, {8, 1, 1270}}}));
    expectSettlementsConsistent(*t);
    EXPECT_EQ(month(), 4);
    EXPECT_EQ(deletion::lastLine(*t)->posting, 2);
}

// A deletion killed after its note and the month, before the lines: the next
// opening finishes it while the posting is still last, undoes the month when
// another posting came after, and is told of a note it cannot read.
TEST_F(LastPostingDeletion, ADeletionKilledHalfWayIsFinishedOrUndoneAtTheOpening) {
    struct Case {
        const char* note;
        bool postedAfter;
        int64_t month;
        bool postingStays;
        const char* told;
    } cases[] = {
        {"3;5\n", false, 4, false, "befejeződött"},
        {"3;5\n", true, 5, true, "visszavonva"},
        {"", false, 4, true, "olvashatatlan"},
        {"3;x", false, 4, true, "olvashatatlan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        fresh();
        add({{2, 1, "384", "", true, 100, 0, 0, 0, {}, 4}, {2, 2, "311", "384", false, 100, 0, 0, 0, {}, 4},
             {3, 1, "384", "", true, 200, 0, 0, 0, {}, 5}, {3, 2, "311", "384", false, 200, 0, 0, 0, {}, 5}});
        if (c.postedAfter) add({{4, 1, "384", "", true, 50, 0, 0, 0, {}, 5}, {4, 2, "311", "384", false, 50, 0, 0, 0, {}, 5}});
        std::ofstream(path.parent_path() / deletion::kDeletionNote, std::ios::binary) << c.note;
        setMonth(4);  // the month stepped back, the lines still there
        auto t = Table::open(path, OpenMode::Shared);
        const QString told = deletion::completeInterruptedDeletion(*t, settings);
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_FALSE(fs::exists(path.parent_path() / deletion::kDeletionNote));
        EXPECT_EQ(month(), c.month);
        EXPECT_EQ(books::findLine(*t, 3, 2).has_value(), c.postingStays);
        EXPECT_TRUE(deletion::completeInterruptedDeletion(*t, settings).isEmpty());
    }
}

TEST_F(LastPostingDeletion, AFullDiskAtTheNoteDeletesNothing) {
    add({{2, 1, "384", "", true, 100, 0, 0, 0, {}, 4}, {2, 2, "311", "384", false, 100, 0, 0, 0, {}, 4},
         {3, 1, "384", "", true, 200, 0, 0, 0, {}, 5}, {3, 2, "311", "384", false, 200, 0, 0, 0, {}, 5}});
    const std::string before = snapshot();
    platform::write_faults::inject(platform::write_faults::Step::Write, ENOSPC);
    EXPECT_THROW(deleteShown(), tables::TableError);
    platform::write_faults::clear();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(month(), 5);
    EXPECT_FALSE(fs::exists(path.parent_path() / deletion::kDeletionNote));
    EXPECT_EQ(deleteShown().linesDeleted, 2);
    EXPECT_EQ(month(), 4);
}

TEST_F(LastPostingDeletion, OnlyTheTrailingRunOfThePostingGoes) {
    const auto recs = add({
        {1, 1, "311", "", true, 100, 0, 0},
        {3, 9, "311", "384", false, 100, 0, 0},  // a stray line of posting 3 before posting 2
        {2, 1, "384", "", true, 100, 0, 0},
        {3, 1, "384", "", true, 100, 0, 0},
        {3, 2, "311", "384", false, 100, 0, 0},
    });
    EXPECT_EQ(deleteShown().linesDeleted, 2);
    auto t = Table::open(path, OpenMode::ReadOnly);
    EXPECT_FALSE(t->isDeleted(recs[1]));
    EXPECT_EQ(deletion::lastLine(*t)->recno, recs[2]);
}

TEST_F(LastPostingDeletion, TheCurrentMonthStepsBackToTheNewLastLine) {
    struct Case {
        int64_t current, lastLineMonth, expected;
    };
    for (const Case c : {Case{5, 4, 4}, Case{1, 4, 1}, Case{5, 6, 6}, Case{5, 5, 5}}) {
        SCOPED_TRACE(std::to_string(c.current) + " with a last line of month " + std::to_string(c.lastLineMonth));
        fresh();
        setMonth(c.current);
        add({{1, 1, "384", "", true, 100, 0, 0, 0, {}, c.lastLineMonth},
             {1, 2, "311", "384", false, 100, 0, 0, 0, {}, c.lastLineMonth},
             {2, 1, "384", "", true, 100, 0, 0, 0, {}, 7},
             {2, 2, "311", "384", false, 100, 0, 0, 0, {}, 7}});
        EXPECT_EQ(deleteShown().linesDeleted, 2);
        EXPECT_EQ(month(), c.expected);
    }
}

TEST_F(LastPostingDeletion, TheOnlyPostingGoesTheMonthStaysAndARepeatDeletesNothingMore) {
    add({{1, 1, "384", "", true, 100, 0, 0}, {1, 2, "311", "384", false, 100, 0, 0}});
    auto t = Table::open(path, OpenMode::Shared);
    const auto shown = deletion::lastLine(*t);
    ASSERT_TRUE(shown);
    EXPECT_EQ(deletion::deleteLastPosting(*t, settings, *shown).linesDeleted, 2);
    EXPECT_EQ(month(), 5);
    const deletion::Result again = deletion::deleteLastPosting(*t, settings, *shown);
    EXPECT_EQ(again.linesDeleted, 0);
    EXPECT_FALSE(again.refusal.isEmpty());
}

TEST_F(LastPostingDeletion, APostingNoLongerLastIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        std::function<void(Table&)> meanwhile;  // what another program does after the screen showed posting 2
    };
    const Case cases[] = {
        {"a new posting written", [this](Table&) { add({{3, 1, "384", "", true, 50, 0, 0}, {3, 2, "311", "384", false, 50, 0, 0}}); }},
        {"posting 2 deleted and another posting 2 written",
         [this](Table& other) {
             books::deleteTrailingPosting(other, 2);
             add({{2, 1, "384", "", true, 70, 0, 0}, {2, 2, "311", "384", false, 70, 0, 0}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        add({{1, 1, "384", "", true, 100, 0, 0, 0, {}, 3},
             {1, 2, "311", "384", false, 100, 0, 2, 100, {{2, 2, 100}}, 3},
             {2, 1, "384", "", true, 100, 0, 0, 0, {}, 4},
             {2, 2, "311", "384", false, 100, 0, 2, 100, {{1, 2, 100}}, 4}});
        auto t = Table::open(path, OpenMode::Shared);
        const auto shown = deletion::lastLine(*t);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->posting, 2);
        {
            auto other = Table::open(path, OpenMode::Shared);
            c.meanwhile(*other);
        }
        const std::string before = snapshot(), settingsBefore = bytes(settings);
        const deletion::Result r = deletion::deleteLastPosting(*t, settings, *shown);
        EXPECT_EQ(r.linesDeleted, 0);
        EXPECT_TRUE(r.refusal.contains(QStringLiteral("2 iktatószámú"))) << r.refusal.toStdString();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(bytes(settings), settingsBefore);
    }
}

}  // namespace
