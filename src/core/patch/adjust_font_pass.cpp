#include "patch/adjust_font_pass.hpp"

#include <algorithm>
#include <string>

#include "tables/font_size_table.hpp"

namespace varnelle {

std::optional<std::size_t> findHeaderSignature(std::span<const std::uint8_t> image) {
    std::size_t i = 1;
    while (i < image.size()) {
        if (image[i] != 'V') {
            ++i;
            continue;
        }
        if (image.size() - i < 4) return std::nullopt;
        if (image[i + 1] == 'B' && image[i + 2] == '5' && image[i + 3] == '!') return i;
        i += 4;
    }
    return std::nullopt;
}

namespace {
// Writes the name and one zero byte, so that a shorter name never leaves the tail of a
// longer earlier one behind it.
void writeName(std::span<std::uint8_t> image, std::size_t at, std::string_view name) {
    auto* p = std::copy(name.begin(), name.end(), image.data() + at);
    *p = 0;
}
}  // namespace

Expected<FontPassOutcome> adjustFontPass(std::span<std::uint8_t> image, std::span<const FontEntry> rows,
                                         const FontPassSettings& s) {
    if (rows.empty()) return FontPassOutcome::NoFonts;
    for (const auto& row : rows) {
        if (row.offset > image.size() || image.size() - row.offset < 8) {
            return fail(Error::Code::Format, "字体记录超出工作副本的范围", "偏移量 " + std::to_string(row.offset));
        }
    }
    for (const auto& row : rows) {
        auto* rec = image.data() + row.offset;
        rec[0] = s.charsetByte;
        if (row.changeStyle && row.newStyle) rec[2] = *row.newStyle;
        if (row.changeSize) {
            if (const auto bytes = fontSizeBytes(row.newSize)) std::copy(bytes->begin(), bytes->end(), rec + 5);
        }
    }
    const auto sig = findHeaderSignature(image);
    const std::size_t end = s.fallback ? kBackupLanguageDllField + 2 : kLanguageDllField + s.languageDll.size() + 1;
    if (!sig || image.size() - *sig < std::max(end, kLanguageDllField + s.languageDll.size() + 1)) {
        return FontPassOutcome::NoSignature;
    }
    writeName(image, *sig + kLanguageDllField, s.languageDll);
    if (s.fallback) writeName(image, *sig + kBackupLanguageDllField, "*");
    return FontPassOutcome::Adjusted;
}

}  // namespace varnelle
