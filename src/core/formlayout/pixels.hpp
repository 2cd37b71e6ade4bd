#pragma once

#include <cstdint>

namespace varnelle::formlayout {

// Stored geometry is in twips; the runtime lays forms out at 96 DPI, 15 twips a pixel. The one
// place where twips become pixels (rounded to the nearest pixel, halves away from zero, as
// MulDiv does).
inline constexpr std::int32_t kTwipsPerPixel = 15;

[[nodiscard]] constexpr std::int32_t twipsToPixels(std::int64_t twips) {
    const std::int64_t half = kTwipsPerPixel / 2;
    return static_cast<std::int32_t>(twips >= 0 ? (twips + half) / kTwipsPerPixel
                                                : -((-twips + half) / kTwipsPerPixel));
}

// A font size (1/10000 pt) as the pixel height of its em at 96 DPI.
[[nodiscard]] constexpr std::int32_t emPixels(std::uint32_t tenThousandthsOfPoint) {
    return static_cast<std::int32_t>((std::uint64_t{tenThousandthsOfPoint} * 96 + 360000) / 720000);
}

}  // namespace varnelle::formlayout
