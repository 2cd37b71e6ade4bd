/*
 * Computes, prints and reads back the size-plus-hash identity of a file's bytes. text and parse
 * are inverses, so a stored digest compares equal to a fresh digest of the same bytes.
 */
#include "io/file_digest.hpp"

#include <xxhash.h>

#include <charconv>
#include <cstdio>

namespace varnelle {

FileDigest digestOf(std::span<const std::uint8_t> bytes) {
    const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
    return {bytes.size(), h.high64, h.low64};
}

std::string FileDigest::text() const {
    char hex[33];
    // Each half is zero-padded to 16 lower-case digits, always giving 32.
    std::snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return std::to_string(size) + ":" + hex;
}

std::optional<FileDigest> FileDigest::parse(std::string_view text) {
    const auto colon = text.find(':');
    // Exactly 32 characters must follow the colon, and the two halves are taken from fixed places.
    // from_chars also accepts upper-case digits; a part with a sign or stray text is refused.
    if (colon == std::string_view::npos || text.size() != colon + 33) return std::nullopt;
    FileDigest d;
    const auto number = [](std::string_view part, std::uint64_t& out, int base) {
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out, base);
        return ec == std::errc{} && end == part.data() + part.size() && !part.empty();
    };
    if (!number(text.substr(0, colon), d.size, 10) ||
        !number(text.substr(colon + 1, 16), d.high, 16) ||
        !number(text.substr(colon + 17, 16), d.low, 16)) {
        return std::nullopt;
    }
    return d;
}

}  // namespace varnelle
