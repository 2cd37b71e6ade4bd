#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "edit/string_info.hpp"
#include "tables/entries.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// The entry editor's rules. Texts are bytes of the project's code page as the tables hold
// them; the editor turns what the user typed into that code page with `editorText` first,
// which refuses characters the code page lacks instead of storing "?".

// Typed text (UTF-16 from the widget, or UTF-8) to the text a row holds.
[[nodiscard]] Expected<std::string> editorText(std::u16string_view typed, const CodePage& codePage);
[[nodiscard]] Expected<std::string> editorTextFromUtf8(std::string_view typed,
                                                       const CodePage& codePage);

// Lengths the editor shows: bytes in ASCII mode, twice the UTF-16 code units in Unicode mode.
[[nodiscard]] std::uint32_t asciiEditLength(std::string_view gbk);
[[nodiscard]] std::uint32_t unicodeEditLength(std::string_view gbk, const CodePage& codePage);
// The length's colour: red when the translation is longer than the original.
[[nodiscard]] constexpr LengthColour editLengthColour(std::uint32_t current, std::uint32_t original) {
    return current > original ? LengthColour::Red : LengthColour::Normal;
}

// What accepting an ASCII translation will do: fits ("*") or grows by `growth` bytes,
// which needs the user's confirmation first (kGrowQuestion).
struct AsciiAcceptCheck {
    bool needsConfirmation = false;
    std::uint32_t growth = 0;
};
[[nodiscard]] AsciiAcceptCheck checkAsciiTranslation(const AsciiEntry& row, std::string_view translation);

// Stores an accepted ASCII translation: flag "*" when it fits (also over an earlier -N),
// "+N" when it is longer; current length, image 9 and the fill choice.
void acceptAsciiTranslation(AsciiEntry& row, std::string translation, FillCode fill);

// Stores an accepted Unicode translation: text, image 9, fill; lengths are not compared
// and the length-prefix value stays.
void acceptUnicodeTranslation(UnicodeEntry& row, std::string translation, FillCode fill);

// The question asked before a longer ASCII translation is stored (UTF-8).
inline constexpr std::string_view kGrowQuestionTitle = "提示";
inline constexpr std::string_view kGrowQuestion =
    "现有长度超过原有长度，如果不进行加字调整会导致程序无法运行，是否继续？";

}  // namespace varnelle
