/*
 * Derives the string-information page for an ASCII row and applies the lent-byte count chosen
 * there. Both functions compute the spare bytes as original minus current length in signed 64-bit
 * arithmetic, so a longer translation gives a negative value instead of wrapping.
 */
#include "edit/string_info.hpp"

#include <string>

namespace varnelle {

std::optional<StringInfo> stringInfo(const AsciiEntry* current) {
    if (!current) return std::nullopt;
    StringInfo info;
    info.originalLength = current->originalLength;
    info.currentLength = current->currentLength;
    info.block = current->block;
    info.spare = static_cast<std::int64_t>(current->originalLength) - static_cast<std::int64_t>(current->currentLength);
    // For example, original 10 and current 7 give spare 3: the control is enabled, its maximum and
    // position are 3, and the colour is blue.
    if (info.spare > 0) {
        info.borrowEnabled = true;
        info.borrowMaximum = static_cast<std::uint32_t>(info.spare);
        info.borrowPosition = info.borrowMaximum;
        info.colour = LengthColour::Blue;
    } else {
        info.colour = info.spare == 0 ? LengthColour::Normal : LengthColour::Red;
    }
    return info;
}

Expected<void> applyBorrowedBytes(AsciiEntry& row, std::uint32_t position) {
    const std::int64_t spare = static_cast<std::int64_t>(row.originalLength) - static_cast<std::int64_t>(row.currentLength);
    // A position of 0 is always accepted, even with negative spare. With spare 3, position 4 is
    // refused, and a negative spare is reported as 0.
    if (position > 0 && static_cast<std::int64_t>(position) > spare) {
        return fail(Error::Code::InvalidValue,
                    "该字串只有 " + std::to_string(spare > 0 ? spare : 0) + " 个字节可以让出，不能让出 " +
                        std::to_string(position) + " 个");
    }
    row.flag = LengthFlag::giveUp(position);
    return {};
}

}  // namespace varnelle
