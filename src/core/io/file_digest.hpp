#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnelle {

// What identifies a file's content: its size and a 128-bit hash of its bytes. Used to tell
// whether a working copy or a backup was made from the target as it is now; it guards
// against mix-ups and stale copies, not against an adversary.
struct FileDigest {
    std::uint64_t size = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    // "<size>:<32 hex digits>".
    [[nodiscard]] std::string text() const;
    [[nodiscard]] static std::optional<FileDigest> parse(std::string_view text);
    friend bool operator==(const FileDigest&, const FileDigest&) = default;
};

[[nodiscard]] FileDigest digestOf(std::span<const std::uint8_t> bytes);

}  // namespace varnelle
