// The tables of a company folder: file names, fields, index tags, settings
// keys, calculated fields, the settlement link and the work copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dbf.h"

namespace tables::layout {

// File names, as the program names them (resolved without regard to case).
inline constexpr std::string_view kJournal = "sz_tavir.dbf";
inline constexpr std::string_view kChart = "sz_nev.dbf";
inline constexpr std::string_view kReferenceChart = "sz_tukor.dbf";
inline constexpr std::string_view kPartners = "partner.dbf";
inline constexpr std::string_view kSettings = "m1adatok.dbf";
inline constexpr std::string_view kJobs = "munkak.dbf";
inline constexpr std::string_view kReportLines = "beszamolo.dbf";
inline constexpr std::string_view kNavFolder = "nav";
inline constexpr std::string_view kOutgoingHeaders = "kszamla.dbf";
inline constexpr std::string_view kOutgoingLines = "ktetel.dbf";
inline constexpr std::string_view kIncomingHeaders = "bszamla.dbf";
inline constexpr std::string_view kIncomingLines = "btetel.dbf";
inline constexpr std::string_view kIniFile = "tavira.ini";

// Work copies.
inline constexpr std::string_view kJournalBackup = "_sz_tavir.dbf";  // before a widening, the transfer
inline constexpr std::string_view kSwapCopy = "temp.dbf";            // the swap of two postings
// "<yy>sz_tavir.dbf": the year change's backup of the old year's journal.
std::string oldYearJournal(std::string_view twoDigitYear);

// The language byte that the table opening stamps: Hungarian, code page 852.
inline constexpr uint8_t kHungarian852 = 0x22;

// Fields of each table, in the physical order of the tables we make.
const std::vector<FieldDef>& journalFields();
const std::vector<FieldDef>& chartFields();
const std::vector<FieldDef>& referenceChartFields();
const std::vector<FieldDef>& partnerFields();
const std::vector<FieldDef>& settingsFields();
const std::vector<FieldDef>& jobFields();
const std::vector<FieldDef>& reportLineFields();
const std::vector<FieldDef>& invoiceHeaderFields();  // kszamla, bszamla
const std::vector<FieldDef>& invoiceLineFields();    // ktetel, btetel

// Index tags, in the order the table opening adds them.
const std::vector<TagDef>& journalTags();     // szamlaszam, munkaszam (munkaszam+szamlaszam), partnerkod
const std::vector<TagDef>& chartTags();       // szamlaszam, szamlanev
const std::vector<TagDef>& partnerTags();     // nev, cim, adoszam, csoport, partnerkod
const std::vector<TagDef>& jobTags();         // m_szam
const std::vector<TagDef>& reportLineTags();  // sorszam

// Calculated fields of the table components: not stored.
struct CalculatedField {
    std::string name;
    int length;
};
const std::vector<CalculatedField>& journalCalculatedFields();  // osszesen C 40
const std::vector<CalculatedField>& partnerCalculatedFields();  // jonev C 40, jocim C 70
// osszesen: osszeg + afa as text.
std::string journalOsszesen(int64_t osszeg, int64_t afa);
// jonev: the first 50 characters of nev without blanks around them, cut to 40.
std::string partnerJonev(std::string_view nev);
// jocim: the nine "|"-separated address parts, trimmed, joined by single
// blanks (an empty part leaves two blanks), cut to 70.
std::string partnerJocim(std::string_view cim);

// Keys of the settings rows of m1adatok.dbf.
namespace settings {
inline constexpr std::string_view kCurrentYear = "aktuális év";     // megnevezes -> szoveg
inline constexpr std::string_view kCurrentMonth = "aktuális hónap"; // megnevezes -> ertek1
inline constexpr std::string_view kCustomerAccount = "vevőszámla";  // szoveg -> megnevezes
inline constexpr std::string_view kCustomerAccountOld = "vevoszámla";
inline constexpr std::string_view kCustomerAccountDos = "vevöszámla";
inline constexpr std::string_view kSupplierAccount = "szállítósz";
inline constexpr std::string_view kPayableVat = "ált_be";
inline constexpr std::string_view kReclaimableVat = "ált_vissza";
inline constexpr std::string_view kTransfer58 = "átvez 5-8";
inline constexpr std::string_view kUser = "Felhasz";  // megnevezes = name, ertek1 = check value
// Invoice-import defaults (szoveg -> megnevezes).
inline constexpr std::string_view kOutgoingDefaults[] = {"kp_tart", "kp_köv", "kp_össz", "kp_szöveg",
                                                         "sz_tart", "sz_köv", "sz_szöveg"};
inline constexpr std::string_view kIncomingDefaults[] = {"be_kp_tart", "be_kp_köv", "be_kp_össz", "be_kp_szöv",
                                                         "be_sz_tart", "be_sz_köv", "be_sz_szöv"};
}  // namespace settings

// Journal line kinds (field tipus).
namespace kind {
inline constexpr std::string_view kManual = "";
inline constexpr std::string_view kImportedInvoice = "9";
inline constexpr std::string_view kOpening = "0";
inline constexpr std::string_view kClosing = "4";
}  // namespace kind

// The settlement link: "17;3;12345;" CR LF, one per line of rend_tetel.
struct SettlementLink {
    int64_t posting = 0;  // iktatoszam of the other line
    int64_t line = 0;     // al_iktato of the other line
    int64_t amount = 0;   // amount settled between the two lines
    bool operator==(const SettlementLink&) const = default;
};
std::string formatLink(const SettlementLink& link);
// Every well-formed link of a memo, in order; malformed lines are skipped.
std::vector<SettlementLink> parseLinks(std::string_view memo);
// The same, added to the end of out.  The links are ASCII: the memo's bytes
// may be in the table's code page, as stored.
void appendLinks(std::string_view memo, std::vector<SettlementLink>& out);
// The link of one memo line (without its CR LF): its first three fields, each
// a whole number between blanks and ended by ';'; nothing when malformed.
std::optional<SettlementLink> parseLink(std::string_view line);
std::string formatLinks(const std::vector<SettlementLink>& links);

}  // namespace tables::layout
