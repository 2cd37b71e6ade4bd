#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnelle {

// Control characters (C0, DEL and C1) in UTF-8 text read from files: never text a translator
// means, and on a terminal the start of escape sequences that retitle or clear it.

struct ControlCharacterAt {
    std::size_t offset = 0;  // in bytes
    char32_t codePoint = 0;
};

// The first control character of the text; tab, line feed and carriage return only when
// `lineBreaksAllowed` is false. Bytes that are not UTF-8 are not looked at.
[[nodiscard]] std::optional<ControlCharacterAt> firstControlCharacter(std::string_view utf8,
                                                                      bool lineBreaksAllowed);

// "U+001B".
[[nodiscard]] std::string codePointName(char32_t codePoint);

// Text safe to print on a terminal: each control character written as an escape ("\n", "\r",
// "\t", "\x1B", "\u009B"), and each byte that is not UTF-8 as "\xFF". With `oneLine` false,
// tabs and line feeds stay as they are (text laid out in columns and lines).
[[nodiscard]] std::string terminalText(std::string_view text, bool oneLine = true);

}  // namespace varnelle
