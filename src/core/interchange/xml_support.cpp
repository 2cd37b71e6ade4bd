#include "interchange/xml_support.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace varnelle::interchange::detail {

std::string positionOf(std::string_view content, std::size_t offset) {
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

constexpr std::string_view kPredefinedEntities[] = {"lt", "gt", "amp", "apos", "quot"};

bool isNameChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) || c == '_' || c == ':' || c == '-' || c == '.';
}

// Looks for entity declarations and references to undeclared entities outside comments,
// CDATA sections and processing instructions.
Expected<void> refuseEntities(std::string_view content) {
    std::size_t i = 0;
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

Expected<void> parseXml(pugi::xml_document& xml, std::string_view content) {
    constexpr unsigned kOptions =
        (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;
    const pugi::xml_parse_result result =
        xml.load_buffer(content.data(), content.size(), kOptions, pugi::encoding_utf8);
    if (!result) {
        return fail(Error::Code::Format, std::string("malformed XML: ") + result.description(),
                    positionOf(content, static_cast<std::size_t>(result.offset)));
    }
    return refuseEntities(content);
}

std::string serialise(const pugi::xml_document& xml) {
    std::ostringstream out;
    xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

namespace {

// Whether the escaped text holds a reference to character 0 ("&#0;", "&#x00;"): the parser
// turns it into a NUL that ends the node's value there.
bool refersToNul(std::string_view raw) {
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
    for (const pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            text += child.value();
            // The text after such a NUL is lost to the parser; the NUL is kept so that the
            // text is refused for it rather than taken cut short.
            if (const std::ptrdiff_t at = child.offset_debug();
                child.type() == pugi::node_pcdata && at >= 0 &&
                static_cast<std::size_t>(at) < content.size()) {
                const std::string_view raw = content.substr(static_cast<std::size_t>(at));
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
            const auto c = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) n = 0;
        }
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

bool xmlCanCarry(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

std::optional<std::uint32_t> parseCount(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::unexpected<Error> failAt(const pugi::xml_node& node, std::string_view content,
                              std::string text) {
    std::ptrdiff_t offset = node.offset_debug();
    // The parser records where an element's name starts; the message names its '<'.
    if (offset > 0 && node.type() == pugi::node_element) --offset;
    return fail(Error::Code::Format, std::move(text),
                offset < 0 ? std::string() : positionOf(content, static_cast<std::size_t>(offset)));
}

}  // namespace varnelle::interchange::detail
