/*
 * Turns the raw bytes of an XML interchange file into UTF-8 text, parses it with pugixml, and
 * offers the helpers that the format readers and writers share. xmlTextUtf8 picks the encoding in
 * this order: a UTF-16 or UTF-32 byte-order mark or first character, then a UTF-8 mark, then the
 * XML declaration. It either views the input or converts into the caller's `converted` string.
 * parseXml runs it first, then the parser, then the entity check, so every offset the parser
 * reports counts in the returned text, and positionOf and failAt turn such offsets into line and
 * column. On the writing side, xmlSafeText and xmlCanCarry decide what text XML can hold, and
 * serialise writes the tree.
 */
#include "interchange/xml_support.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <tuple>

#include "text/utf8.hpp"

namespace varnelle::interchange::detail {

// Counts bytes, not characters. For content "ab\ncd" and offset 4, one newline lies before the
// offset, so line is 2, lineStart is 3 and the column is 4 - 3 + 1 = 2.
std::string positionOf(std::string_view content, std::size_t offset) {
    // An offset past the end is clamped, so the scan never reads out of range.
    offset = std::min(offset, content.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (content[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class WideEncoding { None, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// UTF-16 and UTF-32 by their byte-order mark, or by the "<?" or "<" they start with.
WideEncoding wideEncodingOf(std::string_view bytes, std::size_t& bomSize) {
    using namespace std::string_view_literals;
    // The order matters: the UTF-32LE mark begins with the UTF-16LE mark, and "<" followed by
    // three zero bytes begins with "<" and one zero byte, so the four-byte prefixes are tried
    // first. Without a mark, bomSize is 0 and the "<" stays in the text to decode.
    for (const auto& [prefix, bom, encoding] :
         {std::tuple{"\xFF\xFE\0\0"sv, 4, WideEncoding::Utf32Le},
          std::tuple{"\0\0\xFE\xFF"sv, 4, WideEncoding::Utf32Be},
          std::tuple{"\xFF\xFE"sv, 2, WideEncoding::Utf16Le},
          std::tuple{"\xFE\xFF"sv, 2, WideEncoding::Utf16Be},
          std::tuple{"<\0\0\0"sv, 0, WideEncoding::Utf32Le},
          std::tuple{"\0\0\0<"sv, 0, WideEncoding::Utf32Be},
          std::tuple{"<\0"sv, 0, WideEncoding::Utf16Le},
          std::tuple{"\0<"sv, 0, WideEncoding::Utf16Be}}) {
        if (bytes.starts_with(prefix)) {
            bomSize = static_cast<std::size_t>(bom);
            return encoding;
        }
    }
    bomSize = 0;
    return WideEncoding::None;
}

// Used only in error messages; None falls through to "UTF-8".
std::string_view wideEncodingName(WideEncoding encoding) {
    switch (encoding) {
        case WideEncoding::Utf16Le:
            return "UTF-16LE";
        case WideEncoding::Utf16Be:
            return "UTF-16BE";
        case WideEncoding::Utf32Le:
            return "UTF-32LE";
        case WideEncoding::Utf32Be:
            return "UTF-32BE";
        case WideEncoding::None:
            break;
    }
    return "UTF-8";
}

// Decodes whole code units, joins UTF-16 surrogate pairs and appends each code point to `out` as
// UTF-8. An error reports its place as line and column in the text decoded so far, not as an
// offset in the wide input.
Expected<void> decodeWide(std::string_view bytes, WideEncoding encoding, std::string& out) {
    const bool wide32 = encoding == WideEncoding::Utf32Le || encoding == WideEncoding::Utf32Be;
    const bool little = encoding == WideEncoding::Utf16Le || encoding == WideEncoding::Utf32Le;
    const std::size_t unit = wide32 ? 4 : 2;
    // Builds one code unit big-endian, reversing the byte order for little-endian input: UTF-16LE
    // bytes 3D D8 give 0xD83D.
    const auto unitAt = [&](std::size_t i) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + (little ? unit - 1 - k : k)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    const auto broken = [&](std::string_view what) {
        return fail(Error::Code::Format,
                    "文件不是有效的 " + std::string(wideEncodingName(encoding)) + " 文本（" +
                        std::string(what) + "）",
                    positionOf(out, out.size()));
    };
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        // A trailing partial unit, such as an odd byte count in UTF-16, is refused rather than
        // dropped.
        if (i + unit > bytes.size()) return broken("文件末尾的字节不足一个字符");
        std::uint32_t cp = unitAt(i);
        i += unit;
        // A high surrogate needs a low one next; at the end of input `low` is 0 and fails the
        // check. For D83D DE00 the result is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (!wide32 && cp >= 0xD800 && cp < 0xDC00) {
            const std::uint32_t low = i + unit <= bytes.size() ? unitAt(i) : 0;
            if (low < 0xDC00 || low > 0xDFFF) return broken("代理项不成对");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += unit;
        } else if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            return broken("代理项不成对或字符超出 Unicode 的范围");
        }
        appendUtf8(out, cp);
    }
    return {};
}

// Encoding names are compared after lowering them. std::tolower gets unsigned values, so bytes
// above 0x7F are passed in its valid range.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The encoding the XML declaration names, as written; empty when it names none.
std::string_view declaredEncoding(std::string_view text) {
    // Only a declaration at the very start counts; the caller has already removed any UTF-8 mark
    // in front of it.
    if (!text.starts_with("<?xml")) return {};
    // When "?>" is missing, find gives npos and substr keeps the whole text.
    const std::string_view declaration = text.substr(0, text.find("?>"));
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    // Skips the 8 letters of "encoding" and any white space before '='. For <?xml version="1.0"
    // encoding = 'latin1'?> this returns latin1.
    at = declaration.find_first_not_of(" \t\r\n", at + 8);
    if (at == std::string_view::npos || declaration[at] != '=') return {};
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    // The closing quote must be the same character as the opening one.
    const std::size_t end = declaration.find(declaration[at], at + 1);
    if (end == std::string_view::npos) return {};
    return declaration.substr(at + 1, end - at - 1);
}

// windows-1252's characters for 0x80..0x9F; 0 where the code page has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Upper-case two-digit form for messages: byte 0xE9 gives "0xE9".
std::string hexByte(unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

constexpr std::string_view kSaveAsUtf8 = "请把文件另存为 UTF-8";

}  // namespace

// Only the first non-blank character is checked. A wide encoding found by its mark or by a "<"
// beside zero bytes counts as XML with no further test.
bool looksLikeXml(std::string_view bytes) {
    std::size_t bom = 0;
    if (wideEncodingOf(bytes, bom) != WideEncoding::None) return true;
    if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
    const std::size_t first = bytes.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && bytes[first] == '<';
}

Expected<std::string_view> xmlTextUtf8(std::string_view bytes, std::string& converted) {
    // Cleared first, so a reused string never carries stale text. When the result views `bytes`,
    // `converted` stays empty.
    converted.clear();
    std::size_t bom = 0;
    if (const WideEncoding wide = wideEncodingOf(bytes, bom); wide != WideEncoding::None) {
        if (auto decoded = decodeWide(bytes.substr(bom), wide, converted); !decoded)
            return std::unexpected(decoded.error());
        return std::string_view(converted);
    }
    // A UTF-8 mark wins over whatever the declaration names.
    const bool markedUtf8 = bytes.starts_with(kUtf8Bom);
    const std::string_view text = markedUtf8 ? bytes.substr(kUtf8Bom.size()) : bytes;
    const std::string_view declared = declaredEncoding(text);
    const std::string encoding = markedUtf8 ? std::string("utf-8") : lowerAscii(declared);
    if (encoding.empty() || encoding == "utf-8" || encoding == "utf8") {
        // The check runs over `bytes` with any mark included, so the index it yields serves both
        // the byte in the message and the position. The text is then returned unconverted, mark
        // still in front.
        if (const auto bad = firstMalformedUtf8(bytes)) {
            return fail(Error::Code::Format,
                        "文件不是 UTF-8 文本（字节 " +
                            hexByte(static_cast<unsigned char>(bytes[*bad])) +
                            "）：XML 文件不声明编码时按 UTF-8 读取；请在 XML 声明中写明文件的编码"
                            "（如 encoding=\"ISO-8859-1\"），或" +
                            std::string(kSaveAsUtf8),
                        positionOf(bytes, *bad));
        }
        return bytes;
    }
    // ASCII is a subset of UTF-8, so once no byte is 0x80 or above, the bytes serve as they are.
    if (encoding == "us-ascii" || encoding == "ascii") {
        const auto high = std::ranges::find_if(
            bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (high != bytes.end()) {
            const auto at = static_cast<std::size_t>(high - bytes.begin());
            return fail(Error::Code::Format,
                        "文件声明编码为 " + std::string(declared) + "，却含有字节 " +
                            hexByte(static_cast<unsigned char>(*high)) +
                            "：请在 XML 声明中写明文件真正的编码，或" + std::string(kSaveAsUtf8),
                        positionOf(bytes, at));
        }
        return bytes;
    }
    const bool latin1 = encoding == "iso-8859-1" || encoding == "iso8859-1" ||
                        encoding == "iso_8859-1" || encoding == "latin1" || encoding == "latin-1" ||
                        encoding == "l1";
    const bool windows1252 =
        encoding == "windows-1252" || encoding == "cp1252" || encoding == "x-cp1252";
    if (!latin1 && !windows1252) {
        return fail(Error::Code::Format,
                    "文件的编码 " + std::string(declared) +
                        " 不受支持（可以读取 UTF-8、UTF-16、ISO-8859-1 和 windows-1252）：" +
                        std::string(kSaveAsUtf8),
                    positionOf(bytes, 0));
    }
    // Each input byte becomes one code point, so the output grows by a byte for each byte at 0x80
    // and above (more for windows-1252 characters past U+07FF). The reserve guesses one in eight.
    // The declaration inside the converted text still names the old encoding, so parseXml tells
    // the parser the buffer is UTF-8.
    converted.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char32_t cp = byte;
        // In ISO-8859-1 each byte value is its code point. Windows-1252 differs only in
        // 0x80..0x9F, which the table maps; its zero entries are refused.
        if (windows1252 && byte >= 0x80 && byte <= 0x9F) {
            cp = kWindows1252High[byte - 0x80];
            if (cp == 0) {
                return fail(Error::Code::Format,
                            "文件声明编码为 " + std::string(declared) + "，但字节 " +
                                hexByte(byte) + " 在这一编码中没有字符",
                            positionOf(bytes, i));
            }
        }
        appendUtf8(converted, cp);
    }
    return std::string_view(converted);
}

namespace {

// The five entities XML itself defines; references to these are left to the parser.
constexpr std::string_view kPredefinedEntities[] = {"lt", "gt", "amp", "apos", "quot"};

// Any byte at 0x80 or above counts, so a name spelled in UTF-8 letters is read whole.
bool isNameChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) || c == '_' || c == ':' || c == '-' || c == '.';
}

// Looks for entity declarations and references to undeclared entities outside comments,
// CDATA sections and processing instructions.
Expected<void> refuseEntities(std::string_view content) {
    std::size_t i = 0;
    // An unterminated comment, CDATA section or processing instruction ends the scan.
    const auto skipTo = [&](std::string_view end) {
        const std::size_t at = content.find(end, i);
        i = at == std::string_view::npos ? content.size() : at + end.size();
    };
    while (i < content.size()) {
        const std::string_view rest = content.substr(i);
        if (rest.starts_with("<!--")) {
            skipTo("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipTo("]]>");
        } else if (rest.starts_with("<?")) {
            skipTo("?>");
        } else if (rest.starts_with("<!ENTITY")) {
            return fail(Error::Code::Format, "文件的 DOCTYPE 声明了实体（<!ENTITY），不予读入",
                        positionOf(content, i));
        } else if (rest.starts_with("&") && rest.size() > 1 && rest[1] != '#') {
            std::size_t end = 1;
            while (end < rest.size() && isNameChar(rest[end])) ++end;
            const std::string_view name = rest.substr(1, end - 1);
            if (end < rest.size() && rest[end] == ';' && !name.empty() &&
                std::ranges::find(kPredefinedEntities, name) == std::end(kPredefinedEntities)) {
                return fail(Error::Code::Format,
                            "文件引用了未声明的实体 &" + std::string(name) + ";，不予读入",
                            positionOf(content, i));
            }
            ++i;
        } else {
            ++i;
        }
    }
    return {};
}

}  // namespace

Expected<std::string_view> parseXml(pugi::xml_document& xml, std::string_view bytes,
                                    std::string& converted) {
    const auto text = xmlTextUtf8(bytes, converted);
    if (!text) return text;
    const std::string_view content = *text;
    // Clearing parse_eol keeps CR LF as written. parse_ws_pcdata_single keeps a text made only of
    // white space when it is an element's sole child, so such text is not lost.
    constexpr unsigned kOptions =
        (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result =
        xml.load_buffer(content.data(), content.size(), kOptions, pugi::encoding_utf8);
    // The parser's offset counts in `content`, the UTF-8 text, not in the original bytes.
    if (!result) {
        return fail(Error::Code::Format, std::string("malformed XML: ") + result.description(),
                    positionOf(content, static_cast<std::size_t>(result.offset)));
    }
    // Runs only after a successful parse, so malformed XML is reported as such first.
    if (auto refused = refuseEntities(content); !refused) return std::unexpected(refused.error());
    return content;
}

// Saves the tree with two-space indentation in UTF-8.
std::string serialise(const pugi::xml_document& xml) {
    std::ostringstream out;
    xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

namespace {

// Whether the escaped text holds a reference to character 0 ("&#0;", "&#x00;"): the parser
// turns it into a NUL that ends the node's value there.
bool refersToNul(std::string_view raw) {
    // Each "&#" is tested for an optional x, one or more zeros, then ';'. "&#x00;" and "&#0;"
    // match; "&#10;" stops at '1' with no zeros read; "&#;" has no digits. The next search starts
    // past the "&#".
    for (std::size_t at = raw.find("&#"); at != std::string_view::npos;
         at = raw.find("&#", at + 2)) {
        std::size_t i = at + 2;
        if (i < raw.size() && (raw[i] == 'x' || raw[i] == 'X')) ++i;
        const std::size_t digits = i;
        while (i < raw.size() && raw[i] == '0') ++i;
        if (i > digits && i < raw.size() && raw[i] == ';') return true;
    }
    return false;
}

}  // namespace

Expected<std::string> plainText(const pugi::xml_node& node, std::string_view content,
                                std::string_view what) {
    std::string text;
    // Text and CDATA pieces are joined in order. Comments and processing instructions among the
    // children are skipped.
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
            // The text after such a NUL is lost to the parser; the NUL is kept so that the
            // text is refused for it rather than taken cut short.
            if (const std::ptrdiff_t at = child.offset_debug();
                child.type() == pugi::node_pcdata && at >= 0 &&
                static_cast<std::size_t>(at) < content.size()) {
                const std::string_view raw = content.substr(static_cast<std::size_t>(at));
                // The node's escaped source runs up to the next '<'.
                if (refersToNul(raw.substr(0, raw.find('<')))) text += '\0';
            }
        } else if (child.type() == pugi::node_element) {
            return failAt(
                child, content,
                "markup inside " + std::string(what) + " is not supported: <" + child.name() + ">");
        }
    }
    return text;
}

std::string xmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char byte) {
        constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    // For ASCII bytes, C0 controls other than tab, LF and CR become %XX, so "a\x01" becomes
    // "a%01".
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
                escape(b);
            } else {
                out += text[i];
            }
            ++i;
            continue;
        }
        // The length of a well-formed sequence starting here; 0 when it is not one.
        std::size_t n = 0;
        // The second-byte bounds per lead byte shut out overlong forms (E0, F0), UTF-16 surrogates
        // (ED) and code points above U+10FFFF (F4). C0, C1 and F5..FF never start a sequence here.
        unsigned char low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        for (std::size_t k = 1; n != 0 && k < n; ++k) {
            // A sequence cut off by the end of the text reads 0, so it fails.
            const auto c = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) n = 0;
        }
        // Only the lead byte is escaped, and the following bytes are examined afresh, so C0 80
        // becomes "%C0%80".
        if (n == 0) {
            escape(b);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Uses the same control-character test as xmlSafeText's ASCII branch; bytes at 0x80 and above are
// not examined.
bool xmlCanCarry(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

// Accepts only a plain decimal number that fits in 32 bits. "42" gives 42, while "", "+4", "-1",
// "4x" and "4294967296" give nothing.
std::optional<std::uint32_t> parseCount(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::unexpected<Error> failAt(const pugi::xml_node& node, std::string_view content,
                              std::string text) {
    // Negative when the parser recorded no position; the error then carries no location.
    std::ptrdiff_t offset = node.offset_debug();
    // The parser records where an element's name starts; the message names its '<'.
    if (offset > 0 && node.type() == pugi::node_element) --offset;
    return fail(Error::Code::Format, std::move(text),
                offset < 0 ? std::string() : positionOf(content, static_cast<std::size_t>(offset)));
}

}  // namespace varnelle::interchange::detail
