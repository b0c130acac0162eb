/*
 * Describes the company-folder tables: field layouts, index tags and calculated fields, each kept
 * as a function-local static that is built on the first call. The returned references stay valid
 * for the rest of the program. Helpers compute the calculated partner and journal texts. Other
 * helpers write and read the settlement-link lines stored in a journal memo, with formatLink and
 * parseLink as the two directions of one line format.
 */
#include "tables/layouts.h"

#include <charconv>

namespace tables::layout {

namespace {
// Each builder fixes the type letter. D, L and M also fix the width, at 8, 1 and 10 respectively.
FieldDef C(const char* name, int length) { return {name, 'C', length, 0}; }
FieldDef N(const char* name, int length, int decimals = 0) { return {name, 'N', length, decimals}; }
FieldDef D(const char* name) { return {name, 'D', 8, 0}; }
FieldDef L(const char* name) { return {name, 'L', 1, 0}; }
FieldDef M(const char* name) { return {name, 'M', 10, 0}; }

// Account numbers up to 8 characters, amounts up to 15 digits.
constexpr int kAccount = 8;
constexpr int kAmount = 15;
}  // namespace

// For example, "23" gives "23sz_tavir.dbf".
std::string oldYearJournal(std::string_view twoDigitYear) { return std::string(twoDigitYear) + "sz_tavir.dbf"; }

const std::vector<FieldDef>& journalFields() {
    // The order of this list is the physical field order of a new journal table.
    static const std::vector<FieldDef> f = {
        N("IKTATOSZAM", 8), N("AL_IKTATO", 5),     C("SZAMLASZAM", kAccount), C("ELLSZAMLA", kAccount),
        L("TARTOZIK"),      N("OSSZEG", kAmount),  N("AFA", kAmount),         N("AFA_OSSZEG", kAmount),
        D("AFA_DATUM"),     C("AFASZAZ", 10),      C("AFATIPUS", 1),          N("HONAP", 2),
        D("SZ_DATUM"),      D("TELJ_DATUM"),       D("FIZ_HATAR"),            D("BIZ_DATUM"),
        C("BIZONYLAT", 40), C("MEGNEVEZES", 60),   C("UGYFEL", 60),           N("PARTNERKOD", 8),
        N("RENDEZVE", kAmount), L("KIEGYENLIT"),   M("REND_TETEL"),           C("MUNKASZAM", 10),
        C("B_P", 1),        N("MRENDEZVE", kAmount), N("B_SORSZAM", 8),
        // the columns that the table opening adds to older journals, in its order
        C("TIPUS", 1),      C("ELOZMENY", 15),     C("BIZ_SZAM", 25),         N("MUNKATIP", 2),
        C("FIZ_MOD", 11),
    };
    return f;
}

const std::vector<FieldDef>& chartFields() {
    static const std::vector<FieldDef> f = {C("SZAMLASZAM", kAccount), C("SZAMLANEV", 40), C("HOSSZUNEV", 120),
                                            L("KONYVELHET"), N("OSSZEG", 12)};
    return f;
}

const std::vector<FieldDef>& referenceChartFields() {
    static const std::vector<FieldDef> f = {C("SZAMLASZAM", kAccount), C("SZAMLANEV", 40), C("HOSSZUNEV", 120),
                                            L("KONYVELHET")};
    return f;
}

const std::vector<FieldDef>& partnerFields() {
    static const std::vector<FieldDef> f = {
        N("PARTNERKOD", 8), C("NEV", 120),      C("CIM", 160),     C("ADOJEL", 5),   C("ADOSZAM", 13),
        C("TELEFON", 30),   C("E_MAIL", 60),    C("BANKSZAM", 34), C("BANKNEV", 40), C("SZAMLASZAM", kAccount),
        C("KATA", 1),       C("CSOPORT", 10),   C("EV_SZAM", 20),  C("EGYEB", 60),   C("MEGJ_SZ", 60),
    };
    return f;
}

const std::vector<FieldDef>& settingsFields() {
    static const std::vector<FieldDef> f = {C("MEGNEVEZES", 60), C("SZOVEG", 40), N("ERTEK1", kAmount),
                                            N("ERTEK2", kAmount)};
    return f;
}

const std::vector<FieldDef>& jobFields() {
    static const std::vector<FieldDef> f = {C("M_SZAM", 10), C("MEGNEVEZES", 60), C("SZAMLASZAM", kAccount),
                                            N("TIPUS_KOD", 2), N("OSSZEG", kAmount), N("OSSZESEN", kAmount)};
    return f;
}

const std::vector<FieldDef>& reportLineFields() {
    // The seventh field is osszeg: the computation screen's grid relies on it.
    static const std::vector<FieldDef> f = {C("SORSZAM", 10), C("EAZON", 20),    C("SZOVEG", 120),
                                            C("TIPUS", 1),    C("MERLEG", 10),   C("SZAMITAS", 200),
                                            N("OSSZEG", kAmount), C("ALLAPOT", 1)};
    return f;
}

const std::vector<FieldDef>& invoiceHeaderFields() {
    static const std::vector<FieldDef> f = {
        C("SZAMLASZAM", 50), L("KONYVELT"),       N("ARFOLYAM", 12, 4), D("SZ_KELTE"),         C("TELJESITES", 10),
        C("FIZ_HATAR", 10),  C("FIZ_MOD", 20),    N("VEGOSSZEG", kAmount), C("NEV1", 120),     C("CIM", 160),
        C("ADOSZAM", 15),    C("BANKNEV", 40),    C("BANKSZAM", 34),    C("EV_SZAM", 20),      C("E_NEV1", 120),
        C("E_CIM", 160),     C("E_ADOSZAM", 15),  C("E_BANKNEV", 40),   C("E_BANKSZAM", 34),   C("E_EV_SZAM", 20),
        N("ALAP5", kAmount), N("AFA5", kAmount),  N("ALAP18", kAmount), N("AFA18", kAmount),   N("ALAP27", kAmount),
        N("AFA27", kAmount), N("AFAM_ALAP", kAmount), C("AFAM_TIPUS", 10), N("ALAPE", kAmount), C("TARTOZIK", kAccount),
        C("KOVETEL", kAccount), C("E_SZAMLASZ", 50), N("PARTNERKOD", 8),
    };
    return f;
}

const std::vector<FieldDef>& invoiceLineFields() {
    static const std::vector<FieldDef> f = {
        C("SZAMLASZAM", 50), D("SZ_KELTE"),          C("MEGNEVEZ", 120),   N("MENNYISEG", 15, 4), C("M_EGYSEG", 15),
        N("NETTO_AR", kAmount, 2), N("NETTO_O", kAmount), N("BRUTTO_O", kAmount), N("AFA_O", kAmount), C("AFA", 10),
    };
    return f;
}

const std::vector<TagDef>& journalTags() {
    // The munkaszam tag's key is built from two fields, munkaszam first and then szamlaszam.
    static const std::vector<TagDef> t = {{"szamlaszam", {"szamlaszam"}, false},
                                          {"munkaszam", {"munkaszam", "szamlaszam"}, false},
                                          {"partnerkod", {"partnerkod"}, false}};
    return t;
}

const std::vector<TagDef>& chartTags() {
    static const std::vector<TagDef> t = {{"szamlaszam", {"szamlaszam"}, false}, {"szamlanev", {"szamlanev"}, true}};
    return t;
}

const std::vector<TagDef>& partnerTags() {
    static const std::vector<TagDef> t = {{"nev", {"nev"}, true},
                                          {"cim", {"cim"}, true},
                                          {"adoszam", {"adoszam"}, false},
                                          {"csoport", {"csoport"}, false},
                                          {"partnerkod", {"partnerkod"}, false}};
    return t;
}

const std::vector<TagDef>& jobTags() {
    static const std::vector<TagDef> t = {{"m_szam", {"m_szam"}, false}};
    return t;
}

const std::vector<TagDef>& reportLineTags() {
    static const std::vector<TagDef> t = {{"sorszam", {"sorszam"}, false}};
    return t;
}

const std::vector<CalculatedField>& journalCalculatedFields() {
    static const std::vector<CalculatedField> c = {{"osszesen", 40}};
    return c;
}

const std::vector<CalculatedField>& partnerCalculatedFields() {
    static const std::vector<CalculatedField> c = {{"jonev", 40}, {"jocim", 70}};
    return c;
}

// For example, osszeg 100 and afa 27 give "127".
std::string journalOsszesen(int64_t osszeg, int64_t afa) { return std::to_string(osszeg + afa); }

namespace {
// The first n characters (not bytes) of UTF-8 text.
std::string_view firstChars(std::string_view s, size_t n) {
    // The byte length of each character is read from its lead byte: below 0x80 is one byte,
    // 110xxxxx is two, 1110xxxx is three and anything else is four. std::min keeps a sequence cut
    // short at the end inside s.
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        auto c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        ++count;
    }
    return s.substr(0, std::min(i, s.size()));
}

// Only space characters are removed. Tabs and other whitespace stay.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

// The steps run in this order: cut to 50 characters, trim, then cut to 40. So leading blanks
// inside the first 50 characters take room from the name before the final cut.
std::string partnerJonev(std::string_view nev) { return std::string(firstChars(trim(firstChars(nev, 50)), 40)); }

std::string partnerJocim(std::string_view cim) {
    // The nine parts, each trimmed, joined by single blanks: an empty part
    // leaves two blanks in a row.
    std::string out;
    size_t start = 0;
    for (int part = 0; part < 9; ++part) {
        // Once every bar has been used, start lies past the end and each remaining piece is empty.
        // Text after a ninth bar is ignored. For example, "a|b" gives "a b" followed by seven
        // blanks, because the seven missing parts each add their joining blank.
        size_t bar = start <= cim.size() ? cim.find('|', start) : std::string_view::npos;
        std::string_view piece =
            start > cim.size() ? std::string_view() : cim.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (part > 0) out += ' ';
        out += trim(piece);
        // Setting start to one past the end marks the text as used up, so the remaining parts come
        // out empty.
        start = bar == std::string_view::npos ? cim.size() + 1 : bar + 1;
    }
    return std::string(firstChars(out, 70));
}

std::string formatLink(const SettlementLink& link) {
    // For example, {17, 3, 12345} gives "17;3;12345;\r\n".
    return std::to_string(link.posting) + ";" + std::to_string(link.line) + ";" + std::to_string(link.amount) + ";\r\n";
}

std::string formatLinks(const std::vector<SettlementLink>& links) {
    std::string out;
    for (auto& l : links) out += formatLink(l);
    return out;
}

std::optional<SettlementLink> parseLink(std::string_view line) {
    // Each of the three fields is trimmed of blanks and must parse in full as a base-10 integer.
    // Text after the third ';' is ignored. For example, " 17 ;3;12345;" gives {17, 3, 12345},
    // while "17;x;1;" and "17;3;" give nullopt.
    int64_t parts[3];
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t semi = line.find(';', p);
        if (semi == std::string_view::npos) return std::nullopt;
        const std::string_view field = trim(line.substr(p, semi - p));
        const auto [q, ec] = std::from_chars(field.data(), field.data() + field.size(), parts[k]);
        if (ec != std::errc() || q != field.data() + field.size() || field.empty()) return std::nullopt;
        p = semi + 1;
    }
    return SettlementLink{parts[0], parts[1], parts[2]};
}

std::vector<SettlementLink> parseLinks(std::string_view memo) {
    std::vector<SettlementLink> out;
    appendLinks(memo, out);
    return out;
}

// Lines are split on CR LF only, so a lone LF stays inside a line. A last line without CR LF is
// still parsed. Empty or malformed lines add nothing.
void appendLinks(std::string_view memo, std::vector<SettlementLink>& out) {
    size_t start = 0;
    while (start < memo.size()) {
        const size_t end = memo.find("\r\n", start);
        const std::string_view line =
            memo.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? memo.size() : end + 2;
        if (const auto link = parseLink(line)) out.push_back(*link);
    }
}

}  // namespace tables::layout
