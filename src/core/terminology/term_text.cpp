/*
 * Normalizes UTF-16 text for term comparison. It drops "&" marks, collapses white space to one
 * space and folds Latin, Greek and Cyrillic capitals by fixed code-point offsets. For each kept
 * unit it records the input position it came from. comparableKey reuses this and trims the spaces,
 * and isSpacedWordChar decides the word boundaries the index respects.
 */
#include "terminology/term_text.hpp"

namespace varnelle {

bool isSpacedWordChar(char16_t c) {
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'_';
    // 0xC0–0x24F spans Latin-1 letters through Latin Extended-B, with the two signs excluded.
    if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;         // Latin, but × and ÷
    return (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x52F) ||  // Greek, Cyrillic
           (c >= 0x1E00 && c <= 0x1EFF);                                // Latin Extended Additional
}

namespace {

char16_t folded(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    // In these ranges each capital lies 32 below its small letter, e.g. 0x41 'A' → 0x61 and 0x391
    // → 0x3B1; 0xD7 and 0x3A2 are left alone.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    // These Cyrillic capitals lie 80 below their small forms, e.g. 0x401 → 0x451.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    // Latin Extended-A and Cyrillic beyond the basic letters pair capitals and small letters
    // as even and odd code points.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F) || (c >= 0x1E00 && c <= 0x1EFF))
        return static_cast<char16_t>(c | 1);
    // Here capitals are odd and small letters even, so an odd code point moves up one, e.g. 0x139
    // → 0x13A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 ? static_cast<char16_t>(c + 1) : c;
    // Capital Y with diaeresis pairs with a small letter in Latin-1.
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
        // A mark stands in for the unit after it, so "&O" yields "O" and "&&" yields "&". A
        // trailing "&" is kept, and `at` stays at the mark so origin points there.
        if (c == u'&' && i + 1 < in.size()) c = in[++i];  // "&&" gives one "&"
        if (isSpace(c)) {
            // Only the first unit of a space run is kept. A leading run still yields one space
            // because the text is empty at that point.
            if (!out.text.empty() && out.text.back() == u' ') continue;
            c = u' ';
        }
        out.text += folded(c);
        out.origin.push_back(static_cast<std::uint32_t>(at));
    }
    // The sentinel lets a match ending at the last unit take the input's length as its end.
    out.origin.push_back(static_cast<std::uint32_t>(in.size()));
    return out;
}

std::u16string comparableKey(std::u16string_view in) {
    std::u16string key = comparableText(in).text;
    const auto first = key.find_first_not_of(u' ');
    // A text of only spaces gives an empty key.
    if (first == std::u16string::npos) return {};
    return key.substr(first, key.find_last_not_of(u' ') - first + 1);
}

}  // namespace varnelle
