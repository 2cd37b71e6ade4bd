#include "patch/write_unicode_pass.hpp"

#include <string>

#include "text/code_page.hpp"

namespace varnelle {

Expected<SkippedEntries> writeUnicodePass(std::span<std::uint8_t> image, std::span<const UnicodeEntry> rows) {
    SkippedEntries skipped;
    for (const auto& row : rows) {
        if (row.isUntranslated()) continue;
        const std::string where = "Unicode 偏移量 " + std::to_string(row.offset);
        auto original = CodePage::toUtf16(row.original);
        auto translation = CodePage::toUtf16(row.translation);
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
        if (row.prefixLength) {
            image[text - 4] = static_cast<std::uint8_t>(*row.prefixLength & 0xFF);
            image[text - 3] = static_cast<std::uint8_t>((*row.prefixLength >> 8) & 0xFF);
        }
        const char16_t fill = row.fill == FillCode::Zero ? u'\0' : u' ';
        for (std::size_t i = 0; i < original->size(); ++i) {
            const char16_t unit = i < translation->size() ? (*translation)[i] : fill;
            image[text + 2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
            image[text + 2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
        }
    }
    return skipped;
}

}  // namespace varnelle
