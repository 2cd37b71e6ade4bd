#include "scan/scan_run.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "formdata/deep_scan.hpp"
#include "project/file_ops.hpp"
#include "scan/font_scan.hpp"
#include "scan/form_strings_scan.hpp"
#include "scan/unicode_strings_scan.hpp"

namespace varnelle {

namespace {

#ifdef _WIN32
// On Windows the Unicode scan leaves the target with the archive attribute alone.
void resetAttributes(const std::filesystem::path& target) {
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_ARCHIVE);
}
#else
// Elsewhere the user's file is only read: nothing of it changes.
void resetAttributes(const std::filesystem::path&) {}
#endif

// Hands rows on in the batches the pattern scans use.
template <typename Row, typename Sink>
void deliver(std::vector<Row>&& rows, Sink&& sink) {
    for (std::size_t at = 0; at < rows.size(); at += kScanBatchRows) {
        const auto end = std::min(rows.size(), at + kScanBatchRows);
        sink(std::vector<Row>(std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(at)),
                              std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(end))));
    }
}

}  // namespace

void runScan(const std::filesystem::path& target, ScanObserver& observer, const std::atomic<bool>* stop,
             ScanOptions options) {
    auto controlFor = [&](ScanPhase phase) {
        ScanControl c;
        c.stop = stop;
        c.progress = [&observer, phase](std::uint64_t done, std::uint64_t total) {
            observer.progress(phase, done, total);
        };
        return c;
    };

    const auto stopRequested = [stop] { return stop != nullptr && stop->load(std::memory_order_relaxed); };

    observer.status(ScanText::kAsciiStatus);
    auto image = readFileImage(target);
    std::optional<DeepScanResult> deep;
    if (image && options.deep && !stopRequested()) {
        auto scanned = deepScan(image->bytes());
        if (scanned) {
            deep = std::move(*scanned);
        } else {
            observer.message(deepScanFallbackMessage(scanned.error()));
        }
    }
    if (deep) {
        if (const auto skipped = skippedFormsMessage(deep->skippedForms); !skipped.empty()) observer.message(skipped);
        deliver(std::move(deep->ascii), [&](std::vector<AsciiEntry>&& rows) { observer.asciiRows(std::move(rows)); });
        observer.progress(ScanPhase::Ascii, image->bytes().size(), image->bytes().size());
    } else if (image) {
        scanFormStrings(image->bytes(), controlFor(ScanPhase::Ascii),
                        [&](std::vector<AsciiEntry>&& rows) { observer.asciiRows(std::move(rows)); });
    } else if (image.error().code == Error::Code::TooLarge) {
        observer.message(image.error().describe());
    } else {
        observer.message(ScanText::kTargetBusy);
    }

    observer.status(ScanText::kUnicodeStatus);
    std::error_code ec;
    if (!std::filesystem::exists(target, ec)) {
        observer.message(ScanText::kTargetMissing);
    } else {
        resetAttributes(target);
        observer.clearUnicode();
        // A file that exists but could not be read has been reported by the first scan.
        if (image) {
            scanUnicodeStrings(image->bytes(), controlFor(ScanPhase::Unicode),
                               [&](std::vector<UnicodeEntry>&& rows) { observer.unicodeRows(std::move(rows)); });
        }
    }

    observer.status(ScanText::kFontStatus);
    if (deep) {
        if (!stopRequested()) {
            deliver(std::move(deep->fonts), [&](std::vector<FontEntry>&& rows) { observer.fontRows(std::move(rows)); });
        }
    } else if (image) {
        scanFonts(image->bytes(), controlFor(ScanPhase::Font),
                  [&](std::vector<FontEntry>&& rows) { observer.fontRows(std::move(rows)); });
    }
}

}  // namespace varnelle
