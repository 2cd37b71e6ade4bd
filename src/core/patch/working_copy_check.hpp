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

// The bytes the in-place writers may change in a working copy: the length field and text of
// every row of the tables and of every row a scan of the target lists (with a Unicode row's
// length prefix), every font record with its face name, and the language DLL fields of the
// VB header. Sorted and merged.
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

}  // namespace varnelle
