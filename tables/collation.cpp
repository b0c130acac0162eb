// The order of name tags when the program has not installed its collator:
// letters compare without case and acute accents first (a = á, e = é ...),
// with ö, ő after o and ü, ű after u as in the Hungarian alphabet; accents,
// then case, then the bytes break ties.
#include <cstdint>
#include <string_view>
#include <vector>

namespace tables {

namespace {

struct Weight {
    uint32_t primary;
    uint8_t secondary;
    uint8_t tertiary;  // 0 lower, 1 upper
};

Weight weigh(uint32_t cp) {
    auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    uint8_t upper = (cp >= 'A' && cp <= 'Z') ? 1 : 0;
    switch (cp) {
    case 0xE1: return {'a' * 2, 1, 0};   case 0xC1: return {'a' * 2, 1, 1};  // á Á
    case 0xE9: return {'e' * 2, 1, 0};   case 0xC9: return {'e' * 2, 1, 1};  // é É
    case 0xED: return {'i' * 2, 1, 0};   case 0xCD: return {'i' * 2, 1, 1};  // í Í
    case 0xF3: return {'o' * 2, 1, 0};   case 0xD3: return {'o' * 2, 1, 1};  // ó Ó
    case 0xF6: return {'o' * 2 + 1, 0, 0}; case 0xD6: return {'o' * 2 + 1, 0, 1};  // ö Ö
    case 0x151: return {'o' * 2 + 1, 1, 0}; case 0x150: return {'o' * 2 + 1, 1, 1};  // ő Ő
    case 0xFA: return {'u' * 2, 1, 0};   case 0xDA: return {'u' * 2, 1, 1};  // ú Ú
    case 0xFC: return {'u' * 2 + 1, 0, 0}; case 0xDC: return {'u' * 2 + 1, 0, 1};  // ü Ü
    case 0x171: return {'u' * 2 + 1, 1, 0}; case 0x170: return {'u' * 2 + 1, 1, 1};  // ű Ű
    default: break;
    }
    if (cp < 0x80) return {lower(cp) * 2, 0, upper};
    return {cp * 2, 0, 0};
}

std::vector<Weight> weights(std::string_view s) {
    std::vector<Weight> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (extra) cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        out.push_back(weigh(cp));
    }
    return out;
}

}  // namespace

int builtinHungarianCompare(std::string_view a, std::string_view b) {
    auto wa = weights(a), wb = weights(b);
    size_t n = std::min(wa.size(), wb.size());
    for (size_t i = 0; i < n; ++i)
        if (wa[i].primary != wb[i].primary) return wa[i].primary < wb[i].primary ? -1 : 1;
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    for (size_t i = 0; i < n; ++i)
        if (wa[i].secondary != wb[i].secondary) return wa[i].secondary < wb[i].secondary ? -1 : 1;
    for (size_t i = 0; i < n; ++i)
        if (wa[i].tertiary != wb[i].tertiary) return wa[i].tertiary < wb[i].tertiary ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace tables
