#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "patch/skipped_entry.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// Writes the plain ("*") translated ASCII entries over their originals (after the length
// field lengthPrefixedFieldOf gives) in the working copy's image, filling a shorter translation up
// to the original's length. Length fields are never touched; entries with "+N"/"-N" are left to the
// add-character pass. A plain entry whose translation is longer than its place is skipped and
// returned. A field that lies outside the image is an error (the table does not belong to this
// file).
[[nodiscard]] Expected<SkippedEntries> writeAsciiPass(std::span<std::uint8_t> image,
                                                      std::span<const AsciiEntry> rows);

}  // namespace varnelle
