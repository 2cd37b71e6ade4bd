/*
 * Implements the tables' popup commands over a selection of rows. runCommand forwards to
 * runOnRows, which calls the matching applyCommand overload for each in-range index; only the
 * Unicode overload takes the code page. setStatus loops over the rows the same way, and deleteRows
 * hands the indexes to the table's removeRows. Rows are visited in the order given, so a repeated
 * index is acted on again.
 */
#include "edit/table_commands.hpp"

#include <array>

#include "text/code_page.hpp"

namespace varnelle {

namespace {

template <typename Row, typename Command, typename... Context>
void runOnRows(EntryTable<Row>& table, std::span<const std::size_t> rows, Command command,
               const Context&... context) {
    for (const std::size_t i : rows) {
        // Indexes at or past count() are skipped without error.
        if (i < table.count()) applyCommand(table.at(i), command, context...);
    }
}

}  // namespace

namespace {
template <typename Row>
void setStatusOf(EntryTable<Row>& table, std::span<const std::size_t> rows, RowStatus status) {
    for (const std::size_t i : rows) {
        if (i < table.count()) table.at(i).status = status;
    }
}
}  // namespace

void setStatus(AsciiTable& table, std::span<const std::size_t> rows, RowStatus status) {
    setStatusOf(table, rows, status);
}
void setStatus(UnicodeTable& table, std::span<const std::size_t> rows, RowStatus status) {
    setStatusOf(table, rows, status);
}

std::size_t deleteRows(AsciiTable& table, std::span<const std::size_t> rows) {
    return table.removeRows(rows);
}
std::size_t deleteRows(UnicodeTable& table, std::span<const std::size_t> rows) {
    return table.removeRows(rows);
}

void applyCommand(AsciiEntry& row, AsciiCommand command) {
    switch (command) {
        case AsciiCommand::RevertTranslation:
            // Unlike the Unicode revert, this also resets the length and the flag, restoring the
            // row's scanned state.
            row.translation = row.original;
            row.currentLength = row.originalLength;
            row.flag = LengthFlag::none();
            row.fill = FillCode::Zero;
            row.status = RowStatus::Untranslated;
            return;
        case AsciiCommand::ClearFlag:
            row.flag = LengthFlag::none();
            return;
    }
}

void applyCommand(UnicodeEntry& row, UnicodeCommand command, const CodePage& codePage) {
    // The length value is fixed now; later edits of the translation leave it.
    const auto units = [&] {
        return static_cast<std::uint32_t>(codePage.utf16Units(row.translation));
    };
    switch (command) {
        case UnicodeCommand::RevertTranslation:
            row.translation = row.original;
            row.fill = FillCode::Zero;
            row.status = RowStatus::Untranslated;
            // prefixLength is left untouched here.
            return;
        case UnicodeCommand::KeepLengthPrefix:
            row.prefixLength.reset();
            return;
        case UnicodeCommand::SetLengthInBytes:
            // For example, a translation of 5 UTF-16 units stores 10.
            row.prefixLength = 2 * units();
            return;
        case UnicodeCommand::SetLengthInUnits:
            row.prefixLength = units();
            return;
    }
}

void applyCommand(FontEntry& row, FontCommand command) {
    const auto c = static_cast<std::size_t>(command);
    // This relies on the enum order: the eight styles come before Size8, so c indexes
    // kFontStyleValues directly for any style command.
    if (command <= FontCommand::StyleItalicUnderlineStrikeout) {
        row.newStyle = kFontStyleValues[c];
        row.changeStyle = true;
        return;
    }
    static constexpr std::array<std::uint8_t, 3> kSizes = {8, 9, 10};
    // Size8, Size9 and Size10 map to indexes 0, 1 and 2; for example, Size9 gives 9. Any raw size
    // is dropped.
    row.newSize = kSizes[c - static_cast<std::size_t>(FontCommand::Size8)];
    row.newRawSize.reset();
    row.changeSize = true;
}

void runCommand(AsciiTable& table, std::span<const std::size_t> rows, AsciiCommand command) {
    runOnRows(table, rows, command);
}
void runCommand(UnicodeTable& table, std::span<const std::size_t> rows, UnicodeCommand command,
                const CodePage& codePage) {
    runOnRows(table, rows, command, codePage);
}
void runCommand(FontTable& table, std::span<const std::size_t> rows, FontCommand command) {
    runOnRows(table, rows, command);
}

// Only the switch flips and newStyle stays, so switching it back on brings back the earlier style.
void toggleChangeStyle(FontEntry& row) {
    row.changeStyle = !row.changeStyle;
}
void toggleChangeSize(FontEntry& row) {
    row.changeSize = !row.changeSize;
}

}  // namespace varnelle
