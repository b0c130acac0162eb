// The closing and opening postings of the turn of the year and the
// opening-balance transfer, on small company folders.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDate>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "books/year_change.h"
#include "tables/dbf.h"
#include "tables/layouts.h"
#include "journal_lines.h"

// A disk that loses one write and says so once, as a failing disk reports a
// lost page once: armed by a test, the next write of the journal's header
// (its date and line count) fails with EIO; the writes after it succeed.
namespace lost_header_write {
// One-shot switch: a test sets it, and trips clears it the moment it fails a write, so after the
// run a false value shows that the header write was attempted.
bool armed = false;

// Fails a write only when all three tests pass: the switch is on, the write is the header write
// described above (7 bytes at offset 1), and the descriptor resolves through /proc/self/fd to a
// path ending in "/sz_tavir.dbf". The slash keeps "25sz_tavir.dbf" and "_sz_tavir.dbf" from
// matching.
bool trips(int fd, size_t size, off_t offset) {
    if (!armed || offset != 1 || size != 7) return false;
    char target[4096];
    // readlink writes no terminating zero, so only the first n bytes are used, and one byte of the
    // buffer is kept spare; n <= 0 (unreadable link) means no trip.
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (n <= 0 || !std::string_view(target, static_cast<size_t>(n)).ends_with("/sz_tavir.dbf")) return false;
    // Disarmed before returning, so the retry or any later write of the same header goes through.
    armed = false;
    errno = EIO;
    return true;
}
}  // namespace lost_header_write

extern "C" {
// Defined in the test binary with C linkage, so pwrite calls made in this process resolve here
// first; RTLD_NEXT finds the next definition in lookup order, to which every write that does not
// trip is passed unchanged.
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    // A function-local static, so the lookup runs once, on the first write.
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(::dlsym(RTLD_NEXT, "pwrite"));
    if (lost_header_write::trips(fd, size, offset)) return -1;
    return next(fd, data, size, offset);
}
// The large-file variant gets the same check, so the fault fires whichever of the two entry points
// the table code calls.
ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto next = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(::dlsym(RTLD_NEXT, "pwrite64"));
    if (lost_header_write::trips(fd, size, offset)) return -1;
    return next(fd, data, size, offset);
}
}

namespace {

namespace fs = std::filesystem;
namespace layout = tables::layout;
using journal_lines::TempJournal;

// A journal line as the year change reads and writes it.
struct Line {
    std::string account;
    std::optional<bool> debit;  // nullopt: side left empty
    // Signed and 64-bit, so the tests that go past 64 bits build their lines from values that
    // still fit, and only the sums overflow.
    long long amount;
    long long partner = 0;
    // 0 is written by append as an empty field, and any other value as the settled amount.
    long long settled = 0;
    std::string kind = "";
    long long posting = 1;
    long long number = 1;
    std::string contra = "";
    long long month = 1;
    std::string document = "";
    // The defaulted comparison compares every field, so EXPECT_EQ on vectors of lines also checks
    // kind, contra, month and document.
    bool operator==(const Line&) const = default;
};

// Lets gtest print a Line in failure messages: posting/number, account, contra, side as T (debit),
// K (credit) or - (empty), then amount, partner, kind, month and document.
void PrintTo(const Line& l, std::ostream* os) {
    *os << "{" << l.posting << "/" << l.number << " " << l.account << " contra '" << l.contra << "' "
        << (l.debit ? (*l.debit ? "T" : "K") : "-") << " " << l.amount << " p" << l.partner << " kind '" << l.kind
        << "' m" << l.month << " '" << l.document << "'}";
}

// A company folder in a temporary directory that is removed with the object: chart, journal, the
// four invoice tables under nav, and the settings naming the customers' and suppliers' accounts.
class Company {
public:
    explicit Company(const std::vector<std::string>& chart, const std::vector<Line>& lines = {}) {
        tables::setSyncWrites(false);
        folder = fs::path(dir.path().toStdString());
        tables::Table::create(folder / "sz_nev.dbf", layout::chartFields());
        tables::Table::create(folder / "sz_tavir.dbf", layout::journalFields());
        fs::create_directory(folder / "nav");
        tables::Table::create(folder / "nav/bszamla.dbf", layout::invoiceHeaderFields());
        tables::Table::create(folder / "nav/kszamla.dbf", layout::invoiceHeaderFields());
        tables::Table::create(folder / "nav/btetel.dbf", layout::invoiceLineFields());
        tables::Table::create(folder / "nav/ktetel.dbf", layout::invoiceLineFields());
        // The chart gets one record per given account, with only its account number set.
        auto c = tables::Table::open(folder / "sz_nev.dbf", tables::OpenMode::Exclusive);
        for (const auto& a : chart) {
            tables::Record r = c->blankRecord();
            r.set("szamlaszam", a);
            c->append(r);
        }
        // An empty list leaves the journal with no records.
        append(folder / "sz_tavir.dbf", lines);
        // The customers' and suppliers' accounts, by which the opening finds the partner items.
        tables::Table::create(folder / "m1adatok.dbf", layout::settingsFields());
        auto settings = tables::Table::open(folder / "m1adatok.dbf", tables::OpenMode::Exclusive);
        // The customers' account 311 and the suppliers' account 454: the opening cases put their
        // partner items on these two.
        for (auto [key, prefix] : {std::pair{layout::settings::kCustomerAccount, "311"},
                                   std::pair{layout::settings::kSupplierAccount, "454"}}) {
            tables::Record r = settings->blankRecord();
            r.set("szoveg", std::string(key));
            r.set("megnevezes", prefix);
            settings->append(r);
        }
    }

    // Writes each Line through the journal writer with VAT and coverage always empty; a settled
    // value of 0 becomes an empty field.
    static void append(const fs::path& journal, const std::vector<Line>& lines) {
        auto t = tables::Table::open(journal, tables::OpenMode::Exclusive);
        const journal_lines::Writer w(*t);
        for (const Line& l : lines)
            t->append(w.record({.posting = l.posting,
                                .line = l.number,
                                .account = l.account,
                                .contra = l.contra,
                                .amount = l.amount,
                                .vat = std::nullopt,
                                .settled = l.settled ? std::optional(l.settled) : std::nullopt,
                                .covered = std::nullopt,
                                .debit = l.debit,
                                .partner = l.partner,
                                .month = l.month,
                                .document = l.document,
                                .type = l.kind}));
    }

    // Reads every record from index from to the end. For example, read(journal, 4) after a closing
    // skips the four old lines and returns only the closing lines; an empty tartozik field leaves
    // debit empty.
    static std::vector<Line> read(const fs::path& journal, uint32_t from = 0) {
        auto t = tables::Table::open(journal, tables::OpenMode::ReadOnly);
        std::vector<Line> out;
        for (uint32_t r = from; r < t->recordCount(); ++r) {
            Line l;
            l.account = t->getText(r, t->fieldIndex("szamlaszam"));
            tables::Value side = t->get(r, "tartozik");
            if (!side.isNull()) l.debit = side.asBool();
            l.amount = t->getInt(r, t->fieldIndex("osszeg"));
            l.partner = t->getInt(r, t->fieldIndex("partnerkod"));
            l.settled = t->getInt(r, t->fieldIndex("rendezve"));
            l.kind = t->getText(r, t->fieldIndex("tipus"));
            l.posting = t->getInt(r, t->fieldIndex("iktatoszam"));
            l.number = t->getInt(r, t->fieldIndex("al_iktato"));
            l.contra = t->getText(r, t->fieldIndex("ellszamla"));
            l.month = t->getInt(r, t->fieldIndex("honap"));
            l.document = t->getText(r, t->fieldIndex("biz_szam"));
            out.push_back(l);
        }
        return out;
    }

    static uint32_t count(const fs::path& table) {
        return tables::Table::open(table, tables::OpenMode::ReadOnly)->recordCount();
    }

    // Opens the table read-only for each call; returns the field's date as asDate gives it.
    static std::optional<tables::Date> date(const fs::path& journal, uint32_t recno, const char* field) {
        return tables::Table::open(journal, tables::OpenMode::ReadOnly)->get(recno, field).asDate();
    }

    fs::path journal() const { return folder / "sz_tavir.dbf"; }

    QTemporaryDir dir;
    fs::path folder;
};

// The closing date. It is also the posting date handed to the opening, whose lines the tests
// expect dated 2026-01-01.
const QDate kD(2025, 12, 31);

// The expectations show how these inputs are used: 493 receives the result accounts (911) and
// accounts starting with a letter, 492 receives the others, and "25" prefixes the backup name
// "25sz_tavir.dbf".
books::ClosingInput closing() { return {QStringLiteral("493"), QStringLiteral("492"), kD, QStringLiteral("25")}; }

// Debit and credit sides, written as PrintTo shows them.
constexpr bool T = true;
constexpr bool K = false;

// Worked example: 384 has debit 1,000,000 and credit 400,000, so its debit balance of 600,000 is
// closed by a 384 credit against a 492 debit. 911 has a 300,000 credit, closed by a 911 debit
// against a 493 credit. 119's line of kind "9" still counts. The closing takes posting 10, one
// past the highest, 9.
TEST(YearClosing, ClosesEveryAccountOfTheChartAgainstTheClosingOrResultAccount) {
    Company c({"384", "911", "38", "119"},
              {{"384", T, 1'000'000, 0, 0, "", 7, 1}, {"384", K, 400'000, 0, 0, "", 7, 2},
               {"911", K, 300'000, 0, 0, "", 8, 1}, {"119", T, 5, 0, 0, "9", 9, 1}});
    // Taken before the closing, so the backup can be compared with the journal as it was.
    const std::string before = TempJournal::bytes(c.journal());

    EXPECT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);

    auto closed = [](std::string account, std::optional<bool> side, long long amount, long long number,
                     std::string contra) {
        return Line{account, side, amount, 0, 0, "4", 10, number, contra, 12, "zárás"};
    };
    const std::vector<Line> expected = {
        closed("492", T, 600'000, 1, ""),  closed("384", K, 600'000, 2, "492"),
        closed("493", K, 300'000, 3, ""),  closed("911", T, 300'000, 4, "493"),
        // the parent account and an account without lines get two zero lines
        closed("492", {}, 0, 5, ""),       closed("38", {}, 0, 6, "492"),
        closed("492", T, 5, 7, ""),        closed("119", K, 5, 8, "492"),
    };
    EXPECT_EQ(Company::read(c.journal(), 4), expected);
    // Record 11 is the last of the 4 old and 8 new lines; each of its four date fields holds the
    // closing date.
    for (const char* field : {"sz_datum", "biz_datum", "telj_datum", "fiz_hatar"})
        EXPECT_EQ(Company::date(c.journal(), 11, field), (tables::Date{2025, 12, 31})) << field;

    // The old journal as it was, under the old year's name.
    EXPECT_EQ(TempJournal::bytes(c.folder / "25sz_tavir.dbf").size(), before.size());
    // The backup holds only the four lines from before the closing.
    EXPECT_EQ(Company::count(c.folder / "25sz_tavir.dbf"), 4u);
}

// A journal read in many pieces: the accounts change in runs of uneven
// length, so that some change falls where one piece ends and the next begins.
TEST(YearClosing, AJournalOfManyPiecesIsSummedWhole) {
    // 5000 lines in runs of lengths 1, 2, …, 13, 1, …, alternating between a debit run on 384 and
    // a credit run on 911. For example, run 0 is 384 with amount 1; run 1 is 911 with amounts 2
    // and 3; run 2 is 384 with amounts 4, 5 and 6.
    std::vector<Line> lines;
    long long debits = 0, credits = 0;
    // The inner check on i cuts the last run short at 5000 lines; run advances only in the outer
    // loop.
    for (long long i = 0, run = 0; i < 5000; ++run)
        for (long long k = 0; k < 1 + run % 13 && i < 5000; ++k, ++i) {
            const bool asset = run % 2 == 0;
            lines.push_back({asset ? "384" : "911", asset, i + 1, 0, 0, "", 1 + i / 2, 1 + i % 2});
            (asset ? debits : credits) += i + 1;
        }
    Company c({"384", "911"}, lines);

    EXPECT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);

    auto closed = [](std::string account, bool side, long long amount, long long number, std::string contra) {
        return Line{account, side, amount, 0, 0, "4", 2501, number, contra, 12, "zárás"};
    };
    const std::vector<Line> expected = {
        closed("492", T, debits, 1, ""), closed("384", K, debits, 2, "492"),
        closed("493", K, credits, 3, ""), closed("911", T, credits, 4, "493"),
    };
    // Reads past the 5000 original lines to the four closing lines.
    EXPECT_EQ(Company::read(c.journal(), 5000), expected);
}

TEST(YearClosing, AnAccountStartingWithALetterIsClosedAgainstTheResultAccount) {
    // "ÁFA", the placeholder account of older journals, stored in code page 852.
    Company c({"ÁFA", "AB"}, {{"ÁFA", T, 1'000, 0, 0, "", 2, 1}, {"AB", K, 1'000, 0, 0, "", 2, 2}});
    // ASSERT, so nothing is read from a journal that was not closed.
    ASSERT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);
    auto closed = [](std::string account, bool side, long long number, std::string contra) {
        return Line{account, side, 1'000, 0, 0, "4", 3, number, contra, 12, "zárás"};
    };
    EXPECT_EQ(Company::read(c.journal(), 2),
              (std::vector<Line>{closed("493", T, 1, ""), closed("ÁFA", K, 2, "493"), closed("493", K, 3, ""),
                                 closed("AB", T, 4, "493")}));
}

// One debit of 1,000 gives a closing of two lines, so the closed journal has 3 records.
TEST(YearClosing, ASecondClosingIsRefusedAndLeavesTheJournalAsItWas) {
    Company c({"384"}, {{"384", T, 1'000, 0, 0, "", 3, 1}});
    ASSERT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);
    const std::string closedBytes = TempJournal::bytes(c.journal());

    EXPECT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::AlreadyClosed);
    // The refused closing leaves the journal byte for byte as the first closing wrote it.
    EXPECT_EQ(TempJournal::bytes(c.journal()), closedBytes);
    // the backup is replaced by the closed journal all the same
    EXPECT_EQ(Company::count(c.folder / "25sz_tavir.dbf"), 3u);
}

// Account 100 has no lines, so it gets the two zero lines, and with no earlier posting the closing
// takes number 1.
TEST(YearClosing, AnEmptyJournalGetsPostingNumberOne) {
    Company c({"100"});
    ASSERT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);
    const auto lines = Company::read(c.journal());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].posting, 1);
}

TEST(YearClosing, AJournalThatCannotBeWrittenIsLeftWhole) {
    Company c({"100"}, {{"100", T, 1, 0, 0, "", 1, 1}});
    // Holding the journal open exclusively makes the closing fail with a TableError.
    auto held = tables::Table::open(c.journal(), tables::OpenMode::Exclusive);
    EXPECT_THROW(books::closeYear(c.folder, closing()), tables::TableError);
    // Released before count opens the journal again.
    held.reset();
    // The single original line is still there, with no closing lines added.
    EXPECT_EQ(Company::count(c.journal()), 1u);
}

// Sets only the posting date and whether entries are written; the rest keeps OpeningInput's
// defaults.
books::OpeningInput opening(bool entries) {
    books::OpeningInput in;
    in.posting.date = kD;
    in.writeEntries = entries;
    return in;
}

// An expected opening line: kind "0", posting 1, month 1, not settled, document "nyitás" unless
// one is given.
Line opened(std::string account, bool debit, long long amount, long long number, std::string contra = "",
            long long partner = 0, std::string document = "nyitás") {
    return Line{account, debit, amount, partner, 0, "0", 1, number, contra, 1, document};
}

struct OpeningCase {
    const char* name;
    std::vector<std::string> chart;
    std::vector<Line> lines;
    std::vector<Line> expected;
};

class YearOpening : public ::testing::TestWithParam<OpeningCase> {};

// An empty error list means the opening succeeded; the journal then holds only the opening lines,
// since the read starts at record 0.
TEST_P(YearOpening, CarriesOpenItemsOneByOneAndTheRestAsOneBalance) {
    const OpeningCase& oc = GetParam();
    Company c(oc.chart, oc.lines);

    EXPECT_TRUE(books::openYear(c.folder, opening(true)).isEmpty());

    EXPECT_EQ(Company::read(c.journal()), oc.expected);
    // NothingToCarry writes no line, so there is no record 0 whose date could be checked.
    if (!oc.expected.empty()) {
        EXPECT_EQ(Company::date(c.journal(), 0, "sz_datum"), (tables::Date{2026, 1, 1}));
    }
    // made from the journal itself: no work copy is written
    EXPECT_FALSE(fs::exists(c.folder / "_sz_tavir.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearOpening,
    ::testing::Values(
        OpeningCase{"OpenItemAndASettledPair",
                    {"454", "311"},
                    {{"454", K, 50'000, 17, 0, "", 1, 1, "", 1, "B-1"},
                     {"454", K, 20'000, 18, 20'000},
                     {"454", T, 20'000, 18, 20'000}},
                    {opened("491", T, 50'000, 2, "", 17, "B-1"), opened("454", K, 50'000, 3, "491", 17, "B-1")}},
        // The item at what is not settled of it; the payment that settled
        // its part is not carried, and the account has no balance beyond it.
        OpeningCase{"PartlySettledItemAtItsRemainder",
                    {"311"},
                    {{"311", T, 80'000, 5, 30'000, "", 1, 1, "", 1, "V-7"}, {"311", K, 30'000, 5, 30'000}},
                    {opened("491", K, 50'000, 2, "", 5, "V-7"), opened("311", T, 50'000, 3, "491", 5, "V-7")}},
        // A partner's line on neither the customers' nor the suppliers'
        // account counts in its account's balance.
        OpeningCase{"PartnerLineOffTheControlAccountsInTheBalance",
                    {"384"},
                    {{"384", T, 900, 5}},
                    {opened("491", K, 900, 2), opened("384", T, 900, 3, "491")}},
        OpeningCase{"DebitBalanceThenTheNextPairAfterASkippedNumber",
                    {"384", "1", "454"},
                    {{"384", T, 300'000}, {"384", K, 50'000}, {"454", K, 10'000, 3}},
                    {opened("491", K, 250'000, 2), opened("384", T, 250'000, 3, "491"),
                     opened("491", T, 10'000, 5, "", 3, ""), opened("454", K, 10'000, 6, "491", 3, "")}},
        OpeningCase{"ResultAccountsAndClosingLinesLeftOut",
                    {"911", "531", "384"},
                    {{"911", K, 1'000}, {"531", T, 900}, {"384", T, 700}, {"384", K, 700, 0, 0, "4"}},
                    {opened("491", K, 700, 2), opened("384", T, 700, 3, "491")}},
        OpeningCase{"NothingToCarry", {"384"}, {{"384", T, 10}, {"384", K, 10}}, {}},
        OpeningCase{"AccountsStartingWithALetterLeftOut",
                    {"ÁFA", "466"},
                    {{"ÁFA", T, 500}, {"466", T, 500, 0, 0, "", 1, 2, "ÁFA"}},
                    {opened("491", K, 500, 2), opened("466", T, 500, 3, "491")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(YearOpeningTables, WithoutEntriesTheJournalAndInvoiceTablesAreEmptied) {
    Company c({"384"}, {{"384", T, 700}});
    // Adds a blank record, so that emptying the table can be seen in its record count.
    auto put = [&](const char* table) {
        auto t = tables::Table::open(c.folder / "nav" / table, tables::OpenMode::Exclusive);
        t->append(t->blankRecord());
    };
    for (const char* table : {"bszamla.dbf", "btetel.dbf", "kszamla.dbf", "ktetel.dbf"}) put(table);
    // With ktetel.dbf gone, emptying it fails, and that failure is the single error expected
    // below.
    fs::remove(c.folder / "nav/ktetel.dbf");
    // memo files beside the invoice tables, left by older layouts
    for (const char* memo : {"bszamla.dbt", "BTETEL.DBT", "kszamla.dbt"}) std::ofstream(c.folder / "nav" / memo) << "memo";

    const QStringList errors = books::openYear(c.folder, opening(false));

    // The other tables are still emptied, and the memo files still removed, despite the one
    // failure.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral(" error raised, with message : "))) << errors[0].toStdString();
    EXPECT_EQ(Company::count(c.journal()), 0u);
    for (const char* table : {"bszamla.dbf", "btetel.dbf", "kszamla.dbf"})
        EXPECT_EQ(Company::count(c.folder / "nav" / table), 0u) << table;
    for (const char* memo : {"bszamla.dbt", "BTETEL.DBT", "kszamla.dbt"}) EXPECT_FALSE(fs::exists(c.folder / "nav" / memo)) << memo;
    EXPECT_FALSE(fs::exists(c.folder / "_sz_tavir.dbf"));
}

// A journal that could not be emptied still holds the old year: the opening
// posting beside its lines would count every balance twice, so the opening
// stops with an error and writes nothing into it.
TEST(YearOpeningTables, AJournalThatCouldNotBeEmptiedGetsNoOpeningPosting) {
    // The journal starts with two lines. The header write that fails is the one that would record
    // the emptied journal.
    Company c({"384", "911"}, {{"384", T, 700}, {"911", K, 700, 0, 0, "", 1, 2}});
    // Armed just before the opening, so the failed write is the journal's first header write in
    // this run.
    lost_header_write::armed = true;
    try {
        books::openYear(c.folder, opening(true));
        ADD_FAILURE() << "the opening went on";
    } catch (const tables::TableError& e) {
        EXPECT_TRUE(std::string(e.what()).find("nyitótétel") != std::string::npos) << e.what();
    }
    // A false value proves that the header write was attempted and failed.
    EXPECT_FALSE(lost_header_write::armed) << "the journal's header was never written";
    // Cleared anyway, so a switch that never fired cannot fail a later test's write.
    lost_header_write::armed = false;
    // Both old lines remain, with no opening lines beside them.
    EXPECT_EQ(Company::count(c.journal()), 2u);
}

// The source has a 120,000 credit on 454 and a 5 debit on 384; each is carried as a pair against
// 491, so 4 lines are written.
TEST(OpeningTransfer, AppendsAfterTheTargetsLastLineInItsMonth) {
    Company source({"454", "384"}, {{"454", K, 120'000}, {"384", T, 5}});
    QTemporaryDir target;
    const fs::path folder = target.path().toStdString();
    const QDate picked(2026, 2, 10);
    auto chart = tables::Table::open(source.folder / "sz_nev.dbf", tables::OpenMode::ReadOnly);

    // The target folder has no journal yet, so nothing is written and targetFound is false.
    EXPECT_FALSE(books::transferOpening(source.folder, *chart, folder, "491", picked).targetFound);

    tables::Table::create(folder / "sz_tavir.dbf", layout::journalFields());
    books::TransferResult first = books::transferOpening(source.folder, *chart, folder, "491", picked);
    EXPECT_TRUE(first.targetFound);
    // On an empty target the transfer takes posting 1 and month 0.
    EXPECT_EQ(first.posting, 1);
    EXPECT_EQ(first.month, 0);
    auto lines = Company::read(folder / "sz_tavir.dbf");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (Line{"491", T, 120'000, 0, 0, "0", 1, 2, "", 0, "nyitás"}));
    EXPECT_EQ(lines[1], (Line{"454", K, 120'000, 0, 0, "0", 1, 3, "491", 0, "nyitás"}));
    // Record 1 (the 454 line) has the picked date in fiz_hatar.
    EXPECT_EQ(Company::date(folder / "sz_tavir.dbf", 1, "fiz_hatar"), (tables::Date{2026, 2, 10}));

    // One line with posting 57 in month 3, after which the next transfer must take posting 58 and
    // month 3.
    Company::append(folder / "sz_tavir.dbf", {{"311", T, 1, 0, 0, "", 57, 1, "", 3}});
    books::TransferResult second = books::transferOpening(source.folder, *chart, folder, "491", picked);
    EXPECT_EQ(second.posting, 58);
    EXPECT_EQ(second.month, 3);
    // Skips the 4 lines of the first transfer and the one appended line.
    lines = Company::read(folder / "sz_tavir.dbf", 5);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].posting, 58);
    EXPECT_EQ(lines[3].month, 3);
}

// A journal whose amount fields are 19 digits wide, as older journals may
// have them: sums of such amounts need not fit in 64 bits.
void widenAmounts(Company& c, const std::vector<Line>& lines) {
    // The journal and its memo file are removed, then the journal is recreated with OSSZEG and
    // RENDEZVE 19 digits wide and filled with the given lines.
    for (const char* ext : {"sz_tavir.dbf", "sz_tavir.dbt"}) fs::remove(c.folder / ext);
    std::vector<tables::FieldDef> fields = layout::journalFields();
    for (tables::FieldDef& f : fields)
        if (f.name == "OSSZEG" || f.name == "RENDEZVE") f.length = 19;
    tables::Table::create(c.journal(), fields);
    Company::append(c.journal(), lines);
}

struct TooLargeCase {
    const char* name;
    std::vector<Line> lines;
    std::string where;  // what the message names
};

class SumsBeyond64Bits : public ::testing::TestWithParam<TooLargeCase> {};

// The closing, the opening and the transfer each stop with a message naming
// the line, before anything is written.
TEST_P(SumsBeyond64Bits, AreAnErrorNamingTheLineAndNothingIsWritten) {
    const TooLargeCase& tc = GetParam();
    Company c({"311", "454", "911"});
    widenAmounts(c, tc.lines);
    {
        auto t = tables::Table::open(c.folder / "nav/bszamla.dbf", tables::OpenMode::Exclusive);
        t->append(t->blankRecord());
    }
    const std::string journal = TempJournal::bytes(c.journal());
    // Fails the test if run returns; otherwise the message must contain the case's location text.
    auto expectNamed = [&](auto&& run) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const tables::TableError& e) {
            EXPECT_NE(std::string(e.what()).find(tc.where), std::string::npos) << e.what();
        }
    };

    expectNamed([&] { books::closeYear(c.folder, closing()); });
    EXPECT_EQ(TempJournal::bytes(c.journal()), journal);
    // The closing stops before it writes the backup.
    EXPECT_FALSE(fs::exists(c.folder / "25sz_tavir.dbf"));

    expectNamed([&] { books::openYear(c.folder, opening(true)); });
    EXPECT_EQ(TempJournal::bytes(c.journal()), journal);
    EXPECT_EQ(Company::count(c.folder / "nav/bszamla.dbf"), 1u);

    QTemporaryDir target;
    const fs::path folder = target.path().toStdString();
    tables::Table::create(folder / "sz_tavir.dbf", layout::journalFields());
    auto chart = tables::Table::open(c.folder / "sz_nev.dbf", tables::OpenMode::ReadOnly);
    expectNamed([&] { books::transferOpening(c.folder, *chart, folder, "491", QDate(2026, 1, 1)); });
    // The transfer writes no line into the target journal.
    EXPECT_EQ(Company::count(folder / "sz_tavir.dbf"), 0u);
}

// TwoDebits: 9×10^18 fits in 64 bits (the maximum is about 9.22×10^18), but 9×10^18 + 9×10^18 =
// 1.8×10^19 does not, so the second row, posting 8, is named. CreditsPastTheLowestNumber: 1 −
// 5×10^18 − 4.3×10^18 ≈ −9.3×10^18, below the minimum of about −9.22×10^18, so the third row,
// posting 3, is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, SumsBeyond64Bits,
    ::testing::Values(
        TooLargeCase{"TwoDebits",
                     {{"311", T, 9'000'000'000'000'000'000, 0, 0, "", 7, 1}, {"311", T, 9'000'000'000'000'000'000, 0, 0, "", 8, 1}},
                     "a napló 2. sorában (iktatószám: 8) a(z) 311 számlán"},
        TooLargeCase{"CreditsPastTheLowestNumber",
                     {{"454", T, 1, 0, 0, "", 1, 1},
                      {"454", K, 5'000'000'000'000'000'000, 0, 0, "", 2, 1},
                      {"454", K, 4'300'000'000'000'000'000, 0, 0, "", 3, 1}},
                     "a napló 3. sorában (iktatószám: 3) a(z) 454 számlán"}),
    [](const auto& info) { return std::string(info.param.name); });

// The open items carried on one customers' account from the revenue lines of
// two accounts: each account's balance fits, the sum of the items does not.
// The opening and the transfer stop naming the line; the closing, which
// carries no items, closes.
TEST(CarriedItemsBeyond64Bits, AreAnErrorNamingTheLineAndNothingIsWritten) {
    Company c({"311", "911", "912"});
    // Each credit of 5×10^18 fits; the two items carried on 311 for partner 5 add up to 10^19,
    // past the 64-bit maximum.
    widenAmounts(c, {{"911", K, 5'000'000'000'000'000'000, 5, 0, "", 1, 2, "311"},
                     {"912", K, 5'000'000'000'000'000'000, 5, 0, "", 2, 2, "311"}});
    const std::string journal = TempJournal::bytes(c.journal());
    // The overflow shows at the second row, posting 2, on account 311.
    const std::string where = "a napló 2. sorában (iktatószám: 2) a(z) 311 számlán";
    try {
        books::openYear(c.folder, opening(true));
        ADD_FAILURE() << "no error";
    } catch (const tables::TableError& e) {
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
    }
    EXPECT_EQ(TempJournal::bytes(c.journal()), journal);

    QTemporaryDir target;
    const fs::path folder = target.path().toStdString();
    tables::Table::create(folder / "sz_tavir.dbf", layout::journalFields());
    auto chart = tables::Table::open(c.folder / "sz_nev.dbf", tables::OpenMode::ReadOnly);
    try {
        books::transferOpening(c.folder, *chart, folder, "491", QDate(2026, 1, 1));
        ADD_FAILURE() << "no error";
    } catch (const tables::TableError& e) {
        EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
    }
    EXPECT_EQ(Company::count(folder / "sz_tavir.dbf"), 0u);
    // The closing sums each account separately, and each of those balances fits in 64 bits.
    EXPECT_EQ(books::closeYear(c.folder, closing()), books::ClosingResult::Closed);
}

TEST(YearChangeCopy, LeavesOutNotesTemporaryFilesAndWorkCopies) {
    // folder says whether the path is a directory, and leftOut is the expected answer.
    struct Case {
        const char* path;
        bool folder;
        bool leftOut;
    } cases[] = {
        {"settlement.pending", false, true},      {"cegek/kft/deletion.pending", false, true},
        {"links.pending", false, true},           {"LINKS.PENDING", false, true},
        {"settlement.pending.aB3xY9", false, true}, {"tavira.ini.Zq81Lm", false, true},
        {"lista.tmp", false, true},               {"mentes/ment25_0101.zip.x1Y2z3.tmp", false, true},
        {"_beszamolo.obr.a1B2c3.tmp", false, true}, {".sz_tavir.dbf.new", false, true},
        {"_3.pdf", false, true},                  {"_3.pdf.aB3xY9", false, true},
        {"_sz_tavir.dbf", false, true},           {"_sz_tavir.dbt", false, true},
        {".adatatvetel-Ab12Cd", true, true},      {"BER.TMP", false, false},
        {"sz_tavir.dbf", false, false},           {"25sz_tavir.dbf", false, false},
        {"tavira.ini", false, false},             {"mentes/ment25_0101.zip", false, false},
        {"konyveles.pdf", false, false},          {"cegek", true, false},
        {"pending", false, false},                {"levelek.backup", false, false},
        {"nav", true, false},                     {"sz_tavir.dbf.aB3xY9", false, true},
        {"temp_new.dbf", false, true},            {"cegek/kft/afa.xml.k3J9aa", false, true},
    };
    // The table shows, for example, lista.tmp left out but BER.TMP kept, and LINKS.PENDING left
    // out like links.pending; the path is printed when a case fails.
    for (const Case& c : cases)
        EXPECT_EQ(books::leftOutOfNewYear(c.path, c.folder), c.leftOut) << c.path;
}

}  // namespace
