#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varnelle::usage {

// Where the keys and the text values of the program's version resources lie. Keys
// ("CompanyName", "StringFileInfo", "040904B0") are names Windows looks up; the values
// are what a user reads in the file's properties.
class VersionResource {
  public:
    // Finds every VS_VERSION_INFO block in `region` (file offsets [begin, end) of `image`).
    [[nodiscard]] static VersionResource find(std::span<const std::uint8_t> image,
                                              std::size_t begin, std::size_t end);

    [[nodiscard]] bool isKey(std::size_t byteOffset) const { return keys_.contains(byteOffset); }
    [[nodiscard]] bool isValue(std::size_t byteOffset) const;
    // The key of the value at `byteOffset` ("FileVersion"), if it lies in one.
    [[nodiscard]] std::optional<std::u16string> keyOf(std::size_t byteOffset) const;

  private:
    void parseNode(std::span<const std::uint8_t> image, std::size_t at, std::size_t end, int depth);

    std::unordered_set<std::size_t> keys_;
    // [begin, end) of each text value, and its key
    std::vector<std::tuple<std::size_t, std::size_t, std::u16string>> values_;
};

}  // namespace varnelle::usage
