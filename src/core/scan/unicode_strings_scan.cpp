#include "scan/unicode_strings_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnelle {
namespace {

constexpr std::size_t kMinRun = 4;

constexpr bool isFirst(std::uint16_t w) { return w >= 0x20 && w <= 0x7A; }
constexpr bool isFurther(std::uint16_t w) { return (w >= 0x20 && w <= 0x7D) || w == 0x0D || w == 0x0A; }

std::uint16_t wordAt(const std::uint8_t* base, std::size_t i) {
    return static_cast<std::uint16_t>(base[2 * i] | (base[2 * i + 1] << 8));
}

// The index of the first word at or after `i` (and before `end`) that can start a run.
std::size_t nextFirst(const std::uint8_t* base, std::size_t i, std::size_t end) {
#if defined(__SSE2__)
    // Eight words at a time: (w - 0x20) as unsigned 16-bit must be <= 0x5A.
    const __m128i lo = _mm_set1_epi16(0x20);
    const __m128i span = _mm_set1_epi16(0x5A);
    while (i + 8 <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2 * i));
        const __m128i d = _mm_sub_epi16(v, lo);
        const __m128i over = _mm_subs_epu16(d, span);  // zero exactly where d <= 0x5A
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128()));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
        i += 8;
    }
#endif
    while (i < end && !isFirst(wordAt(base, i))) ++i;
    return i;
}

}  // namespace

void scanUnicodeStrings(std::span<const std::uint8_t> image, const ScanControl& control,
                        const RowBatchSink<UnicodeEntry>& sink) {
    const std::uint8_t* base = image.data();
    const std::size_t words = image.size() / 2;  // a final odd byte is never read
    std::vector<UnicodeEntry> batch;
    std::size_t nextProgress = kScanProgressStep / 2;
    auto flush = [&] {
        if (!batch.empty()) {
            sink(std::move(batch));
            batch.clear();
        }
    };

    std::size_t i = 0;
    while (i < words) {
        i = nextFirst(base, i, words);
        if (i >= words) break;
        const std::size_t start = i++;
        while (i < words && isFurther(wordAt(base, i))) ++i;
        const std::size_t length = i - start;
        if (i < words) ++i;  // the word that ended the run is consumed
        if (length >= kMinRun) {
            UnicodeEntry row;
            row.offset = start;
            row.original.resize(length);
            for (std::size_t k = 0; k < length; ++k) row.original[k] = static_cast<char>(base[2 * (start + k)]);
            row.translation = row.original;
            batch.push_back(std::move(row));
            if (batch.size() >= kScanBatchRows) flush();
        } else {
            // Start again two words after the short run's first word: this re-reads at most
            // its third character and the word that ended it.
            i = start + 2;
        }
        if (control.stopRequested()) {
            flush();
            return;
        }
        if (i >= nextProgress && control.progress) {
            control.progress(2 * i, image.size());
            nextProgress = i + kScanProgressStep / 2;
        }
    }
    flush();
    if (control.progress) control.progress(image.size(), image.size());
}

std::vector<UnicodeEntry> scanUnicodeStrings(std::span<const std::uint8_t> image, const ScanControl& control) {
    std::vector<UnicodeEntry> rows;
    scanUnicodeStrings(image, control, [&](std::vector<UnicodeEntry>&& batch) {
        rows.insert(rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    });
    return rows;
}

}  // namespace varnelle
