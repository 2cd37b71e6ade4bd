#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"

namespace varnelle::formdata {

// One entry of a 32-bit PE section table.
struct PeSection {
    std::string name;                  // up to 8 bytes, trailing NULs removed
    std::uint32_t virtualAddress = 0;  // RVA
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;  // PointerToRawData
    std::uint32_t rawSize = 0;    // SizeOfRawData
};

// The parts of a PE image the form data reader needs: image base, entry point and the
// sections, with address translation that refuses anything not backed by file bytes.
struct PeImage {
    std::uint32_t imageBase = 0;
    std::uint32_t entryPointRva = 0;
    std::vector<PeSection> sections;
    std::size_t fileSize = 0;

    // File offset of the virtual address `va` (image base + RVA), provided the `length`
    // bytes from there lie in one section's file data and inside the file.
    [[nodiscard]] std::optional<std::size_t> fileOffset(std::uint32_t va,
                                                        std::size_t length = 1) const;
    // Virtual address of a file offset that lies in a section's file data.
    [[nodiscard]] std::optional<std::uint32_t> virtualAddress(std::size_t offset) const;
    // File offset one past the end of the file data of the section holding `offset`
    // (clamped to the file size); nullopt when no section holds it.
    [[nodiscard]] std::optional<std::size_t> sectionEnd(std::size_t offset) const;
};

// Reads the MZ and PE headers and the section table of a 32-bit image.
[[nodiscard]] Expected<PeImage> readPeImage(std::span<const std::uint8_t> image);

}  // namespace varnelle::formdata
