#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/scan_control.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Lists runs of at least four printable ASCII characters stored as UTF-16LE at even
// byte offsets: a first character 0x20..0x7A, then characters 0x20..0x7D, CR or LF.
// Offsets are in 2-byte units. A run that reaches the end of the image ends there.
void scanUnicodeStrings(std::span<const std::uint8_t> image, const ScanControl& control,
                        const RowBatchSink<UnicodeEntry>& sink);

[[nodiscard]] std::vector<UnicodeEntry> scanUnicodeStrings(std::span<const std::uint8_t> image,
                                                           const ScanControl& control = {});

}  // namespace varnelle
