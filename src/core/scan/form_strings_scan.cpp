#include "scan/form_strings_scan.hpp"

#include <cstring>
#include <optional>

#include "formdata/byte_reader.hpp"

namespace varnelle {
namespace {

constexpr bool isTextByte(std::uint8_t b) { return (b >= 0x20 && b <= 0x7E) || b == 0x0D || b == 0x0A; }

class FormStringsScanner {
public:
    FormStringsScanner(std::span<const std::uint8_t> image, const RowBatchSink<AsciiEntry>& sink)
        : image_(image), sink_(sink) {}

    ~FormStringsScanner() { flush(); }
    FormStringsScanner(const FormStringsScanner&) = delete;
    FormStringsScanner& operator=(const FormStringsScanner&) = delete;

    // Parses the candidates that start in [start, end) under block number `block`.
    void parseSpan(std::size_t start, std::size_t end, std::uint32_t block) {
        std::size_t pos = start;
        const std::uint8_t* base = image_.data();
        while (pos < end) {
            const void* ff = std::memchr(base + pos, 0xFF, end - pos);
            if (ff == nullptr) return;
            pos = parseCandidate(static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - base) + 1, block);
        }
    }

    void flush() {
        if (!batch_.empty()) {
            sink_(std::move(batch_));
            batch_.clear();
        }
    }

private:
    // `pos` is just after the record mark. Returns where the parse goes on; a field cut off
    // by the end of the image ends the walk (the image's size).
    std::size_t parseCandidate(std::size_t pos, std::uint32_t block) {
        const std::size_t end = image_.size();
        formdata::ByteReader r(image_);
        if (!r.seek(pos)) return end;
        auto kind = r.u8();
        if (kind && *kind == 0xFF) kind = r.u8();  // the second record mark is skipped once
        if (!kind) return end;
        if (*kind < 1 || *kind > 9) return r.position();
        if (!r.skip(4)) return end;
        const auto selector = r.u8();
        if (!selector || (*selector == 0 && !r.skip(1))) return end;
        const auto nameLength = r.u8();
        if (!nameLength || !r.skip(1)) return end;
        if (*nameLength == 0) return r.position();
        const std::size_t nameAt = r.position();
        if (!r.skip(*nameLength) || !r.skip(3)) return end;
        const std::size_t offset = r.position();
        const auto low = r.u8();
        const auto high = r.u8();
        if (!low || !high) return end;
        const std::uint32_t length = *low + (*high == 1 ? 256u : 0u);
        if (length == 0) return r.position();
        const std::size_t textAt = r.position();
        for (std::uint32_t i = 0; i < length; ++i) {
            const auto b = r.u8();
            if (!b) return end;
            if (!isTextByte(*b)) return r.position();  // the refused byte is consumed
        }
        AsciiEntry row;
        row.offset = offset;
        row.original.assign(reinterpret_cast<const char*>(image_.data() + textAt), length);
        row.translation = row.original;
        row.controlName.assign(reinterpret_cast<const char*>(image_.data() + nameAt), *nameLength);
        row.block = block;
        row.originalLength = length;
        row.currentLength = length;
        batch_.push_back(std::move(row));
        if (batch_.size() >= kScanBatchRows) flush();
        return r.position();
    }

    std::span<const std::uint8_t> image_;
    const RowBatchSink<AsciiEntry>& sink_;
    std::vector<AsciiEntry> batch_;
};

}  // namespace

void scanFormStrings(std::span<const std::uint8_t> image, const ScanControl& control,
                     const RowBatchSink<AsciiEntry>& sink) {
    FormStringsScanner scanner(image, sink);
    const std::size_t size = image.size();
    const std::uint8_t* base = image.data();
    std::size_t blockStart = 0;
    std::uint32_t block = 0;
    std::size_t nextProgress = kScanProgressStep;

    // The walk: the current byte moves forward one at a time; an AA takes the five bytes
    // after it, which are not examined again whether or not they complete a mark. The
    // walk stops at the last byte, which is never examined.
    std::size_t cur = 0;
    while (size > 0 && cur < size - 1) {
        const void* found = std::memchr(base + cur, 0xAA, size - 1 - cur);
        if (found == nullptr) break;
        const std::size_t aa = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - base);
        if (aa + 5 >= size) break;  // a mark cut off by the end of the file
        if (std::memcmp(base + aa + 1, BlockMark + 1, 5) == 0) {
            ++block;
            scanner.parseSpan(blockStart, aa + 6, block);
            blockStart = aa + 6;
        }
        cur = aa + 6;
        if (control.stopRequested()) return;
        if (cur >= nextProgress && control.progress) {
            control.progress(cur, size);
            nextProgress = cur + kScanProgressStep;
        }
    }
    if (control.stopRequested()) return;
    ++block;
    scanner.parseSpan(blockStart, size, block);
    if (control.progress) control.progress(size, size);
}

std::vector<AsciiEntry> scanFormStrings(std::span<const std::uint8_t> image, const ScanControl& control) {
    std::vector<AsciiEntry> rows;
    scanFormStrings(image, control, [&](std::vector<AsciiEntry>&& batch) {
        rows.insert(rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    });
    return rows;
}

}  // namespace varnelle
