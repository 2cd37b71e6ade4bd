/*
 * Works out which bytes of a working copy the in-place writers may have changed, and checks that
 * nothing else differs from the program. addRowRanges turns table rows into ranges. addModelRanges
 * adds the controls' bounds fields, deep-scan rows and the VB header's language DLL fields. merged
 * sorts the ranges and joins them. checkWorkingCopyOf compares first against the model's ranges
 * and only rescans the whole program when that fails. checkWorkingCopyMatches then walks the gaps
 * between the merged ranges, which must be sorted for that walk to cover each gap once.
 */
#include "patch/working_copy_check.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "formdata/deep_scan.hpp"
#include "formdata/form_edits.hpp"
#include "formdata/vb_header.hpp"
#include "formlayout/control_bounds.hpp"
#include "scan/font_scan.hpp"
#include "scan/form_strings_scan.hpp"
#include "scan/scan_run.hpp"
#include "scan/unicode_strings_scan.hpp"

namespace varnelle {

namespace {

// A font record as the font writer addresses it: charset, version, style, two bytes, size.
constexpr std::uint64_t kFontRecordBytes = 8;

}  // namespace

namespace {

// The places the in-place writers may change for these rows.
void addRowRanges(std::vector<ByteRange>& ranges, std::span<const AsciiEntry> ascii,
                  std::span<const UnicodeEntry> unicode, std::span<const FontEntry> fonts,
                  std::span<const std::uint8_t> bytes) {
    // Each range runs from the row's offset, where its length field starts, to the end of the
    // original text behind that field, so both the field and the text count as writable.
    for (const auto& r : ascii)
        ranges.push_back({r.offset, formdata::lengthPrefixedFieldOf(r).textOffset(r.offset) +
                                        r.original.size()});
    for (const auto& r : unicode) {
        // A Unicode row's offset counts 2-byte units. The range takes in the 4 prefix bytes before
        // the text, clamped at 0 near the file's start; offset 50 with 6 original units gives text
        // 100 and the range [96, 112).
        const std::uint64_t text = 2 * r.offset;
        ranges.push_back({text >= 4 ? text - 4 : 0, text + 2 * r.original.size()});
    }
    // A font record with its face name (the font writer may give it a Chinese face).
    for (const auto& r : fonts) {
        std::uint64_t end = r.offset + kFontRecordBytes;
        // Byte 9 of the record holds the face name's length and the name starts at byte 10; offset
        // 200 with byte 209 = 5 gives [200, 215). A record too close to the file's end keeps only
        // its 8 bytes.
        if (r.offset + 10 <= bytes.size()) end = r.offset + 10 + bytes[r.offset + 9];
        ranges.push_back({r.offset, end});
    }
}

}  // namespace

namespace {

// Joins ranges that overlap or touch (begin at or before the previous end): [0,5), [5,9), [20,30)
// become [0,9), [20,30). No input gives no output.
std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::vector<ByteRange> out;
    for (const auto& r : ranges) {
        if (!out.empty() && r.begin <= out.back().end) {
            out.back().end = std::max(out.back().end, r.end);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

void addModelRanges(std::vector<ByteRange>& ranges, std::span<const AsciiEntry> ascii,
                    std::span<const UnicodeEntry> unicode, std::span<const FontEntry> fonts,
                    const Program& target) {
    const auto bytes = target.bytes();
    addRowRanges(ranges, ascii, unicode, fonts, bytes);
    // The controls' Left, Top, Width and Height, which the bounds pass writes.
    if (auto forms = target.forms()) {
        for (const auto& f : formlayout::boundsFields(**forms, bytes))
            ranges.push_back({f.offset, f.offset + f.size});
    }
    // Deep-scan rows add only ASCII and font ranges, since the Unicode list passed is empty.
    if (deepScanApplies(target)) {
        if (auto forms = target.forms()) {
            const auto deep = deepScan(**forms);
            addRowRanges(ranges, deep.ascii, {}, deep.fonts, bytes);
        }
    }
    // One range from the language DLL field to the end of the backup field, covering both fields
    // and any bytes between them.
    if (const auto& h = target.header()) {
        ranges.push_back({h->offset + formdata::VbHeader::kLanguageDllField,
                          h->offset + formdata::VbHeader::kBackupLanguageDllField +
                              formdata::VbHeader::kLanguageDllFieldWidth});
    }
}

}  // namespace

std::vector<ByteRange> modelWritableRanges(std::span<const AsciiEntry> ascii,
                                           std::span<const UnicodeEntry> unicode,
                                           std::span<const FontEntry> fonts,
                                           const Program& target) {
    std::vector<ByteRange> ranges;
    addModelRanges(ranges, ascii, unicode, fonts, target);
    return merged(std::move(ranges));
}

std::vector<ByteRange> writableRanges(std::span<const AsciiEntry> ascii,
                                      std::span<const UnicodeEntry> unicode,
                                      std::span<const FontEntry> fonts, const Program& target) {
    const auto bytes = target.bytes();
    std::vector<ByteRange> ranges;
    addModelRanges(ranges, ascii, unicode, fonts, target);
    // The scanned rows are measured against the same bytes as the table rows, so their font face
    // lengths come from the target.
    addRowRanges(ranges, scanFormStrings(bytes), scanUnicodeStrings(bytes), scanFonts(bytes),
                 bytes);
    return merged(std::move(ranges));
}

Expected<void> checkWorkingCopyOf(const Program& target, std::span<const std::uint8_t> working,
                                  std::span<const AsciiEntry> ascii,
                                  std::span<const UnicodeEntry> unicode,
                                  std::span<const FontEntry> fonts) {
    const auto model = modelWritableRanges(ascii, unicode, fonts, target);
    // When the model's ranges already explain every difference, or the sizes differ (which the
    // second check would reject the same way), the first verdict stands and nothing is scanned.
    if (auto same = checkWorkingCopyMatches(target.bytes(), working, model);
        same || target.bytes().size() != working.size())
        return same;
    return checkWorkingCopyMatches(target.bytes(), working,
                                   writableRanges(ascii, unicode, fonts, target));
}

Expected<void> checkWorkingCopyMatches(std::span<const std::uint8_t> target,
                                       std::span<const std::uint8_t> working,
                                       std::span<const ByteRange> writable) {
    if (target.size() != working.size()) {
        return fail(Error::Code::InvalidValue,
                    "工作副本（" + std::to_string(working.size()) + " 字节）与程序（" +
                        std::to_string(target.size()) +
                        " 字节）大小不同，它不是这个程序的副本；未写入任何文件");
    }
    // Returns the first differing offset in [from, to), cut at the target's end. memcmp finds a
    // difference before the byte loop runs, so that loop always stops inside the gap.
    const auto firstDifference = [&](std::uint64_t from,
                                     std::uint64_t to) -> std::optional<std::uint64_t> {
        to = std::min<std::uint64_t>(to, target.size());
        if (from >= to || std::memcmp(target.data() + from, working.data() + from, to - from) == 0)
            return std::nullopt;
        while (target[from] == working[from]) ++from;
        return from;
    };
    std::uint64_t at = 0;
    // Runs once more than there are ranges; the last pass checks from the end of the last range to
    // the file's end. With ranges [10,20), [30,40) and size 50, it compares [0,10), [20,30) and
    // [40,50).
    for (std::size_t i = 0; i <= writable.size(); ++i) {
        const std::uint64_t until = i < writable.size() ? writable[i].begin : target.size();
        if (auto diff = firstDifference(at, until)) {
            return fail(Error::Code::InvalidValue,
                        "工作副本在偏移量 " + std::to_string(*diff) +
                            " 处与程序不同，而那里不是可翻译的字串或字体；它可能是从另一个版本做的"
                            "，或被别的工具改过。未写入任何文件");
        }
        // The maximum keeps `at` from moving back; a range starting before `at` then leaves an
        // empty gap, which counts as no difference.
        if (i < writable.size()) at = std::max(at, writable[i].end);
    }
    return {};
}

}  // namespace varnelle
