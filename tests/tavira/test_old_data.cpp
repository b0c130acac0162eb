// The conversion of the DOS program's books: the letter map, the old links
// and addresses, the six phases over small old tables written here with DOS
// bytes, and a failure that leaves the company's tables byte for byte as
// they were.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "company/company_list.h"
#include "company/old_data_logic.h"
#include "books/leftovers.h"
#include "company/old_data_swap.h"
#include "killed_in_child.h"
#include "tables/codepage.h"
#include "tables/layouts.h"

// ---------------------------------------------------------------- renames that stop

// The change of a name (a rename, a link made) at which the
// countdown ends kills the process (Kill) or fails with EIO, alone (FailOnce)
// or with every change of a name after it, as a failing disk (FailFromThenOn).
namespace renames {
enum class Action { None, Kill, FailOnce, FailFromThenOn };
Action action = Action::None;
int countdown = 0;
bool tripped = false;
void arm(Action a, int at) {
    action = a;
    countdown = at;
    tripped = false;
}
void disarm() { action = Action::None; }
// Whether this change must fail (errno is set then); a Kill never returns.
bool trip() {
    if (action == Action::None || !(tripped ? action == Action::FailFromThenOn : --countdown == 0)) return false;
    if (action == Action::Kill) ::raise(SIGKILL);
    tripped = true;
    errno = EIO;
    return true;
}
template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
}  // namespace renames

extern "C" int rename(const char* from, const char* to) {
    static const auto next = renames::real<int (*)(const char*, const char*)>("rename");
    return renames::trip() ? -1 : next(from, to);
}
extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto next = renames::real<int (*)(int, const char*, int, const char*)>("renameat");
    return renames::trip() ? -1 : next(fromFolder, from, toFolder, to);
}
extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    static const auto next = renames::real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return renames::trip() ? -1 : next(fromFolder, from, toFolder, to, flags);
}

namespace fs = std::filesystem;
namespace layout = tables::layout;
using tables::FieldDef;
using tables::OpenMode;
using tables::Table;

namespace {

// Text whose stored bytes in a table of code page 852 are exactly these.
std::string dos(std::string_view bytes) { return tables::codecFor(tables::CodePage::CP852).decode(bytes); }

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OldText, TheLetterMapAndBytesOutsideIt) {
    EXPECT_EQ(olddata::magyarkod("T\x94r\x94k"), "Török");
    EXPECT_EQ(olddata::magyarkod("\x8f\x81\x82\x8a\x8b\x99\x9a\xa0\xa1\xa2\xa3\xb5\xd6\xda\xe0\xe9\xeb"),
              "ÁüéŐőÖÜáíóúÁÍéÓéŰ");
    // A byte the map does not name stays the byte it is: the company's tables
    // (code page 852) store it unchanged.
    for (std::string bytes : {std::string("\x90RT\x80K\x85 12"), std::string("\xf5\x01\xff")})
        EXPECT_EQ(tables::codecFor(tables::CodePage::CP852).encode(olddata::magyarkod(bytes)), bytes);
    EXPECT_EQ(olddata::magyarkod("\x90"), "É");
}

TEST(OldLinks, GroupsOfThreeBecomeLinks) {
    struct Case {
        const char* old;
        const char* links;
    } cases[] = {
        {"12 5000 2 13 1200 3", "12;2;5000;\r\n13;3;1200;\r\n"},
        {"  12 5000 2 13  ", "12;2;5000;\r\n"},
        {"12 5000 2 13 1200", "12;2;5000;\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(olddata::linksFromOld(c.old), c.links) << c.old;
    EXPECT_EQ(olddata::linksToLineTwo("5;1;100;\r\n6;10;50;\r\n7;1;3;"), "5;2;100;\r\n6;10;50;\r\n7;2;3;");
    EXPECT_EQ(olddata::linksToLineTwo("5;11;100;\r\n"), "5;11;100;\r\n");
}

TEST(OldAddress, FixedColumns) {
    auto column = [](std::string text, size_t width) { return text.append(width - text.size(), ' '); };
    const std::string cim = "1024" + column("Budapest", 20) + column("II.", 5) + column("F\x8b", 20) + column("utca", 8) +
                            column("12", 5) + column("A", 5) + column("3", 5) + column("7", 5);
    EXPECT_EQ(olddata::addressFromColumns(cim), "1024|Budapest|II.|Fő|utca|12|A|3|7|");
    EXPECT_EQ(olddata::addressFromColumns("9021Gy\x8br"), "9021|Győr||||||||");
}

// A company of the current layouts, and an old folder of the DOS program's
// four tables.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        tables::setSyncWrites(false);
        company = fs::path(companyDir.path().toStdString());
        old = fs::path(oldDir.path().toStdString());
        const std::pair<std::string_view, const std::vector<FieldDef>&> files[] = {
            {layout::kSettings, layout::settingsFields()}, {layout::kJournal, layout::journalFields()},
            {layout::kChart, layout::chartFields()},       {layout::kPartners, layout::partnerFields()},
        };
        for (const auto& [name, fields] : files) Table::create(company / std::string(name), fields);
        // The company's own books, which the conversion replaces.
        auto chart = Table::open(company / std::string(layout::kChart), OpenMode::Exclusive);
        tables::Record r = chart->blankRecord();
        r.set("szamlaszam", "999");
        chart->append(r);

        Table::create(old / std::string(layout::kJournal),
                      {{"IKTATOSZAM", 'N', 8}, {"AL_IKTATO", 'N', 5}, {"SZAMLASZAM", 'C', 8}, {"ELLSZAMLA", 'C', 8},
                       {"OSSZEG", 'N', 12}, {"AFA", 'N', 12}, {"AFA_OSSZEG", 'N', 12}, {"AFASZAZ", 'C', 2},
                       {"PARTNERKOD", 'N', 8}, {"UGYFEL", 'C', 40}, {"RENDEZVE", 'N', 12}, {"REND_TETEL", 'M', 10},
                       {"MEGNEVEZES", 'C', 40}},
                      0x22);
        Table::create(old / std::string(layout::kPartners),
                      {{"KOD", 'N', 8}, {"NEV", 'C', 60}, {"CIM", 'C', 80}, {"IRSZ", 'C', 4}, {"VAROS", 'C', 20},
                       {"UTCA", 'C', 30}, {"ADOSZAM", 'C', 13}},
                      0x22);
        Table::create(old / std::string(layout::kChart),
                      {{"SZAMLASZAM", 'C', 8}, {"SZAMLANEV", 'C', 40}, {"KONYVELHET", 'L', 1}}, 0x22);
        Table::create(old / std::string(layout::kSettings),
                      {{"MEGNEVEZES", 'C', 40}, {"SZOVEG", 'C', 20}, {"ERTEK1", 'N', 12}}, 0x22);
    }

    struct OldLine {
        int64_t posting, line;
        const char* account;
        const char* contra;
        int64_t amount;
        int64_t vat = 0, vatTotal = 0;
        const char* rate = "";
        int64_t partner = 0;
        std::string customer = {};  // DOS bytes
        int64_t settled = 0;
        const char* links = "";
    };
    void oldJournal(const std::vector<OldLine>& lines) {
        auto t = Table::open(old / std::string(layout::kJournal), OpenMode::Exclusive);
        for (const OldLine& l : lines) {
            tables::Record r = t->blankRecord();
            r.set("iktatoszam", static_cast<long long>(l.posting));
            r.set("al_iktato", static_cast<long long>(l.line));
            r.set("szamlaszam", l.account);
            r.set("ellszamla", l.contra);
            r.set("osszeg", static_cast<long long>(l.amount));
            if (l.vat) r.set("afa", static_cast<long long>(l.vat));
            if (l.vatTotal) r.set("afa_osszeg", static_cast<long long>(l.vatTotal));
            r.set("afaszaz", l.rate);
            if (l.partner) r.set("partnerkod", static_cast<long long>(l.partner));
            r.set("ugyfel", dos(l.customer));
            r.set("rendezve", static_cast<long long>(l.settled));
            r.set("rend_tetel", l.links);
            t->append(r);
        }
    }
    void oldRows(std::string_view table, const std::vector<std::vector<std::pair<const char*, tables::Value>>>& rows) {
        auto t = Table::open(old / std::string(table), OpenMode::Exclusive);
        for (const auto& row : rows) {
            tables::Record r = t->blankRecord();
            for (const auto& [field, value] : row) r.set(field, value);
            t->append(r);
        }
    }
    std::unique_ptr<Table> result(std::string_view table) {
        return Table::open(company / std::string(table), OpenMode::ReadOnly);
    }
    std::string companyBytes() {
        std::string all;
        for (const auto& e : fs::directory_iterator(company))
            if (e.is_regular_file()) all += e.path().filename().string() + fileBytes(e.path());
        return all;
    }

    // The conversion's working folders left in the company folder.
    int workFolders() {
        int n = 0;
        for (const auto& e : fs::directory_iterator(company))
            if (e.path().filename().string().starts_with(olddata::kWorkFolderPrefix)) ++n;
        return n;
    }

    QTemporaryDir companyDir, oldDir;
    fs::path company, old;
};

TEST_F(Conversion, TheJournalTakesItsVatPartnersAndLinksOver) {
    oldJournal({
        // A head line with the posting's VAT total and a partner.
        {1, 1, "311", "", 12700, 0, 2700, "", 5, "", 5000, "20 5000 1"},
        {1, 2, "9111", "311", 10000, 0, 0, "27", 0, "T\x94r\x94k Kft."},  // receives the VAT and the settlement
        {1, 3, "467", "311", 2700, 0, 0, "", 0, "x"},                           // no VAT code: no partner
        {1, 4, "9111", "311", 100, 50, 0, "27", 0, "y", 0, "12 5000 2 13 1200 3 14"},
        {2, 1, "384", "", 5000},
        {2, 2, "311", "384", 5000, 0, 0, "27", 0, "", 5000, "1 5000 1"},  // a later posting starts without a partner
    });
    olddata::convert(old, company);
    auto j = result(layout::kJournal);
    EXPECT_EQ(j->languageByte(), 0x22);
    ASSERT_EQ(j->recordCount(), 6u);
    const int64_t vat[] = {0, 2700, 0, 50, 0, 0};
    for (uint32_t r = 0; r < 6; ++r) EXPECT_EQ(j->get(r, "afa").asInt(), vat[r]) << r;
    EXPECT_TRUE(j->get(0, "partnerkod").isNull());
    EXPECT_EQ(j->get(1, "partnerkod").asInt(), 5);
    EXPECT_EQ(j->get(1, "ugyfel").asText(), "Török Kft.");
    EXPECT_TRUE(j->get(2, "partnerkod").isNull());
    EXPECT_EQ(j->get(3, "partnerkod").asInt(), 5);
    EXPECT_TRUE(j->get(5, "partnerkod").isNull());
    // The head line's settlement moved to line 2; links to line 1 point at line 2.
    EXPECT_EQ(j->get(0, "rend_tetel").asText(), "");
    EXPECT_EQ(j->get(0, "rendezve").asInt(), 0);
    EXPECT_EQ(j->get(1, "rend_tetel").asText(), "20;2;5000;\r\n");
    EXPECT_EQ(j->get(1, "rendezve").asInt(), 5000);
    EXPECT_EQ(j->get(3, "rend_tetel").asText(), "12;2;5000;\r\n13;3;1200;\r\n");
    EXPECT_EQ(j->get(5, "rend_tetel").asText(), "1;2;5000;\r\n");
}

TEST_F(Conversion, PartnersChartAndSettingsComeOver) {
    oldRows(layout::kPartners,
            {{{"kod", 1LL}, {"nev", dos("T\x94r\x94k Bt.")}, {"cim", "9021|Győr|||||||"}, {"adoszam", "12345678-1-08"}},
             {{"kod", 2LL}, {"nev", "Alfa"}, {"cim", dos("1024Budapest            II.  F\x8b")}},
             {{"kod", 3LL}, {"nev", "Béta"}, {"irsz", "6720"}, {"varos", "Szeged"}},
             {{"kod", 4LL}, {"nev", "Gamma"}, {"irsz", "6720"}, {"varos", "Szeged"}, {"utca", "Fő u. 1"}},
             {{"kod", 5LL}}});
    oldRows(layout::kChart, {{{"szamlaszam", "311"}, {"szamlanev", dos("Vev\x8bk")}, {"konyvelhet", true}},
                             {{"szamlaszam", "31"}, {"szamlanev", "Vevok"}, {"konyvelhet", false}},
                             {{"szamlaszam", "311"}, {"szamlanev", "Ismét"}}});
    oldRows(layout::kSettings, {{{"szoveg", dos("vev\x94sz\xa0mla")}, {"megnevezes", "311"}},
                                {{"megnevezes", dos("aktu\xa0lis h\xa2nap")}, {"ertek1", 4LL}}});
    // The new tables may be used by whoever could use the old ones.
    fs::permissions(company / std::string(layout::kPartners), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    olddata::convert(old, company);
    EXPECT_EQ(fs::status(company / std::string(layout::kPartners)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    auto p = result(layout::kPartners);
    ASSERT_EQ(p->recordCount(), 4u);  // the row without a name is passed over
    EXPECT_EQ(p->get(0, "nev").asText(), "Török Bt.");
    EXPECT_EQ(p->get(0, "cim").asText(), "9021|Győr|||||||");
    EXPECT_EQ(p->get(0, "adoszam").asText(), "12345678-1-08");
    EXPECT_EQ(p->get(1, "cim").asText(), "1024|Budapest|II.|Fő||||||");
    EXPECT_EQ(p->get(2, "cim").asText(), "6720|Szeged||||||||");
    EXPECT_EQ(p->get(3, "cim").asText(), "6720|Szeged||Fő u. 1||||||");
    EXPECT_EQ(p->get(3, "partnerkod").asInt(), 4);
    EXPECT_EQ(p->raw(3, p->requireField("banknev")).find_first_not_of(' '), std::string_view::npos);
    auto c = result(layout::kChart);
    ASSERT_EQ(c->recordCount(), 3u);  // n accounts stay n, the company's own gone
    EXPECT_EQ(c->get(0, "szamlanev").asText(), "Vevők");
    EXPECT_FALSE(c->get(1, "konyvelhet").asBool());
    auto s = result(layout::kSettings);
    ASSERT_EQ(s->recordCount(), 2u);
    EXPECT_EQ(s->get(0, "szoveg").asText(), "vevőszámla");
    EXPECT_EQ(s->get(1, "megnevezes").asText(), "aktuális hónap");
    EXPECT_EQ(s->get(1, "ertek1").asInt(), 4);
}

TEST_F(Conversion, AFailureInTheFourthPhaseLeavesTheCompanyAsItWas) {
    oldJournal({{1, 1, "384", "", 100}, {1, 2, "311", "384", 100}});
    oldRows(layout::kPartners, {{{"kod", 1LL}, {"nev", "Alfa"}}});
    oldRows(layout::kChart, {{{"szamlaszam", "311"}}});
    // An old text wider than the company's column.
    fs::remove(old / std::string(layout::kSettings));
    Table::create(old / std::string(layout::kSettings), {{"MEGNEVEZES", 'C', 40}, {"SZOVEG", 'C', 60}}, 0x22);
    oldRows(layout::kSettings, {{{"szoveg", "jó"}}, {{"szoveg", std::string(50, 'x')}}});
    const std::string before = companyBytes();
    try {
        olddata::convert(old, company);
        FAIL() << "no failure";
    } catch (const olddata::ConversionError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("m1adatok.dbf"), std::string::npos) << what;
        EXPECT_NE(what.find("sor: 2"), std::string::npos) << what;
        EXPECT_NE(what.find("szoveg"), std::string::npos) << what;
    }
    EXPECT_EQ(companyBytes(), before);
    EXPECT_EQ(workFolders(), 0);
}

// A little-endian number of the header.
uint32_t headerNumber(const std::string& bytes, size_t at, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}
void rewrite(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// An old journal cut in the middle of a record, one whose header counts more
// records than the file holds, and one with "abc" in an amount: refused,
// naming the table, the row and (for the amount) the field; the company
// keeps every byte.
TEST_F(Conversion, ADamagedOldJournalIsRefusedNamingTableRowAndField) {
    oldJournal({{1, 1, "384", "", 100}, {1, 2, "311", "384", 12345}, {2, 1, "384", "", 300}});
    const fs::path journal = old / std::string(layout::kJournal);
    const std::string whole = fileBytes(journal);
    struct Case {
        const char* name;
        std::string (*damage)(std::string bytes);
        const char* row;
        const char* field;
    };
    const Case cases[] = {
        {"cut mid-record",
         [](std::string b) {
             const uint32_t header = headerNumber(b, 8, 2), length = headerNumber(b, 10, 2);
             return b.substr(0, header + 2 * length + length / 2);
         },
         "sor: 3", nullptr},
        {"more rows counted than held",
         [](std::string b) {
             b[4] = static_cast<char>(headerNumber(b, 4, 1) + 2);
             return b;
         },
         "sor: 4", nullptr},
        {"abc in an amount",
         [](std::string b) {
             b.replace(b.find("12345"), 5, "  abc");
             return b;
         },
         "sor: 2", "osszeg"},
    };
    ASSERT_NE(whole.find("12345"), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite(journal, c.damage(whole));
        const std::string before = companyBytes();
        try {
            olddata::convert(old, company);
            ADD_FAILURE() << "no failure";
        } catch (const olddata::ConversionError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("sz_tavir.dbf"), std::string::npos) << what;
            EXPECT_NE(what.find(c.row), std::string::npos) << what;
            if (c.field) EXPECT_NE(what.find(c.field), std::string::npos) << what;
            EXPECT_NE(what.find("nem változtak"), std::string::npos) << what;
        }
        EXPECT_EQ(companyBytes(), before);
        EXPECT_EQ(workFolders(), 0);
    }
}

// Old data with bytes outside the letter map ("É" 0x90, and 0x80 and 0x85,
// which read as "€" and "…" in Windows-1250) converts, each byte stored as it was.
TEST_F(Conversion, BytesOutsideTheLetterMapAreCopiedUnchanged) {
    const std::string name = "\x90RT\x80K\x85 T\x94r\x94k";
    oldRows(layout::kPartners, {{{"kod", 1LL}, {"nev", dos(name)}, {"adoszam", dos("\x80\x85\x90")}}});
    oldRows(layout::kSettings, {{{"szoveg", dos("\x85\xf5")}, {"megnevezes", dos("\x90")}}});
    olddata::convert(old, company);
    auto p = result(layout::kPartners);
    ASSERT_EQ(p->recordCount(), 1u);
    EXPECT_EQ(std::string(p->raw(0, p->requireField("nev")).substr(0, name.size())), "\x90RT\x80K\x85 T\x94r\x94k");
    EXPECT_EQ(std::string(p->raw(0, p->requireField("adoszam")).substr(0, 3)), "\x80\x85\x90");
    EXPECT_EQ(p->get(0, "nev").asText().substr(0, 2), "É");
    auto s = result(layout::kSettings);
    EXPECT_EQ(std::string(s->raw(0, s->requireField("szoveg")).substr(0, 2)), "\x85\xf5");
    EXPECT_EQ(std::string(s->raw(0, s->requireField("megnevezes")).substr(0, 1)), "\x90");
}

// Another program that holds one of the company's tables stops the
// conversion before it writes anything, with the usual message.
TEST_F(Conversion, ATableInUseElsewhereStopsItWithTheUsualMessage) {
    oldRows(layout::kPartners, {{{"kod", 1LL}, {"nev", "Alfa"}}});
    const std::string before = companyBytes();
    {
        auto holder = Table::open(company / std::string(layout::kPartners), OpenMode::Shared);
        try {
            olddata::convert(old, company);
            FAIL() << "no failure";
        } catch (const tables::TableError& e) {
            const std::string what = e.what();
            EXPECT_TRUE(what.starts_with(tables::kTableBusy)) << what;
            EXPECT_NE(what.find("partner.dbf"), std::string::npos) << what;
        }
    }
    EXPECT_EQ(companyBytes(), before);
    EXPECT_EQ(workFolders(), 0);
    // Once the other program let it go, the conversion runs.
    olddata::convert(old, company);
    EXPECT_EQ(result(layout::kPartners)->recordCount(), 1u);
}

// ---------------------------------------------------------------- the swap stopped half-way

// What the program reads of the company's four tables: every field of every
// record, the memo texts included (a journal paired with another memo file
// reads other links).
std::string contents(const fs::path& folder) {
    std::string all;
    for (std::string_view name : {layout::kJournal, layout::kPartners, layout::kChart, layout::kSettings}) {
        auto t = Table::open(folder / std::string(name), OpenMode::ReadOnly);
        all += std::string(name) + "\n";
        for (uint32_t r = 0; r < t->recordCount(); ++r) {
            for (size_t f = 0; f < t->fields().size(); ++f) all += t->get(r, static_cast<int>(f)).asText() + "|";
            all += "\n";
        }
    }
    return all;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct StopMode {
    const char* name;
    renames::Action action;
};
void PrintTo(const StopMode& m, std::ostream* os) { *os << m.name; }

class SwapStopped : public Conversion, public ::testing::WithParamInterface<StopMode> {
protected:
    // The company as SetUp made it, with journal lines whose memos hold links
    // (so that a memo file of the other set reads wrong), copied to a new folder.
    void companyWithLinks() {
        auto t = Table::open(company / std::string(layout::kJournal), OpenMode::Exclusive);
        for (int i = 1; i <= 3; ++i) {
            tables::Record r = t->blankRecord();
            r.set("iktatoszam", static_cast<long long>(i));
            r.set("rend_tetel", std::string(layout::formatLink({i + 5, 2, 100 * i})));
            t->append(r);
        }
    }
    fs::path copyOfCompany(const QTemporaryDir& dir) {
        const fs::path to = dir.path().toStdString();
        fs::copy(company, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return to;
    }
};

// The conversion stopped at each rename in turn (killed, or a rename failing):
// the next opening leaves the company with the whole old or the whole new set
// of tables, no note and no working folder.
TEST_P(SwapStopped, TheNextOpeningLeavesTheWholeOldOrTheWholeNewSet) {
    const StopMode mode = GetParam();
    companyWithLinks();
    oldJournal({{1, 1, "311", "", 100, 0, 0, "", 0, "", 0, "7 100 2"}, {1, 2, "9111", "311", 100, 0, 0, "27", 0, "", 0, "8 50 3"}});
    oldRows(layout::kPartners, {{{"kod", 1LL}, {"nev", "Alfa"}}});
    oldRows(layout::kChart, {{{"szamlaszam", "311"}}});
    oldRows(layout::kSettings, {{{"szoveg", "x"}}});
    const std::string before = contents(company);
    std::string after;
    {
        QTemporaryDir dir;
        const fs::path reference = copyOfCompany(dir);
        olddata::convert(old, reference);
        after = contents(reference);
        ASSERT_NE(before, after);
        EXPECT_EQ(namesIn(reference), namesIn(company));
    }
    int stopped = 0, whole = 0, absent = 0;
    for (int at = 1;; ++at) {
        ASSERT_LT(at, 100) << "the conversion never ran to its end";
        SCOPED_TRACE(testing::Message() << "stopped at rename " << at);
        QTemporaryDir dir;
        const fs::path folder = copyOfCompany(dir);
        bool wasStopped = false;
        if (mode.action == renames::Action::Kill) {
            wasStopped = killed_in_child::run([&] {
                renames::arm(mode.action, at);
                olddata::convert(old, folder);
            });
        } else {
            renames::arm(mode.action, at);
            bool failed = false;
            try {
                olddata::convert(old, folder);
            } catch (const olddata::ConversionError&) {
                failed = true;
            }
            wasStopped = renames::tripped;
            renames::disarm();
            EXPECT_EQ(failed, wasStopped) << "a failed rename is never a success";
            // A single failure is undone at once.
            if (mode.action == renames::Action::FailOnce) {
                EXPECT_EQ(contents(folder), wasStopped ? before : after);
                EXPECT_FALSE(fs::exists(folder / olddata::kSwapNote));
            }
        }
        // The next opening: the swap completed or undone, the leftovers gone.
        olddata::completeInterruptedSwap(folder);
        leftovers::removeFromCompanyFolder(folder);
        const std::string now = contents(folder);
        EXPECT_TRUE(now == before || now == after) << now;
        EXPECT_EQ(namesIn(folder), namesIn(company));
        EXPECT_EQ(olddata::completeInterruptedSwap(folder), "");
        if (!wasStopped) {
            EXPECT_EQ(now, after);
            break;
        }
        ++stopped;
        (now == after ? whole : absent)++;
    }
    // Four company files linked into "old" and the note before; five new files renamed in after.
    EXPECT_GE(stopped, 10);
    if (mode.action == renames::Action::Kill) {
        EXPECT_GT(absent, 0);
        EXPECT_GE(whole, 5);  // killed after its note, the opening completes it
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SwapStopped,
                         ::testing::Values(StopMode{"Killed", renames::Action::Kill},
                                           StopMode{"RenameFailing", renames::Action::FailOnce},
                                           StopMode{"DiskFailingFromThenOn", renames::Action::FailFromThenOn}),
                         [](const auto& info) { return std::string(info.param.name); });

// A note that a running conversion's folder belongs to is left to it; one
// that cannot be read, or that names files outside the company folder,
// touches nothing and keeps the company closed.
TEST_F(Conversion, TheOpeningLeavesARunningOrUnreadableSwapAlone) {
    const fs::path work = company / ".adatatvetel-abc123";
    fs::create_directories(work / "old");
    Table::create(work / "partner.dbf", layout::partnerFields());
    const std::string before = contents(company);
    auto noteWith = [&](const std::string& text) {
        std::ofstream(company / olddata::kSwapNote, std::ios::binary) << text;
    };
    {
        noteWith(".adatatvetel-abc123\npartner.dbf;partner.dbf;1\n");
        const int fd = ::open(work.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        try {
            olddata::completeInterruptedSwap(company);
            ADD_FAILURE() << "a running conversion was not seen";
        } catch (const tables::TableError& e) {
            EXPECT_TRUE(std::string_view(e.what()).starts_with(tables::kTableBusy)) << e.what();
        }
        leftovers::removeFromCompanyFolder(company);
        EXPECT_TRUE(fs::exists(work / "partner.dbf"));
        ::close(fd);
    }
    for (const char* text : {"", ".adatatvetel-abc123\n", ".adatatvetel-abc123\n../partner.dbf;partner.dbf;1\n",
                             ".adatatvetel-abc123\npartner.dbf;../../x.dbf;1\n", "/tmp\npartner.dbf;partner.dbf;1\n",
                             ".adatatvetel-abc123\npartner.dbf;partner.dbf;1"}) {
        noteWith(text);
        EXPECT_THROW(olddata::completeInterruptedSwap(company), olddata::ConversionError) << text;
        EXPECT_EQ(contents(company), before) << text;
        EXPECT_TRUE(fs::exists(work / "partner.dbf"));
    }
}

// A note whose working folder is a link to another folder, whose new file
// is a link, or that names a file the conversion does not make, moves
// nothing: the company keeps its tables, the other folder its files.
TEST_F(Conversion, TheOpeningNeverFollowsALinkNorMovesAFileItDidNotMake) {
    QTemporaryDir elsewhereDir;
    const fs::path elsewhere = elsewhereDir.path().toStdString();
    fs::create_directories(elsewhere / "old");
    Table::create(elsewhere / "partner.dbf", layout::partnerFields());
    fs::copy_file(company / "partner.dbf", elsewhere / "old" / "partner.dbf");
    std::ofstream(company / "tavira.ini") << "[ADATOK]\r\n";
    const fs::path work = company / ".adatatvetel-abc123";
    fs::create_directories(work / "old");
    fs::create_symlink(elsewhere / "partner.dbf", work / "partner.dbf");
    fs::create_hard_link(company / "partner.dbf", work / "old" / "partner.dbf");
    std::ofstream(work / "tavira.ini") << "not the company's";
    fs::create_hard_link(company / "tavira.ini", work / "old" / "tavira.ini");
    fs::create_directory_symlink(elsewhere, company / ".adatatvetel-link12");
    const std::string before = contents(company);
    const std::string ini = fileBytes(company / "tavira.ini");
    const std::vector<std::string> others = namesIn(elsewhere);
    for (const char* text : {".adatatvetel-link12\npartner.dbf;partner.dbf;1\n",  // the working folder a link
                             ".adatatvetel-abc123\npartner.dbf;partner.dbf;1\n",  // the new file a link
                             ".adatatvetel-abc123\ntavira.ini;tavira.ini;1\n",    // no file of a conversion
                             ".adatatvetel-abc123\npartner.dbf;sz_nev.dbf;1\n"}) {  // another table's name
        std::ofstream(company / olddata::kSwapNote, std::ios::binary) << text;
        EXPECT_THROW(olddata::completeInterruptedSwap(company), olddata::ConversionError) << text;
        EXPECT_EQ(contents(company), before) << text;
        EXPECT_EQ(fileBytes(company / "tavira.ini"), ini) << text;
        EXPECT_EQ(namesIn(elsewhere), others) << text;
        EXPECT_TRUE(fs::is_symlink(work / "partner.dbf")) << text;
    }
    // A company folder reached through a link is the company's own: its swap completes.
    QTemporaryDir linkDir;
    const fs::path linked = fs::path(linkDir.path().toStdString()) / "ceg";
    fs::create_directory_symlink(company, linked);
    fs::remove(work / "partner.dbf");
    Table::create(work / "partner.dbf", layout::partnerFields());
    std::ofstream(company / olddata::kSwapNote, std::ios::binary) << ".adatatvetel-abc123\npartner.dbf;partner.dbf;1\n";
    EXPECT_NE(olddata::completeInterruptedSwap(linked), "");
    EXPECT_FALSE(fs::exists(company / olddata::kSwapNote));
    EXPECT_EQ(namesIn(elsewhere), others);
    // The clean-up removes the link, never what it points at.
    leftovers::removeFromCompanyFolder(company);
    EXPECT_EQ(namesIn(elsewhere), others);
}

// A folder whose conversion stopped before its journal was back at its name
// is still a company: the opening completes the swap.
TEST_F(Conversion, AFolderWithAConversionNoteIsACompany) {
    QTemporaryDir programDir;
    const fs::path program = programDir.path().toStdString();
    fs::create_directories(program / "ceg");
    EXPECT_TRUE(companies::list(programDir.path()).empty());
    std::ofstream(program / "ceg" / olddata::kSwapNote) << ".adatatvetel-abc123\nsz_tavir.dbf;sz_tavir.dbf;1\n";
    const auto listed = companies::list(programDir.path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].folder, programDir.path() + "/ceg");
}

TEST_F(Conversion, AMissingOldTableIsNamed) {
    EXPECT_FALSE(olddata::missingOldTable(old));
    fs::remove(old / std::string(layout::kChart));
    EXPECT_EQ(olddata::missingOldTable(old), std::string(layout::kChart));
}

}  // namespace
