#include "scan/scan_run.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "formdata/deep_scan.hpp"
#include "program/program.hpp"
#include "scan/font_scan.hpp"
#include "scan/form_names.hpp"
#include "scan/form_strings_scan.hpp"
#include "scan/unicode_strings_scan.hpp"
#include "usage/ascii_names.hpp"
#include "usage/constant_classifier.hpp"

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
        sink(std::vector<Row>(
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(at)),
            std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(end))));
    }
}

}  // namespace

void runScan(const Program& program, ScanObserver& observer, const std::atomic<bool>* stop,
             ScanOptions options) {
    auto controlFor = [&](ScanPhase phase) {
        ScanControl c;
        c.stop = stop;
        c.progress = [&observer, phase](std::uint64_t done, std::uint64_t total) {
            observer.progress(phase, done, total);
        };
        return c;
    };
    const auto stopRequested = [stop] {
        return stop != nullptr && stop->load(std::memory_order_relaxed);
    };
    const auto image = program.bytes();

    observer.status(ScanText::kAsciiStatus);
    if (!program.isVbProgram()) observer.message(notVbProgramMessage(program));
    std::optional<DeepScanResult> deep;
    usage::FormNames formNames;
    if (options.deep && program.isVbProgram() && !stopRequested()) {
        auto forms = program.forms();
        if (!forms) {
            observer.message(deepScanFallbackMessage(forms.error()));
        } else if ((*forms)->forms.empty() && (*forms)->problems.empty()) {
            // A program without forms (a class library): the pattern scans are all there is.
        } else {
            deep = deepScan(**forms);
            formNames = formNamesOf(**forms, image);
        }
    }
    if (deep) {
        if (const auto skipped = skippedFormsMessage(deep->skippedForms); !skipped.empty())
            observer.message(skipped);
        if (const auto skipped = skippedControlsMessage(deep->skippedControls); !skipped.empty())
            observer.message(skipped);
        // Names rather than texts (a control's name, a file mask, a number) are left alone.
        usage::markAsciiNames(deep->ascii, formNames);
        deliver(std::move(deep->ascii),
                [&](std::vector<AsciiEntry>&& rows) { observer.asciiRows(std::move(rows)); });
        observer.progress(ScanPhase::Ascii, image.size(), image.size());
    } else {
        scanFormStrings(image, controlFor(ScanPhase::Ascii), [&](std::vector<AsciiEntry>&& rows) {
            usage::markAsciiNames(rows);
            observer.asciiRows(std::move(rows));
        });
    }

    observer.status(ScanText::kUnicodeStatus);
    resetAttributes(program.path());
    observer.clearUnicode();
    // Each constant is classified as it is found: text to translate, or a name the program
    // depends on, which dictionary translation must leave alone.
    const auto classifier = usage::ConstantClassifier::build(image, program.pe());
    usage::ClassificationCounts counts;
    scanUnicodeStrings(
        image, controlFor(ScanPhase::Unicode), [&](std::vector<UnicodeEntry>&& rows) {
            for (auto& row : rows) {
                const auto verdict = classifier.classify(2 * row.offset, row.original);
                // The summary counts what the table shows: a row marked by its shape alone
                // is counted with the names it was marked as.
                counts.add(verdict.doNotTranslate ? usage::ConstantUse::Identifier : verdict.use);
                if (verdict.doNotTranslate) row.status = RowStatus::DoNotTranslate;
                row.usage = verdict.evidence;
            }
            observer.unicodeRows(std::move(rows));
        });

    observer.status(ScanText::kFontStatus);
    if (deep) {
        if (!stopRequested()) {
            deliver(std::move(deep->fonts),
                    [&](std::vector<FontEntry>&& rows) { observer.fontRows(std::move(rows)); });
        }
    } else {
        scanFonts(image, controlFor(ScanPhase::Font),
                  [&](std::vector<FontEntry>&& rows) { observer.fontRows(std::move(rows)); });
    }
    if (!stopRequested())
        observer.summary(classificationSummary(counts.text, counts.identifier, counts.unknown));
}

std::string classificationSummary(std::size_t text, std::size_t identifier, std::size_t unknown) {
    return "Unicode 字串：界面文字 " + std::to_string(text) + " 个，程序使用的名称 " +
           std::to_string(identifier) + " 个（标为不翻译），无法判断 " + std::to_string(unknown) +
           " 个";
}

bool deepScanApplies(const Program& program) {
    if (!program.isVbProgram()) return false;
    const auto forms = program.forms();
    return forms && (!(*forms)->forms.empty() || !(*forms)->problems.empty());
}

void runScan(const std::filesystem::path& target, ScanObserver& observer,
             const std::atomic<bool>* stop, ScanOptions options) {
    auto program = readProgram(target);
    if (!program) {
        observer.status(ScanText::kAsciiStatus);
        std::error_code ec;
        if (program.error().code == Error::Code::TooLarge) {
            observer.message(program.error().describe());
        } else if (!std::filesystem::exists(target, ec)) {
            observer.message(ScanText::kTargetMissing);
        } else {
            observer.message(ScanText::kTargetBusy);
        }
        return;
    }
    runScan(*program, observer, stop, options);
}

}  // namespace varnelle
