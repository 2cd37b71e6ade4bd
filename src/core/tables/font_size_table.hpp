#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace varnelle {

// Size numbers 2..15 and the three low bytes of the 32-bit size (ten-thousandths of a
// point) that each stands for. Slot 12 is empty and matches nothing, so a 12-point
// font is listed as number 13.
struct FontSizeSlot {
    std::uint8_t number;
    std::optional<std::array<std::uint8_t, 3>> bytes;
};

inline constexpr std::array<FontSizeSlot, 14> FontSizeTable = {{
    {2, {{0x20, 0x57, 0x00}}},
    {3, {{0x30, 0x75, 0x00}}},
    {4, {{0x7C, 0x92, 0x00}}},
    {5, {{0x14, 0xCD, 0x00}}},
    {6, {{0x60, 0xEA, 0x00}}},
    {7, {{0xAC, 0x07, 0x01}}},
    {8, {{0x44, 0x42, 0x01}}},
    {9, {{0x90, 0x5F, 0x01}}},
    {10, {{0xDC, 0x7C, 0x01}}},
    {11, {{0x74, 0xB7, 0x01}}},
    {12, std::nullopt},
    {13, {{0xC0, 0xD4, 0x01}}},
    {14, {{0xA4, 0x2C, 0x02}}},
    {15, {{0xF0, 0x49, 0x02}}},
}};

// The first size number, from 2 upwards, whose bytes equal b0 b1 b2; none when no slot matches.
[[nodiscard]] constexpr std::optional<std::uint8_t> fontSizeNumber(std::uint8_t b0, std::uint8_t b1,
                                                                   std::uint8_t b2) {
    for (const auto& slot : FontSizeTable) {
        if (slot.bytes && (*slot.bytes)[0] == b0 && (*slot.bytes)[1] == b1 && (*slot.bytes)[2] == b2) {
            return slot.number;
        }
    }
    return std::nullopt;
}

// The size bytes of a size number; none for 12 and for numbers outside 2..15.
[[nodiscard]] constexpr std::optional<std::array<std::uint8_t, 3>> fontSizeBytes(unsigned number) {
    for (const auto& slot : FontSizeTable) {
        if (slot.number == number) return slot.bytes;
    }
    return std::nullopt;
}

}  // namespace varnelle
