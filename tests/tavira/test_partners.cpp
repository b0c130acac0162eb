// Partners without a window: the tax-number check, the address converter, the
// name and address forms of partner.dbf through real tables, the next partner
// code and the journal's references to a partner.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>

#include "company/partner_logic.h"
#include "tables/cursor.h"
#include "tables/filter.h"
#include "tables/layouts.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

namespace layout = tables::layout;

// A fresh table of a company folder.
class Folder {
public:
    // Creates the table file under the temporary folder and opens it exclusively. The returned
    // table lives in that folder, so it has to be destroyed before the Folder that made it,
    // because the folder's directory goes with the Folder.
    std::unique_ptr<tables::Table> create(std::string_view file, const std::vector<tables::FieldDef>& fields) {
        const auto path = std::filesystem::path(dir_.path().toStdString()) / std::string(file);
        tables::Table::create(path, fields);
        return tables::Table::open(path, tables::OpenMode::Exclusive);
    }

private:
    // QTemporaryDir makes a fresh directory for each Folder. When the Folder is destroyed it
    // removes that directory and every table created in it.
    QTemporaryDir dir_;
};

// ---------------------------------------------------------------- tax number

struct TaxCase {
    // Becomes the suffix of the test's name, so each one must be distinct and made only of
    // letters, digits and underscores.
    const char* name;
    const char* number;
    // What checkTaxNumber returns for the number. The cases give 0 for an accepted number, 1 for
    // an empty or blanks-only one, and 3 for a wrong length or a wrong eighth character.
    int expected;
};

class TaxNumber : public testing::TestWithParam<TaxCase> {};

// The raw text goes to checkTaxNumber without trimming, so a leading blank makes the number
// fourteen characters long. A letter among the first seven weighs 0: A2345675 gives
// 0+14+9+4+45+42+21 = 135, so the check digit is 10 - 5 = 5, which is what stands eighth.
TEST_P(TaxNumber, CheckDigitRule) {
    EXPECT_EQ(partners::checkTaxNumber(QString::fromUtf8(GetParam().number)), GetParam().expected) << GetParam().number;
}

// 1234567: 9+14+9+4+45+42+21 = 144, check digit 10 - 4 = 6.
// 1001000: 9+1 = 10 ends in 0, check digit 0 (not 10).
INSTANTIATE_TEST_SUITE_P(
    Partners, TaxNumber,
    testing::Values(TaxCase{"empty", "", 1}, TaxCase{"blanks_only", "   ", 1},
                    TaxCase{"right_check_digit", "12345676-2-42", 0},
                    TaxCase{"wrong_eighth_character", "12345675-2-42", 3},
                    TaxCase{"letter_as_eighth_character", "1234567X-2-42", 3},
                    TaxCase{"letters_for_separators", "12345676X2Y42", 0},
                    TaxCase{"letter_among_the_first_seven_counts_0", "A2345675-2-42", 0},
                    TaxCase{"eleven_characters", "12345676242", 3}, TaxCase{"twelve_characters", "12345676-242", 3},
                    TaxCase{"fourteen_characters", "12345676-2-421", 3},
                    TaxCase{"blank_in_front_is_counted", " 12345676-2-42", 3},
                    TaxCase{"sum_ending_in_0_needs_0", "10010000-1-42", 0},
                    TaxCase{"sum_ending_in_0_refuses_other_digits", "10010001-1-42", 3},
                    TaxCase{"all_zero", "00000000-0-00", 0}),
    [](const testing::TestParamInfo<TaxCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- address converter

TEST(Partners, AddressConverter) {
    // Each pair is the typed text and its converted form. By the cases, the text is trimmed, the
    // first four characters become the postcode and the fifth is dropped. The town then runs to
    // the next blank, and everything after that one blank is kept as it is, extra blanks included.
    const std::pair<const char*, const char*> cases[] = {
        {"", "|"},
        {"1051", "1051|"},
        {"10511", "1051|"},                 // five characters: the fifth is dropped
        {"  1051  ", "1051|"},              // blanks around do not count
        {"1051 V", "1051|V"},
        {"1051 Budapest", "1051|Budapest"},  // no blank after the fifth character
        {"1051 Budapest Fő utca 1.", "1051|Budapest|Fő utca 1."},
        {"1051 Budapest  V. ker.", "1051|Budapest| V. ker."},  // only the first blank separates
        {"9700 Szombathely", "9700|Szombathely"},
    };
    // The input is streamed on failure, so a broken case names itself.
    for (const auto& [in, out] : cases)
        EXPECT_EQ(partners::addressFromText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// ---------------------------------------------------------------- name and address through partner.dbf

// A partner record that the screen saves and opens again: what the edits
// hold after each round.
class PartnerTable : public testing::Test {
protected:
    // Each test gets a new partner table holding one blank record. Every save below rewrites that
    // record, recno_, in place.
    void SetUp() override {
        table_ = folder_.create(layout::kPartners, layout::partnerFields());
        recno_ = table_->append(table_->blankRecord());
    }

    // Saves the two name lines and returns them as the edits show them again.
    partners::NameLines saveName(const partners::NameLines& lines) {
        // The whole record is read and written back with only nev changed, so the record's other
        // fields stay as they were.
        tables::Record r = table_->record(recno_);
        r.set("nev", partners::storedName(lines.firstLine, lines.continuation).toStdString());
        table_->update(recno_, r);
        // Reading back through the table and splitting the stored text plays the part of reopening
        // the screen: the returned lines are what the edits would show next.
        return partners::splitName(storedNev());
    }
    QString storedNev() const { return QString::fromStdString(table_->get(recno_, "nev").asText()); }

    partners::AddressParts saveAddress(const partners::AddressParts& parts) {
        tables::Record r = table_->record(recno_);
        // joinAddress writes all nine parts with a separator between each, as
        // AllEmptyAddressIsEightSeparators shows. The stored text is then split again the way the
        // edits would show it.
        r.set("cim", partners::joinAddress(parts).toStdString());
        table_->update(recno_, r);
        return partners::splitAddress(storedCim());
    }
    QString storedCim() const { return QString::fromStdString(table_->get(recno_, "cim").asText()); }

    // Declared before table_, so the table is destroyed first and is closed before the temporary
    // directory is removed.
    Folder folder_;
    std::unique_ptr<tables::Table> table_;
    uint32_t recno_ = 0;
};

// Each typed name is saved once, and then its shown form is saved three more times. The stored
// text must not change, which means padding and cutting happen at the first save and never again.
TEST_F(PartnerTable, ShortFirstLineSurvivesEveryRound) {
    for (const partners::NameLines& typed : {partners::NameLines{"Kovács és Társa Kft.", ""},
                                             partners::NameLines{"Kovács és Társa Kft.", "Budapesti Fióktelepe"},
                                             partners::NameLines{"  Ékezetes Őrség Űrhajózási Bt.", " utód"}}) {
        partners::NameLines shown = saveName(typed);
        const QString stored = storedNev();
        for (int round = 0; round < 3; ++round) {
            shown = saveName(shown);
            EXPECT_EQ(storedNev(), stored) << typed.firstLine.toStdString();
        }
        // The shown first line comes back padded to forty characters, so only the text without
        // blanks is compared. The continuation comes back exactly, its leading blank included.
        EXPECT_EQ(partners::withoutBlanks(shown.firstLine), partners::withoutBlanks(typed.firstLine));
        EXPECT_EQ(shown.continuation, typed.continuation);
    }
}

TEST_F(PartnerTable, LongFirstLineIsCutAtTheFirstSave) {
    const QString longLine = QStringLiteral("Árvíztűrő Tükörfúrógép Kereskedelmi és Szolgáltató Kft.");
    partners::NameLines shown = saveName({longLine, QStringLiteral("II. telephely")});
    // Forty characters cut the line inside a word, so it ends in "és S".
    EXPECT_EQ(shown.firstLine, longLine.left(40));
    EXPECT_EQ(shown.continuation, QStringLiteral("II. telephely"));
    const QString stored = storedNev();
    shown = saveName(shown);
    EXPECT_EQ(storedNev(), stored);
    // nameAsOneLine trims the first line and joins the continuation with one blank, so the result
    // ends in "és S II. telephely".
    EXPECT_EQ(partners::nameAsOneLine(stored), longLine.left(40).trimmed() + QStringLiteral(" II. telephely"));
}

TEST_F(PartnerTable, HungarianLettersCountAsOneCharacterEach) {
    // 38 letters, each two bytes in UTF-8: counted in bytes the line would
    // be cut at 20 letters and the continuation would begin inside the name.
    const QString letters = QString(38, QChar(u'ő'));
    // storedName pads to forty characters counted as QString characters. Each ő counts as one, so
    // 38 letters get two blanks.
    EXPECT_EQ(partners::storedName(letters, QString()).size(), 40);
    const partners::NameLines shown = saveName({letters, QStringLiteral("Kft.")});
    // The first line comes back with those two blanks, and the continuation begins right after
    // them.
    EXPECT_EQ(shown.firstLine, letters + QStringLiteral("  "));
    EXPECT_EQ(shown.continuation, QStringLiteral("Kft."));
    EXPECT_EQ(partners::nameAsOneLine(storedNev()), letters + QStringLiteral(" Kft."));
}

TEST(Partners, EmptyContinuationStoresExactlyForty) {
    // Forty is the width with or without a continuation. An empty first line becomes forty blanks,
    // and a line that is too long is cut to forty with the continuation joined straight on, with
    // no blank between.
    EXPECT_EQ(partners::storedName(QStringLiteral("Kft"), QString()), QStringLiteral("Kft") + QString(37, u' '));
    EXPECT_EQ(partners::storedName(QString(), QString()), QString(40, u' '));
    EXPECT_EQ(partners::storedName(QString(45, u'x'), QStringLiteral("y")), QString(40, u'x') + QStringLiteral("y"));
}

TEST_F(PartnerTable, AllEmptyAddressIsEightSeparators) {
    const partners::AddressParts shown = saveAddress({});
    EXPECT_EQ(storedCim(), QStringLiteral("||||||||"));
    for (const QString& part : shown) EXPECT_EQ(part, QString());
    EXPECT_EQ(layout::partnerJocim(storedCim().toStdString()), std::string(8, ' '));
}

TEST_F(PartnerTable, AddressPartsRoundTripTrimmed) {
    // Each part is trimmed at the save. Empty parts keep their place, so the seventh and eighth
    // stay empty between their separators.
    const partners::AddressParts typed = {" 1051 ", "Budapest", "V.", "Fő", "utca ", "1.", "", "", " 2"};
    const partners::AddressParts expected = {"1051", "Budapest", "V.", "Fő", "utca", "1.", "", "", "2"};
    EXPECT_EQ(saveAddress(typed), expected);
    EXPECT_EQ(storedCim(), QStringLiteral("1051|Budapest|V.|Fő|utca|1.|||2"));
    // Saving the trimmed parts again gives the same stored text, so once the parts are trimmed the
    // join does not change them.
    EXPECT_EQ(saveAddress(expected), expected);
    EXPECT_EQ(storedCim(), QStringLiteral("1051|Budapest|V.|Fő|utca|1.|||2"));
}

TEST(Partners, AddressSplitTakesNineParts) {
    // What follows a ninth separator is not shown and is dropped at the next save.
    const partners::AddressParts parts = partners::splitAddress(QStringLiteral("a|b|c|d|e|f|g|h|i|j|k"));
    // The ninth part ends at the next separator, so j and k are lost.
    EXPECT_EQ(parts[8], QStringLiteral("i"));
    EXPECT_EQ(partners::joinAddress(parts), QStringLiteral("a|b|c|d|e|f|g|h|i"));
    // The converter's short form gains its missing separators at the save.
    const partners::AddressParts converted =
        partners::splitAddress(partners::addressFromText(QStringLiteral("1051 Budapest Fő utca 1.")));
    EXPECT_EQ(converted[0], QStringLiteral("1051"));
    EXPECT_EQ(converted[1], QStringLiteral("Budapest"));
    EXPECT_EQ(converted[2], QStringLiteral("Fő utca 1."));
    // joinAddress always writes nine parts, so the three converted parts gain six empty parts
    // after them.
    EXPECT_EQ(partners::joinAddress(converted), QStringLiteral("1051|Budapest|Fő utca 1.||||||"));
}

// ---------------------------------------------------------------- next partner code

struct Stored {
    // With no code, partnerkod stays as the blank record has it.
    std::optional<int64_t> code;
    // A deleted record is removed right after its own append.
    bool deleted = false;
};
struct CodeCase {
    const char* name;
    std::vector<Stored> records;  // in physical order
    int64_t expected;
};

// Appends the records in the listed order, so the table's physical order matches the vector.
void fill(tables::Table& t, const std::vector<Stored>& records) {
    for (const Stored& s : records) {
        tables::Record r = t.blankRecord();
        if (s.code) r.set("partnerkod", static_cast<long long>(*s.code));
        const uint32_t recno = t.append(r);
        if (s.deleted) t.remove(recno);
    }
}

class NextCode : public testing::TestWithParam<CodeCase> {};

// By the cases, the result is the physically last live partner's code plus one, with a blank code
// counting as 0. If a live partner already holds that code, a higher one is given: for {1},{3},{2}
// the last is 2 and 3 is taken, giving 4, while for {5},{9},{2} 3 is free. A code found only on a
// deleted partner counts as free.
TEST_P(NextCode, FromThePhysicallyLastPartner) {
    Folder folder;
    auto t = folder.create(layout::kPartners, layout::partnerFields());
    fill(*t, GetParam().records);
    EXPECT_EQ(partners::nextPartnerCode(*t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Partners, NextCode,
    testing::Values(CodeCase{"empty_table", {}, 1},
                    CodeCase{"only_deleted_partners", {{4, true}}, 1},
                    CodeCase{"in_order", {{1}, {2}, {3}}, 4},
                    CodeCase{"last_without_code", {{3}, {std::nullopt}}, 1},
                    CodeCase{"last_without_code_and_1_taken", {{1}, {std::nullopt}}, 2},
                    CodeCase{"deleted_last_partner_gives_its_code_again", {{1}, {2}, {3, true}}, 3},
                    CodeCase{"deleted_code_is_free", {{2, true}, {1}}, 2},
                    CodeCase{"last_plus_one_free", {{5}, {9}, {2}}, 3},
                    CodeCase{"last_plus_one_taken", {{1}, {3}, {2}}, 4},
                    CodeCase{"converted_out_of_order", {{10}, {11}, {12}, {3}, {4}, {9}}, 13},
                    CodeCase{"code_0_is_never_given", {{0}}, 1}),
    [](const testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

// Seven converted partners are out of order, and the last live one is 4 while 5 is taken. The
// multiset starts with the live codes only, because 6 is deleted.
TEST(Partners, ConvertedDataNeverGetsADuplicateCode) {
    Folder folder;
    auto t = folder.create(layout::kPartners, layout::partnerFields());
    fill(*t, {{7}, {2}, {5}, {3}, {1}, {4}, {6, true}});
    std::multiset<int64_t> codes = {7, 2, 5, 3, 1, 4};
    for (int i = 0; i < 6; ++i) {
        const int64_t code = partners::nextPartnerCode(*t);
        EXPECT_EQ(codes.count(code), 0u) << "code " << code << " given twice";
        codes.insert(code);
        // Appending each code as soon as it is drawn makes it taken for the next draw, so a repeat
        // would show up as a duplicate.
        fill(*t, {{code}});
    }
}

// ---------------------------------------------------------------- the journal's references

class PartnerJournal : public testing::Test {
protected:
    // Five journal lines: partner 7 on a settled line, 8 only on a deleted line, one line without
    // a partner, and 12 on one open and one settled line.
    void SetUp() override {
        journal_ = folder_.create(layout::kJournal, layout::journalFields());
        add(1, 7, true);                   // settled
        add(2, 8, false, /*deleted=*/true);
        add(3, std::nullopt, false);       // no partner
        add(4, 12, false);
        add(5, 12, true);
    }
    // Every line gets the same account pair. Only the posting number, the partner code, the
    // settled flag and deletion vary.
    void add(int64_t posting, std::optional<int64_t> partner, bool settled, bool deleted = false) {
        tables::Record r = journal_->blankRecord();
        r.set("iktatoszam", static_cast<long long>(posting));
        r.set("szamlaszam", "311");
        r.set("ellszamla", "384");
        // Without a partner, the field stays as the blank record has it.
        if (partner) r.set("partnerkod", static_cast<long long>(*partner));
        r.set("kiegyenlit", settled);
        const uint32_t recno = journal_->append(r);
        if (deleted) journal_->remove(recno);
    }
    Folder folder_;
    std::unique_ptr<tables::Table> journal_;
};

TEST_F(PartnerJournal, PartnerNamedOnAnyLiveLine) {
    EXPECT_TRUE(partners::namedOnJournal(*journal_, 7));    // settled lines count
    EXPECT_TRUE(partners::namedOnJournal(*journal_, 12));
    EXPECT_FALSE(partners::namedOnJournal(*journal_, 8));   // only a deleted line
    EXPECT_FALSE(partners::namedOnJournal(*journal_, 9));
    EXPECT_FALSE(partners::namedOnJournal(*journal_, 0));   // lines without a partner name nobody
    EXPECT_FALSE(partners::namedOnJournal(*journal_, std::nullopt));
}

TEST_F(PartnerJournal, OpenItemsFilterKeepsThePartnersUnsettledLines) {
    tables::Cursor c(*journal_);
    // The filter text is applied through a Cursor, and visible() lists the record numbers that
    // pass. For partner 12 only posting 4 passes, because posting 5 is settled.
    c.setFilter(partners::openItemsFilter(12).toStdString());
    std::vector<int64_t> postings;
    for (uint32_t r : c.visible()) postings.push_back(journal_->get(r, "iktatoszam").asInt());
    EXPECT_EQ(postings, std::vector<int64_t>{4});
    // Partner 7's only line is settled, so nothing is left.
    c.setFilter(partners::openItemsFilter(7).toStdString());
    EXPECT_TRUE(c.visible().empty());
}

}  // namespace
