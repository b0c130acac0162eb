#include "tables/quoting.h"

namespace tables {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length in bytes of the part a message shows; the whole text when it fits.
size_t shownBytes(std::string_view text) {
    // kQuotedLength characters of UTF-8 take at most four bytes each; more
    // bytes than that are stray continuation bytes, cut as they come.
    const size_t maxBytes = 4 * kQuotedLength;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!continuationByte(text[i]) && ++characters > kQuotedLength) return i;
        if (i == maxBytes) return i;
    }
    return text.size();
}

}  // namespace

std::string quotedValue(std::string_view text) {
    const size_t shown = shownBytes(text);
    if (shown == text.size()) return "„" + std::string(text) + "”";
    // The ellipsis inside the quotes, the word outside: it is no part of the value.
    const std::string_view mark = kCutMark;
    const size_t space = mark.find(' ');
    return "„" + std::string(text.substr(0, shown)) + std::string(mark.substr(0, space)) + "”" +
           std::string(mark.substr(space));
}

}  // namespace tables
