#include "edit/table_commands.hpp"

#include <array>

#include "text/code_page.hpp"

namespace varnelle {

std::size_t deleteSelectedRows(AsciiTable& table) { return table.deleteSelected(); }
std::size_t deleteSelectedRows(UnicodeTable& table) { return table.deleteSelected(); }

void applyCommand(AsciiEntry& row, AsciiCommand command) {
    switch (command) {
        case AsciiCommand::RevertTranslation:
            row.translation = row.original;
            row.currentLength = row.originalLength;
            row.flag = LengthFlag::none();
            row.fill = FillCode::Zero;
            row.status = RowStatus::Untranslated;
            return;
        case AsciiCommand::ClearFlag: row.flag = LengthFlag::none(); return;
    }
}

void applyCommand(UnicodeEntry& row, UnicodeCommand command) {
    // The length value is fixed now; later edits of the translation leave it.
    const auto units = [&] { return static_cast<std::uint32_t>(CodePage::utf16Units(row.translation)); };
    switch (command) {
        case UnicodeCommand::RevertTranslation:
            row.translation = row.original;
            row.fill = FillCode::Zero;
            row.status = RowStatus::Untranslated;
            return;
        case UnicodeCommand::KeepLengthPrefix: row.prefixLength.reset(); return;
        case UnicodeCommand::SetLengthInBytes: row.prefixLength = 2 * units(); return;
        case UnicodeCommand::SetLengthInUnits: row.prefixLength = units(); return;
    }
}

void applyCommand(FontEntry& row, FontCommand command) {
    const auto c = static_cast<std::size_t>(command);
    if (command <= FontCommand::StyleItalicUnderlineStrikeout) {
        row.newStyle = kFontStyleValues[c];
        row.changeStyle = true;
        return;
    }
    static constexpr std::array<std::uint8_t, 3> kSizes = {8, 9, 10};
    row.newSize = kSizes[c - static_cast<std::size_t>(FontCommand::Size8)];
    row.changeSize = true;
}

void runCommand(AsciiTable& table, AsciiCommand command) {
    table.forEachSelected([&](AsciiEntry& row) { applyCommand(row, command); });
}
void runCommand(UnicodeTable& table, UnicodeCommand command) {
    table.forEachSelected([&](UnicodeEntry& row) { applyCommand(row, command); });
}
void runCommand(FontTable& table, FontCommand command) {
    table.forEachSelected([&](FontEntry& row) { applyCommand(row, command); });
}

void toggleChangeStyle(FontTable& table) {
    if (auto* row = table.current()) row->changeStyle = !row->changeStyle;
}
void toggleChangeSize(FontTable& table) {
    if (auto* row = table.current()) row->changeSize = !row->changeSize;
}

bool rowItemsVisible(const UnicodeTable& table) { return table.currentIndex() >= 0; }
bool fontMenuVisible(const FontTable& table) { return table.currentIndex() >= 0; }

}  // namespace varnelle
