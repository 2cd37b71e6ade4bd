#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/error.hpp"
#include "formdata/pe_image.hpp"

namespace varnelle::formdata {

// The program header of a compiled VB5/6 file (found by its "VB5!" signature).
struct VbHeader {
    static constexpr std::size_t kLanguageDllField = 0x06;        // 14-byte ASCII field
    static constexpr std::size_t kBackupLanguageDllField = 0x14;  // 14-byte ASCII field
    static constexpr std::size_t kLanguageDllFieldWidth = 14;

    std::size_t offset = 0;  // file offset of "VB5!"
    std::uint32_t va = 0;    // its virtual address
    std::uint16_t runtimeBuild = 0;
    std::string languageDll;        // NUL padding removed; "*" = none
    std::string backupLanguageDll;  // NUL padding removed
    std::uint16_t runtimeRevision = 0;
    std::uint32_t languageLcid = 0;
    std::uint32_t backupLanguageLcid = 0;
    std::uint16_t guiCount = 0;  // forms, MDI forms, UserControls, PropertyPages, ...
    std::uint16_t externalCount = 0;
    std::uint32_t guiTableVa = 0;
    std::string projectDescription;
    std::string projectExeName;
    std::string projectHelpFile;
    std::string projectName;
    bool entryPushesHeader = false;  // the entry point starts with "push <header VA>" (EXE)
    bool headerVaPushed = false;     // a "push <header VA>" occurs somewhere in the file
};

// Finds the one "VB5!" signature (when there are several, the one the entry point
// pushes) and reads the header fields and project strings.
[[nodiscard]] Expected<VbHeader> readVbHeader(std::span<const std::uint8_t> image,
                                              const PeImage& pe);

}  // namespace varnelle::formdata
