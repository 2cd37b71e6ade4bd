/*
 * Reads the headers of a 32-bit PE image and translates between virtual addresses and file
 * offsets. readPeImage reads the DOS header's pointer, the file header, the optional header and
 * the section table into a PeImage. fileOffset, virtualAddress and sectionEnd then search its
 * sections in table order, each limited by backedSize to the bytes the file really holds.
 * peChecksum computes the PE checksum. checkPeLayout rereads an image and checks that its header
 * extent, section order, file extents, SizeOfImage and checksum agree.
 */
#include "formdata/pe_image.hpp"

#include <algorithm>

#include "formdata/byte_reader.hpp"

namespace varnelle::formdata {

namespace {

// File bytes of a section: the raw data, but no more than the section claims in memory
// (a zero virtual size means the raw size is used) and never past the end of the file.
std::size_t backedSize(const PeSection& s, std::size_t fileSize) {
    // Example: rawSize 0x400, virtualSize 0x180 and raw data at 0x600 in a 0x700-byte file give
    // min(0x180, 0x100) = 0x100 bytes.
    std::size_t n = s.rawSize;
    if (s.virtualSize != 0) n = std::min<std::size_t>(n, s.virtualSize);
    // A section whose raw data starts at or past the file's end has no backed bytes.
    if (s.rawOffset >= fileSize) return 0;
    return std::min<std::size_t>(n, fileSize - s.rawOffset);
}

}  // namespace

std::optional<std::size_t> PeImage::fileOffset(std::uint32_t va, std::size_t length) const {
    // An address below the image base has no RVA.
    if (va < imageBase) return std::nullopt;
    const std::uint32_t rva = va - imageBase;
    // Sections are tried in table order, and the first whose backed bytes hold the whole range
    // wins. A range that runs past one section's file data is never joined with the next section.
    for (const PeSection& s : sections) {
        if (rva < s.virtualAddress) continue;
        const std::size_t into = rva - s.virtualAddress;
        const std::size_t backed = backedSize(s, fileSize);
        // Comparing length with backed - into avoids overflowing into + length. Example: a section
        // at RVA 0x1000 with 0x180 backed bytes from file offset 0x400 maps RVA 0x1100 with length
        // 0x80 to 0x500; with length 0x81 the lookup fails.
        if (into >= backed || length > backed - into) continue;
        return static_cast<std::size_t>(s.rawOffset) + into;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PeImage::virtualAddress(std::size_t offset) const {
    for (const PeSection& s : sections) {
        if (offset < s.rawOffset) continue;
        const std::size_t into = offset - s.rawOffset;
        if (into >= backedSize(s, fileSize)) continue;
        // The sum is widened to 64 bits, so an address past 32 bits returns nullopt instead of
        // wrapping.
        const std::uint64_t va = std::uint64_t{imageBase} + s.virtualAddress + into;
        if (va > 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::uint32_t>(va);
    }
    return std::nullopt;
}

std::optional<std::size_t> PeImage::sectionEnd(std::size_t offset) const {
    for (const PeSection& s : sections) {
        if (offset < s.rawOffset) continue;
        const std::size_t backed = backedSize(s, fileSize);
        if (offset - s.rawOffset >= backed) continue;
        // The end comes from backedSize, so it never passes the file size or a non-zero virtual
        // size.
        return static_cast<std::size_t>(s.rawOffset) + backed;
    }
    return std::nullopt;
}

Expected<PeImage> readPeImage(std::span<const std::uint8_t> image) {
    ByteReader r(image);
    auto mz = r.u16();
    // 0x5A4D is the little-endian "MZ" signature; e_lfanew at 0x3C gives the PE header's offset.
    if (!mz || *mz != 0x5A4D) return ByteReader::failAt(0, "不是可执行文件：缺少 MZ 文件头");
    if (auto s = r.seek(0x3C); !s) return std::unexpected(s.error());
    auto peAt = r.u32();
    if (!peAt) return std::unexpected(peAt.error());
    if (auto s = r.seek(*peAt); !s) return ByteReader::failAt(*peAt, "PE 文件头位置超出文件");
    auto sig = r.u32();
    // The PE signature is "PE" followed by two NUL bytes.
    if (!sig || *sig != 0x00004550)
        return ByteReader::failAt(*peAt, "不是可执行文件：缺少 PE 签名");

    PeImage pe;
    pe.fileSize = image.size();
    auto machine = r.u16();
    auto count = r.u16();
    if (!machine || !count) return ByteReader::failAt(*peAt, "PE 文件头不完整");
    // Skips TimeDateStamp, PointerToSymbolTable and NumberOfSymbols; the skip(2) after
    // SizeOfOptionalHeader passes Characteristics.
    if (auto s = r.skip(12); !s) return std::unexpected(s.error());
    auto optionalSize = r.u16();
    if (!optionalSize || !r.skip(2)) return ByteReader::failAt(*peAt, "PE 文件头不完整");
    const std::size_t optionalAt = r.position();
    auto magic = r.u16();
    // Magic 0x10B marks a PE32 optional header, so PE32+ images are refused.
    if (!magic || *magic != 0x10B) return ByteReader::failAt(optionalAt, "不是 32 位 PE 映像");
    // 32 bytes reach through ImageBase at offset 28, the last field read without the longer
    // header.
    if (*optionalSize < 32) return ByteReader::failAt(optionalAt, "PE 可选头太短");
    if (auto s = r.seek(optionalAt + 16); !s) return std::unexpected(s.error());
    auto entry = r.u32();
    if (!entry) return std::unexpected(entry.error());
    if (auto s = r.seek(optionalAt + 28); !s) return std::unexpected(s.error());
    auto base = r.u32();
    if (!base) return std::unexpected(base.error());
    pe.entryPointRva = *entry;
    pe.imageBase = *base;
    pe.peHeaderOffset = *peAt;
    pe.optionalHeaderOffset = optionalAt;
    // The section table follows the optional header by its declared size, not by the fields
    // actually read.
    pe.sectionTableOffset = optionalAt + *optionalSize;
    if (*optionalSize >= 96) {
        // This reader ends at the optional header's declared end, or the file's end if that comes
        // first, so no field is read from beyond it.
        ByteReader o(image.subspan(0, std::min(image.size(), optionalAt + *optionalSize)));
        // Offset 32 holds SectionAlignment and 36 FileAlignment; 56, 60 and 64 hold SizeOfImage,
        // SizeOfHeaders and CheckSum; 92 holds NumberOfRvaAndSizes.
        if (auto s = o.seek(optionalAt + 32); !s)
            return ByteReader::failAt(optionalAt, "PE 可选头不完整");
        const auto sectionAlignment = o.u32();
        const auto fileAlignment = o.u32();
        if (auto s = o.seek(optionalAt + 56); !s)
            return ByteReader::failAt(optionalAt, "PE 可选头不完整");
        const auto sizeOfImage = o.u32();
        const auto sizeOfHeaders = o.u32();
        const auto checkSum = o.u32();
        if (auto s = o.seek(optionalAt + 92); !s)
            return ByteReader::failAt(optionalAt, "PE 可选头不完整");
        const auto directoryCount = o.u32();
        if (!sectionAlignment || !fileAlignment || !sizeOfImage || !sizeOfHeaders || !checkSum ||
            !directoryCount) {
            return ByteReader::failAt(optionalAt, "PE 可选头不完整");
        }
        pe.sectionAlignment = *sectionAlignment;
        pe.fileAlignment = *fileAlignment;
        pe.sizeOfImage = *sizeOfImage;
        pe.sizeOfHeaders = *sizeOfHeaders;
        pe.checkSum = *checkSum;
        // Only the entries the optional header really holds.
        const std::size_t room = (*optionalSize - 96u) / 8u;
        for (std::size_t i = 0; i < std::min<std::size_t>(*directoryCount, room); ++i) {
            const auto rva = o.u32();
            const auto size = o.u32();
            // A directory entry cut short ends the list without failing.
            if (!rva || !size) break;
            pe.directories.push_back({*rva, *size});
        }
    }

    if (auto s = r.seek(optionalAt + *optionalSize); !s)
        return ByteReader::failAt(optionalAt, "节表位置超出文件");
    // Each 40-byte header holds an 8-byte name, then VirtualSize, VirtualAddress, SizeOfRawData
    // and PointerToRawData, 12 skipped bytes, and Characteristics.
    for (std::uint16_t i = 0; i < *count; ++i) {
        const std::size_t at = r.position();
        auto name = r.bytes(8);
        auto vsize = r.u32();
        auto vaddr = r.u32();
        auto rsize = r.u32();
        auto roff = r.u32();
        const bool skipped = r.skip(12).has_value();
        auto characteristics = r.u32();
        if (!name || !vsize || !vaddr || !rsize || !roff || !skipped || !characteristics) {
            return ByteReader::failAt(at, "节表不完整");
        }
        PeSection s;
        s.name.assign(name->begin(), name->end());
        // The name stops at its first NUL; an 8-character name has none.
        s.name.erase(std::find(s.name.begin(), s.name.end(), '\0'), s.name.end());
        s.virtualSize = *vsize;
        s.virtualAddress = *vaddr;
        s.rawSize = *rsize;
        s.rawOffset = *roff;
        s.characteristics = *characteristics;
        pe.sections.push_back(std::move(s));
    }
    return pe;
}

std::uint32_t peChecksum(std::span<const std::uint8_t> image) {
    // If the headers cannot be read, field stays at the image size and no bytes are skipped.
    std::size_t field = image.size();
    if (auto pe = readPeImage(image); pe && pe->optionalHeaderOffset != 0)
        field = pe->optionalHeaderOffset + kCheckSumField;
    std::uint64_t sum = 0;
    // Little-endian 16-bit words are summed, with the carry folded back after each; a lone last
    // byte counts as a low byte.
    for (std::size_t i = 0; i < image.size(); i += 2) {
        if (i >= field && i < field + 4) continue;
        std::uint32_t word = image[i];
        if (i + 1 < image.size()) word |= static_cast<std::uint32_t>(image[i + 1]) << 8;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // A final fold, then the file length added, gives the checksum.
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + image.size());
}

Expected<void> checkPeLayout(std::span<const std::uint8_t> image) {
    auto pe = readPeImage(image);
    if (!pe) return std::unexpected(pe.error());
    const auto bad = [](const std::string& what) {
        return fail(Error::Code::Format, "PE 文件头不一致：" + what);
    };
    // The table ends 40 bytes per section after its offset; a zero SizeOfHeaders skips this check.
    const std::size_t tableEnd = pe->sectionTableOffset + kSectionHeaderSize * pe->sections.size();
    if (pe->sizeOfHeaders != 0 && tableEnd > pe->sizeOfHeaders) return bad("节表超出文件头");
    std::uint64_t previousEnd = 0;
    for (const PeSection& s : pe->sections) {
        // Each section must start at or after the aligned end of the one before it.
        if (s.virtualAddress < previousEnd)
            return bad("节 " + s.name + " 的地址与前一节重叠或顺序颠倒");
        // The extent is the virtual size, or the raw size when that is zero, rounded up to
        // SectionAlignment: 0x1234 with alignment 0x1000 becomes 0x2000.
        std::uint64_t extent = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
        if (pe->sectionAlignment > 1)
            extent =
                (extent + pe->sectionAlignment - 1) / pe->sectionAlignment * pe->sectionAlignment;
        previousEnd = std::uint64_t{s.virtualAddress} + extent;
        // A section with no raw data is not checked against the file size.
        if (s.rawSize != 0 && std::uint64_t{s.rawOffset} + s.rawSize > image.size())
            return bad("节 " + s.name + " 的数据超出文件");
    }
    if (pe->sizeOfImage != 0 && !pe->sections.empty()) {
        const PeSection& last = pe->sections.back();
        // The last section counts at least 1 byte, so even a zero-sized one must start below
        // SizeOfImage.
        if (std::uint64_t{last.virtualAddress} + std::max(last.virtualSize, 1u) > pe->sizeOfImage)
            return bad("SizeOfImage 没有包含最后一节");
    }
    // A zero checksum is accepted as unset.
    if (pe->checkSum != 0 && pe->checkSum != peChecksum(image)) return bad("校验和不符");
    return {};
}

}  // namespace varnelle::formdata
