#include "terminology/term_text.hpp"

namespace varnelle {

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

bool isSpacedWordChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'_';
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;         // Latin, but × and ÷
    return (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F) ||  // Greek, Cyrillic
           (c >= 0x1E00 && c <= 0x1EFF);                                // Latin Extended Additional
}

namespace {

char16_t folded(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    // Latin Extended-A and Cyrillic beyond the basic letters pair capitals and small letters
    // as even and odd code points.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1EFF))
        return static_cast<char16_t>(c | 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 ? static_cast<char16_t>(c + 1) : c;
    if (c == 0x178) return 0xFF;
    return c;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0 || c == 0x3000;
}

}  // namespace

ComparableText comparableText(std::u16string_view in) {
    ComparableText out;
    out.text.reserve(in.size());
    out.origin.reserve(in.size() + 1);
    for (std::size_t i = 0; i < in.size(); ++i) {
        char16_t c = in[i];
        const std::size_t at = i;
        if (c == u'&' && i + 1 < in.size()) c = in[++i];  // "&&" gives one "&"
        if (isSpace(c)) {
            if (!out.text.empty() && out.text.back() == u' ') continue;
            c = u' ';
        }
        out.text += folded(c);
        out.origin.push_back(static_cast<std::uint32_t>(at));
    }
    out.origin.push_back(static_cast<std::uint32_t>(in.size()));
    return out;
}

std::u16string comparableKey(std::u16string_view in) {
    std::u16string key = comparableText(in).text;
    const auto first = key.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    return key.substr(first, key.find_last_not_of(u' ') - first + 1);
}

}  // namespace varnelle
