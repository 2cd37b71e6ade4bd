#include "edit/translation_limits.hpp"

#include <cstdio>

#include "text/code_page.hpp"

namespace varnelle {

namespace {

bool holdsLineBreakOrTab(std::string_view text) {
    return text.find_first_of("\r\n\t") != std::string_view::npos;
}

std::string codePointName(unsigned char c) {
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", c);
    return name;
}

// Bytes below 0x20 are never the second byte of a double-byte character in the supported
// code pages, so every such byte is a control character of its own.
// A control character the original holds already stands in that place and may stay.
std::optional<LimitBreach> controlCharacterBreach(std::string_view original, std::string_view text,
                                                  bool lineBreaksAllowed) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || original.find(c) != std::string_view::npos) continue;
        const bool lineBreak = c == '\r' || c == '\n' || c == '\t';
        if (lineBreak && lineBreaksAllowed) continue;
        return LimitBreach{
            LimitBreach::Kind::ControlCharacter,
            lineBreak ? "译文含有换行或制表符 " + codePointName(byte) + "，这一字串只能是一行"
                      : "译文含有控制字符 " + codePointName(byte) + "，不能写入程序"};
    }
    return std::nullopt;
}

std::optional<LimitBreach> codePageBreach(std::string_view text, const CodePage& codePage) {
    if (codePage.toUtf16(text)) return std::nullopt;
    return LimitBreach{LimitBreach::Kind::NotCodePageText,
                       "译文不是有效的 " + codePage.label() + " 文字"};
}

}  // namespace

bool allowsLineBreaks(const AsciiEntry& row) {
    if (holdsLineBreakOrTab(row.original)) return true;
    if (!row.fromFormData()) return false;
    if (row.property == "Text") return true;
    // The scan gives a control's caption an access-key group (the form), and a menu item
    // below the menu bar the form and its parent menu; the form's own caption has none.
    return row.property == "Caption" && !row.accessKeyGroup.empty() &&
           row.accessKeyGroup.find('/', row.form.size()) == std::string::npos;
}

std::optional<LimitBreach> translationLimitBreach(const AsciiEntry& row, std::string_view text,
                                                  const CodePage& codePage) {
    if (auto breach = codePageBreach(text, codePage)) return breach;
    if (text.size() > kMaxFormStringBytes) {
        return LimitBreach{LimitBreach::Kind::TooManyBytes,
                           "译文 " + std::to_string(text.size()) + " 字节，超出窗体字串最多 " +
                               std::to_string(kMaxFormStringBytes) + " 字节的限制"};
    }
    return controlCharacterBreach(row.original, text, allowsLineBreaks(row));
}

std::optional<LimitBreach> translationLimitBreach(const UnicodeEntry& row, std::string_view text,
                                                  const CodePage& codePage) {
    if (auto breach = codePageBreach(text, codePage)) return breach;
    const std::size_t room = codePage.utf16Units(row.original);
    const std::size_t length = codePage.utf16Units(text);
    if (length > room) {
        return LimitBreach{LimitBreach::Kind::TooManyUnits,
                           "Unicode 译文比原文长：最多 " + std::to_string(room) +
                               " 个字符，译文有 " + std::to_string(length) + " 个"};
    }
    return controlCharacterBreach(row.original, text, true);
}

}  // namespace varnelle
