#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// A font's stored style byte (2 italic, 4 underline, 8 strikeout). Only the eight
// even values 0..14 have a name; any other stored value shows as an empty text.
using FontStyle = std::optional<std::uint8_t>;

// The eight style values in table order.
inline constexpr std::array<std::uint8_t, 8> kFontStyleValues = {0, 2, 4, 6, 8, 10, 12, 14};

// A style byte as it is listed: the byte when it is one of the eight, else none.
[[nodiscard]] constexpr FontStyle fontStyleFromByte(std::uint8_t b) {
    if (b <= 14 && b % 2 == 0) return b;
    return std::nullopt;
}

// "常规(00)" ... "斜体+下划线+删除线(14)", or "" for none. UTF-8.
[[nodiscard]] std::string_view fontStyleNameUtf8(FontStyle style);
// The same names in the project's code page, as the cells hold them.
[[nodiscard]] const std::string& fontStyleNameGbk(FontStyle style, const CodePage& codePage);
// Name (in the code page) back to the style; the empty text gives none.
[[nodiscard]] Expected<FontStyle> parseFontStyle(std::string_view gbk, const CodePage& codePage);

}  // namespace varnelle
