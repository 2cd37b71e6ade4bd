#include "formdata/vb_header.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formdata/byte_reader.hpp"

namespace varnelle::formdata {

namespace {

constexpr std::size_t kHeaderSize = 0x68;

std::vector<std::size_t> findAll(std::span<const std::uint8_t> image,
                                 std::span<const std::uint8_t> what) {
    // The whole file is searched at every open, so the search runs at memory speed: memchr
    // finds the candidates for the first byte, memcmp checks the rest.
    std::vector<std::size_t> hits;
    if (what.empty() || image.size() < what.size()) return hits;
    const std::size_t last = image.size() - what.size();
    std::size_t at = 0;
    while (at <= last) {
        const void* found = std::memchr(image.data() + at, what[0], last + 1 - at);
        if (found == nullptr) break;
        const auto hit = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - image.data());
        if (std::memcmp(image.data() + hit, what.data(), what.size()) == 0) hits.push_back(hit);
        at = hit + 1;
    }
    return hits;
}

std::array<std::uint8_t, 5> pushOf(std::uint32_t va) {
    return {0x68, static_cast<std::uint8_t>(va), static_cast<std::uint8_t>(va >> 8),
            static_cast<std::uint8_t>(va >> 16), static_cast<std::uint8_t>(va >> 24)};
}

bool entryPushes(std::span<const std::uint8_t> image, const PeImage& pe, std::uint32_t va) {
    const std::uint64_t entryVa = std::uint64_t{pe.imageBase} + pe.entryPointRva;
    if (entryVa > 0xFFFFFFFFu) return false;
    const auto at = pe.fileOffset(static_cast<std::uint32_t>(entryVa), 5);
    if (!at) return false;
    const auto expected = pushOf(va);
    return std::equal(expected.begin(), expected.end(),
                      image.begin() + static_cast<std::ptrdiff_t>(*at));
}

std::string fixedField(std::span<const std::uint8_t> field) {
    std::string s(field.begin(), field.end());
    s.erase(std::find(s.begin(), s.end(), '\0'), s.end());
    return s;
}

// A NUL-terminated project string at `relative` bytes from the signature; empty when
// the offset is zero, outside the file or the string has no terminator.
std::string projectString(std::span<const std::uint8_t> image, std::size_t signature,
                          std::uint32_t relative) {
    if (relative == 0 || relative >= image.size() - signature) return {};
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(signature + relative);
    const auto nul = std::find(from, image.end(), std::uint8_t{0});
    if (nul == image.end()) return {};
    return std::string(from, nul);
}

}  // namespace

Expected<VbHeader> readVbHeader(std::span<const std::uint8_t> image, const PeImage& pe) {
    static constexpr std::array<std::uint8_t, 4> kSignature = {'V', 'B', '5', '!'};
    const auto hits = findAll(image, kSignature);
    if (hits.empty()) return fail(Error::Code::Format, "找不到 VB 程序头（VB5!）");

    VbHeader h;
    if (hits.size() == 1) {
        h.offset = hits.front();
    } else {
        // Several signatures: only the one the entry point pushes is certain.
        const auto pushed = std::find_if(hits.begin(), hits.end(), [&](std::size_t at) {
            const auto va = pe.virtualAddress(at);
            return va && entryPushes(image, pe, *va);
        });
        if (pushed == hits.end()) {
            return fail(Error::Code::Format, "文件中有 " + std::to_string(hits.size()) +
                                                 " 个 VB 程序头（VB5!），无法确定哪一个有效");
        }
        h.offset = *pushed;
    }
    // The header's address must lead back to the signature with room for the whole
    // header: with overlapping sections it may lead elsewhere, and the header would be
    // checked in one place and read in another.
    const auto va = pe.virtualAddress(h.offset);
    if (!va || pe.fileOffset(*va, kHeaderSize) != h.offset) {
        return ByteReader::failAt(h.offset, "VB 程序头不在文件的节数据中");
    }
    h.va = *va;

    ByteReader file(image);
    const auto seek = file.seek(h.offset);
    const auto header = seek ? file.bytes(kHeaderSize) : std::unexpected(seek.error());
    if (!header) return ByteReader::failAt(h.offset, "VB 程序头超出文件");
    ByteReader r(*header, h.offset);
    // The span holds exactly kHeaderSize bytes, so these reads cannot fail.
    (void)r.skip(4);
    h.runtimeBuild = r.u16().value();
    h.languageDll = fixedField(r.bytes(VbHeader::kLanguageDllFieldWidth).value());
    h.backupLanguageDll = fixedField(r.bytes(VbHeader::kLanguageDllFieldWidth).value());
    h.runtimeRevision = r.u16().value();
    h.languageLcid = r.u32().value();
    h.backupLanguageLcid = r.u32().value();
    (void)r.seek(h.offset + 0x44);
    h.guiCount = r.u16().value();
    h.externalCount = r.u16().value();
    (void)r.seek(h.offset + 0x4C);
    h.guiTableVa = r.u32().value();
    (void)r.seek(h.offset + 0x58);
    h.projectDescription = projectString(image, h.offset, r.u32().value());
    h.projectExeName = projectString(image, h.offset, r.u32().value());
    h.projectHelpFile = projectString(image, h.offset, r.u32().value());
    h.projectName = projectString(image, h.offset, r.u32().value());

    h.entryPushesHeader = entryPushes(image, pe, h.va);
    const auto push = pushOf(h.va);
    h.headerVaPushed = h.entryPushesHeader || !findAll(image, push).empty();
    return h;
}

}  // namespace varnelle::formdata
