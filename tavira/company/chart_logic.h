// The chart of accounts and the general accounts, without a window.
//
// The chart (sz_nev.dbf) holds one row per account: szamlaszam (the number,
// digits as text), szamlanev, hosszunev and konyvelhet (True: the account may
// be posted to).  The parent of an account is its number less its last
// character; an account that has received a sub-account is a group account
// and is no longer postable.
//
// The general accounts are five settings rows of m1adatok.dbf: the key in
// szoveg, the account number in megnevezes.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "tables/dbf.h"
#include "tables/layouts.h"

namespace chart {

// Whether the chart holds a live account whose number is exactly number
// (letter case counts, the field's trailing padding aside).  An empty number
// is never an account.
bool hasAccount(const tables::Table& chart, const QString& number);

// Whether the chart holds number (exactly) as a postable account.
bool isPostable(const tables::Table& chart, const QString& number);

// Whether number is a postable class 8 account of the chart: what the class
// 5 to class 8 transfer may post to.
bool isTransferAccount(const tables::Table& chart, const QString& number);

// The parent's number: the number without blanks around it, less its last
// character; empty for a number of at most one character.
QString parentOf(const QString& number);

// The refusal code of a new account number (blanks around it ignored):
//   0  it may be added;
//   1  it is shorter than 2 characters, or the chart already holds it;
//  10  the chart holds no account with the parent's number;
//  11  both, which is always so for an empty or one-character number.
int newAccountCode(const tables::Table& chart, const QString& number);

// The balance of an account over the whole journal: the amounts (osszeg) of
// its debit lines (tartozik True) less those of its credit lines; a blank
// amount counts 0, deleted lines are skipped, the account matches exactly.
int64_t accountBalance(const tables::Table& journal, const QString& account);

struct NewAccountResult {
    enum class Outcome {
        Created,
        Refused,          // code is not 0
        NotDigits,        // the number holds something besides digits
        ParentHasBalance  // the parent's balance is not 0
    };
    Outcome outcome = Outcome::Refused;
    int code = 0;
    QString number;  // as stored: without blanks around it
    QString parent;
    int64_t parentBalance = 0;
    uint32_t recno = 0;  // the new account's record, when created
};

// The message of a refused new account (outcome Refused): the refusal with
// its code on the first line, then what is wrong in words, naming the parent
// account to add first when it is missing.
QString refusalText(const NewAccountResult& result);

// Whether a number typed for a new account (blanks around it ignored) is
// made of digits only; an empty number is left to the refusal code.
bool digitsOnly(const QString& number);

// Adds an account under its parent: refused when its number holds anything
// but digits (nothing deletes an account once made), with its code, or when the
// parent's balance in the journal (nullptr: no journal, no lines) is not 0.
// Otherwise the new account is appended, postable and with its names as
// typed, and the parent becomes a group account (not postable); an account
// that already is one stays so.
//
// The change is made whole or not at all.  The new account is appended
// first and the parent's flag cleared after it: a program stopped between
// the two writes leaves a new account under a parent that may still be
// posted to, which loses nothing and is mended by hand, never a group
// account missing the account it was made a group for.  When clearing the
// flag fails, the appended account is removed again and the error passed
// on.  betweenWrites, when given, runs after the append and before the
// parent is written; what it throws is handled as that write's failure.
// A name that the field cannot hold throws tables::TableError before
// anything is written.
NewAccountResult addAccount(tables::Table& chart, const tables::Table* journal, const QString& number,
                            const QString& name, const QString& longName,
                            const std::function<void()>& betweenWrites = {});

// Gives an account its short and long name, both exactly as typed.
void renameAccount(tables::Table& chart, uint32_t recno, const QString& name, const QString& longName);

// ---- General accounts ------------------------------------------------------

// The five general accounts, in the order they are stored.
enum GeneralAccount { kCustomerAccount, kPayableVat, kSupplierAccount, kReclaimableVat, kTransfer58 };
inline constexpr std::array<std::string_view, 5> kGeneralAccountKeys = {
    tables::layout::settings::kCustomerAccount, tables::layout::settings::kPayableVat,
    tables::layout::settings::kSupplierAccount, tables::layout::settings::kReclaimableVat,
    tables::layout::settings::kTransfer58,
};
using GeneralAccounts = std::array<QString, 5>;  // indexed by GeneralAccount

// Why a general account cannot be stored, for the message that names its
// field; empty when it can.  An empty value may be stored (the posting asks
// for it again).  Any other must be an account of the chart; the VAT
// accounts take lines, so they must be postable, and the transfer account
// must be a postable class 8 account.
QString generalAccountProblem(const tables::Table& chart, GeneralAccount which, const QString& value);

// megnevezes of the first row whose szoveg is exactly the key, for each of
// the five keys; empty when there is no such row.
GeneralAccounts loadGeneralAccounts(tables::Table& settings);

// Stores the five values, blanks around them removed, in key order: the
// first row with the key gets the value, a missing row is appended.  An
// empty value is stored empty.  After each row is written, stored(which,
// value as stored) is called.  Returns the values as stored.
GeneralAccounts storeGeneralAccounts(tables::Table& settings, const GeneralAccounts& values,
                                     const std::function<void(GeneralAccount, const QString&)>& stored = {});

}  // namespace chart
