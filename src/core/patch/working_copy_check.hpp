#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "program/program.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// A half-open range of file offsets.
struct ByteRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The bytes the in-place writers may change in a working copy, as the opened program and its
// rows tell them: the length field and text of every row of the tables (with a Unicode
// row's length prefix), of every text of the program's forms that the deep scan lists, every
// font record with its face name, every control's stored Left, Top, Width and Height, and the
// language DLL fields of the VB header. Sorted and merged. Nothing is scanned.
[[nodiscard]] std::vector<ByteRange> modelWritableRanges(std::span<const AsciiEntry> ascii,
                                                         std::span<const UnicodeEntry> unicode,
                                                         std::span<const FontEntry> fonts,
                                                         const Program& target);

// modelWritableRanges and, besides, every row a pattern scan of the target lists: a row the
// translator removed from the table after an earlier run still holds that run's
// translation. Scans the whole target.
[[nodiscard]] std::vector<ByteRange> writableRanges(std::span<const AsciiEntry> ascii,
                                                    std::span<const UnicodeEntry> unicode,
                                                    std::span<const FontEntry> fonts,
                                                    const Program& target);

// Whether `working` is still `target` plus earlier in-place edits: the same size, and byte for
// byte the same outside `writable`. Otherwise an error naming the first difference: the
// working copy was made from another build, or something else changed it, and writing the
// rows' offsets into it would damage it.
[[nodiscard]] Expected<void> checkWorkingCopyMatches(std::span<const std::uint8_t> target,
                                                     std::span<const std::uint8_t> working,
                                                     std::span<const ByteRange> writable);

// checkWorkingCopyMatches against the model's ranges; only when the working copy differs
// outside them (a row removed from the tables after a run) are the scans' rows asked too,
// so that the usual run scans nothing and the verdict is the one writableRanges gives.
[[nodiscard]] Expected<void> checkWorkingCopyOf(const Program& target,
                                                std::span<const std::uint8_t> working,
                                                std::span<const AsciiEntry> ascii,
                                                std::span<const UnicodeEntry> unicode,
                                                std::span<const FontEntry> fonts);

}  // namespace varnelle
