#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "patch/skipped_entry.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Writes every translated Unicode entry over its original as UTF-16LE, filling a shorter
// translation with 0x0000 or 0x0020 units, and sets the low 16 bits of the length prefix
// (4 bytes before the text) when the entry carries a length value. A translation with more
// code units than its original is skipped with its length value and returned.
[[nodiscard]] Expected<SkippedEntries> writeUnicodePass(std::span<std::uint8_t> image,
                                                        std::span<const UnicodeEntry> rows);

}  // namespace varnelle
