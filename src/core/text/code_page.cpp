/*
 * Converts text between a language's code page and UTF-16 or UTF-8, leaving the code-page side to
 * platform::decode and platform::encode. Pure ASCII input bypasses the platform in every
 * conversion. Strict conversions return Expected failures whose messages name the failing byte
 * offset or character. The lossy ones retry byte by byte and substitute U+FFFD. UTF-8 goes through
 * UTF-16 in both directions.
 */
#include "text/code_page.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.hpp"
#include "text/utf8.hpp"

namespace varnelle {
namespace {

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string unsupported(const TargetLanguage& l) {
    return "系统不支持代码页 " + std::to_string(l.codePage) + " 的编码转换";
}

// Joins a high surrogate followed by a low one into one code point, e.g. D83D DE00 → 0x1F600. Any
// other unit, a lone surrogate included, is returned unchanged.
char32_t codePointAt(std::u16string_view s, std::size_t i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
    }
    return c;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = codePointAt(s, i);
        // A combined pair consumed two units, so the low surrogate is skipped.
        if (cp >= 0x10000) ++i;
        // Only a lone surrogate can land in this range, because a joined pair is at least 0x10000.
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // lone surrogate
        appendUtf8(out, cp);
    }
    return out;
}

namespace {

// Strict UTF-8 decoding; returns false on malformed input.
bool utf8ToUtf16(std::string_view s, std::u16string& out, std::size_t& failedAt) {
    // decodeUtf8 yields the offset of the first bad byte, or nothing on success.
    const auto bad = decodeUtf8(s, out);
    if (bad) failedAt = *bad;
    return !bad;
}

}  // namespace

std::string describeCodePoint(char32_t cp) {
    std::string s = "“";
    appendUtf8(s, cp);
    char buf[16];
    std::snprintf(buf, sizeof buf, "” (U+%04X)", static_cast<unsigned>(cp));
    return s + buf;
}

Expected<std::u16string> CodePage::toUtf16(std::string_view gbk) const {
    // ASCII bytes widen unit for unit with no platform call.
    if (isAscii(gbk)) return std::u16string(gbk.begin(), gbk.end());
    const TargetLanguage& language = *language_;
    std::u16string text;
    const auto c = platform::decode(language, gbk, text);
    // Not available means the platform cannot convert this code page at all, which is reported
    // apart from bad bytes.
    if (!c.available) return fail(Error::Code::Unrepresentable, unsupported(language));
    if (!c.ok) {
        char buf[96];
        // The failing offset is shown 1-based.
        std::snprintf(buf, sizeof buf, "第 %zu 字节起不是有效的代码页 %u 文字", c.failedAt + 1,
                      static_cast<unsigned>(language.codePage));
        return fail(Error::Code::Unrepresentable, buf);
    }
    return text;
}

namespace {

Expected<std::string> encode(std::u16string_view utf16, const TargetLanguage& language) {
    std::string out;
    const auto c = platform::encode(language, utf16, out);
    if (!c.available) return fail(Error::Code::Unrepresentable, unsupported(language));
    if (!c.ok) {
        // failedAt is clamped to the last unit so the message can still name a character. utf16 is
        // non-empty here, since fromUtf16 returns empty and ASCII input before calling encode.
        const char32_t cp = codePointAt(utf16, std::min(c.failedAt, utf16.size() - 1));
        return fail(Error::Code::Unrepresentable, "字符 " + describeCodePoint(cp) +
                                                      " 不能用代码页 " +
                                                      std::to_string(language.codePage) + " 表示");
    }
    return out;
}

bool isAscii16(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

Expected<std::string> CodePage::fromUtf16(std::u16string_view utf16) const {
    if (isAscii16(utf16)) return std::string(utf16.begin(), utf16.end());
    return encode(utf16, *language_);
}

Expected<std::string> CodePage::toUtf8(std::string_view gbk) const {
    if (isAscii(gbk)) return std::string(gbk);
    auto u16 = toUtf16(gbk);
    if (!u16) return std::unexpected(u16.error());
    return utf16ToUtf8(*u16);
}

Expected<std::string> CodePage::fromUtf8(std::string_view utf8) const {
    if (isAscii(utf8)) return std::string(utf8);
    std::u16string u16;
    std::size_t at = 0;
    // The UTF-8 error offset is likewise shown 1-based.
    if (!utf8ToUtf16(utf8, u16, at)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "第 %zu 字节起不是有效的 UTF-8 文字", at + 1);
        return fail(Error::Code::Unrepresentable, buf);
    }
    return fromUtf16(u16);
}

std::u16string CodePage::toUtf16Lossy(std::string_view gbk) const {
    // If the whole text decodes strictly, that result is used.
    if (auto r = toUtf16(gbk)) return *r;
    // Convert piece by piece, replacing each byte that does not start a valid
    // character with U+FFFD.
    std::u16string out;
    const TargetLanguage& language = *language_;
    std::size_t i = 0;
    std::u16string piece;
    while (i < gbk.size()) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        }
        // A non-ASCII byte is first tried as a two-byte character and then as a single byte. Each
        // attempt counts only if it decodes to exactly one unit. Otherwise the byte becomes U+FFFD
        // and scanning moves one byte on, so a bad lead byte does not swallow the byte after it.
        if (i + 1 < gbk.size() && platform::decode(language, gbk.substr(i, 2), piece).ok &&
            piece.size() == 1) {
            out += piece;
            i += 2;
        } else if (platform::decode(language, gbk.substr(i, 1), piece).ok && piece.size() == 1) {
            out += piece;  // a single-byte character above ASCII: GBK's 0x80 (euro), katakana
                           // in code page 932, any letter in 1252
            ++i;
        } else {
            out += u'\uFFFD';
            ++i;
        }
    }
    return out;
}

std::string CodePage::toUtf8Lossy(std::string_view gbk) const {
    if (isAscii(gbk)) return std::string(gbk);
    return utf16ToUtf8(toUtf16Lossy(gbk));
}

std::size_t CodePage::utf16Units(std::string_view gbk) const {
    if (isAscii(gbk)) return gbk.size();
    // Counts units as toUtf16Lossy produces them, so each undecodable byte counts one unit.
    return toUtf16Lossy(gbk).size();
}

}  // namespace varnelle
