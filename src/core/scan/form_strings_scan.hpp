#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/scan_control.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// The six bytes that end a form data block.
inline constexpr std::uint8_t BlockMark[6] = {0xAA, 0x00, 0x60, 0xD3, 0x93, 0x00};

// Lists the strings of form and control properties: cuts the image into blocks at each
// BlockMark and, in each block, recognises control records (FF [FF] kind 1..9, 4 bytes,
// selector [+1], name length, 1 byte, name, 3 bytes, 2-byte length, text) whose text is
// printable ASCII, CR or LF. Rows arrive in file order, block by block.
void scanFormStrings(std::span<const std::uint8_t> image, const ScanControl& control,
                     const RowBatchSink<AsciiEntry>& sink);

[[nodiscard]] std::vector<AsciiEntry> scanFormStrings(std::span<const std::uint8_t> image,
                                                      const ScanControl& control = {});

}  // namespace varnelle
