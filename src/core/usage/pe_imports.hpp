#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/error.hpp"
#include "formdata/pe_image.hpp"

namespace varnelle::usage {

// Whether a section holds code (IMAGE_SCN_CNT_CODE or IMAGE_SCN_MEM_EXECUTE).
[[nodiscard]] inline bool isExecutable(const formdata::PeSection& section) {
    constexpr std::uint32_t kCode = 0x20, kExecute = 0x20000000;
    return (section.characteristics & (kCode | kExecute)) != 0;
}

// The import (1) and resource (2) entries of the data directory; empty when the optional
// header holds none.
inline constexpr std::size_t kImportDirectory = 1;
inline constexpr std::size_t kResourceDirectory = 2;
[[nodiscard]] inline formdata::PeDirectory directoryOf(const formdata::PeImage& pe,
                                                       std::size_t index) {
    return index < pe.directories.size() ? pe.directories[index] : formdata::PeDirectory{};
}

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
                                      const formdata::PeImage& pe, formdata::PeDirectory directory);

}  // namespace varnelle::usage
