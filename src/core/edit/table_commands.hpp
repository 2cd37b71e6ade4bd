#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/entry_table.hpp"

namespace varnelle {

// The popup commands of the three tables. Every command but the two font switches acts
// on each selected row, first to last; with no row selected nothing changes.

// "删除": removes the rows. Returns how many went.
std::size_t deleteSelectedRows(AsciiTable& table);
std::size_t deleteSelectedRows(UnicodeTable& table);

enum class AsciiCommand : std::uint8_t {
    RevertTranslation,  // "取消对字串的汉化": back to the freshly scanned row
    ClearFlag,          // "去除加减字标志": flag "*"
};
enum class UnicodeCommand : std::uint8_t {
    RevertTranslation,  // "取消对字串的汉化": original text, fill "00", untranslated; the length value stays
    KeepLengthPrefix,   // "还原字串长度标志": length value "*"
    SetLengthInBytes,   // "修改长度标识（单字节计数）": twice the UTF-16 code units of the translation
    SetLengthInUnits,   // "修改长度标识（双字节计数）": the UTF-16 code units of the translation
};
// The eight styles in table order, "常规" .. "斜体+下划线+删除线", then the sizes 8, 9, 10.
enum class FontCommand : std::uint8_t {
    StyleRegular, StyleItalic, StyleUnderline, StyleItalicUnderline,
    StyleStrikeout, StyleItalicStrikeout, StyleUnderlineStrikeout, StyleItalicUnderlineStrikeout,
    Size8, Size9, Size10,
};

void runCommand(AsciiTable& table, AsciiCommand command);
void runCommand(UnicodeTable& table, UnicodeCommand command);
void runCommand(FontTable& table, FontCommand command);

// The same cell changes on one row, for callers that address rows themselves.
void applyCommand(AsciiEntry& row, AsciiCommand command);
void applyCommand(UnicodeEntry& row, UnicodeCommand command);
void applyCommand(FontEntry& row, FontCommand command);

// "是否修改字型" and "是否修改字号": toggle the switch of the current row only.
void toggleChangeStyle(FontTable& table);
void toggleChangeSize(FontTable& table);

// The Unicode table's delete and cancel items, and every item of the font table's menu,
// show only while a row is selected.
[[nodiscard]] bool rowItemsVisible(const UnicodeTable& table);
[[nodiscard]] bool fontMenuVisible(const FontTable& table);

}  // namespace varnelle
