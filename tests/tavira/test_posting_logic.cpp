// The rules of a posting without a window: amounts and VAT, the checks before
// recording, the VAT account, the journal lines (written into a real journal
// and read back), the open-item filter and the class 5 to 8 transfer.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "books/journal.h"
#include "posting/posting_logic.h"
#include "tables/filter.h"
#include "tables/layouts.h"
#include "tavira1.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace posting;

// ---- Amounts ------------------------------------------------------------

struct VatCase {
    // The VAT rate in whole percent, the amount the VAT is taken from (gross or net, depending on
    // the test) and the VAT expected, all in whole units.
    int rate;
    int64_t amount;
    int64_t vat;
};

// Gross includes VAT, so the VAT is gross × rate / (100 + rate): 1270 at 27 % gives exactly 270;
// 42 at 12 % gives 4.5, which goes up to 5; 1269 at 27 % gives 269.79, which rounds to 270; 1 at
// 27 % gives 0.21, which rounds to 0.
TEST(PostingAmounts, VatFromGrossTakesExactHalvesUp) {
    // The 0.00001 lifts an exact half over it: 4.5 gives 5, not the even 4.
    // A negative gross (a credit note) gives exactly the negative of the
    // positive one's VAT, so a full credit note leaves no VAT behind.
    const VatCase cases[] = {
        {27, 1270, 270}, {12, 14, 2},    {12, 42, 5},      {12, 70, 8},     {12, -42, -5},
        {12, -14, -2},   {27, 0, 0},     {27, -1270, -270}, {5, 2100, 100}, {18, 1180, 180},
        {0, 1000, 0},    {27, 1269, 270}, {27, 1, 0},      {12, -70, -8},   {27, -1269, -270},
    };
    // Each row is also checked with its amount negated, so the sign symmetry is tested for every
    // row, including rows already written as negative.
    for (const VatCase& c : cases) {
        EXPECT_EQ(vatFromGross(c.amount, c.rate), c.vat) << c.rate << " % of gross " << c.amount;
        EXPECT_EQ(vatFromGross(-c.amount, c.rate), -c.vat) << c.rate << " % of gross " << -c.amount;
    }
}

// Net excludes VAT, so the VAT is net × rate / 100 with exact halves going to the even neighbour:
// 150 at 27 % is 40.5, giving 40; 250 at 27 % is 67.5, giving 68; 25 at 18 % is 4.5, giving 4; -50
// at 5 % is -2.5, giving -2.
TEST(PostingAmounts, VatFromNetRoundsHalvesToEven) {
    const VatCase cases[] = {
        {27, 150, 40},   {5, 50, 2},       {27, 250, 68},   {5, 150, 8},  {5, 250, 12},  {18, 25, 4},
        {12, 125, 15},   {5, -50, -2},     {27, -150, -40}, {27, -250, -68}, {27, 1000, 270}, {12, 0, 0},
        {27, 151, 41},   {18, 1, 0},
    };
    // This loop has no mirrored check, so the negative rows above are the only sign cases for the
    // net form.
    for (const VatCase& c : cases)
        EXPECT_EQ(vatFromNet(c.amount, c.rate), c.vat) << c.rate << " % of net " << c.amount;
}

TEST(PostingAmounts, RoundHalfEven) {
    const std::pair<long double, int64_t> cases[] = {
        {0.5L, 0},   {1.5L, 2},   {2.5L, 2},     {3.5L, 4},     {-0.5L, 0},      {-1.5L, -2},
        {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}, {-2.5001L, -3}, {1e15L + 0.5L, 1000000000000000},
    };
    // The value is cast to double only for the failure message.
    for (auto [value, expected] : cases) EXPECT_EQ(roundHalfEven(value), expected) << static_cast<double>(value);
}

// Blank or all-space text reads as 0, surrounding spaces and one leading sign are allowed, and
// leading zeros are ignored. The whole int64 range is accepted, but one past either end is
// refused, as are decimals, digit groups, letters (the letter O included), a lone sign, a sign
// parted from its digits, exponents, hex and full-width digits.
TEST(PostingAmounts, ParseAmountAcceptsOnlyWholeNumbers) {
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"", 0},
        {"   ", 0},
        {"1270", 1270},
        {"  -1770 ", -1770},
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"12.5", std::nullopt},
        {"12,5", std::nullopt},
        {"1 000", std::nullopt},
        {"12a", std::nullopt},
        {"O", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"- 5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"１２", std::nullopt},  // full-width digits
    };
    // Each text is checked in two ways: the strict parse, and the lenient reading that turns every
    // refused text into 0.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseAmount(QString::fromUtf8(text)), expected) << '"' << text << '"';
        // amountOf gives the same number wherever parseAmount succeeds, so the two can only differ
        // on text that parseAmount refuses.
        EXPECT_EQ(amountOf(QString::fromUtf8(text)), expected.value_or(0)) << '"' << text << '"';
    }
}

// The rates follow the order of the VAT type table: 27, 18, 5 and 12, then four types with rate 0.
// A code with a leading zero such as "05" still reads as 5, and an empty or non-numeric code gives
// 0.
TEST(PostingAmounts, RatesOfTheVatTypes) {
    const int expected[] = {27, 18, 5, 12, 0, 0, 0, 0};
    const auto& types = TForm2::vat_types();
    // ASSERT stops the test when the table's length changes, before the loop could read past the
    // end of expected.
    ASSERT_EQ(types.size(), std::size(expected));
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(books::vatRate(types[i].code), expected[i]) << i;
    EXPECT_EQ(books::vatRate("05"), 5);
    EXPECT_EQ(books::vatRate(""), 0);
    EXPECT_EQ(books::vatRate("x"), 0);
}

// ---- A posting --------------------------------------------------------------

Row row(const QString& acc, const QString& contra, const QString& grossText, const QString& netText,
        const QString& vatText, const QString& code) {
    // Every row shares entry number 17, document SZ-1 and the same four dates; the journal tests
    // later read these back. Only the accounts, amounts and VAT code vary from row to row.
    Row r;
    r[entry_no] = "17";
    r[account] = acc;
    r[contra_account] = contra;
    r[document_date] = "2024.03.05.";
    r[spare_date] = "2024.03.05.";
    r[performance_date] = "2024.03.06.";
    r[due_date] = "2024.03.20.";
    r[document_no] = "SZ-1";
    r[gross] = grossText;
    r[net] = netText;
    r[vat] = vatText;
    r[vat_code] = code;
    return r;
}

// A supplier invoice: head 454 credit 1770, items 5211 1000 + 270 VAT and
// 5211 500 without VAT.
Buffer supplierInvoice() {
    // Row 0 is the head and has no contra account; each item names the head's account as its
    // contra. The item grosses 1270 + 500 add up to the head's 1770, so the unchanged invoice
    // passes every check.
    Buffer b;
    b.push_back(row("454", "", "1770", "1770", "", ""));
    b[0][description] = "Anyag";
    b.push_back(row("5211", "454", "1270", "1000", "270", "27"));
    b[1][description] = "Anyag 27 %";
    b.push_back(row("5211", "454", "500", "500", "0", "AM"));
    b[2][description] = "Anyag mentes";
    return b;
}

// ---- Checks -----------------------------------------------------------------

struct CheckCase {
    // The case name, used in SCOPED_TRACE.
    const char* name;
    // Applied after the defaults are set, so a case can override any part of the buffer or the
    // input.
    std::function<void(Buffer&, CheckInput&)> change;
    // The number of the check expected to fail; 0 means every check passes, and kWidthCheck marks
    // the column-width check.
    int failed;
    QString message;
    // Whether the failure is a yes/no question rather than a plain refusal; these cases also carry
    // a caption.
    bool question = false;
    QString caption{};
    // The buffer row the failure points at; -1 means no row.
    int row = -1;
    Field field = Field::None;  // the width check's field
};

// The checks run in a fixed order and the result names only the first one that fails. The cases
// below show the order: amounts and balance (1), something to record (2), every row has an account
// (3), a document number (4), then a known account (5), a VAT type (6), an Előzmény for negative
// amounts (7) and an Előzmény that exists (8). The "widths after the document number" case shows
// that the width check comes after 4.
TEST(PostingChecks, FirstFailingCheckInOrder) {
    const QString missing5 = QString::fromUtf8("5299 számlaszám nem létezik\r\nLétrehozzam ?");
    const QString missingHead = QString::fromUtf8("4549 számlaszám nem létezik\r\nLétrehozzam ?");
    const QString notFound = QString::fromUtf8("Előzmény nem található\r\nTovább ?");
    const CheckCase cases[] = {
        {"valid", [](Buffer&, CheckInput&) {}, 0, ""},
        {"one forint short", [](Buffer& b, CheckInput&) { b[2][gross] = "499"; }, 1,
         "A két oldal bruttó összegének egyeznie kell"},
        {"an item more", [](Buffer& b, CheckInput&) { b.push_back(row("5211", "454", "1", "1", "0", "AM")); }, 1,
         "A két oldal bruttó összegének egyeznie kell"},
        // A cell that is not a whole number would read as 0 and the sums could
        // still agree: the document on the screen is not the one written.
        {"net not a number", [](Buffer& b, CheckInput&) { b[2][net] = "50O"; }, 1, "Hibás összeg: 50O", false, "",
         2},
        {"VAT with decimals", [](Buffer& b, CheckInput&) { b[1][vat] = "270.5"; }, 1, "Hibás összeg: 270.5", false,
         "", 1},
        {"head gross not a number, items 0",
         [](Buffer& b, CheckInput&) {
             // With both items at 0, a head that read as 0 would still balance. Only the
             // whole-number parse catches the text, and it reports the failure under check 1 on
             // row 0.
             b[0][gross] = "abc";
             b[1][gross] = b[2][gross] = "0";
         },
         1, "Hibás összeg: abc", false, "", 0},
        {"nothing to record",
         [](Buffer& b, CheckInput&) { b[0][gross] = b[0][net] = b[1][gross] = b[2][gross] = ""; }, 2,
         QString::fromUtf8("Tétel nélkül nem rögzíthető ")},
        {"empty head account", [](Buffer& b, CheckInput&) { b[0][account] = "  "; }, 3,
         "Minden tetelhez számlaszámnak kell tartozni"},
        {"empty item account", [](Buffer& b, CheckInput&) { b[2][account] = ""; }, 3,
         "Minden tetelhez számlaszámnak kell tartozni"},
        {"empty document number", [](Buffer&, CheckInput& in) { in.documentNo = " "; }, 4,
         QString::fromUtf8("Bizonylat számának kitöltése kötelező")},
        {"missing item account", [](Buffer& b, CheckInput&) { b[2][account] = "5299"; }, 5, missing5, true,
         QString::fromUtf8("Hiányzó számlaszám"), 2},
        {"missing head account before a missing item account",
         [](Buffer& b, CheckInput&) {
             // Both accounts are unknown, but the head's account is reported first, on row 0.
             b[0][account] = "4549";
             b[1][account] = "5299";
         },
         5, missingHead, true, QString::fromUtf8("Hiányzó számlaszám"), 0},
        // A typed account longer than a message shows is cut as every quote is.
        {"missing account of 150 digits", [](Buffer& b, CheckInput&) { b[2][account] = QString(150, '8'); }, 5,
         QString::fromUtf8("„") + QString(80, '8') + QString::fromUtf8("…” (rövidítve) számlaszám nem létezik\r\nLétrehozzam ?"),
         true, QString::fromUtf8("Hiányzó számlaszám"), 2},
        {"no VAT type", [](Buffer&, CheckInput& in) { in.vatTypeChosen = false; }, 6,
         QString::fromUtf8("ÁFA tipus kiválasztása kötelező")},
        {"negative without Előzmény",
         [](Buffer& b, CheckInput& in) {
             // Every amount is negated and the sides still balance, so the only thing missing is
             // the Előzmény, which is blank once trimmed.
             b[0][gross] = b[0][net] = "-1770";
             b[1][gross] = "-1270";
             b[2][gross] = "-500";
             in.previousDocument = "  ";
         },
         7, QString::fromUtf8("Negatív összeg esetén az előzmény kitöltése kötelező")},
        {"negative with an Előzmény found",
         [](Buffer& b, CheckInput& in) {
             // The spaces and the lower case still find SZ-0, because the lookup below compares
             // without regard to case and check trims the text before asking.
             b[0][gross] = b[0][net] = "-1770";
             b[1][gross] = "-1270";
             b[2][gross] = "-500";
             in.previousDocument = " sz-0 ";
         },
         0, ""},
        {"Előzmény not found", [](Buffer&, CheckInput& in) { in.previousDocument = "SZ-9"; }, 8, notFound, true,
         QString::fromUtf8("Előzmény nem található")},
        // What the journal's columns cannot hold is found before anything is written.
        {"document number of 26 characters", [](Buffer&, CheckInput& in) { in.documentNo = QString(26, 'X'); },
         kWidthCheck, QString::fromUtf8("A(z) \"Bizonylat száma\" mező túl hosszú: legfeljebb 25 karakter fér el."), false,
         "", -1, Field::DocumentNo},
        {"document number of 25 characters", [](Buffer&, CheckInput& in) { in.documentNo = QString(25, 'X'); }, 0, ""},
        {"Előzmény of 16 characters", [](Buffer&, CheckInput& in) { in.previousDocument = "SZ-0" + QString(12, ' '); },
         kWidthCheck, QString::fromUtf8("A(z) \"Előzmény\" mező túl hosszú: legfeljebb 15 karakter fér el."), false, "",
         -1, Field::PreviousDocument},
        {"head text of 61 characters", [](Buffer& b, CheckInput&) { b[0][description] = QString(61, 'a'); },
         kWidthCheck, QString::fromUtf8("A(z) \"Megnevezés\" mező túl hosszú: legfeljebb 60 karakter fér el."), false,
         "", 0, Field::HeadDescription},
        {"item text the code page lacks", [](Buffer& b, CheckInput&) { b[2][description] = QString::fromUtf8("5 €"); },
         kWidthCheck,
         QString::fromUtf8("A(z) \"Megnevezés (2. tétel)\" mező olyan karaktert tartalmaz, amely a naplóban nem "
                           "tárolható."),
         false, "", 2, Field::ItemDescription},
        {"amount of 16 digits",
         [](Buffer& b, CheckInput&) {
             // The items 1270 + 1000000000000500 add up to the head's 1000000000001770, so the
             // balance check passes and the width check reports the head's gross, which has 16
             // digits, on row 0.
             b[0][gross] = b[0][net] = "1000000000001770";
             b[2][gross] = b[2][net] = "1000000000000500";
         },
         kWidthCheck, QString::fromUtf8("A(z) \"Bruttó összeg\" mező túl nagy: legfeljebb 15 karakter fér el."), false,
         "", 0, Field::HeadAmount},
        {"widths after the document number",
         [](Buffer& b, CheckInput& in) {
             // Both the head text and the document number are wrong; check 4 is reported, which
             // places the width check after it.
             b[0][description] = QString(61, 'a');
             in.documentNo = "";
         },
         4, QString::fromUtf8("Bizonylat számának kitöltése kötelező")},
        {"several wrong: the first counts",
         [](Buffer& b, CheckInput& in) {
             // Checks 5, 4 and 6 all fail here, and the lowest-numbered one, check 4, is the one
             // reported.
             b[2][account] = "5299";
             in.documentNo = "";
             in.vatTypeChosen = false;
         },
         4, QString::fromUtf8("Bizonylat számának kitöltése kötelező")},
    };
    // The checks are given an empty journal opened read-only. The width cases (25, 15 and 60
    // characters, 15 digits) depend on the sizes of its columns.
    QTemporaryDir dir;
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "sz_tavir.dbf";
    tables::Table::create(path, tables::layout::journalFields());
    const auto journal = tables::Table::open(path, tables::OpenMode::ReadOnly);
    // Each case starts from a fresh invoice and a fresh input, so the changes made by one case
    // never carry into the next.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer lines = supplierInvoice();
        // Only these four accounts exist; 5299 and 4549 are used as the missing ones.
        const std::set<QString> postable = {"454", "5211", "466", "467"};
        QStringList asked;
        CheckInput in;
        in.lines = &lines;
        in.documentNo = "SZ-1";
        in.vatTypeChosen = true;
        in.postableAccountExists = [&](const QString& a) { return postable.count(a) > 0; };
        // A case-insensitive match on SZ-0 stands for the document being found; any other number
        // is not found.
        in.documentExists = [&](const QString& d) {
            asked << d;
            return d.compare("SZ-0", Qt::CaseInsensitive) == 0;
        };
        in.journal = journal.get();
        c.change(lines, in);
        const CheckResult r = check(in);
        EXPECT_EQ(r.failed, c.failed);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.question, c.question);
        EXPECT_EQ(r.caption, c.caption);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.field, c.field);
        // Every looked-up number must already be trimmed, which is why " sz-0 " above matches.
        for (const QString& d : asked) EXPECT_EQ(d, d.trimmed()) << "the document number is looked up trimmed";
    }
}

// ---- VAT account ------------------------------------------------------------

const QString kCustomers = "311", kSuppliers = "454", kPayable = "467", kReclaimable = "466";

struct VatAccountCase {
    const char* item;
    const char* contra;
    // The number of the rule expected to pick the account.
    int rule;
    char debit;   // 'P' or 'R' when the head is on the debit side
    char credit;  // the same for the credit side
};

// 'P' maps to the payable account 467 and 'R' to the reclaimable account 466. Reverse charge keeps
// the same rule but swaps the two accounts, and a line is then written only when it lands on the
// payable account. The cases also fix the precedence: the customers' prefix (3111 with contra 384)
// wins over a class 3 contra, and a class 3 contra (454 with 384) wins over rule 6.
TEST(PostingVatAccount, RulesOnBothSidesWithAndWithoutReverseCharge) {
    const VatAccountCase cases[] = {
        {"3111", "384", 1, 'P', 'P'},  // customers' account, before rule 3
        {"311", "", 1, 'P', 'P'},
        {"366", "", 2, 'P', 'R'},
        {"366", "   ", 2, 'P', 'R'},
        {"366", "384", 3, 'R', 'P'},
        {"366", "454", 3, 'R', 'P'},
        {"911", "311", 4, 'P', 'R'},
        {"5211", "381", 4, 'P', 'R'},
        {"454", "", 5, 'P', 'R'},
        {"454", "5211", 6, 'R', 'P'},
        {"454", "161", 6, 'R', 'P'},
        {"454", "384", 4, 'P', 'R'},  // a contra account of class 3 comes first
        {"454", "466", 7, 'P', 'R'},
        {"4541", "454", 7, 'P', 'R'},
        {"5211", "454", 8, 'P', 'R'},
        {"161", "466", 8, 'P', 'R'},
    };
    // Each case is run with the head on both sides. For rule 1 the side never matters, rules 3 and
    // 6 are the reverse of the rest, and every other rule gives payable for a debit head.
    for (const VatAccountCase& c : cases) {
        for (bool headDebit : {true, false}) {
            const char role = headDebit ? c.debit : c.credit;
            // The role for the current head side, turned into the account expected without reverse
            // charge and the one expected with it.
            const QString plain = role == 'P' ? kPayable : kReclaimable;
            const QString swapped = role == 'P' ? kReclaimable : kPayable;
            SCOPED_TRACE(std::string(c.item) + " / '" + c.contra + "' " + (headDebit ? "Tartozik" : "Követel"));

            // Without reverse charge, a line is always written.
            const VatAccountChoice normal =
                vatAccount(c.item, c.contra, headDebit, kCustomers, kPayable, kReclaimable, false);
            EXPECT_EQ(normal.rule, c.rule);
            EXPECT_EQ(normal.account, plain);
            EXPECT_TRUE(normal.write);

            const VatAccountChoice reverse =
                vatAccount(c.item, c.contra, headDebit, kCustomers, kPayable, kReclaimable, true);
            EXPECT_EQ(reverse.rule, c.rule);
            EXPECT_EQ(reverse.account, swapped);
            // With reverse charge, only the lines whose swapped account is the payable one are
            // written.
            EXPECT_EQ(reverse.write, swapped == kPayable) << "only a line landing on the payable account";
        }
    }
}

// When no rule fits, rule 9 gives the literal placeholder text in place of an account. It is
// written without reverse charge but never with it.
TEST(PostingVatAccount, NoRuleGivesThePlaceholder) {
    for (const auto& [item, contra] : {std::pair{"5211", "161"}, std::pair{"161", ""}, std::pair{"5211", ""}}) {
        for (bool headDebit : {true, false}) {
            const VatAccountChoice plain =
                vatAccount(item, contra, headDebit, kCustomers, kPayable, kReclaimable, false);
            EXPECT_EQ(plain.rule, 9);
            EXPECT_EQ(plain.account, QString::fromUtf8("ÁFA"));
            EXPECT_TRUE(plain.write);
            const VatAccountChoice reverse =
                vatAccount(item, contra, headDebit, kCustomers, kPayable, kReclaimable, true);
            EXPECT_EQ(reverse.rule, 9);
            EXPECT_FALSE(reverse.write) << item << " " << contra;
        }
    }
}

// With an empty customers' account, every item account begins with it, so rule 1 applies and the
// payable account is chosen whatever the item or side.
TEST(PostingVatAccount, EmptyCustomersAccountMakesRuleOneApplyToEverything) {
    for (const char* item : {"5211", "454", "366", "161"}) {
        for (bool headDebit : {true, false}) {
            const VatAccountChoice c = vatAccount(item, "454", headDebit, "", kPayable, kReclaimable, false);
            EXPECT_EQ(c.rule, 1) << item;
            EXPECT_EQ(c.account, kPayable) << item;
        }
    }
}

// A supplier cost item goes to reclaimable under rule 8. A revenue item against a 311 head and a
// purchase against a 381 contra both fall under rule 4, and the side of the head decides between
// payable and reclaimable.
TEST(PostingVatAccount, TheThreeExamples) {
    // A supplier invoice: head 454 credit, a cost item.
    VatAccountChoice c = vatAccount("5211", "454", false, kCustomers, kPayable, kReclaimable, false);
    EXPECT_EQ(c.rule, 8);
    EXPECT_EQ(c.account, kReclaimable);
    // A customer invoice: head 311 debit, a revenue item.
    c = vatAccount("911", "311", true, kCustomers, kPayable, kReclaimable, false);
    EXPECT_EQ(c.rule, 4);
    EXPECT_EQ(c.account, kPayable);
    // A cash purchase: head 381 credit.
    c = vatAccount("5211", "381", false, kCustomers, kPayable, kReclaimable, false);
    EXPECT_EQ(c.rule, 4);
    EXPECT_EQ(c.account, kReclaimable);
}

// ---- Journal lines ----------------------------------------------------------

// A journal in a folder of its own.
class Journal {
public:
    // The table is created empty under the journal's own file name, then held open exclusively
    // while the test writes to it.
    Journal() {
        path_ = std::filesystem::path(dir_.path().toStdString()) / std::string(tables::layout::kJournal);
        tables::Table::create(path_, tables::layout::journalFields());
        table_ = tables::Table::open(path_, tables::OpenMode::Exclusive);
    }
    tables::Table& table() { return *table_; }
    // Returns the number of the appended record.
    uint32_t append(const tables::Record& r) { return table_->append(r); }
    // Reads the file again, as another program would.
    void reopen() {
        table_.reset();
        table_ = tables::Table::open(path_, tables::OpenMode::ReadOnly);
    }
    // Records are numbered from 0 here, in the order they were appended.
    std::string text(uint32_t recno, const char* field) const { return table_->get(recno, field).asText(); }
    int64_t number(uint32_t recno, const char* field) const { return table_->get(recno, field).asInt(); }
    bool flag(uint32_t recno, const char* field) const { return table_->get(recno, field).asBool(); }
    // Tells a blank field apart from one holding 0, false or an empty text; several tests rely on
    // that difference.
    bool blank(uint32_t recno, const char* field) const { return table_->get(recno, field).isNull(); }

private:
    // Members are destroyed in reverse order of declaration, so table_ is closed before the
    // temporary folder is deleted with the file in it.
    QTemporaryDir dir_;
    std::filesystem::path path_;
    std::unique_ptr<tables::Table> table_;
};

// A supplier invoice becomes four journal lines: the head, the 27 % item, that item's VAT line
// right after it, and the item without VAT.
TEST(PostingLines, SupplierInvoiceGivesFourLines) {
    Journal j;
    const Buffer lines = supplierInvoice();
    LineContext ctx;
    ctx.month = 3;
    ctx.headDebit = false;
    ctx.previousDocument = "";

    // The head keeps line number 1; the items are numbered from 2 on.
    j.append(headLine(j.table(), lines, ctx));
    // Every line is numbered here: each item and each VAT line takes the next number, so the VAT
    // line follows its own item.
    int lineNo = 1;
    for (size_t i = 1; i < lines.size(); ++i) {
        ItemExtras extras;
        extras.lineNo = ++lineNo;
        j.append(itemLine(j.table(), lines[i], lines[0], ctx, extras));
        // A VAT line is considered only for a nonzero VAT cell, so the "0" on the exempt item
        // gives none.
        if (amountOf(lines[i][vat]) != 0) {
            // The item 5211 against contra 454 with a credit head is rule 8, so the VAT goes to
            // the reclaimable account 466.
            const VatAccountChoice choice = vatAccount(lines[i][account], lines[i][contra_account], ctx.headDebit,
                                                       kCustomers, kPayable, kReclaimable, ctx.reverseCharge);
            if (choice.write) j.append(vatLine(j.table(), lines[i], lines[0], ctx, ++lineNo, choice.account));
        }
    }
    // Reads the four records back from the file.
    j.reopen();
    // ASSERT so that the checks below never read a record that is not there.
    ASSERT_EQ(j.table().recordCount(), 4u);

    struct Expected {
        int64_t line;
        const char* acc;
        const char* contra;
        int64_t osszeg;
        // Written as -1 for the VAT line, whose afa field must be blank rather than 0.
        int64_t afa;  // -1: blank
        bool debit;
        const char* code;
        const char* kind;
        const char* text;
    };
    // The head's afa is the sum of the VAT cells, 0 + 270 + 0. The VAT line carries 270 as its
    // amount, the head's text, no code and no kind. Items are debited because the head is on the
    // credit side.
    const Expected expected[] = {
        {1, "454", "", 1770, 270, false, "", "", "Anyag"},
        {2, "5211", "454", 1000, 270, true, "27", "N", "Anyag 27 %"},
        {3, "466", "454", 270, -1, true, "", "", "Anyag"},
        {4, "5211", "454", 500, 0, true, "AM", "N", "Anyag mentes"},
    };
    for (uint32_t r = 0; r < 4; ++r) {
        const Expected& e = expected[r];
        SCOPED_TRACE(r);
        // These fields are the same on every line: they come from the shared row values, and the
        // partner, job and settlement fields are left at their defaults.
        EXPECT_EQ(j.number(r, "iktatoszam"), 17);
        EXPECT_EQ(j.number(r, "al_iktato"), e.line);
        EXPECT_EQ(j.text(r, "szamlaszam"), e.acc);
        EXPECT_EQ(j.text(r, "ellszamla"), e.contra);
        EXPECT_EQ(j.number(r, "osszeg"), e.osszeg);
        if (e.afa < 0) EXPECT_TRUE(j.blank(r, "afa"));
        else EXPECT_EQ(j.number(r, "afa"), e.afa);
        EXPECT_EQ(j.flag(r, "tartozik"), e.debit);
        EXPECT_FALSE(j.blank(r, "tartozik"));
        EXPECT_EQ(j.text(r, "afaszaz"), e.code);
        EXPECT_EQ(j.text(r, "afatipus"), e.kind);
        EXPECT_EQ(j.text(r, "megnevezes"), e.text);
        EXPECT_EQ(j.number(r, "honap"), 3);
        EXPECT_EQ(j.text(r, "biz_szam"), "SZ-1");
        EXPECT_EQ(j.text(r, "sz_datum"), "2024.03.05.");
        EXPECT_EQ(j.text(r, "telj_datum"), "2024.03.06.");
        EXPECT_EQ(j.text(r, "fiz_hatar"), "2024.03.20.");
        // rendezve holds 0 rather than blank, while partnerkod, biz_datum and afa_datum stay
        // blank.
        EXPECT_EQ(j.number(r, "rendezve"), 0);
        EXPECT_FALSE(j.blank(r, "rendezve"));
        EXPECT_FALSE(j.flag(r, "kiegyenlit"));
        EXPECT_TRUE(j.blank(r, "partnerkod"));
        EXPECT_EQ(j.text(r, "ugyfel"), "");
        EXPECT_EQ(j.text(r, "munkaszam"), "");
        EXPECT_EQ(j.text(r, "rend_tetel"), "");
        EXPECT_TRUE(j.blank(r, "biz_datum"));
        EXPECT_TRUE(j.blank(r, "afa_datum"));
    }
}

// The head's VAT adds the VAT cell of every row, its own included: 5 + 270 + 35 = 310.
TEST(PostingLines, HeadVatIsTheSumOfEveryRow) {
    Journal j;
    Buffer lines = supplierInvoice();
    lines[2][vat] = "35";
    lines[0][vat] = "5";  // the head's own cell counts too
    // An empty date text must give a blank date, not an error; compare the impossible date below,
    // which throws.
    lines[0][document_date] = "";
    j.append(headLine(j.table(), lines, LineContext{}));
    EXPECT_EQ(j.number(0, "afa"), 310);
    EXPECT_TRUE(j.blank(0, "sz_datum")) << "an empty date text is a blank date";
}

// The kind is N by default and F under reverse charge; intra-community gives K whether or not
// reverse charge is on.
TEST(PostingLines, ItemLineKindOfVat) {
    struct Case {
        bool intra, reverse;
        const char* kind;
    };
    for (const Case& c : {Case{false, false, "N"}, Case{false, true, "F"}, Case{true, false, "K"},
                          Case{true, true, "K"}}) {
        Journal j;
        const Buffer lines = supplierInvoice();
        LineContext ctx;
        ctx.intraCommunity = c.intra;
        ctx.reverseCharge = c.reverse;
        j.append(itemLine(j.table(), lines[1], lines[0], ctx, ItemExtras{}));
        EXPECT_EQ(j.text(0, "afatipus"), c.kind) << c.intra << c.reverse;
    }
}

// Each ItemExtras shows one rule: settlement against the item's gross sets kiegyenlit, an account
// that takes no job drops the job, and leaving the partner out blanks partnerkod and ugyfel even
// when the row has them.
TEST(PostingLines, ItemLinePartnerJobAndSettlement) {
    Journal j;
    Buffer lines = supplierInvoice();
    // These rows are index 3 (account 161) and index 4 (account 915).
    lines.push_back(row("161", "454", "0", "0", "0", "AM"));
    lines.push_back(row("915", "454", "0", "0", "0", "AM"));
    for (Row& r : lines) {
        r[partner_code] = "12";
        r[partner_name] = "Első Kft.";
    }
    // Row 3 has a partner name but an empty partner code.
    lines[3][partner_code] = "";
    LineContext ctx;
    ctx.previousDocument = " SZ-0";
    // The link is written through formatLink and must read back unchanged through parseLinks.
    const tables::layout::SettlementLink link{5, 2, 1270};

    // 1270 settled out of the item's 1270 gross counts as settled in full, so kiegyenlit is true.
    ItemExtras full;  // settled in full, with a partner and a job
    full.lineNo = 2;
    full.withPartner = true;
    full.jobCode = "M1";
    full.jobType = 3;
    full.settled = 1270;
    full.links = QString::fromStdString(tables::layout::formatLink(link));
    j.append(itemLine(j.table(), lines[1], lines[0], ctx, full));

    // 1000 of 1270 is only part of the gross, so kiegyenlit stays false while the link is still
    // written.
    ItemExtras part = full;  // settled in part
    part.lineNo = 3;
    part.settled = 1000;
    j.append(itemLine(j.table(), lines[1], lines[0], ctx, part));

    // The empty code is written as 0 and not left blank, because withPartner is on. With settled
    // at 0, rend_tetel stays empty even though links are set.
    ItemExtras noJobAccount = full;  // 161 takes no job; an empty partner code is 0
    noJobAccount.lineNo = 4;
    noJobAccount.settled = 0;
    j.append(itemLine(j.table(), lines[3], lines[0], ctx, noJobAccount));

    // Without withPartner, partnerkod stays blank and ugyfel empty, although row 4 has a partner.
    ItemExtras noChoice;  // no job chosen, no partner grid
    noChoice.lineNo = 5;
    j.append(itemLine(j.table(), lines[4], lines[0], ctx, noChoice));

    // 915 takes a job, so the job code and type are written, unlike for 161.
    ItemExtras job9 = noChoice;
    job9.lineNo = 6;
    job9.jobCode = "M1";
    job9.jobType = 1;
    j.append(itemLine(j.table(), lines[4], lines[0], ctx, job9));
    j.reopen();

    EXPECT_EQ(j.number(0, "partnerkod"), 12);
    EXPECT_EQ(j.text(0, "ugyfel"), "Első Kft.");
    EXPECT_EQ(j.text(0, "munkaszam"), "M1");
    EXPECT_EQ(j.number(0, "munkatip"), 3);
    EXPECT_EQ(j.number(0, "rendezve"), 1270);
    EXPECT_TRUE(j.flag(0, "kiegyenlit"));
    EXPECT_EQ(tables::layout::parseLinks(j.text(0, "rend_tetel")), std::vector{link});
    // The Előzmény is stored untrimmed, leading space included, while the checks look it up
    // trimmed.
    EXPECT_EQ(j.text(0, "elozmeny"), " SZ-0") << "written as typed";

    EXPECT_EQ(j.number(1, "rendezve"), 1000);
    EXPECT_FALSE(j.flag(1, "kiegyenlit"));
    EXPECT_EQ(tables::layout::parseLinks(j.text(1, "rend_tetel")), std::vector{link});

    EXPECT_EQ(j.text(2, "munkaszam"), "");
    EXPECT_TRUE(j.blank(2, "munkatip"));
    EXPECT_EQ(j.number(2, "partnerkod"), 0);
    EXPECT_FALSE(j.blank(2, "partnerkod"));
    EXPECT_EQ(j.number(2, "rendezve"), 0);
    EXPECT_EQ(j.text(2, "rend_tetel"), "");

    EXPECT_TRUE(j.blank(3, "partnerkod"));
    EXPECT_EQ(j.text(3, "ugyfel"), "");
    EXPECT_EQ(j.text(3, "munkaszam"), "");

    EXPECT_EQ(j.text(4, "munkaszam"), "M1");
    EXPECT_EQ(j.number(4, "munkatip"), 1);
}

// The name is longer than the column. The item line and both transfer lines must all store its
// first 60 characters, counted as characters with the accented letters included.
TEST(PostingLines, LongPartnerNameKeepsWhatTheColumnHolds) {
    // Partner names may be 120 characters long, the journal's column holds 60.
    const QString name = QString::fromUtf8("Árvíztűrő Tükörfúrógép ").repeated(5).left(120);
    const std::string first60 = name.left(60).toStdString();
    Journal j;
    Buffer lines = supplierInvoice();
    lines[1][partner_code] = "12";
    lines[1][partner_name] = name;
    ItemExtras extras;
    extras.withPartner = true;
    j.append(itemLine(j.table(), lines[1], lines[0], LineContext{}, extras));
    TransferContext ctx;
    ctx.account8 = "811";
    ctx.partnerName = name;
    // The transfer lines take the name from the context, not from the row.
    j.append(transferLineA(j.table(), lines[1], lines[0], ctx, 4));
    j.append(transferLineB(j.table(), lines[1], lines[0], ctx, 5));
    j.reopen();
    for (uint32_t r = 0; r < 3; ++r) EXPECT_EQ(j.text(r, "ugyfel"), first60) << r;
}

// February 30 does not exist, so building the line throws TableError rather than writing a blank
// date the way an empty text does.
TEST(PostingLines, BadDateIsRefusedNotWrittenBlank) {
    Journal j;
    Buffer lines = supplierInvoice();
    lines[1][due_date] = "2024.02.30.";
    EXPECT_THROW(itemLine(j.table(), lines[1], lines[0], LineContext{}, ItemExtras{}), tables::TableError);
}

// ---- Class 5 to 8 transfer ------------------------------------------------------

TEST(PostingTransfer, WhichAccountsQualifyAndTakeAJob) {
    // transfer: the item qualifies for the class 5 to 8 transfer. job: the account can carry a
    // job.
    struct Case {
        const char* account;
        bool transfer;
        bool job;
    };
    // As the cases show, accounts beginning with 5 qualify and take a job, those beginning with 9
    // take a job only, and classes 1, 3 and 4 or an empty account do neither.
    for (const Case& c : {Case{"521", true, true}, Case{"152", false, false}, Case{"454", false, false}, Case{"915", false, true},
                          Case{"5", true, true}, Case{"9", false, true}, Case{"384", false, false},
                          Case{"", false, false}}) {
        // A head plus a single item of the account under test, so transferItem can only find that
        // item.
        Buffer lines = {row("454", "", "0", "0", "", ""), row(c.account, "454", "0", "0", "0", "AM")};
        EXPECT_EQ(transferItem(lines).has_value(), c.transfer) << c.account;
        EXPECT_EQ(takesJob(c.account), c.job) << c.account;
    }
}

// The head 521 is never returned even though it would qualify; among the items, 915, 384 and 152
// do not qualify, so index 4 is the first that does.
TEST(PostingTransfer, FirstQualifyingItemAndNeverTheHead) {
    const Buffer lines = {row("521", "", "0", "0", "", ""), row("915", "521", "0", "0", "0", "AM"),
                          row("384", "521", "0", "0", "0", "AM"), row("152", "521", "0", "0", "0", "AM"),
                          row("521", "521", "0", "0", "0", "AM")};
    EXPECT_EQ(transferItem(lines), std::optional<size_t>(4));
    // A buffer holding only a head has no item to transfer.
    EXPECT_EQ(transferItem({lines[0]}), std::nullopt);
}

// Line A debits account8 without a contra, and line B credits the item's account with account8 as
// its contra. Both carry the item's net 1000, not its gross 1270, and an afa of 0 rather than
// blank.
TEST(PostingTransfer, LinesAAndB) {
    Journal j;
    Buffer lines = {row("454", "", "1270", "1270", "", ""), row("5211", "454", "1270", "1000", "270", "27")};
    TransferContext ctx;
    ctx.account8 = "811";
    ctx.documentDate = "2024.03.07.";
    ctx.performanceDate = "2024.03.08.";
    ctx.dueDate = "";
    ctx.documentNo = "SZ-2";
    ctx.month = 3;
    ctx.headDebit = false;
    ctx.partnerCode = 12;
    ctx.partnerName = "Első Kft.";
    // Lines 1 to 3 are the head, the item and its VAT line.
    j.append(transferLineA(j.table(), lines[1], lines[0], ctx, 4));
    j.append(transferLineB(j.table(), lines[1], lines[0], ctx, 5));
    j.reopen();

    struct Expected {
        int64_t line;
        const char* acc;
        const char* contra;
        bool debit;
    };
    const Expected expected[] = {{4, "811", "", true}, {5, "5211", "811", false}};
    for (uint32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        // The entry number 17 comes from the row. The document number, dates and month come from
        // the context, and the empty due date gives a blank field.
        EXPECT_EQ(j.number(r, "iktatoszam"), 17);
        EXPECT_EQ(j.number(r, "al_iktato"), expected[r].line);
        EXPECT_EQ(j.text(r, "szamlaszam"), expected[r].acc);
        EXPECT_EQ(j.text(r, "ellszamla"), expected[r].contra);
        EXPECT_EQ(j.flag(r, "tartozik"), expected[r].debit);
        EXPECT_EQ(j.number(r, "osszeg"), 1000);
        EXPECT_EQ(j.number(r, "afa"), 0);
        EXPECT_FALSE(j.blank(r, "afa"));
        EXPECT_EQ(j.text(r, "sz_datum"), "2024.03.07.");
        EXPECT_EQ(j.text(r, "telj_datum"), "2024.03.08.");
        EXPECT_TRUE(j.blank(r, "fiz_hatar"));
        EXPECT_EQ(j.text(r, "biz_szam"), "SZ-2");
        EXPECT_EQ(j.text(r, "megnevezes"), "");
        EXPECT_EQ(j.number(r, "honap"), 3);
        EXPECT_EQ(j.text(r, "afaszaz"), "");
        EXPECT_EQ(j.text(r, "ugyfel"), "Első Kft.");
        EXPECT_EQ(j.number(r, "rendezve"), 0);
        EXPECT_FALSE(j.flag(r, "kiegyenlit"));
    }
    // Only line B, the one on the item's account, carries the partner code; both lines carry the
    // name.
    EXPECT_TRUE(j.blank(0, "partnerkod")) << "line A carries no partner code";
    EXPECT_EQ(j.number(1, "partnerkod"), 12);
}

// ---- Partner and open items -----------------------------------------------------

TEST(PostingOpenItems, WhichItemsQualifyForThePartnerChoice) {
    // customers and suppliers are the accounts from the settings; "--" stands for their rows being
    // missing.
    struct Case {
        const char* acc;
        const char* contra;
        const char* code;
        const char* customers;
        const char* suppliers;
        bool qualifies;
    };
    // An item qualifies when its account begins with the customers' account, when its contra
    // begins with the suppliers' account, or when its VAT code is a rate above 0 (" 5" included).
    // "AM", an empty code and "KM" with missing settings do not qualify.
    const Case cases[] = {
        {"3111", "384", "AM", "311", "454", true},  // customers' account
        {"5211", "4541", "--", "311", "454", true},  // suppliers' account as contra
        {"5211", "384", "27", "311", "454", true},  // a VAT rate above 0
        {"5211", "384", " 5", "311", "454", true},
        {"5211", "384", "AM", "311", "454", false},
        {"5211", "384", "", "311", "454", false},
        {"311", "454", "KM", "--", "--", false},  // the settings rows are missing
    };
    for (const Case& c : cases) {
        const Row item = row(c.acc, c.contra, "0", "0", "0", c.code);
        EXPECT_EQ(qualifiesForPartner(item, c.customers, c.suppliers), c.qualifies)
            << c.acc << " " << c.contra << " '" << c.code << "'";
    }
}

// Every case fits this pattern: start from the head's side (true for debit), then turn once for a
// head beginning with the customers' account, once for one beginning with the suppliers' account,
// and once for a negative gross. For example, 454 on the credit side with -1770 starts false,
// turns true for 454 and turns back to false for the sign.
TEST(PostingOpenItems, SideFlag) {
    struct Case {
        bool debit;
        const char* head;
        int64_t gross;
        bool k;
    };
    // k is the flag that openItemFilter then takes to choose between its two forms.
    const Case cases[] = {
        {false, "384", 1770, false}, {true, "384", 1770, true},  {false, "454", 1770, true},
        {true, "311", 1270, false},  {false, "454", -1770, false}, {true, "384", -5, false},
        {true, "4541", 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openItemSide(c.debit, c.head, c.gross, "311", "454"), c.k) << c.head << " " << c.gross;
    // A head account that begins with both accounts is turned twice.
    EXPECT_TRUE(openItemSide(true, "4541", 100, "45", "454"));
}

// The filter text is compared exactly, double space included. With k true, the suppliers' pair
// swaps which of szamlaszam and ellszamla goes with tartozik=True. The customers' clauses are the
// same pair in both forms, only in the other order. The trailing * lets the value match by prefix,
// so 4541 matches '454*'.
TEST(PostingOpenItems, FilterTexts) {
    EXPECT_EQ(openItemFilter(12, false, "384", "311", "454"),
              "(partnerkod='12') and (kiegyenlit=false)  and (((ellszamla='454*') and (tartozik=True))"
              " or ((szamlaszam='454*') and (tartozik=False))"
              " or ((ellszamla='311*') and (tartozik=True))"
              " or ((szamlaszam='311*') and (tartozik=False)))");
    EXPECT_EQ(openItemFilter(7, true, "454", "311", "454"),
              "(partnerkod='7') and (kiegyenlit=false)  and (((szamlaszam='454*') and (tartozik=True))"
              " or ((ellszamla='454*') and (tartozik=False))"
              " or ((szamlaszam='311*') and (tartozik=False))"
              " or ((ellszamla='311*') and (tartozik=True)))");
}

// One journal record to filter, with the case name used to report which records matched.
struct JournalLine {
    const char* name;
    int64_t partner;
    const char* acc;
    const char* contra;
    bool debit;
    std::optional<bool> settled;  // nullopt: blank
};

// Partner 12's lines and a few that are never offered.
const JournalLine kLines[] = {
    {"cost line of an invoice", 12, "5211", "454", true, false},
    {"invoice head on the suppliers' account", 12, "454", "", false, false},
    {"advance payment", 12, "454", "384", true, false},
    {"credit note cost line", 12, "5211", "454", false, false},
    {"sub-account invoice head", 12, "4541", "", false, std::nullopt},
    {"customer invoice head", 12, "311", "", true, false},
    {"customer invoice head, credit", 12, "311", "", false, false},
    {"revenue line", 12, "911", "311", false, false},
    {"revenue line, debit", 12, "911", "311", true, false},
    {"settled cost line", 12, "5211", "454", true, true},
    {"another partner", 13, "5211", "454", true, false},
    {"no partner", 0, "5211", "454", true, false},
};

// Builds a journal from kLines and returns the names of the records the filter matches. Record r
// is kLines[r], because the records are appended in that order.
std::set<std::string> offered(const QString& filterText) {
    Journal j;
    for (const JournalLine& l : kLines) {
        // Only four fields are set; every other field is left as the blank record has it.
        tables::Record r = j.table().blankRecord();
        r.set("partnerkod", static_cast<long long>(l.partner));
        r.set("szamlaszam", l.acc);
        r.set("ellszamla", l.contra);
        r.set("tartozik", l.debit);
        // A nullopt leaves kiegyenlit blank. The sub-account head is still offered by the filters
        // below, so a blank flag passes kiegyenlit=false.
        if (l.settled) r.set("kiegyenlit", *l.settled);
        j.append(r);
    }
    const tables::Filter filter = tables::Filter::parse(filterText.toStdString());
    std::set<std::string> out;
    for (uint32_t r = 0; r < j.table().recordCount(); ++r)
        if (filter.matches(j.table(), r)) out.insert(kLines[r].name);
    return out;
}

// k is false here. Items against 454 on the debit side and 454 or 4541 heads on the credit side
// are offered, along with the 311 pair; 454 on the debit side, the 5211 credit line, settled lines
// and other partners are not.
TEST(PostingOpenItems, BankHeadWithSupplierItemUsesTheCommonForm) {
    // Head 384 (bank) on the credit side, paying a supplier.
    const bool k = openItemSide(false, "384", 1270, "311", "454");
    EXPECT_EQ(offered(openItemFilter(12, k, "384", "311", "454")),
              (std::set<std::string>{"cost line of an invoice", "invoice head on the suppliers' account",
                                     "sub-account invoice head", "customer invoice head, credit",
                                     "revenue line, debit"}));
}

// k is true here, so the suppliers' side turns: 454 on the debit side and lines with 454 as contra
// on the credit side are offered, while the invoice heads on the credit side are no longer
// offered.
TEST(PostingOpenItems, SupplierHeadUsesTheSupplierForm) {
    // An incoming invoice: head on the suppliers' account, credit side.
    const bool k = openItemSide(false, "454", 1770, "311", "454");
    ASSERT_TRUE(k);
    EXPECT_EQ(offered(openItemFilter(12, k, "454", "311", "454")),
              (std::set<std::string>{"advance payment", "credit note cost line", "customer invoice head, credit",
                                     "revenue line, debit"}));
}

// With "--" as the customers' account, no record begins with it, so only the suppliers' lines
// remain.
TEST(PostingOpenItems, MissingCustomersAccountOffersNoCustomerLines) {
    const bool k = openItemSide(false, "384", 1270, "--", "454");
    EXPECT_EQ(offered(openItemFilter(12, k, "384", "--", "454")),
              (std::set<std::string>{"cost line of an invoice", "invoice head on the suppliers' account",
                                     "sub-account invoice head"}));
}

// The suppliers' account text holds a quote and a clause. Kept whole inside the value, it is a
// prefix of no account, so no record matches.
TEST(PostingOpenItems, QuoteInAnAccountStaysInTheValue) {
    // A quote would otherwise end the value and change the filter.
    const QString text = openItemFilter(12, false, "384", "--", "x') or (partnerkod>'0");
    EXPECT_TRUE(offered(text).empty());
}

}  // namespace
