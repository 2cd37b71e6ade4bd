/*
 * Finds and escapes C0, DEL and C1 control characters in UTF-8 text, stepping through it with
 * utf8At. firstControlCharacter reports the byte offset of the first control character it meets.
 * terminalText rewrites a whole text, putting an escape in place of each control character or
 * invalid byte.
 */
#include "text/control_characters.hpp"

#include <cstdio>

#include "text/utf8.hpp"

namespace varnelle {

namespace {

// C0 is below 0x20, DEL is 0x7F and C1 is 0x80–0x9F.
constexpr bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<ControlCharacterAt> firstControlCharacter(std::string_view utf8,
                                                        bool lineBreaksAllowed) {
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Step step = utf8At(utf8, i);
        const char32_t c = step.codePoint;
        const bool lineBreak = c == '\t' || c == '\n' || c == '\r';
        // A step that is not valid UTF-8 is never reported, whatever its code point.
        if (step.valid && isControl(c) && !(lineBreak && lineBreaksAllowed))
            return ControlCharacterAt{i, c};
        i += step.size;
    }
    return std::nullopt;
}

std::string codePointName(char32_t codePoint) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    return name;
}

std::string terminalText(std::string_view text, bool oneLine) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = utf8At(text, i);
        const char32_t c = step.codePoint;
        char escape[16];
        if (!step.valid) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else if (!isControl(c) || (!oneLine && (c == '\t' || c == '\n'))) {
            out.append(text.substr(i, step.size));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            if (c < 0x80)
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            else
                std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
        i += step.size;
    }
    return out;
}

}  // namespace varnelle
