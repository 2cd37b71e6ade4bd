#pragma once

#include <cstdint>
#include <optional>

#include "common/error.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// How a length is shown next to the original's length.
enum class LengthColour : std::uint8_t {
    Normal,  // the window-text colour: equal (or, in the editor, not longer)
    Blue,    // shorter than the original: bytes to lend
    Red,     // longer than the original
};

// What the string information page shows for an ASCII row, and how the borrowed-bytes
// control is set up: the spare bytes are offered, all of them by default.
struct StringInfo {
    std::uint32_t originalLength = 0;
    std::uint32_t currentLength = 0;
    std::uint32_t block = 0;
    std::int64_t spare = 0;  // original length - current length
    LengthColour colour = LengthColour::Normal;
    bool borrowEnabled = false;        // the lending control and its button
    std::uint32_t borrowMaximum = 0;   // the up-down's maximum
    std::uint32_t borrowPosition = 0;  // its position
};

// The page for the current row; none when no row is selected (the page is only shown).
[[nodiscard]] std::optional<StringInfo> stringInfo(const AsciiEntry* current);

// "修改": the row lends `position` bytes ("-p"), or none when 0 ("*"). A count
// beyond the row's spare bytes would let its field shrink below its translation, so it
// is refused and the row stays unchanged.
[[nodiscard]] Expected<void> applyBorrowedBytes(AsciiEntry& row, std::uint32_t position);

}  // namespace varnelle
