#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Column positions are fixed; code addresses columns by position, users see headers.
enum class AsciiColumn : int {
    Offset, Original, Translation, ControlName, Block, OriginalLength, CurrentLength, Fill, Flag
};
enum class UnicodeColumn : int { Offset, Original, Translation, Fill, PrefixLength };
enum class FontColumn : int {
    Offset, OriginalStyle, OriginalSize, NewStyle, NewSize, ChangeStyle, ChangeSize
};

inline constexpr std::array<std::string_view, 9> kAsciiHeaders = {
    "偏移量", "原文字串", "翻译字串", "控件名", "块", "原长度", "现长度", "替换", "标志"};
inline constexpr std::array<std::string_view, 5> kUnicodeHeaders = {
    "偏移量", "原文字串", "翻译字串", "替换", "修改长度"};
inline constexpr std::array<std::string_view, 7> kFontHeaders = {
    "偏移量", "原字型", "原字号", "调整字型", "调整字号", "修改字型", "修改字号"};

// Field names, used as keys in JSON and TSV interchange.
inline constexpr std::array<std::string_view, 9> kAsciiFields = {
    "Offset", "Original", "Translation", "ControlName", "Block",
    "OriginalLength", "CurrentLength", "Fill", "Flag"};
inline constexpr std::array<std::string_view, 5> kUnicodeFields = {
    "Offset", "Original", "Translation", "Fill", "PrefixLength"};
inline constexpr std::array<std::string_view, 7> kFontFields = {
    "Offset", "OriginalStyle", "OriginalSize", "NewStyle", "NewSize", "ChangeStyle", "ChangeSize"};

// The exact text a cell shows, in the system code page ("+2", "*", "00", "32", "Y",
// "常规(00)", ...). Headers above are UTF-8 captions.
[[nodiscard]] std::string cellText(const AsciiEntry& row, AsciiColumn column);
[[nodiscard]] std::string cellText(const UnicodeEntry& row, UnicodeColumn column);
[[nodiscard]] std::string cellText(const FontEntry& row, FontColumn column);

// Sets a cell from its text (system code page). Texts the column cannot hold (a flag
// "-0", an offset that is not a decimal number, a size other than 8/9/10, ...) are
// refused and the row stays unchanged.
[[nodiscard]] Expected<void> setCell(AsciiEntry& row, AsciiColumn column, std::string_view text);
[[nodiscard]] Expected<void> setCell(UnicodeEntry& row, UnicodeColumn column, std::string_view text);
[[nodiscard]] Expected<void> setCell(FontEntry& row, FontColumn column, std::string_view text);

// Strict decimal reading: digits only, no sign, no spaces, no overflow of `max`.
[[nodiscard]] Expected<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t max);

}  // namespace varnelle
