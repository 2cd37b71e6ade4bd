#include "edit/table_commands.hpp"

#include <array>

#include "text/code_page.hpp"

namespace varnelle {

std::size_t deleteSelectedRows(AsciiTable& table) { return table.deleteSelected(); }
std::size_t deleteSelectedRows(UnicodeTable& table) { return table.deleteSelected(); }

void applyCommand(AsciiEntry& row, AsciiCommand command) {
    switch (command) {
        case AsciiCommand::N16:
            row.Translation = row.Original;
            row.CurrentLength = row.OriginalLength;
            row.Flag = LengthFlag::none();
            row.Fill = FillCode::Zero;
            row.Image = kImageUntranslated;
            return;
        case AsciiCommand::N14: row.Flag = LengthFlag::none(); return;
    }
}

void applyCommand(UnicodeEntry& row, UnicodeCommand command) {
    // The length value is fixed now; later edits of the translation leave it.
    const auto units = [&] { return static_cast<std::uint32_t>(CodePage::utf16Units(row.Translation)); };
    switch (command) {
        case UnicodeCommand::MenuItem2:
            row.Translation = row.Original;
            row.Fill = FillCode::Zero;
            row.Image = kImageUntranslated;
            return;
        case UnicodeCommand::N34: row.PrefixLength.reset(); return;
        case UnicodeCommand::N33: row.PrefixLength = 2 * units(); return;
        case UnicodeCommand::N35: row.PrefixLength = units(); return;
    }
}

void applyCommand(FontEntry& row, FontCommand command) {
    const auto c = static_cast<std::size_t>(command);
    if (command <= FontCommand::N31) {
        row.NewStyle = kFontStyleValues[c];
        row.ChangeStyle = true;
        return;
    }
    static constexpr std::array<std::uint8_t, 3> kSizes = {8, 9, 10};
    row.NewSize = kSizes[c - static_cast<std::size_t>(FontCommand::N23)];
    row.ChangeSize = true;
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
    if (auto* row = table.current()) row->ChangeStyle = !row->ChangeStyle;
}
void toggleChangeSize(FontTable& table) {
    if (auto* row = table.current()) row->ChangeSize = !row->ChangeSize;
}

bool rowItemsVisible(const UnicodeTable& table) { return table.currentIndex() >= 0; }
bool fontMenuVisible(const FontTable& table) { return table.currentIndex() >= 0; }

}  // namespace varnelle
