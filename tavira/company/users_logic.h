// Users of a company and the log-in, without a window.
//
// A user is a row of the company's settings table (m1adatok.dbf) with
// szoveg = "Felhasz", megnevezes = the user name and ertek1 = the check value
// of the password.  The password itself is never stored.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "tables/dbf.h"

namespace users {

// The password check value: the sum of the Windows-1250 byte codes of the
// password (without blanks around it) modulo kModulus, so 0 .. kModulus - 1.
// The first user of a company, created while no user row exists, carries the
// first-user mark: kFirstUserAddend on top of that value.  kMarkThreshold lies
// above every unmarked value and below every marked one, so a stored value
// above it is a marked one.  Stored values depend on these numbers: every
// installation that shares company folders must use the same ones.
inline constexpr int64_t kModulus = 10007;
inline constexpr int64_t kFirstUserAddend = 100000;
inline constexpr int64_t kMarkThreshold = 50000;
static_assert(kModulus - 1 < kMarkThreshold && kMarkThreshold < kFirstUserAddend,
              "every unmarked value must lie below the threshold and every marked one above it");

// The shortest password accepted, counted without blanks around it.
inline constexpr int kMinimumPasswordLength = 5;

// The text without blanks (and control characters) at either end.
QString withoutBlanks(const QString& text);

// The unmarked check value of a password.  Throws tables::TableError when the
// password holds a character that Windows-1250 lacks.
int64_t checkValue(const QString& password);
// Whether a stored check value carries the first-user mark.
bool isMarked(int64_t storedValue);
bool passwordLongEnough(const QString& password);

struct UserRow {
    uint32_t recno = 0;
    QString name;       // megnevezes as stored (trailing blanks lost)
    int64_t value = 0;  // ertek1
};

// Every user row, in table order.
std::vector<UserRow> userRows(const tables::Table& settings);
int countUsers(const tables::Table& settings);
// The user rows whose name, without blanks around it, equals name without
// blanks around it (letter case counts), in table order.
std::vector<uint32_t> rowsNamed(const tables::Table& settings, const QString& name);

// The log-in: the name (without blanks around it) of the user whose row bears
// the typed name and whose check value, marked or not, is the typed
// password's; the last such row in table order wins.  nullopt when none does
// (a user named "" logs in as "").
std::optional<QString> logIn(const tables::Table& settings, const QString& name, const QString& password);

enum class Refusal {
    None,
    NotAllowed,        // users exist and none bears the logged-in user's name
    NameTaken,         // another user row bears the name
    PasswordTooShort,  // under kMinimumPasswordLength characters
};

struct AddResult {
    Refusal refusal = Refusal::None;
    uint32_t recno = 0;
    QString storedName;  // the name as the new row stores it
};
// "Új felhasználó": anybody may add the first user (who gets the first-user
// mark), later users only a logged-in user whose row still exists.  A name
// that another user row already bears is refused.  The name is stored as
// typed.
AddResult addUser(tables::Table& settings, const QString& currentUser, const QString& name, const QString& password);

// "Felhasználó törlése": deletes the first row of the logged-in user; the
// row's number, or nullopt (nothing deleted) when no row bears that name.
std::optional<uint32_t> deleteOwnRow(tables::Table& settings, const QString& currentUser);

struct ChangeResult {
    Refusal refusal = Refusal::None;
    std::vector<uint32_t> changed;  // rows rewritten; empty when nobody's row was found
    QString storedName;
};
// "Módosítás": every row of the logged-in user gets the new name (as typed)
// and the new password; a row with the first-user mark keeps it.  A new name
// that a row of another user bears is refused; keeping one's own name is
// fine.  Without a row of the logged-in user nothing changes and nothing is
// refused.
ChangeResult changeOwnRows(tables::Table& settings, const QString& currentUser, const QString& name,
                           const QString& password);

}  // namespace users
