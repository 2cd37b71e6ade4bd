#pragma once

#include <array>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "tables/entries.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// Column positions are fixed; code addresses columns by position, users see headers.
// Positions are kept in the user's settings (column order, hidden columns, widths), so a
// new column is only ever added at the end.
// The columns after Flag (ASCII) are filled by the deep scan only; tables of the pattern
// scans show the leading columns (kAsciiHeaders), a deep scan's tables all of them
// (kAsciiDeepHeaders). Of the font columns only Form and Control are the deep scan's
// (isDeepOnly); a pattern scan's font table shows the others (kFontPatternColumns, kFontHeaders).
enum class AsciiColumn : int {
    Offset, Original, Translation, ControlName, Block, OriginalLength, CurrentLength, Fill, Flag,
    Form, Property
};
enum class UnicodeColumn : int { Offset, Original, Translation, Fill, PrefixLength };
enum class FontColumn : int {
    Offset, OriginalStyle, OriginalSize, NewStyle, NewSize, ChangeStyle, ChangeSize, Form, Control,
    Face
};

[[nodiscard]] constexpr bool isDeepOnly(FontColumn column) {
    return column == FontColumn::Form || column == FontColumn::Control;
}

inline constexpr std::array<std::string_view, 9> kAsciiHeaders = {
    "偏移量", "原文字串", "翻译字串", "控件名", "块", "原长度", "现长度", "替换", "标志"};
inline constexpr std::array<std::string_view, 5> kUnicodeHeaders = {
    "偏移量", "原文字串", "翻译字串", "替换", "修改长度"};
// The pattern scan's font columns, in the order kFontHeaders and kFontFields name them.
inline constexpr std::array<FontColumn, 8> kFontPatternColumns = {
    FontColumn::Offset,  FontColumn::OriginalStyle, FontColumn::OriginalSize, FontColumn::NewStyle,
    FontColumn::NewSize, FontColumn::ChangeStyle,   FontColumn::ChangeSize,   FontColumn::Face};
inline constexpr std::array<std::string_view, 8> kFontHeaders = {
    "偏移量", "原字型", "原字号", "调整字型", "调整字号", "修改字型", "修改字号", "字体名称"};
inline constexpr std::array<std::string_view, 11> kAsciiDeepHeaders = {
    "偏移量", "原文字串", "翻译字串", "控件名", "块", "原长度", "现长度", "替换", "标志", "窗体", "属性"};
inline constexpr std::array<std::string_view, 10> kFontDeepHeaders = {
    "偏移量",   "原字型",   "原字号", "调整字型", "调整字号",
    "修改字型", "修改字号", "窗体",   "控件",     "字体名称"};

// Field names, used as keys in JSON and TSV interchange.
inline constexpr std::array<std::string_view, 9> kAsciiFields = {
    "Offset", "Original", "Translation", "ControlName", "Block",
    "OriginalLength", "CurrentLength", "Fill", "Flag"};
inline constexpr std::array<std::string_view, 5> kUnicodeFields = {
    "Offset", "Original", "Translation", "Fill", "PrefixLength"};
inline constexpr std::array<std::string_view, 8> kFontFields = {
    "Offset",  "OriginalStyle", "OriginalSize", "NewStyle",
    "NewSize", "ChangeStyle",   "ChangeSize",   "Face"};
inline constexpr std::array<std::string_view, 11> kAsciiDeepFields = {
    "Offset", "Original", "Translation", "ControlName", "Block",
    "OriginalLength", "CurrentLength", "Fill", "Flag", "Form", "Property"};
inline constexpr std::array<std::string_view, 10> kFontDeepFields = {
    "Offset",      "OriginalStyle", "OriginalSize", "NewStyle", "NewSize",
    "ChangeStyle", "ChangeSize",    "Form",         "Control",  "Face"};

// Whether a column holds a number (offsets, blocks, lengths, sizes, the length value) rather
// than a text; such a cell may still show a marker ("*" for no length value, "10.5pt").
[[nodiscard]] bool isNumberColumn(AsciiColumn column);
[[nodiscard]] bool isNumberColumn(UnicodeColumn column);
[[nodiscard]] bool isNumberColumn(FontColumn column);

// The exact text a cell shows, in the project's code page ("+2", "*", "00", "32", "Y",
// "常规(00)", ...). Headers above are UTF-8 captions.
[[nodiscard]] std::string cellText(const AsciiEntry& row, AsciiColumn column, const CodePage& codePage);
[[nodiscard]] std::string cellText(const UnicodeEntry& row, UnicodeColumn column,
                                   const CodePage& codePage);
[[nodiscard]] std::string cellText(const FontEntry& row, FontColumn column, const CodePage& codePage);

// Sets a cell from its text (the project's code page). Texts the column cannot hold (a flag
// "-0", an offset that is not a decimal number, a size other than 8/9/10, ...) are
// refused and the row stays unchanged.
[[nodiscard]] Expected<void> setCell(AsciiEntry& row, AsciiColumn column, std::string_view text);
[[nodiscard]] Expected<void> setCell(UnicodeEntry& row, UnicodeColumn column, std::string_view text);
[[nodiscard]] Expected<void> setCell(FontEntry& row, FontColumn column, std::string_view text,
                                     const CodePage& codePage);

// A size in points ("12", "10.5", "10.5pt", from 1 to 1600) in 1/10000 pt.
[[nodiscard]] Expected<std::uint32_t> parseFontPoints(std::string_view text);

// A font size in points from 1/10000 pt, without trailing zeros: "10.5pt", "12pt".
[[nodiscard]] std::string fontPointsText(std::uint32_t tenThousandths);

// Strict decimal reading: digits only, no sign, no spaces, no overflow of `max`.
[[nodiscard]] Expected<std::uint64_t> parseDecimal(std::string_view text, std::uint64_t max);

}  // namespace varnelle
