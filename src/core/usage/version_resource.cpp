/*
 * Finds VS_VERSION_INFO blocks by scanning a byte range for the UTF-16LE key, then walks each
 * block's node tree. The walk records the file offset of every key, and the byte range and key of
 * every text value. find sorts the value ranges by start so keyOf can binary-search them, while
 * isKey uses a hash set. Every read stays inside the range and inside each node's own length.
 */
#include "usage/version_resource.hpp"

#include <algorithm>
#include <string_view>

namespace varnelle::usage {

namespace {

// The root block is depth 0. Deeper nodes are skipped, which bounds the recursion.
constexpr int kMaxDepth = 4;  // VS_VERSION_INFO > StringFileInfo > table > string

std::uint16_t u16At(std::span<const std::uint8_t> image, std::size_t at) {
    return static_cast<std::uint16_t>(image[at] | (image[at + 1] << 8));
}

std::size_t align4(std::size_t at) {
    return (at + 3) & ~std::size_t{3};
}

}  // namespace

VersionResource VersionResource::find(std::span<const std::uint8_t> image, std::size_t begin,
                                      std::size_t end) {
    VersionResource found;
    end = std::min(end, image.size());
    static constexpr std::u16string_view kSignature = u"VS_VERSION_INFO";
    const std::size_t signatureBytes = kSignature.size() * 2;
    // A key sits 6 bytes past its node's start, after wLength, wValueLength and wType, at an even
    // offset. The scan starts there, rounded to even, and a match at at is parsed as a node
    // beginning at at - 6.
    for (std::size_t at = begin + 6 + (begin & 1); at + signatureBytes <= end; at += 2) {
        bool match = true;
        for (std::size_t i = 0; i < kSignature.size() && match; ++i) {
            match = u16At(image, at + 2 * i) == kSignature[i];
        }
        if (match) found.parseNode(image, at - 6, end, 0);
    }
    std::sort(found.values_.begin(), found.values_.end());
    return found;
}

// One node: wLength, wValueLength, wType, the key (UTF-16, NUL-terminated), padding to
// four bytes, the value, padding, the children.
void VersionResource::parseNode(std::span<const std::uint8_t> image, std::size_t at,
                                std::size_t end, int depth) {
    if (depth > kMaxDepth || at + 6 > end) return;
    const std::size_t length = u16At(image, at);
    const std::size_t valueLength = u16At(image, at + 2);
    const bool textValue = u16At(image, at + 4) == 1;
    if (length < 6 || length > end - at) return;
    const std::size_t nodeEnd = at + length;
    std::size_t p = at + 6;
    // The key's offset is recorded before the key is read, so even a node cut off inside its key
    // counts as a key.
    keys_.insert(p);
    std::u16string key;
    while (p + 2 <= nodeEnd && u16At(image, p) != 0) {
        key += static_cast<char16_t>(u16At(image, p));
        p += 2;
    }
    if (p + 2 > nodeEnd) return;
    // Steps over the NUL and pads. A 15-character key at 0x106 has its NUL at 0x124, and the value
    // starts at align4(0x126) = 0x128.
    p = align4(p + 2);
    if (textValue && valueLength > 0) {
        // A string: its value fills the rest of the node. Some linkers count the value in
        // bytes instead of characters, so the length is not trusted.
        if (p < nodeEnd) values_.emplace_back(p, nodeEnd, std::move(key));
        return;
    }
    if (!textValue && valueLength > 0) {
        // A binary value that overruns its node ends the walk. Otherwise the children start after
        // the value, padded to four bytes.
        if (p > nodeEnd || valueLength > nodeEnd - p) return;
        p = align4(p + valueLength);
    }
    while (p + 6 <= nodeEnd) {
        const std::size_t childLength = u16At(image, p);
        if (childLength < 6) return;
        parseNode(image, p, nodeEnd, depth + 1);
        p = align4(p + childLength);
    }
}

bool VersionResource::isValue(std::size_t byteOffset) const {
    return keyOf(byteOffset).has_value();
}

// upper_bound finds the first value starting after byteOffset, and the entry before it is the only
// one tested. For a value at [0x200, 0x220), offset 0x210 returns its key and 0x220 returns
// nullopt.
std::optional<std::u16string> VersionResource::keyOf(std::size_t byteOffset) const {
    auto it = std::upper_bound(values_.begin(), values_.end(), byteOffset,
                               [](std::size_t at, const auto& v) { return at < std::get<0>(v); });
    if (it == values_.begin()) return std::nullopt;
    --it;
    if (byteOffset < std::get<0>(*it) || byteOffset >= std::get<1>(*it)) return std::nullopt;
    return std::get<2>(*it);
}

}  // namespace varnelle::usage
