// The chart of accounts without a window: the codes of a new account, the
// parent's balance, the creation made whole or not at all, and the general
// accounts in the settings table.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "journal_lines.h"
#include "company/chart_logic.h"
#include "tables/cursor.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace fs = std::filesystem;
using Outcome = chart::NewAccountResult::Outcome;

// One chart row for Books to write: the number goes into "szamlaszam" and postable into
// "konyvelhet". A deleted account is appended and then removed, so it stays in the file as a
// deleted record that lookups must pass over.
struct Account {
    std::string number;
    bool postable = true;
    bool deleted = false;
};

// One journal line for Books to write. debit picks the side, and deleted works as for Account: the
// line is appended first, so the removed line still takes up a record.
struct Line {
    std::string account;
    bool debit;
    std::optional<int64_t> amount;  // nullopt: a blank amount
    bool deleted = false;
};

// A company folder with a chart and a journal.
class Books {
public:
    // Builds both tables in the temporary folder, then fills the chart before opening the journal.
    // Each account's names come from its number ("Név 311", "Hosszú név 311"), so expected rows
    // can be written out by hand. The chart is opened exclusively and the journal shared, and both
    // stay open for the life of the object.
    Books(const std::vector<Account>& accounts, const std::vector<Line>& lines = {}) {
        // A table must exist before Table::open; create writes the empty file with the given
        // layout.
        tables::Table::create(chartPath(), tables::layout::chartFields());
        tables::Table::create(path("sz_tavir.dbf"), tables::layout::journalFields());
        chart_ = tables::Table::open(chartPath(), tables::OpenMode::Exclusive);
        for (const Account& a : accounts) {
            tables::Record r = chart_->blankRecord();
            r.set("szamlaszam", a.number);
            r.set("szamlanev", "Név " + a.number);
            r.set("hosszunev", "Hosszú név " + a.number);
            r.set("konyvelhet", a.postable);
            // remove needs the record number that append returns, so deletion can only follow the
            // append.
            const uint32_t recno = chart_->append(r);
            if (a.deleted) chart_->remove(recno);
        }
        journal_ = tables::Table::open(path("sz_tavir.dbf"), tables::OpenMode::Shared);
        // The writer builds records in this journal's layout. Every line here goes into posting 1
        // with VAT, settled and covered blank, so only the account, the side and the amount differ
        // between cases.
        const journal_lines::Writer w(*journal_);
        for (const Line& l : lines) {
            const uint32_t recno = journal_->append(w.record({.posting = 1,
                                                              .account = l.account,
                                                              .amount = l.amount,
                                                              .vat = std::nullopt,
                                                              .settled = std::nullopt,
                                                              .covered = std::nullopt,
                                                              .debit = l.debit}));
            if (l.deleted) journal_->remove(recno);
        }
    }

    // Every file lives under dir_, which is declared before the two tables. Members are destroyed
    // in reverse order, so both tables are closed before the folder is removed.
    fs::path path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    fs::path chartPath() const { return path("sz_nev.dbf"); }
    tables::Table& chart() { return *chart_; }
    const tables::Table& journal() const { return *journal_; }
    // The old handle is released before the new open, so the two never exist at once, and the
    // checks made after it read the file anew.
    void reopenChart(tables::OpenMode mode) {
        chart_.reset();
        chart_ = tables::Table::open(chartPath(), mode);
    }

    // The live accounts in table order: "number|name|long name|postable".
    std::vector<std::string> accounts() const {
        std::vector<std::string> out;
        // recordCount includes deleted records, so the loop walks every record number and filters
        // with isDeleted.
        for (uint32_t r = 0; r < chart_->recordCount(); ++r) {
            if (chart_->isDeleted(r)) continue;
            // A null flag prints "?", so a blank "konyvelhet" can be told apart from false ("F").
            const auto v = chart_->get(r, "konyvelhet");
            out.push_back(chart_->getText(r, chart_->fieldIndex("szamlaszam")) + "|" +
                          chart_->getText(r, chart_->fieldIndex("szamlanev")) + "|" +
                          chart_->getText(r, chart_->fieldIndex("hosszunev")) + "|" +
                          (v.isNull() ? "?" : v.asBool() ? "T" : "F"));
        }
        return out;
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> chart_;
    std::unique_ptr<tables::Table> journal_;
};

}  // namespace

// The codes as the cases expect them: 0 allows the number, 1 means it is already in the chart, 10
// means its parent is missing and 11 means it is too short. The parent is the trimmed number less
// its last character. For example, "  3112  " becomes "3112" with parent "311", which exists, so
// the code is 0. The chart also holds a blank-numbered row and a deleted "312", to show that
// neither counts as an account.
TEST(ChartNewAccountCode, RefusalsAsTheScreenReportsThem) {
    Books books({{"3"}, {"31"}, {"311"}, {"42"}, {"46"}, {"4611"}, {"46A"}, {""}, {"312", true, true}});
    // why is streamed with the number when a case fails, so a single loop still names the failing
    // row.
    struct Case {
        const char* number;
        int code;
        const char* why;
    } cases[] = {
        {"", 11, "empty: too short, and an empty parent is no account even beside a blank row"},
        {"   ", 11, "only blanks"},
        {"3", 11, "one character that the chart holds"},
        {"5", 11, "one character"},
        {" 3 ", 11, "one character between blanks"},
        {"311", 1, "already there, parent 31 there"},
        {"31", 1, "already there, parent 3 there"},
        {"3111", 0, "parent 311 there"},
        {"  3112  ", 0, "blanks around are ignored"},
        {"4612", 10, "parent 461 missing"},
        {"4611", 11, "already there and parent 461 missing"},
        {"4211", 10, "parent 421 missing: 42 is not found by 421"},
        {"3121", 10, "parent 312 deleted"},
        {"312", 0, "a deleted account is no account"},
        {"46a", 0, "letter case counts: 46A is another account"},
        {"46A", 1, "already there"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart::newAccountCode(books.chart(), QString::fromUtf8(c.number)), c.code) << c.number << ": " << c.why;
}

// Lookups compare whole numbers, not leading parts. With only "3" and "311", "31" is absent but
// its parent "3" exists, so it gets 0. With only "3" and "31", "3111" needs "311", which is
// absent, so it gets 10.
TEST(ChartNewAccountCode, LookupsAreExact) {
    Books onlyLong({{"3"}, {"311"}});
    EXPECT_FALSE(chart::hasAccount(onlyLong.chart(), "31"));
    EXPECT_EQ(chart::newAccountCode(onlyLong.chart(), "31"), 0);  // 311 does not make 31 exist
    Books onlyShort({{"3"}, {"31"}});
    EXPECT_FALSE(chart::hasAccount(onlyShort.chart(), "311"));
    EXPECT_EQ(chart::newAccountCode(onlyShort.chart(), "3111"), 10);  // 31 does not make 311 exist
    EXPECT_EQ(chart::newAccountCode(onlyShort.chart(), "311"), 0);
}

// The balance is the sum of debit amounts less the sum of credit amounts over the account's own
// live lines. Debit 1000 and credit 999 give 1. A blank debit counts 0, so 0 − 5 = −5. In the last
// case " 311", "31", "3111" and "3110" are all other accounts, which leaves only the debit of 3.
TEST(ChartAccountBalance, DebitLessCreditOfTheAccountItself) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        int64_t balance;
    } cases[] = {
        {"no lines", {}, 0},
        {"debit and credit net to 0", {{"311", true, 1000}, {"311", false, 600}, {"311", false, 400}}, 0},
        {"debit above credit", {{"311", true, 1000}, {"311", false, 999}}, 1},
        {"credit above debit", {{"311", false, 250}}, -250},
        {"negative amounts keep their sign", {{"311", true, -300}, {"311", false, -300}}, 0},
        {"a blank amount counts 0", {{"311", true, std::nullopt}, {"311", false, 5}}, -5},
        {"deleted lines are skipped", {{"311", true, 700, true}, {"311", false, 0}}, 0},
        {"other accounts, even alike, do not count",
         {{"31", true, 10}, {"3111", true, 20}, {" 311", true, 40}, {"3110", false, 80}, {"311", true, 3}},
         3},
    };
    // A fresh Books is built for each case, so lines from one case never reach the next.
    for (const Case& c : cases) {
        Books books({{"3"}, {"31"}, {"311"}}, c.lines);
        EXPECT_EQ(chart::accountBalance(books.journal(), "311"), c.balance) << c.name;
    }
}

// 311's lines net to 1000 − 1000 = 0, so 3111 may go under it. The parent then becomes
// non-postable (its flag turns F), while 312, with 50 on the debit side, is untouched. The number
// is trimmed and the names are stored as typed. The result reports the trimmed number, its parent
// and the new record number.
TEST(ChartAddAccount, ParentWithBalanceZeroBecomesAGroupAccount) {
    Books books({{"31"}, {"311"}, {"312"}}, {{"311", true, 1000}, {"311", false, 1000}, {"312", true, 50}});
    const auto r = chart::addAccount(books.chart(), &books.journal(), " 3111 ", "Vevők belföld", "  Belföldi vevők ");
    EXPECT_EQ(r.outcome, Outcome::Created);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, "3111");
    EXPECT_EQ(r.parent, "311");
    EXPECT_EQ(books.accounts(), (std::vector<std::string>{
                                    "31|Név 31|Hosszú név 31|T",
                                    "311|Név 311|Hosszú név 311|F",
                                    "312|Név 312|Hosszú név 312|T",
                                    "3111|Vevők belföld|  Belföldi vevők|T",  // names as typed (the table drops trailing blanks)
                                }));
    // r.recno must point at the appended row, not merely at some row that holds the number.
    EXPECT_EQ(books.chart().getText(r.recno, books.chart().fieldIndex("szamlaszam")), "3111");
    // The parent's lines stay on it.
    EXPECT_EQ(chart::accountBalance(books.journal(), "311"), 0);
    EXPECT_EQ(chart::accountBalance(books.journal(), "3111"), 0);
}

// Each refusal is checked on its result, then the whole chart is compared at the end. 312 nets 50
// − 49 = 1, so 3121 gets ParentHasBalance with that 1 reported. "311" exists (code 1) and "4" is
// one character (code 11). Any character that is not a digit, including the letter in "3l1", gives
// NotDigits.
TEST(ChartAddAccount, RefusalsWriteNothing) {
    Books books({{"31"}, {"311"}, {"312"}}, {{"312", true, 50}, {"312", false, 49}});
    const auto before = books.accounts();
    const uint32_t count = books.chart().recordCount();

    auto r = chart::addAccount(books.chart(), &books.journal(), "3121", "x", "y");
    EXPECT_EQ(r.outcome, Outcome::ParentHasBalance);
    EXPECT_EQ(r.parent, "312");
    EXPECT_EQ(r.parentBalance, 1);

    r = chart::addAccount(books.chart(), &books.journal(), "311", "x", "y");
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.code, 1);
    r = chart::addAccount(books.chart(), &books.journal(), "4", "x", "y");
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.code, 11);
    for (const char* number : {"311a", "31-1", "3l1", "31.1"}) {
        r = chart::addAccount(books.chart(), &books.journal(), number, "x", "y");
        EXPECT_EQ(r.outcome, Outcome::NotDigits) << number;
    }

    // recordCount also counts deleted records, so this shows that no row was appended and then
    // removed.
    EXPECT_EQ(books.accounts(), before);
    EXPECT_EQ(books.chart().recordCount(), count);
}

// 311 is already a group account. 3111 holds 100, but the parent of 3112 is 311, which has no
// lines, so the new account is allowed and 311 stays F.
TEST(ChartAddAccount, GroupAccountTakesASecondSubAccount) {
    Books books({{"31"}, {"311", false}, {"3111"}}, {{"3111", true, 100}});
    const auto r = chart::addAccount(books.chart(), &books.journal(), "3112", "Második", "Második vevő");
    EXPECT_EQ(r.outcome, Outcome::Created);
    EXPECT_EQ(books.accounts(), (std::vector<std::string>{
                                    "31|Név 31|Hosszú név 31|T",
                                    "311|Név 311|Hosszú név 311|F",
                                    "3111|Név 3111|Hosszú név 3111|T",
                                    "3112|Második|Második vevő|T",
                                }));
    // Without a journal there are no lines: the balance is 0.
    EXPECT_EQ(chart::addAccount(books.chart(), nullptr, "31121", "a", "b").outcome, Outcome::Created);
}

// addAccount writes twice: it appends the account, then clears the parent's postable flag. The
// optional last argument runs between those two writes. A TableError thrown there must leave the
// chart as it was, with the appended row removed again and the error passed on to the caller.
TEST(ChartAddAccount, WholeOrNothing) {
    Books books({{"31"}, {"311"}});
    const auto before = books.accounts();

    // A failure between the two writes: the appended account goes again.
    bool accountFirst = false;
    EXPECT_THROW(chart::addAccount(books.chart(), &books.journal(), "3111", "Új", "Új számla",
                                   [&] {
                                       // Stopped here, the books hold the new account under a
                                       // parent that may still be posted to.
                                       accountFirst = chart::hasAccount(books.chart(), "3111") &&
                                                      books.accounts()[1] == "311|Név 311|Hosszú név 311|T";
                                       throw tables::TableError("a write failed");
                                   }),
                 tables::TableError);
    // accountFirst is only set inside the hook, so true proves the hook ran after the append and
    // before the parent changed.
    EXPECT_TRUE(accountFirst);
    EXPECT_EQ(books.accounts(), before);
    EXPECT_FALSE(chart::hasAccount(books.chart(), "3111"));
    // Reopening reads the file anew, so the unchanged rows are what the file holds, not only what
    // the old handle showed.
    books.reopenChart(tables::OpenMode::Exclusive);
    EXPECT_EQ(books.accounts(), before);

    // A name the field cannot hold stops before the first write.
    const uint32_t count = books.chart().recordCount();
    // The count is taken after the first failure, so it covers only this call. A 41-character name
    // is rejected before anything is appended.
    EXPECT_THROW(chart::addAccount(books.chart(), &books.journal(), "3111", QString(41, 'x'), "y"), tables::TableError);
    EXPECT_EQ(books.chart().recordCount(), count);
    EXPECT_EQ(books.accounts(), before);

    // A chart that cannot be written: nothing changes either.
    books.reopenChart(tables::OpenMode::ReadOnly);
    // A read-only chart makes addAccount throw, and again the rows are left as they were.
    EXPECT_THROW(chart::addAccount(books.chart(), &books.journal(), "3111", "Új", "Új számla"), tables::TableError);
    EXPECT_EQ(books.accounts(), before);

    // And once it can, the same account goes in.
    books.reopenChart(tables::OpenMode::Exclusive);
    // The same number succeeds once the chart is writable, so none of the failures left a trace
    // that makes 3111 count as already there. 311 then turns F.
    EXPECT_EQ(chart::addAccount(books.chart(), &books.journal(), "3111", "Új", "Új számla").outcome, Outcome::Created);
    EXPECT_EQ(books.accounts(), (std::vector<std::string>{"31|Név 31|Hosszú név 31|T", "311|Név 311|Hosszú név 311|F",
                                                          "3111|Új|Új számla|T"}));
}

// renameAccount takes a record number, here 1, which is the second row, "311". It writes the two
// names as typed, so the leading blank of " Vevők" stays, and keeps the number and the flag.
TEST(ChartRenameAccount, NamesAsTypedNumberKept) {
    Books books({{"31"}, {"311"}});
    chart::renameAccount(books.chart(), 1, " Vevők ", "Belföldi vevők");
    EXPECT_EQ(books.accounts(), (std::vector<std::string>{"31|Név 31|Hosszú név 31|T", "311| Vevők|Belföldi vevők|T"}));
}

namespace {

// The settings table: key, value; a row of another setting among them.
std::unique_ptr<tables::Table> settingsTable(const QTemporaryDir& dir, const std::vector<std::pair<std::string, std::string>>& rows) {
    // The key goes in "szoveg" and the value in "megnevezes". Rows are appended in the given
    // order, so duplicates and near-duplicates sit exactly where the test puts them.
    const fs::path p = fs::path(dir.path().toStdString()) / "m1adatok.dbf";
    tables::Table::create(p, tables::layout::settingsFields());
    auto t = tables::Table::open(p, tables::OpenMode::Exclusive);
    for (const auto& [key, value] : rows) {
        tables::Record r = t->blankRecord();
        r.set("szoveg", key);
        r.set("megnevezes", value);
        t->append(r);
    }
    return t;
}

// Lists the live rows as "key=value" in table order and leaves deleted ones out.
std::vector<std::string> settingRows(const tables::Table& t) {
    std::vector<std::string> out;
    for (uint32_t r = 0; r < t.recordCount(); ++r)
        if (!t.isDeleted(r)) out.push_back(t.getText(r, t.fieldIndex("szoveg")) + "=" + t.getText(r, t.fieldIndex("megnevezes")));
    return out;
}

}  // namespace

// The fields of GeneralAccounts run customer, payable VAT, supplier, reclaimable VAT and transfer,
// as the callback order below shows. Loading matches keys exactly: "vevoszámla" and "ált_be_x" are
// other settings. Of the two "vevőszámla" rows, the first, "311", wins over "3999".
TEST(ChartGeneralAccounts, RoundTripThroughTheSettingsTable) {
    QTemporaryDir dir;
    auto t = settingsTable(dir, {{"25", "aktuális év"}, {"ált_be", "4671"}, {"vevoszámla", "3119"}, {"vevőszámla", "311"},
                                 {"ált_be_x", "9"}, {"vevőszámla", "3999"}});
    const chart::GeneralAccounts loaded = chart::loadGeneralAccounts(*t);
    // Exact keys: the old spelling and a longer key are other rows; the first row with the key counts.
    EXPECT_EQ(loaded, (chart::GeneralAccounts{"311", "4671", "", "", ""}));

    std::vector<std::pair<chart::GeneralAccount, QString>> seen;
    // Storing trims each value (" 3111 " to "3111", "4672\t" to "4672") and returns the trimmed
    // set. It calls the callback once per account, in field order, with the value stored, an empty
    // one included.
    const chart::GeneralAccounts stored =
        chart::storeGeneralAccounts(*t, {" 3111 ", "", "454", "4672\t", "8"},
                                    [&](chart::GeneralAccount which, const QString& value) { seen.emplace_back(which, value); });
    EXPECT_EQ(stored, (chart::GeneralAccounts{"3111", "", "454", "4672", "8"}));
    EXPECT_EQ(seen, (std::vector<std::pair<chart::GeneralAccount, QString>>{
                        {chart::kCustomerAccount, "3111"},
                        {chart::kPayableVat, ""},
                        {chart::kSupplierAccount, "454"},
                        {chart::kReclaimableVat, "4672"},
                        {chart::kTransfer58, "8"},
                    }));
    // Existing rows are rewritten in place, even with an empty value, and only the first
    // "vevőszámla" row changes. The three keys with no row are appended after all existing rows,
    // in field order. The 6 rows plus 3 appended make the 9 counted below.
    EXPECT_EQ(settingRows(*t), (std::vector<std::string>{
                                   "25=aktuális év",
                                   "ált_be=",  // kept, with an empty value
                                   "vevoszámla=3119",
                                   "vevőszámla=3111",
                                   "ált_be_x=9",
                                   "vevőszámla=3999",
                                   "szállítósz=454",  // the missing rows, appended in key order
                                   "ált_vissza=4672",
                                   "átvez 5-8=8",
                               }));
    // What was stored loads back unchanged.
    EXPECT_EQ(chart::loadGeneralAccounts(*t), stored);

    // Stored again: the rows are found now, nothing is appended.
    chart::storeGeneralAccounts(*t, {"311", "4671", "454", "4672", ""});
    // All five keys now have rows, so a second store rewrites them, including the empty transfer
    // value, and the count stays at 9.
    EXPECT_EQ(t->recordCount(), 9u);
    EXPECT_EQ(chart::loadGeneralAccounts(*t), (chart::GeneralAccounts{"311", "4671", "454", "4672", ""}));
}
