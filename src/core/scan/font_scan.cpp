#include "scan/font_scan.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "tables/font_size_table.hpp"

namespace varnelle {

namespace {

// The face name after a descriptor's four size bytes: a length byte, then the name. Empty
// when it runs past the image or holds control bytes (the match was no real descriptor,
// or not one followed by its name).
std::string faceAfter(const std::uint8_t* base, std::size_t size, std::size_t sizeBytes) {
    const std::size_t lengthAt = sizeBytes + 4;
    if (lengthAt >= size) return {};
    const std::size_t n = base[lengthAt];
    if (n > size - lengthAt - 1) return {};
    const auto* first = base + lengthAt + 1;
    if (std::any_of(first, first + n, [](std::uint8_t b) { return b < 0x20 || b == 0x7F; }))
        return {};
    return std::string(reinterpret_cast<const char*>(first), n);
}

}  // namespace

void scanFonts(std::span<const std::uint8_t> image, const ScanControl& control,
               const RowBatchSink<FontEntry>& sink) {
    const std::uint8_t* base = image.data();
    const std::size_t size = image.size();
    std::vector<FontEntry> batch;
    std::size_t nextProgress = kScanProgressStep;
    auto flush = [&] {
        if (!batch.empty()) {
            sink(std::move(batch));
            batch.clear();
        }
    };

    std::size_t pos = 0;
    while (pos < size) {
        const void* found = std::memchr(base + pos, 0x01, size - pos);
        if (found == nullptr) break;
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - base) + 1;
        const std::size_t offset = pos;
        // A candidate cut off by the end of the file is incomplete: none of its bytes can
        // start a complete descriptor either, so the walk ends.
        if (size - pos < 2) break;
        const std::uint8_t charsetHigh = base[pos + 1];
        pos += 2;
        if (charsetHigh == 0x00) {
            if (size - pos < 3) break;
            const std::uint8_t style = base[pos];
            const unsigned weight = base[pos + 1] | (base[pos + 2] << 8);
            pos += 1;  // the style byte is consumed either way
            if (weight == 400 || weight == 700 || weight == 300) {
                pos += 2;
                if (size - pos < 3) break;
                const auto number = fontSizeNumber(base[pos], base[pos + 1], base[pos + 2]);
                pos += 3;
                if (number) {
                    FontEntry row;
                    row.offset = offset;
                    row.originalStyle = fontStyleFromByte(style);
                    row.newStyle = row.originalStyle;
                    row.originalSize = *number;
                    row.changeSize = row.hasDialogSize();
                    row.face = faceAfter(base, size, pos - 3);
                    batch.push_back(row);
                    if (batch.size() >= kScanBatchRows) flush();
                }
            }
        }
        if (control.stopRequested()) {
            flush();
            return;
        }
        if (pos >= nextProgress && control.progress) {
            control.progress(pos, size);
            nextProgress = pos + kScanProgressStep;
        }
    }
    flush();
    if (control.progress) control.progress(size, size);
}

std::vector<FontEntry> scanFonts(std::span<const std::uint8_t> image, const ScanControl& control) {
    std::vector<FontEntry> rows;
    scanFonts(image, control, [&](std::vector<FontEntry>&& batch) {
        rows.insert(rows.end(), batch.begin(), batch.end());
    });
    return rows;
}

}  // namespace varnelle
