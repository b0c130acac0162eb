// Partners without a window: the tax-number check, the address and name
// forms of partner.dbf, the next partner code and the journal's references.
//
// cim holds the nine address parts (postcode, town, district, street name,
// street kind, house number, building, floor, door) joined by "|"; nev holds
// the name's first line padded or cut to exactly 40 characters, then its
// continuation.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "tables/dbf.h"

namespace partners {

// Characters of the name's first line in nev.
inline constexpr int kFirstLineLength = 40;
// Parts of an address.
inline constexpr int kAddressParts = 9;

// The text without blanks (and control characters) at either end.
QString withoutBlanks(const QString& text);

// The Hungarian tax-number check: 0 valid, 1 empty (blanks only), 3 invalid.
// A number is 13 characters, blanks counted; characters 1 to 7 weighted
// 9 7 3 1 9 7 3 (a character that is no digit counts as 0) give the check
// digit 10 - sum mod 10 (0 when the sum ends in 0), which character 8 must
// be.  Characters 9 to 13 are not tested.
enum TaxNumberCheck : int { kValid = 0, kEmpty = 1, kInvalid = 3 };
int checkTaxNumber(const QString& taxNumber);
// What is wrong with a tax number that checkTaxNumber finds invalid, in
// words, with the form it should have; empty for a valid or empty one.
QString taxNumberProblem(const QString& taxNumber);

// An address written "postcode town rest" turned into the cim form
// "postcode|town|rest": the first four characters, "|", then from character
// 6 on with its first blank made a "|".  Character 5 (the blank after the
// postcode) is dropped; no trailing separators are added.
QString addressFromText(const QString& address);

using AddressParts = std::array<QString, kAddressParts>;
// Parts 1 to 9 of cim; what follows a ninth "|" is dropped.
AddressParts splitAddress(const QString& cim);
// The parts without blanks around them, joined by "|": always eight separators.
QString joinAddress(const AddressParts& parts);

// nev from the two name edits: the first line padded with blanks or cut to
// exactly 40 characters (characters, not bytes), then the continuation as typed.
QString storedName(const QString& firstLine, const QString& continuation);
struct NameLines {
    QString firstLine;     // characters 1 to 40 of nev
    QString continuation;  // characters 41 on
};
NameLines splitName(const QString& nev);
// The name as one line: the first line and the continuation, each without
// blanks around it, joined by a blank.
QString nameAsOneLine(const QString& nev);

// The code of a new partner: the physically last live record's code + 1, or
// 1 when the table has no live record or that record has no code.  A code
// that a live partner already bears (data converted from elsewhere need not
// be in ascending order) is never given again: the largest code + 1 is given
// instead.  Codes start at 1.
int64_t nextPartnerCode(const tables::Table& partners);

// Whether any live journal line, settled or not, bears this partner code.
// A partner without a code is named on no line.
bool namedOnJournal(const tables::Table& journal, std::optional<int64_t> partnerCode);

// The journal filter of a partner's lines that are not fully settled.
QString openItemsFilter(int64_t partnerCode);

}  // namespace partners
