/*
 * Reads and writes the user rows of the settings table: a row is a user when it is not deleted and
 * its szoveg field holds the user marker. Every lookup goes through userRows, which scans all
 * records in table order, and names compare with blanks stripped from both sides, letter case
 * counting. A password becomes a byte-sum check value, and the first user added to a table without
 * user rows gets kFirstUserAddend on top; logIn accepts both forms and changeOwnRows keeps the
 * mark. addUser refuses in a fixed order: permission, then name, then password length.
 */
#include "users_logic.h"

#include <algorithm>
#include <string>

#include "tables/codepage.h"
#include "tables/layouts.h"

namespace users {

namespace {

const char* const kName = "megnevezes";
const char* const kKey = "szoveg";
const char* const kValue = "ertek1";

bool isUserRow(const tables::Table& t, uint32_t recno) {
    return !t.isDeleted(recno) && t.getText(recno, t.requireField(kKey)) == tables::layout::settings::kUser;
}

QString nameOf(const tables::Table& t, uint32_t recno) {
    return QString::fromStdString(t.getText(recno, t.requireField(kName)));
}

// Whether a user row that is not one of own bears name.
bool nameTakenByOthers(const tables::Table& t, const QString& name, const std::vector<uint32_t>& own) {
    // The caller's own rows are skipped, so keeping one's current name is not refused, while "
    // Anna" still collides with another user's "Anna".
    for (uint32_t recno : rowsNamed(t, name))
        if (std::find(own.begin(), own.end(), recno) == own.end()) return true;
    return false;
}

template <class Result>
Result refused(Refusal why) {
    // The result is otherwise default (recno 0, empty name, no changed rows), so callers must
    // check refusal first.
    Result r;
    r.refusal = why;
    return r;
}

void writeUser(tables::Record& r, const QString& name, int64_t value) {
    r.set(kKey, std::string(tables::layout::settings::kUser));
    // The name goes in as typed, blanks included; lookups strip them again.
    r.set(kName, name.toStdString());
    r.set(kValue, static_cast<long long>(value));
}

}  // namespace

QString withoutBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

int64_t checkValue(const QString& password) {
    // The sum runs over Windows-1250 bytes, not UTF-16 units: "abcde" gives 97+98+99+100+101 =
    // 495, so 495 is stored, or 100495 for a first user.
    const std::string bytes = tables::toWindows1250(withoutBlanks(password).toStdString());
    int64_t sum = 0;
    // The unsigned cast makes accented letters (codes above 127) add positively.
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    return sum % kModulus;
}

bool isMarked(int64_t storedValue) { return storedValue > kMarkThreshold; }

bool passwordLongEnough(const QString& password) {
    return withoutBlanks(password).size() >= kMinimumPasswordLength;
}

std::vector<UserRow> userRows(const tables::Table& settings) {
    std::vector<UserRow> rows;
    const int value = settings.requireField(kValue);
    for (uint32_t i = 0; i < settings.recordCount(); ++i)
        if (isUserRow(settings, i)) rows.push_back({i, nameOf(settings, i), settings.get(i, value).asInt()});
    return rows;
}

int countUsers(const tables::Table& settings) { return static_cast<int>(userRows(settings).size()); }

std::vector<uint32_t> rowsNamed(const tables::Table& settings, const QString& name) {
    const QString wanted = withoutBlanks(name);
    std::vector<uint32_t> rows;
    for (const UserRow& row : userRows(settings))
        if (withoutBlanks(row.name) == wanted) rows.push_back(row.recno);
    return rows;
}

std::optional<QString> logIn(const tables::Table& settings, const QString& name, const QString& password) {
    int64_t d = 0;
    try {
        // Converted before any row is read, so an uncodable password fails even in a table with no
        // users.
        d = checkValue(password);
    } catch (const tables::TableError&) {
        return std::nullopt;  // no stored password can hold a character that cannot be coded
    }
    std::optional<QString> user;
    const QString wanted = withoutBlanks(name);
    for (const UserRow& row : userRows(settings))
        if (withoutBlanks(row.name) == wanted && (row.value == d || row.value == d + kFirstUserAddend))
            user = withoutBlanks(row.name);
    return user;
}

AddResult addUser(tables::Table& settings, const QString& currentUser, const QString& name, const QString& password) {
    // Counted before the append, so only the very first user skips the permission check and gets
    // the mark.
    const int existing = countUsers(settings);
    if (existing > 0 && rowsNamed(settings, currentUser).empty()) return refused<AddResult>(Refusal::NotAllowed);
    if (!rowsNamed(settings, name).empty()) return refused<AddResult>(Refusal::NameTaken);
    if (!passwordLongEnough(password)) return refused<AddResult>(Refusal::PasswordTooShort);
    int64_t value = checkValue(password);
    if (existing == 0) value += kFirstUserAddend;
    tables::Record r = settings.blankRecord();
    writeUser(r, name, value);
    const uint32_t recno = settings.append(r);
    AddResult added;
    added.recno = recno;
    // Read back from the table, so the name is what the field actually kept.
    added.storedName = nameOf(settings, recno);
    return added;
}

std::optional<uint32_t> deleteOwnRow(tables::Table& settings, const QString& currentUser) {
    const std::vector<uint32_t> own = rowsNamed(settings, currentUser);
    if (own.empty()) return std::nullopt;
    // Only the first row in table order goes, even when several rows bear the name.
    settings.remove(own.front());
    return own.front();
}

ChangeResult changeOwnRows(tables::Table& settings, const QString& currentUser, const QString& name,
                           const QString& password) {
    const std::vector<uint32_t> own = rowsNamed(settings, currentUser);
    // A logged-in name with no row (say, after deleting it) yields an empty result with
    // Refusal::None.
    if (own.empty()) return {};
    if (nameTakenByOthers(settings, name, own)) return refused<ChangeResult>(Refusal::NameTaken);
    if (!passwordLongEnough(password)) return refused<ChangeResult>(Refusal::PasswordTooShort);
    const int64_t value = checkValue(password);
    ChangeResult result;
    const int valueField = settings.requireField(kValue);
    for (uint32_t recno : own) {
        tables::Record r = settings.record(recno);
        // The old value is read before the rewrite: a stored 100495 exceeds kMarkThreshold, so the
        // new value gets kFirstUserAddend again.
        const bool marked = isMarked(settings.get(recno, valueField).asInt());
        writeUser(r, name, marked ? value + kFirstUserAddend : value);
        settings.update(recno, r);
        result.changed.push_back(recno);
        // With several own rows, storedName comes from the last rewritten one.
        result.storedName = nameOf(settings, recno);
    }
    return result;
}

}  // namespace users
