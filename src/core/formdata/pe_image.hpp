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
    std::uint32_t characteristics = 0;
};

// One entry of the optional header's data directory.
struct PeDirectory {
    std::uint32_t rva = 0;  // a file offset for the certificate table (4)
    std::uint32_t size = 0;
};

inline constexpr std::size_t kCertificateDirectory = 4;
inline constexpr std::size_t kBoundImportDirectory = 11;
inline constexpr std::size_t kSectionHeaderSize = 40;

// The parts of a PE image the form data reader needs: image base, entry point and the
// sections, with address translation that refuses anything not backed by file bytes.
struct PeImage {
    std::uint32_t imageBase = 0;
    std::uint32_t entryPointRva = 0;
    std::vector<PeSection> sections;
    std::size_t fileSize = 0;
    // Where the headers lie and what the layout of the sections follows; the fields after the
    // first 32 bytes of the optional header stay 0 when it is too short to hold them.
    std::size_t peHeaderOffset = 0;
    std::size_t optionalHeaderOffset = 0;
    std::size_t sectionTableOffset = 0;
    std::uint32_t sectionAlignment = 0;
    std::uint32_t fileAlignment = 0;
    std::uint32_t sizeOfImage = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::uint32_t checkSum = 0;
    std::vector<PeDirectory> directories;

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

// File offsets of the optional header fields a writer updates.
inline constexpr std::size_t kSizeOfImageField = 56;
inline constexpr std::size_t kCheckSumField = 64;

// The PE checksum of `image` (the optional header's CheckSum field counted as zero).
[[nodiscard]] std::uint32_t peChecksum(std::span<const std::uint8_t> image);

// Whether the headers of a written image hold together: the section table inside the
// headers, sections in ascending non-overlapping address order, their file data inside the
// file, SizeOfImage covering the last section, and a non-zero checksum that matches.
[[nodiscard]] Expected<void> checkPeLayout(std::span<const std::uint8_t> image);

}  // namespace varnelle::formdata
