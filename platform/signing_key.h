// The public key that every program fetched from the update server must be
// signed with (Ed25519; the signature file is described in
// platform/program_signature.h).
//
// A build sets the release key with
//     cmake -DTAVIRA_UPDATE_PUBLIC_KEY=<64 hex characters> ...
// The default below is all zeros: no key. A program built without a key
// verifies nothing and so keeps no downloaded program; the files that are not
// programs (the manual, the tables) are fetched all the same.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace platform {

using UpdateKey = std::array<unsigned char, 32>;

namespace detail {

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Evaluated at compile time: a malformed key stops the build.
constexpr UpdateKey parseUpdateKey(std::string_view hex) {
    if (hex.size() != 64) throw "the update key must be 64 hex characters";
    UpdateKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) throw "the update key must be 64 hex characters";
        key[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

}  // namespace detail

#ifdef TAVIRA_UPDATE_PUBLIC_KEY
inline constexpr UpdateKey kUpdatePublicKey = detail::parseUpdateKey(TAVIRA_UPDATE_PUBLIC_KEY);
#else
inline constexpr UpdateKey kUpdatePublicKey{};  // no release key built in
#endif

constexpr bool isUpdateKeySet(const UpdateKey& key) {
    for (unsigned char byte : key)
        if (byte != 0) return true;
    return false;
}

}  // namespace platform
