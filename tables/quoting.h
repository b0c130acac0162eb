// Values that a message quotes: what a file or a user gave may be of any
// length, and a message shows only its beginning, saying that it was cut.
// Every message that quotes input goes through here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tables {

// How many characters of a value a message shows.
inline constexpr size_t kQuotedLength = 80;
// What stands after a value that was cut.
inline constexpr std::string_view kCutMark = "… (rövidítve)";

// The value between Hungarian quotes as a message shows it: „value”, or its
// first kQuotedLength characters (UTF-8 sequences kept whole) and the cut
// said: „beginning…” (rövidítve).
std::string quotedValue(std::string_view text);

}  // namespace tables
