#include "patch/write_unicode_pass.hpp"

#include <string>

#include "text/code_page.hpp"

namespace varnelle {

namespace {

std::uint32_t u32At(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Whether the `units` code units at byte `text` are a whole length-prefixed string of the
// program: the 4 bytes before them hold their length in bytes and a zero unit ends them.
// Rows inside a longer string, or in data that only looks like text, are none.
bool isWholePrefixedString(std::span<const std::uint8_t> program, std::uint64_t text,
                           std::size_t units) {
    const std::uint64_t end = text + 2 * std::uint64_t{units};
    if (text < 4 || end + 2 > program.size()) return false;
    return u32At(program, text - 4) == 2 * std::uint64_t{units} && program[end] == 0 &&
           program[end + 1] == 0;
}

}  // namespace

Expected<SkippedEntries> writeUnicodePass(std::span<std::uint8_t> image,
                                          std::span<const UnicodeEntry> rows,
                                          std::span<const std::uint8_t> program,
                                          const CodePage& codePage) {
    SkippedEntries skipped;
    for (const auto& row : rows) {
        if (row.isUntranslated()) continue;
        const std::string where = "Unicode 偏移量 " + std::to_string(row.offset);
        auto original = codePage.toUtf16(row.original);
        auto translation = codePage.toUtf16(row.translation);
        if (!original) return fail(original.error().code, original.error().text, where);
        if (!translation) return fail(translation.error().code, translation.error().text, where);
        if (translation->size() > original->size()) {
            skipped.push_back({SkippedEntry::Table::Unicode, row.offset});
            continue;
        }
        const std::uint64_t text = 2 * row.offset;
        const std::uint64_t place = 2 * original->size();
        if (row.offset > image.size() || text > image.size() || image.size() - text < place ||
            (row.prefixLength && text < 4)) {
            return fail(Error::Code::Format, "Unicode 字串超出工作副本的范围", where);
        }
        // A string the runtime takes at its prefix's word: by default the prefix becomes the
        // translation's own length and a zero unit ends it, so that what the program appends
        // to it follows the translation instead of the padding.
        const bool ownLength =
            !row.prefixLength && isWholePrefixedString(program, text, original->size());
        if (row.prefixLength) {
            image[text - 4] = static_cast<std::uint8_t>(*row.prefixLength & 0xFF);
            image[text - 3] = static_cast<std::uint8_t>((*row.prefixLength >> 8) & 0xFF);
        } else if (ownLength) {
            const auto bytes = static_cast<std::uint32_t>(2 * translation->size());
            for (int i = 0; i < 4; ++i)
                image[text - 4 + i] = static_cast<std::uint8_t>((bytes >> (8 * i)) & 0xFF);
        }
        const char16_t fill = row.fill == FillCode::Zero ? u'\0' : u' ';
        for (std::size_t i = 0; i < original->size(); ++i) {
            char16_t unit = fill;
            if (i < translation->size())
                unit = (*translation)[i];
            else if (ownLength && i == translation->size())
                unit = u'\0';
            image[text + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
            image[text + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
        }
    }
    return skipped;
}

}  // namespace varnelle
