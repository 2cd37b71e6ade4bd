/*
 * Decodes and checks UTF-8 under one strict rule set and encodes code points back. sequenceAt
 * reads a single sequence for firstMalformedUtf8 and utf8At, while decodeUtf8 repeats the same
 * steps inline so it can emit UTF-16 as it goes. Each function reports the byte offset at which a
 * sequence fails.
 */
#include "text/utf8.hpp"

namespace varnelle {

namespace {

// The length of the well-formed sequence at `i`; 0 when there is none.
std::size_t sequenceAt(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is
    // 4. A continuation byte, or 0xF8 and above, gives 0. The caller must pass an i below
    // s.size().
    const std::size_t n = b0 < 0x80             ? 1
                          : (b0 & 0xE0) == 0xC0 ? 2
                          : (b0 & 0xF0) == 0xE0 ? 3
                          : (b0 & 0xF8) == 0xF0 ? 4
                                                : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // 0x7F >> n keeps the lead byte's payload bits: 5 of them for n 2, 4 for n 3 and 3 for n 4.
    // For C3 A9, cp starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    cp = n == 1 ? b0 : b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin refuses overlong forms: C0 80 decodes to 0, which is below 0x80 for a two-byte form. It
    // is refused the same way as surrogates and values past U+10FFFF.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0;
    return n;
}

}  // namespace

std::optional<std::size_t> firstMalformedUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // ASCII bytes skip the call, since they are always well-formed.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t n = sequenceAt(s, i, cp);
        if (n == 0) return i;
        i += n;
    }
    return std::nullopt;
}

Utf8Step utf8At(std::string_view s, std::size_t at) {
    char32_t cp = 0;
    const std::size_t n = at < s.size() ? sequenceAt(s, at, cp) : 0;
    // Past the end the step is code point 0, size 1 and not valid, so a caller advancing by size
    // always moves forward.
    if (n == 0) return {at < s.size() ? static_cast<unsigned char>(s[at]) : 0u, 1, false};
    return {cp, n, true};
}

std::optional<std::size_t> decodeUtf8(std::string_view s, std::u16string& out) {
    out.clear();
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        const std::size_t n = b0 < 0x80             ? 1
                              : (b0 & 0xE0) == 0xC0 ? 2
                              : (b0 & 0xF0) == 0xE0 ? 3
                              : (b0 & 0xF8) == 0xF0 ? 4
                                                    : 0;
        // On failure, out keeps the UTF-16 of every sequence before the returned offset.
        if (n == 0 || i + n > s.size()) return i;
        char32_t cp = n == 1 ? b0 : b0 & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (b & 0x3F);
        }
        constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return i;
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here, which gives the pair 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+4E2D gives E4 B8 AD.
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

}  // namespace varnelle
