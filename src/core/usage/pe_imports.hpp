#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error.hpp"
#include "formdata/pe_image.hpp"

namespace varnelle::usage {

// One entry of the optional header's data directory.
struct PeDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

// The parts of a 32-bit PE header that formdata::PeImage leaves out.
struct PeLayout {
    std::vector<std::uint32_t> sectionFlags;  // Characteristics, in section-table order
    PeDirectory imports;
    PeDirectory resources;

    [[nodiscard]] bool isExecutable(std::size_t section) const {
        constexpr std::uint32_t kCode = 0x20, kExecute = 0x20000000;
        return section < sectionFlags.size() && (sectionFlags[section] & (kCode | kExecute)) != 0;
    }
};

// Reads the section characteristics and the import and resource directory entries.
[[nodiscard]] Expected<PeLayout> readPeLayout(std::span<const std::uint8_t> image,
                                              const formdata::PeImage& pe);

// A function the program imports. Imports by ordinal from the VB6 runtime get the
// export's name; other imports by ordinal are named "#<ordinal>".
struct ImportedFunction {
    std::string dll;   // as written in the import directory, e.g. "MSVBVM60.DLL"
    std::string name;  // e.g. "__vbaStrCmp"
};

// Import address table slots by virtual address: `call [slot]` calls the slot's function.
using ImportSlots = std::unordered_map<std::uint32_t, ImportedFunction>;

// Reads the import directory. Every read is checked against the file; a directory that
// leaves the file data ends the list there (the entries read so far are kept).
[[nodiscard]] ImportSlots readImports(std::span<const std::uint8_t> image,
                                      const formdata::PeImage& pe, PeDirectory directory);

}  // namespace varnelle::usage
