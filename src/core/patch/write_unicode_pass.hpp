#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "patch/skipped_entry.hpp"
#include "tables/entries.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// Writes every translated Unicode entry over its original as UTF-16LE, filling a shorter
// translation with 0x0000 or 0x0020 units, and sets the low 16 bits of the length prefix
// (4 bytes before the text) when the entry carries a length value. An entry without one
// ("*") that is a whole length-prefixed string in `program` (the untouched program, which
// still shows the original prefix) gets the translation's own length in bytes as its prefix
// and a zero unit right after the translation; any other such entry leaves the 4 bytes
// before it alone. A translation with more code units than its original is skipped with its
// length value and returned.
[[nodiscard]] Expected<SkippedEntries> writeUnicodePass(std::span<std::uint8_t> image,
                                                        std::span<const UnicodeEntry> rows,
                                                        std::span<const std::uint8_t> program,
                                                        const CodePage& codePage);

}  // namespace varnelle
