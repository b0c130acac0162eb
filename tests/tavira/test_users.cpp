// Users of a company and the log-in: the check value and the rules of the
// users screen over a settings table.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "company/users_logic.h"
#include "tables/dbf.h"
#include "tables/layouts.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Stored check values of the passwords used below, as an installation
// writes them; a change of the constants would make existing users unable
// to log in, and these numbers catch it.
constexpr int64_t kTitok1 = 604;            // "titok1": 116+105+116+111+107+49
constexpr int64_t kJelszo2 = 713;           // "jelszo2": 106+101+108+115+122+111+50
constexpr int64_t kTitok1Marked = 100604;   // "titok1" of a first user

struct Row {
    std::string key;  // szoveg
    std::string name;
    int64_t value;
    bool deleted = false;
};

// A settings table holding other settings beside the user rows: a row that
// only looks like a user and a deleted user row must never count.
class Settings {
public:
    explicit Settings(const std::vector<Row>& users = {}) {
        const auto path = std::filesystem::path(dir_.path().toStdString()) / "m1adatok.dbf";
        tables::Table::create(path, tables::layout::settingsFields());
        table_ = tables::Table::open(path, tables::OpenMode::Exclusive);
        put({"", "aktuális év", 0});
        put({"vevőszámla", "311", 0});
        put({"", "Zoli", kJelszo2});                  // no user: szoveg is not "Felhasz"
        put({"Felhasz", "Dóra", kJelszo2, true});     // a deleted user
        for (const Row& r : users) put(r);
    }
    tables::Table& table() { return *table_; }

    // Users as (name, stored value), in table order.
    std::vector<std::pair<QString, int64_t>> users() const {
        std::vector<std::pair<QString, int64_t>> out;
        for (const users::UserRow& r : users::userRows(*table_)) out.emplace_back(r.name, r.value);
        return out;
    }

private:
    void put(const Row& row) {
        tables::Record r = table_->blankRecord();
        r.set("szoveg", row.key);
        r.set("megnevezes", row.name);
        r.set("ertek1", static_cast<long long>(row.value));
        const uint32_t recno = table_->append(r);
        if (row.deleted) table_->remove(recno);
    }

    QTemporaryDir dir_;
    std::unique_ptr<tables::Table> table_;
};

const Row kAnna{"Felhasz", "Anna", kTitok1Marked};  // the first user
const Row kBela{"Felhasz", "Béla", kJelszo2};

using Users = std::vector<std::pair<QString, int64_t>>;

}  // namespace

TEST(PasswordCheckValue, SumOfWindows1250CodesModuloTheModulus) {
    struct Case {
        const char* password;
        int64_t value;
    } cases[] = {
        {"titok1", kTitok1},
        {"1kotit", kTitok1},        // the same letters in another order
        {"  titok1 ", kTitok1},     // blanks around do not count
        {"tit ok1", kTitok1 + 32},  // a blank inside does
        {"árvíz", 225 + 114 + 118 + 237 + 122},  // Windows-1250 codes, not UTF-8 bytes or code page 852
        {"őű€", 245 + 251 + 128},
        {"", 0},
        {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
         100 * 122 - users::kModulus},  // wraps around
    };
    for (const Case& c : cases) EXPECT_EQ(users::checkValue(QString::fromUtf8(c.password)), c.value) << c.password;
    EXPECT_THROW(users::checkValue(QStringLiteral("jelszó漢字")), tables::TableError);
}

TEST(PasswordCheckValue, MarkedAndUnmarkedValuesNeverMeet) {
    // The largest unmarked value and the smallest marked one.
    EXPECT_FALSE(users::isMarked(users::kModulus - 1));
    EXPECT_TRUE(users::isMarked(users::kFirstUserAddend));
    EXPECT_FALSE(users::isMarked(kJelszo2));
    EXPECT_TRUE(users::isMarked(kTitok1Marked));
}

TEST(PasswordLength, FiveCharactersWithoutTheBlanksAround) {
    struct Case {
        const char* password;
        bool accepted;
    } cases[] = {
        {"abcd", false}, {"abcde", true}, {"   abcd   ", false}, {"ab cd", true},
        {"áéíóö", true},  // five letters of ten bytes
        {"", false},     {"     ", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(users::passwordLongEnough(QString::fromUtf8(c.password)), c.accepted) << '"' << c.password << '"';
}

TEST(LogIn, NameWithItsCaseAndEitherValueWhateverTheRowOrder) {
    struct Case {
        const char* name;
        const char* password;
        std::optional<QString> user;
    } cases[] = {
        {"Anna", "titok1", "Anna"},         // marked
        {"Béla", "jelszo2", "Béla"},        // unmarked
        {" Anna  ", " titok1 ", "Anna"},    // blanks around both
        {"Anna", "1kotit", "Anna"},         // same sum of codes
        {"anna", "titok1", std::nullopt},   // the name's case counts
        {"Anna", "jelszo2", std::nullopt},  // another user's password
        {"Béla", "titok1", std::nullopt},
        {"Anna", "titok", std::nullopt},
        {"Cecil", "titok1", std::nullopt},
        {"", "", std::nullopt},
        {"Zoli", "jelszo2", std::nullopt},  // not a user row
        {"Dóra", "jelszo2", std::nullopt},  // a deleted user
        {"Anna", "titok1漢", std::nullopt},  // a character no password can hold
    };
    for (bool annaFirst : {true, false}) {
        Settings s(annaFirst ? std::vector<Row>{kAnna, kBela} : std::vector<Row>{kBela, kAnna});
        for (const Case& c : cases)
            EXPECT_EQ(users::logIn(s.table(), QString::fromUtf8(c.name), QString::fromUtf8(c.password)), c.user)
                << c.name << " / " << c.password << (annaFirst ? " (Anna first)" : " (Béla first)");
    }
}

TEST(LogIn, TwoRowsOfOneNameFromOlderDataAcceptEitherPassword) {
    Settings s({{"Felhasz", "Anna", kTitok1Marked}, {"Felhasz", " Anna", kJelszo2}});
    EXPECT_EQ(users::logIn(s.table(), "Anna", "titok1"), QString("Anna"));
    EXPECT_EQ(users::logIn(s.table(), "Anna", "jelszo2"), QString("Anna"));
}

TEST(NewUser, TheFirstIsMarkedAndOnlyALoggedInUserAddsMore) {
    Settings s;
    auto first = users::addUser(s.table(), "", "Anna", "titok1");
    EXPECT_EQ(first.refusal, users::Refusal::None);
    EXPECT_EQ(first.storedName, "Anna");
    EXPECT_EQ(s.users(), (Users{{"Anna", kTitok1Marked}}));
    // Nobody has logged in yet, or somebody without a row.
    EXPECT_EQ(users::addUser(s.table(), "", "Béla", "jelszo2").refusal, users::Refusal::NotAllowed);
    EXPECT_EQ(users::addUser(s.table(), "Zoli", "Béla", "jelszo2").refusal, users::Refusal::NotAllowed);
    EXPECT_EQ(users::addUser(s.table(), "anna", "Béla", "jelszo2").refusal, users::Refusal::NotAllowed);
    EXPECT_EQ(s.users(), (Users{{"Anna", kTitok1Marked}}));
    // Once Anna has logged in.
    EXPECT_EQ(users::addUser(s.table(), "Anna", "Béla", "jelszo2").refusal, users::Refusal::None);
    EXPECT_EQ(s.users(), (Users{{"Anna", kTitok1Marked}, {"Béla", kJelszo2}}));
    EXPECT_EQ(users::logIn(s.table(), "Béla", "jelszo2"), QString("Béla"));
}

TEST(NewUser, RefusedNamesAndPasswordsWriteNothing) {
    struct Case {
        const char* name;
        const char* password;
        users::Refusal refusal;
    } cases[] = {
        {"Béla", "abcdef", users::Refusal::NameTaken},
        {" Anna ", "abcdef", users::Refusal::NameTaken},  // blanks around do not make it another name
        {"anna", "abcdef", users::Refusal::None},         // letter case does
        {"Zoli", "abcdef", users::Refusal::None},         // a settings row that is no user
        {"Dóra", "abcdef", users::Refusal::None},         // a deleted user
        {"Cecil", "abcd", users::Refusal::PasswordTooShort},
        {"Cecil", "  abcd  ", users::Refusal::PasswordTooShort},
        {"Cecil", "ab cd", users::Refusal::None},
    };
    for (const Case& c : cases) {
        Settings s({kAnna, kBela});
        auto r = users::addUser(s.table(), "Anna", QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        EXPECT_EQ(r.refusal, c.refusal) << c.name << " / " << c.password;
        EXPECT_EQ(s.users().size(), c.refusal == users::Refusal::None ? 3u : 2u) << c.name << " / " << c.password;
    }
}

TEST(NewUser, AnEmptyNameLogsInEmpty) {
    Settings s;
    ASSERT_EQ(users::addUser(s.table(), "", "", "titok1").refusal, users::Refusal::None);
    EXPECT_EQ(users::logIn(s.table(), "", "titok1"), QString(""));
    EXPECT_EQ(users::logIn(s.table(), "  ", "titok1"), QString(""));
    EXPECT_EQ(users::logIn(s.table(), "", "jelszo2"), std::nullopt);
}

TEST(Change, OwnRowsOnlyAndTheFirstUserKeepsTheMark) {
    const int64_t newMarked = users::kFirstUserAddend + users::checkValue("újjelszó");
    const int64_t newPlain = users::checkValue("másik5");
    struct Case {
        const char* what;
        const char* currentUser;
        const char* name;
        const char* password;
        users::Refusal refusal;
        Users after;
    } cases[] = {
        {"the first user changes the password", "Anna", "Anna", "újjelszó", users::Refusal::None,
         {{"Anna", newMarked}, {"Béla", kJelszo2}}},
        {"another user renames", "Béla", "Bella", "másik5", users::Refusal::None, {{"Anna", kTitok1Marked}, {"Bella", newPlain}}},
        {"the first user renames", "Anna", "Anikó", "másik5", users::Refusal::None,
         {{"Anikó", newPlain + users::kFirstUserAddend}, {"Béla", kJelszo2}}},
        {"another user's name", "Anna", "Béla", "újjelszó", users::Refusal::NameTaken, {{"Anna", kTitok1Marked}, {"Béla", kJelszo2}}},
        {"a short password", "Anna", "Anna", " abcd ", users::Refusal::PasswordTooShort,
         {{"Anna", kTitok1Marked}, {"Béla", kJelszo2}}},
        {"nobody logged in", "", "Cecil", "újjelszó", users::Refusal::None, {{"Anna", kTitok1Marked}, {"Béla", kJelszo2}}},
        {"a user whose row is gone", "Dóra", "Dóra", "újjelszó", users::Refusal::None,
         {{"Anna", kTitok1Marked}, {"Béla", kJelszo2}}},
    };
    for (const Case& c : cases) {
        Settings s({kAnna, kBela});
        auto r = users::changeOwnRows(s.table(), QString::fromUtf8(c.currentUser), QString::fromUtf8(c.name),
                                      QString::fromUtf8(c.password));
        EXPECT_EQ(r.refusal, c.refusal) << c.what;
        EXPECT_EQ(s.users(), c.after) << c.what;
    }
}

TEST(Change, TheNewPasswordLogsInAndTheOldOneNoLonger) {
    Settings s({kAnna, kBela});
    ASSERT_EQ(users::changeOwnRows(s.table(), "Anna", "Anikó", "újjelszó").refusal, users::Refusal::None);
    EXPECT_EQ(users::logIn(s.table(), "Anikó", "újjelszó"), QString("Anikó"));
    EXPECT_EQ(users::logIn(s.table(), "Anikó", "titok1"), std::nullopt);
    EXPECT_EQ(users::logIn(s.table(), "Anna", "titok1"), std::nullopt);
    // Until the next log-in the old name finds no row: nothing changes.
    EXPECT_TRUE(users::changeOwnRows(s.table(), "Anna", "Anna", "titok1").changed.empty());
    EXPECT_EQ(users::logIn(s.table(), "Anikó", "újjelszó"), QString("Anikó"));
}

TEST(Delete, OnlyTheOwnRowAndTheLastLeavesNoUsers) {
    Settings s({kAnna, kBela, {"Felhasz", "Béla", kTitok1}});
    EXPECT_EQ(users::deleteOwnRow(s.table(), ""), std::nullopt);
    EXPECT_EQ(users::deleteOwnRow(s.table(), "Cecil"), std::nullopt);
    EXPECT_EQ(s.users().size(), 3u);
    // Of two rows of one name, the first goes.
    EXPECT_TRUE(users::deleteOwnRow(s.table(), "Béla"));
    EXPECT_EQ(s.users(), (Users{{"Anna", kTitok1Marked}, {"Béla", kTitok1}}));
    EXPECT_TRUE(users::deleteOwnRow(s.table(), "Béla"));
    EXPECT_TRUE(users::deleteOwnRow(s.table(), "Anna"));
    EXPECT_EQ(users::countUsers(s.table()), 0);
    // The company is back to having no users: anybody adds a first user, marked.
    EXPECT_EQ(users::addUser(s.table(), "", "Cecil", "titok1").refusal, users::Refusal::None);
    EXPECT_EQ(s.users(), (Users{{"Cecil", kTitok1Marked}}));
}
