/*
 * Converts between UTF-8 and the two single-byte code pages of table text. For each page, a
 * 256-entry decode table and a reverse map are built once with iconv and shared by every Codec.
 * decode looks each byte up in the first; tryEncode walks the UTF-8 code points and looks them up
 * in the second. ASCII is copied unchanged both ways. encode rescans the text only after tryEncode
 * fails, to name the character that could not be stored.
 */
#include "tables/codepage.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tables/dbf.h"

namespace tables {

// decode holds the UTF-8 text of every byte value. encode is its inverse only for characters above
// 0x7F, since ASCII never goes through the tables.
struct CodecTables {
    std::array<std::string, 256> decode;
    std::unordered_map<uint32_t, uint8_t> encode;  // code points above 0x7F
};

namespace {

// Writes a code point as one to four bytes; for example, U+0151 gives 0xC5 (0xC0 | 0x151 >> 6)
// then 0x91 (0x80 | 0x11).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Next code point of UTF-8 text at i; false on a malformed sequence.
bool nextCodePoint(std::string_view s, size_t& i, uint32_t& cp) {
    auto c = static_cast<unsigned char>(s[i]);
    int extra;
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else return false;
    // Every continuation byte must lie inside s. A two-byte lead at the last index gives i + 1
    // equal to the size and is refused.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    return true;
}

// Converts each byte from 0x80 up on its own. When iconv does not know the code page, or a byte
// yields no single code point, that byte decodes as the code point of its own value, and encoding
// maps that code point back to it.
CodecTables buildTables(const char* iconvName) {
    CodecTables t;
    iconv_t cd = iconv_open("UTF-32LE", iconvName);
    for (int b = 0; b < 256; ++b) {
        uint32_t cp = static_cast<uint32_t>(b);
        if (b >= 0x80 && cd != reinterpret_cast<iconv_t>(-1)) {
            char in = static_cast<char>(b);
            char* inp = &in;
            size_t inLeft = 1;
            uint32_t outBuf = 0;
            char* outp = reinterpret_cast<char*>(&outBuf);
            size_t outLeft = sizeof outBuf;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 0)
                cp = outBuf;  // bytes the code page leaves undefined keep their own value
        }
        appendUtf8(t.decode[b], cp);
        // emplace keeps the first entry, so when two bytes decode to the same code point, the
        // lower byte is the one encoding writes.
        if (b >= 0x80) t.encode.emplace(cp, static_cast<uint8_t>(b));
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return t;
}

const CodecTables& tablesFor(CodePage page) {
    // Both tables are function-local statics, so the first call for either page builds both, once
    // and thread-safely.
    static const CodecTables cp852 = buildTables("CP852");
    static const CodecTables cp1250 = buildTables("WINDOWS-1250");
    return page == CodePage::CP852 ? cp852 : cp1250;
}

}  // namespace

CodePage codePageOfLanguageByte(uint8_t languageByte) {
    return languageByte == 0x22 ? CodePage::CP852 : CodePage::CP1250;
}

Codec::Codec(CodePage page) : page_(page), tables_(&tablesFor(page)) {}

std::string Codec::decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) out += c;
        else out += tables_->decode[b];
    }
    return out;
}

bool Codec::tryEncode(std::string_view utf8, std::string& out) const {
    // On false, out is left holding the bytes encoded before the failing character.
    out.clear();
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t cp;
        if (!nextCodePoint(utf8, i, cp)) return false;
        auto it = tables_->encode.find(cp);
        if (it == tables_->encode.end()) return false;
        out += static_cast<char>(it->second);
    }
    return true;
}

std::string Codec::encode(std::string_view utf8) const {
    std::string out;
    // The rescan below runs only to build the error message.
    if (tryEncode(utf8, out)) return out;
    // Name the first character that cannot be stored.
    size_t i = 0;
    while (i < utf8.size()) {
        size_t start = i;
        uint32_t cp;
        if (!nextCodePoint(utf8, i, cp))
            throw TableError("A szöveg nem érvényes UTF-8 (invalid UTF-8 text)");
        if (cp >= 0x80 && !tables_->encode.count(cp))
            throw TableError("A(z) \"" + std::string(utf8.substr(start, i - start)) +
                             "\" karakter nem tárolható a(z) " +
                             (page_ == CodePage::CP852 ? "CP852" : "CP1250") + " kódlapon");
    }
    // Reached when tryEncode failed but the rescan found neither malformed UTF-8 nor an unmapped
    // code point from 0x80 up.
    throw TableError("A szöveg nem tárolható");
}

const Codec& codecFor(CodePage page) {
    static const Codec cp852(CodePage::CP852);
    static const Codec cp1250(CodePage::CP1250);
    return page == CodePage::CP852 ? cp852 : cp1250;
}

std::string fromWindows1250(std::string_view bytes) { return codecFor(CodePage::CP1250).decode(bytes); }
std::string toWindows1250(std::string_view utf8) { return codecFor(CodePage::CP1250).encode(utf8); }

}  // namespace tables
