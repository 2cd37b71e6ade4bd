#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/entry_table.hpp"

namespace varnelle {

// The popup commands of the three tables. Every command but the two font switches acts
// on each selected row, first to last; with no row selected nothing changes.

// Delete (N13 on the ASCII table, MenuItem1 on the Unicode table). Returns how many went.
std::size_t deleteSelectedRows(AsciiTable& table);
std::size_t deleteSelectedRows(UnicodeTable& table);

enum class AsciiCommand : std::uint8_t {
    N16,  // "取消对字串的汉化": back to the freshly scanned row
    N14,  // "去除加减字标志": flag "*"
};
enum class UnicodeCommand : std::uint8_t {
    MenuItem2,  // "取消对字串的汉化": original text, fill "00", image 10; the length value stays
    N34,        // "还原字串长度标志": length value "*"
    N33,        // "修改长度标识（单字节计数）": twice the UTF-16 code units of the translation
    N35,        // "修改长度标识（双字节计数）": the UTF-16 code units of the translation
};
enum class FontCommand : std::uint8_t {
    N17, N18, N26, N27, N28, N29, N30, N31,  // the eight styles, "常规" .. "斜体+下划线+删除线"
    N23, N24, N25,                           // size 8, 9, 10
};

void runCommand(AsciiTable& table, AsciiCommand command);
void runCommand(UnicodeTable& table, UnicodeCommand command);
void runCommand(FontTable& table, FontCommand command);

// The same cell changes on one row, for callers that address rows themselves.
void applyCommand(AsciiEntry& row, AsciiCommand command);
void applyCommand(UnicodeEntry& row, UnicodeCommand command);
void applyCommand(FontEntry& row, FontCommand command);

// N21 "是否修改字型" and N22 "是否修改字号": toggle the switch of the current row only.
void toggleChangeStyle(FontTable& table);
void toggleChangeSize(FontTable& table);

// Before PopupMenu3 opens: the delete and cancel items show only with a selected row.
// Before PopupMenu2 opens: every item shows only with a selected row.
[[nodiscard]] bool rowItemsVisible(const UnicodeTable& table);
[[nodiscard]] bool fontMenuVisible(const FontTable& table);

}  // namespace varnelle
