#pragma once

#include <cstdint>
#include <vector>

namespace varnelle {

// A plain entry whose translation does not fit its place: the in-place writers leave it
// (text and length value) and the run lists it at the end.
struct SkippedEntry {
    enum class Table : std::uint8_t { Ascii, Unicode };
    Table table = Table::Ascii;
    std::uint64_t offset = 0;  // as the table shows it
    friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};
using SkippedEntries = std::vector<SkippedEntry>;

}  // namespace varnelle
