// Code pages of table text: the header's language byte decides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

enum class CodePage { CP852, CP1250 };

// 0x22 is CP852; 0xC8 CP1250; 0x00 and every other byte read as CP1250.
CodePage codePageOfLanguageByte(uint8_t languageByte);

// Single-byte code page <-> UTF-8, through tables made once with iconv.
class Codec {
public:
    explicit Codec(CodePage page);
    CodePage page() const { return page_; }
    std::string decode(std::string_view bytes) const;
    // TableError naming the character when the code page lacks it.
    std::string encode(std::string_view utf8) const;
    // Encodes one UTF-8 text; false when a character has no byte.
    bool tryEncode(std::string_view utf8, std::string& out) const;

private:
    CodePage page_;
    const struct CodecTables* tables_;
};

const Codec& codecFor(CodePage page);

// Windows-1250 text of the INI file and the screens <-> UTF-8.
std::string fromWindows1250(std::string_view bytes);
std::string toWindows1250(std::string_view utf8);  // TableError when unmappable

}  // namespace tables
