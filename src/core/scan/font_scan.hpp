#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/scan_control.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Lists font descriptors: version byte 01, character set (high byte 00), style, weight
// 400/700/300, and three size bytes found in FontSizeTable. A candidate whose weight is
// refused steps back so the walk goes on at its first weight byte. Each row carries the face
// name that follows the four size bytes (a length byte, then the name) where one is there.
void scanFonts(std::span<const std::uint8_t> image, const ScanControl& control,
               const RowBatchSink<FontEntry>& sink);

[[nodiscard]] std::vector<FontEntry> scanFonts(std::span<const std::uint8_t> image,
                                               const ScanControl& control = {});

}  // namespace varnelle
