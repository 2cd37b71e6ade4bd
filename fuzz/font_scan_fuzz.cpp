// Feeds arbitrary bytes to the scan: it must never read outside the image or crash,
// and every row must describe bytes that lie inside the image.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "scan/font_scan.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    for (const auto& row : varnelle::scanFonts(image)) {
        if (row.offset >= size) std::abort();
    }
    return 0;
}
