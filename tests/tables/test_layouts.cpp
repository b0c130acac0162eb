// The table layouts, the settlement link and the calculated fields.
#include <gtest/gtest.h>

#include <set>

#include "scratch.h"
#include "tables/layouts.h"

using namespace tables;
using namespace tables::layout;
using tables::testing::ScratchFolder;

namespace {

// formatLink writes the three numbers separated by semicolons, with a final semicolon and CR LF,
// and keeps the sign of a negative amount. Reading back what formatLinks writes gives the same
// list.
TEST(SettlementLink, FormatAndReadBack) {
    EXPECT_EQ(formatLink({17, 3, 12345}), "17;3;12345;\r\n");
    EXPECT_EQ(formatLink({5, 1, -200}), "5;1;-200;\r\n");
    std::vector<SettlementLink> links = {{17, 3, 12345}, {18, 2, 655}};
    EXPECT_EQ(parseLinks(formatLinks(links)), links);
    // What readers meet in old memos: no final CR LF, stray blanks, junk lines.
    EXPECT_EQ(parseLinks("17;3;12345;"), (std::vector<SettlementLink>{{17, 3, 12345}}));
    // Here the blanks before numbers are tolerated, and the empty line and the word line are
    // skipped. "1;2;" is dropped because it has only two numbers. That leaves the two links.
    EXPECT_EQ(parseLinks(" 17; 3;100;\r\n\r\nszemét\r\n1;2;\r\n9;9;9;\r\n"),
              (std::vector<SettlementLink>{{17, 3, 100}, {9, 9, 9}}));
    EXPECT_TRUE(parseLinks("").empty());
}

TEST(CalculatedFields, PartnerNameAddressAndJournalTotal) {
    // partnerJonev trims blanks from both ends of the name.
    EXPECT_EQ(partnerJonev("  Kovács és Társa Bt.   "), "Kovács és Társa Bt.");
    std::string sixty, forty;
    for (int i = 0; i < 60; ++i) sixty += "Ő";
    for (int i = 0; i < 40; ++i) forty += "Ő";
    EXPECT_EQ(partnerJonev(sixty), forty);  // characters are counted, not bytes; the field holds 40
    // The first 50 characters are 45 blanks and "Kiss ", so trimming leaves "Kiss".
    EXPECT_EQ(partnerJonev(std::string(45, ' ') + "Kiss Bt."), "Kiss");  // only the first 50 characters count
    // The pipe-separated parts are joined with single blanks, and an empty part still adds its
    // blank, so "12|||3" becomes "12   3".
    EXPECT_EQ(partnerJocim("1051|Budapest|V.|Október 6.|utca|12|||3"), "1051 Budapest V. Október 6. utca 12   3");
    // Eight pipes make nine empty parts, which join to eight blanks.
    EXPECT_EQ(partnerJocim("||||||||"), std::string(8, ' '));
    // Only three parts are given, so the six missing parts still add their blanks after "Fő u.
    // 1.".
    EXPECT_EQ(partnerJocim("8000|Székesfehérvár|Fő u. 1."), "8000 Székesfehérvár Fő u. 1.      ");
    // Parts past the ninth are dropped.
    EXPECT_EQ(partnerJocim("1|2|3|4|5|6|7|8|9|tizedik"), "1 2 3 4 5 6 7 8 9");
    // The address is cut to 70 characters.
    EXPECT_EQ(partnerJocim(std::string(100, 'x')), std::string(70, 'x'));
    // The two amounts are added and the sum is given as text.
    EXPECT_EQ(journalOsszesen(1000, 270), "1270");
    EXPECT_EQ(journalOsszesen(-500, 0), "-500");
}

TEST(Layouts, EveryTableIsAValidDbaseLayout) {
    const std::vector<const std::vector<FieldDef>*> all = {&journalFields(),  &chartFields(),   &referenceChartFields(),
                                                           &partnerFields(),  &settingsFields(), &jobFields(),
                                                           &reportLineFields(), &invoiceHeaderFields(), &invoiceLineFields()};
    // Field names must be unique within a layout and at most 10 characters, the dBase limit.
    for (auto* fields : all) {
        std::set<std::string> names;
        for (auto& f : *fields) {
            EXPECT_TRUE(names.insert(f.name).second) << f.name;
            EXPECT_LE(f.name.size(), 10u) << f.name;
        }
    }
    // The report line layout must keep OSSZEG as its seventh field.
    EXPECT_EQ(reportLineFields()[6].name, "OSSZEG");
    // A name not found gives width 0, so a missing field fails the checks below.
    auto width = [](const char* name) {
        for (auto& f : journalFields())
            if (f.name == name) return f.length;
        return 0;
    };
    EXPECT_EQ(width("BIZ_SZAM"), 25);
    EXPECT_EQ(width("ELOZMENY"), 15);
    EXPECT_EQ(width("FIZ_MOD"), 11);
    EXPECT_EQ(width("TIPUS"), 1);
}

class LayoutTables : public ScratchFolder {};

TEST_F(LayoutTables, EveryLayoutTakesItsTags) {
    struct Case {
        const char* file;
        const std::vector<FieldDef>& fields;
        const std::vector<TagDef>& tags;
    } cases[] = {{"sz_tavir.dbf", journalFields(), journalTags()},
                 {"sz_nev.dbf", chartFields(), chartTags()},
                 {"partner.dbf", partnerFields(), partnerTags()},
                 {"munkak.dbf", jobFields(), jobTags()},
                 {"beszamolo.dbf", reportLineFields(), reportLineTags()}};
    // Each of these five layouts gets a fresh file, opened exclusively, with one blank record.
    // Every tag must then be added without throwing, and the file must carry the Hungarian 852
    // language byte.
    for (auto& c : cases) {
        Table::create(file(c.file), c.fields);
        auto t = Table::open(file(c.file), OpenMode::Exclusive);
        t->append(t->blankRecord());
        for (auto& tag : c.tags) EXPECT_NO_THROW(t->addTag(tag)) << c.file << " " << tag.name;
        EXPECT_EQ(t->languageByte(), kHungarian852);
    }
}

}  // namespace
