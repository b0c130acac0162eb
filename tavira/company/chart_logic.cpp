/*
 * Carries out the chart and general-account rules on open tables. Every account lookup compares a
 * field's raw bytes in the table's own encoding, with trailing padding dropped, so hasAccount,
 * isPostable, newAccountCode and addAccount share one meaning of "exactly this number". addAccount
 * runs its checks in order (digits, refusal code, parent balance), builds both records, then
 * appends the new account and clears the parent's flag, removing the append again if that second
 * write fails. The general accounts are rows of the settings table, found by their key in szoveg
 * through a Cursor.
 */
#include "chart_logic.h"

#include <QStringList>

#include "tables/cursor.h"

namespace chart {

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

// Drops the trailing spaces and NUL bytes that pad a fixed-width field, so "491  " equals "491";
// leading blanks still count.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// The first live record whose field holds exactly text (its trailing padding
// aside), compared in the table's own bytes.
std::optional<uint32_t> findExact(const tables::Table& table, std::string_view field, const QString& text) {
    std::string wanted;
    // The text is encoded before comparing so it can match the stored bytes; a character the codec
    // cannot encode can be in no record, so nothing is found.
    if (!table.codec().tryEncode(utf8(text), wanted)) return std::nullopt;  // no such text can be stored
    wanted = std::string(trimRight(wanted));
    const tables::RecordWalk walk(table);
    const tables::RecordWalk::Field f = walk.field(field);
    // A linear scan in physical order: the first live match wins, so a duplicated number resolves
    // to its earliest record.
    for (uint32_t r = 0; r < walk.count(); ++r)
        if (!walk.deleted(r) && trimRight(walk.raw(r, f)) == wanted) return r;
    return std::nullopt;
}

std::optional<uint32_t> findAccount(const tables::Table& chart, const QString& number) {
    // After trimming, an empty number would match any blank row; refusing it here keeps an empty
    // number from ever being an account.
    if (number.isEmpty()) return std::nullopt;
    return findExact(chart, "szamlaszam", number);
}

}  // namespace

bool hasAccount(const tables::Table& chart, const QString& number) { return findAccount(chart, number).has_value(); }

bool isPostable(const tables::Table& chart, const QString& number) {
    const std::optional<uint32_t> r = findAccount(chart, number);
    return r && chart.get(*r, "konyvelhet").asBool();
}

bool isTransferAccount(const tables::Table& chart, const QString& number) {
    // The class test is the first character only: a postable "861" passes, a postable "581" does
    // not.
    return number.startsWith(u'8') && isPostable(chart, number);
}

QString generalAccountProblem(const tables::Table& chart, GeneralAccount which, const QString& value) {
    static const char* const kLabels[] = {"Vevőszámlák főkönyvi számlaszáma", "Befizetendő ÁFA számlaszáma",
                                          "Szállító számlák főkönyvi számlaszáma", "Visszaigényelhető ÁFA számlaszáma",
                                          "5-ösről 8-ra átvezetés számlaszáma"};
    const QString n = value.trimmed();
    if (n.isEmpty()) return {};
    const QString label = QString::fromUtf8(kLabels[which]);
    if (!hasAccount(chart, n))
        return QStringLiteral("A(z) ") + n + QStringLiteral(" számlaszám nem szerepel a számlarendben (") + label +
               QStringLiteral(").");
    // Only the VAT and transfer accounts take lines; the customer and supplier accounts need only
    // exist.
    const bool postingTo = which == kPayableVat || which == kReclaimableVat || which == kTransfer58;
    if (postingTo && !isPostable(chart, n))
        return QStringLiteral("A(z) ") + n + QStringLiteral(" számlaszámra nem lehet könyvelni (") + label +
               QStringLiteral(").");
    // The checks run in order and only the first failure is reported: a postable "581" given as
    // the transfer account gets the class 8 message.
    if (which == kTransfer58 && !isTransferAccount(chart, n))
        return QStringLiteral("A(z) ") + n + QStringLiteral(" nem 8-as számlaszám (") + label + QStringLiteral(").");
    return {};
}

QString parentOf(const QString& number) {
    const QString n = number.trimmed();
    // " 4911 " gives "491"; "4" and "" give an empty parent.
    return n.size() <= 1 ? QString() : n.left(n.size() - 1);
}

bool digitsOnly(const QString& number) {
    // An empty number passes here; newAccountCode then refuses it with 11.
    for (QChar c : number.trimmed())
        if (c < u'0' || c > u'9') return false;
    return true;
}

int newAccountCode(const tables::Table& chart, const QString& number) {
    const QString n = number.trimmed();
    int code = 0;
    // With 49 in the chart and 491 not: "491" gives 0, "49" gives 1, "4911" gives 10 because its
    // parent 491 is missing.
    if (n.size() < 2 || hasAccount(chart, n)) code = 1;
    // The parent of a number of at most one character is empty, and an empty
    // number is no account even where a blank row exists: such a number
    // always gets 11.
    if (!hasAccount(chart, parentOf(n))) code += 10;
    return code;
}

int64_t accountBalance(const tables::Table& journal, const QString& account) {
    std::string wanted;
    if (!journal.codec().tryEncode(utf8(account), wanted)) return 0;
    wanted = std::string(trimRight(wanted));
    const tables::RecordWalk walk(journal);
    const tables::RecordWalk::Field accountField = walk.field("szamlaszam");
    const tables::RecordWalk::Field debitField = walk.field("tartozik");
    const tables::RecordWalk::Field amountField = walk.field("osszeg");
    // Amounts are whole forints; a journal whose amount field has decimals is
    // read through the table, which rounds them as the program does.
    const int amountIndex = journal.requireField("osszeg");
    // With no decimals the raw digits are the exact amount; otherwise each amount goes through the
    // table so it is rounded as elsewhere.
    const bool wholeAmounts = journal.fields()[static_cast<size_t>(amountIndex)].decimals == 0;
    int64_t balance = 0;
    walk.forEachLive([&](uint32_t r) {
        if (trimRight(walk.raw(r, accountField)) != wanted) return;
        const int64_t amount = wholeAmounts ? walk.integer(r, amountField) : journal.get(r, amountIndex).asInt();
        // Debit lines add and credit lines subtract: a debit of 1000 and a credit of 300 leave
        // 700.
        balance += walk.logical(r, debitField) ? amount : -amount;
    });
    return balance;
}

QString refusalText(const NewAccountResult& r) {
    QStringList lines{QStringLiteral("Számlaszám nem rögzíthető (%1)").arg(r.code)};
    // Both 1 and 11 end in 1; the length tells the two causes apart, a number too short or one
    // already held.
    if (r.code % 10 == 1)
        lines << (r.number.size() < 2 ? QStringLiteral("A számlaszám legalább két számjegyből áll.")
                                      : QStringLiteral("A(z) %1 számlaszám már szerepel a számlarendben.").arg(r.number));
    // A number under two characters has an empty parent, so the parent sentence is only added for
    // longer numbers.
    if (r.code >= 10 && r.number.size() >= 2)
        lines << QStringLiteral("Hiányzik a(z) %1 számla, amely alá a(z) %2 kerülne: előbb azt vegye fel "
                                "(egy új számla mindig a nála egy számjeggyel rövidebb számla alá kerül).")
                     .arg(r.parent, r.number);
    return lines.join(QLatin1Char('\n'));
}

NewAccountResult addAccount(tables::Table& chart, const tables::Table* journal, const QString& number,
                            const QString& name, const QString& longName, const std::function<void()>& betweenWrites) {
    NewAccountResult result;
    result.number = number.trimmed();
    result.parent = parentOf(result.number);
    if (!digitsOnly(result.number)) {
        result.outcome = NewAccountResult::Outcome::NotDigits;
        return result;
    }
    result.code = newAccountCode(chart, result.number);
    if (result.code != 0) {
        result.outcome = NewAccountResult::Outcome::Refused;
        return result;
    }
    // Without a journal the parent balance stays 0 and the check passes.
    if (journal) result.parentBalance = accountBalance(*journal, result.parent);
    if (result.parentBalance != 0) {
        result.outcome = NewAccountResult::Outcome::ParentHasBalance;
        return result;
    }
    // Code 0 means hasAccount found the parent, so the lookup cannot be empty here.
    const uint32_t parent = *findAccount(chart, result.parent);  // the code says it is there

    // Both records are made before anything is written, so that a value the
    // table cannot hold stops here.
    tables::Record account = chart.blankRecord();
    account.set("szamlaszam", utf8(result.number));
    account.set("szamlanev", utf8(name));
    account.set("hosszunev", utf8(longName));
    account.set("konyvelhet", true);
    // The parent's record is copied and its flag cleared; a parent that is already a group account
    // is written with false again and stays one.
    tables::Record group = chart.record(parent);
    group.set("konyvelhet", false);

    // The account first, then the parent's flag (see the header).
    result.recno = chart.append(account);
    try {
        if (betweenWrites) betweenWrites();
        chart.update(parent, group);
    } catch (...) {
        // Undoes the append so the chart is left as it was before the call; the original error is
        // rethrown below.
        try {
            chart.remove(result.recno);
        } catch (...) {
            // The first error says what went wrong; the account stays postable
            // under a parent that stays postable too.
        }
        throw;
    }
    result.outcome = NewAccountResult::Outcome::Created;
    return result;
}

void renameAccount(tables::Table& chart, uint32_t recno, const QString& name, const QString& longName) {
    tables::Record r = chart.record(recno);
    r.set("szamlanev", utf8(name));
    r.set("hosszunev", utf8(longName));
    chart.update(recno, r);
}

GeneralAccounts loadGeneralAccounts(tables::Table& settings) {
    GeneralAccounts values;
    // locate finds the first row with the key; a key with no row leaves its value empty.
    tables::Cursor c(settings);
    for (size_t i = 0; i < kGeneralAccountKeys.size(); ++i)
        if (c.locate({{"szoveg", std::string(kGeneralAccountKeys[i])}}))
            values[i] = QString::fromStdString(c.getText("megnevezes"));
    return values;
}

GeneralAccounts storeGeneralAccounts(tables::Table& settings, const GeneralAccounts& values,
                                     const std::function<void(GeneralAccount, const QString&)>& stored) {
    GeneralAccounts result;
    const int valueField = settings.requireField("megnevezes");
    for (size_t i = 0; i < kGeneralAccountKeys.size(); ++i) {
        const std::string key(kGeneralAccountKeys[i]);
        const std::string value = utf8(values[i].trimmed());
        // A new cursor for each key, so the rows appended for earlier keys are visible to its
        // search.
        tables::Cursor c(settings);  // sees the rows appended for the keys before
        uint32_t recno;
        if (c.locate({{"szoveg", key}})) {
            recno = c.recno();
            tables::Record r = settings.record(recno);
            r.set("megnevezes", value);
            settings.update(recno, r);
        } else {
            tables::Record r = settings.blankRecord();
            r.set("szoveg", key);
            r.set("megnevezes", value);
            recno = settings.append(r);
        }
        // The value is read back from the table, so the result and the stored callback show it as
        // the field actually holds it.
        result[i] = QString::fromStdString(settings.getText(recno, valueField));
        if (stored) stored(static_cast<GeneralAccount>(i), result[i]);
    }
    return result;
}

}  // namespace chart
