/*
 * Builds a map from each import address table slot's virtual address to the DLL and function bound
 * there, by walking the PE import directory. readImports reads each descriptor with u32At and
 * takes the DLL name with nameAt. It then walks that DLL's entries: ordinal imports are named
 * through runtimeExportName, with "#" and the number as the fallback. Fixed caps on descriptors,
 * entries and name length keep a damaged image from making the walk run away.
 */
#include "usage/pe_imports.hpp"

#include <optional>

#include "usage/runtime_ordinals.hpp"

namespace varnelle::usage {

namespace {

constexpr std::size_t kMaxDescriptors = 256;
constexpr std::size_t kMaxThunks = 8192;
constexpr std::size_t kMaxNameLength = 256;

std::optional<std::uint32_t> u32At(std::span<const std::uint8_t> image, const formdata::PeImage& pe,
                                   std::uint64_t va) {
    // A VA above 32 bits cannot go through fileOffset, so it reads as absent rather than being
    // truncated.
    if (va > 0xFFFFFFFFu) return std::nullopt;
    const auto at = pe.fileOffset(static_cast<std::uint32_t>(va), 4);
    if (!at) return std::nullopt;
    return static_cast<std::uint32_t>(image[*at]) |
           (static_cast<std::uint32_t>(image[*at + 1]) << 8) |
           (static_cast<std::uint32_t>(image[*at + 2]) << 16) |
           (static_cast<std::uint32_t>(image[*at + 3]) << 24);
}

// A NUL-terminated ASCII name at `va`; nullopt when it is unterminated within the section.
std::optional<std::string> nameAt(std::span<const std::uint8_t> image, const formdata::PeImage& pe,
                                  std::uint64_t va) {
    if (va > 0xFFFFFFFFu) return std::nullopt;
    const auto at = pe.fileOffset(static_cast<std::uint32_t>(va));
    if (!at) return std::nullopt;
    const auto end = pe.sectionEnd(*at);
    if (!end) return std::nullopt;
    std::string name;
    // A name with no NUL before the section end, or one reaching 256 bytes, gives nullopt.
    for (std::size_t i = *at; i < *end && name.size() < kMaxNameLength; ++i) {
        if (image[i] == 0) return name;
        name.push_back(static_cast<char>(image[i]));
    }
    return std::nullopt;
}

}  // namespace

ImportSlots readImports(std::span<const std::uint8_t> image, const formdata::PeImage& pe,
                        formdata::PeDirectory directory) {
    ImportSlots slots;
    // An image without an import directory yields an empty map.
    if (directory.rva == 0) return slots;
    const std::uint64_t base = pe.imageBase;
    for (std::size_t d = 0; d < kMaxDescriptors; ++d) {
        // Descriptors are 20 bytes each; offsets 0, 12 and 16 hold the lookup table, DLL name and
        // IAT RVAs.
        const std::uint64_t at = base + directory.rva + d * 20;
        const auto lookup = u32At(image, pe, at);
        const auto nameRva = u32At(image, pe, at + 12);
        const auto iat = u32At(image, pe, at + 16);
        if (!lookup || !nameRva || !iat) break;
        // The all-zero descriptor ends the list.
        if (*nameRva == 0 && *iat == 0) break;
        const auto dll = nameAt(image, pe, base + *nameRva);
        // A descriptor whose DLL name cannot be read is skipped, and the walk goes on to the next
        // one.
        if (!dll) continue;
        // The lookup table names the functions; bound images overwrite the IAT itself.
        const std::uint32_t table = *lookup != 0 ? *lookup : *iat;
        for (std::size_t t = 0; t < kMaxThunks; ++t) {
            const auto thunk = u32At(image, pe, base + table + t * 4);
            if (!thunk || *thunk == 0) break;
            std::string name;
            // With the high bit set, the entry imports by ordinal in its low 16 bits: 0x80000064
            // gives ordinal 100, named "#100" unless runtimeExportName knows it.
            if ((*thunk & 0x80000000u) != 0) {
                const std::uint32_t ordinal = *thunk & 0xFFFFu;
                const auto known = runtimeExportName(*dll, ordinal);
                name = known ? std::string(*known) : "#" + std::to_string(ordinal);
            } else {
                auto n = nameAt(image, pe, base + *thunk + 2);  // after the hint
                if (!n) continue;
                name = std::move(*n);
            }
            // Slots follow entry order, so with base 0x400000, IAT RVA 0x2000 and entry 3 the slot
            // is 0x40200C, the address a `jmp [slot]` thunk names.
            const std::uint64_t slot = base + *iat + t * 4;
            if (slot > 0xFFFFFFFFu) break;
            // When two entries give the same slot, emplace keeps the first one.
            slots.emplace(static_cast<std::uint32_t>(slot),
                          ImportedFunction{*dll, std::move(name)});
        }
    }
    return slots;
}

}  // namespace varnelle::usage
