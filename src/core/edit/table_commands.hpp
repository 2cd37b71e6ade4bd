#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tables/entry_table.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// The popup commands of the three tables. The caller names the rows a command acts on
// (the user's selection); every command but the two font switches acts on each of them,
// and with no row named nothing changes. Indexes past the end are ignored.

// "删除": removes the rows. Returns how many went.
std::size_t deleteRows(AsciiTable& table, std::span<const std::size_t> rows);
std::size_t deleteRows(UnicodeTable& table, std::span<const std::size_t> rows);

enum class AsciiCommand : std::uint8_t {
    RevertTranslation,  // "取消对字串的汉化": back to the freshly scanned row
    ClearFlag,          // "去除加减字标志": flag "*"
};
enum class UnicodeCommand : std::uint8_t {
    RevertTranslation,  // "取消对字串的汉化": original text, fill "00", untranslated; the length
                        // value stays
    KeepLengthPrefix,  // "还原字串长度标志": length value "*"
    SetLengthInBytes,  // "修改长度标识（单字节计数）": twice the UTF-16 code units of the
                       // translation
    SetLengthInUnits,  // "修改长度标识（双字节计数）": the UTF-16 code units of the translation
};
// The eight styles in table order, "常规" .. "斜体+下划线+删除线", then the sizes 8, 9, 10.
enum class FontCommand : std::uint8_t {
    StyleRegular,
    StyleItalic,
    StyleUnderline,
    StyleItalicUnderline,
    StyleStrikeout,
    StyleItalicStrikeout,
    StyleUnderlineStrikeout,
    StyleItalicUnderlineStrikeout,
    Size8,
    Size9,
    Size10,
};

void runCommand(AsciiTable& table, std::span<const std::size_t> rows, AsciiCommand command);
void runCommand(UnicodeTable& table, std::span<const std::size_t> rows, UnicodeCommand command,
                const CodePage& codePage);
void runCommand(FontTable& table, std::span<const std::size_t> rows, FontCommand command);

// The same cell changes on one row.
void applyCommand(AsciiEntry& row, AsciiCommand command);
void applyCommand(UnicodeEntry& row, UnicodeCommand command, const CodePage& codePage);
void applyCommand(FontEntry& row, FontCommand command);

// "标记为…": the translator's own judgement of the rows (translated, needs review, do not
// translate, ...). Texts and flags stay as they are.
void setStatus(AsciiTable& table, std::span<const std::size_t> rows, RowStatus status);
void setStatus(UnicodeTable& table, std::span<const std::size_t> rows, RowStatus status);

// "是否修改字型" and "是否修改字号": toggle one row's switch (the current row's, never
// the whole selection's).
void toggleChangeStyle(FontEntry& row);
void toggleChangeSize(FontEntry& row);

}  // namespace varnelle
