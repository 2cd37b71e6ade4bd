#include "patch/adjust_font_pass.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "formdata/vb_header.hpp"
#include "tables/font_size_table.hpp"

namespace varnelle {

namespace {
// Writes the name and one zero byte, so that a shorter name never leaves the tail of a
// longer earlier one behind it.
void writeName(std::span<std::uint8_t> image, std::size_t at, std::string_view name) {
    auto* p = std::copy(name.begin(), name.end(), image.data() + at);
    *p = 0;
}
// The face name stands behind the record: its u8 length at +9, the name at +10. A shorter
// suggested name is written over it and the rest of the field is filled with zeros: the length
// byte stays, so nothing behind the font moves (a font name ends at its first zero).
void setSuggestedFace(std::span<std::uint8_t> image, std::size_t record, const TargetLanguage& language) {
    if (image.size() - record < 10) return;
    const std::size_t length = image[record + 9];
    if (image.size() - record - 10 < length) return;
    const std::string_view face(reinterpret_cast<const char*>(image.data() + record + 10), length);
    const auto chinese = suggestedFaceFor(face, language);
    if (!chinese || chinese->size() > length) return;
    auto* name = image.data() + record + 10;
    std::fill(std::copy(chinese->begin(), chinese->end(), name), name + length, std::uint8_t{0});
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
        if (row.changeSize && row.newRawSize) {
            // The three low bytes of the u32 size; sizes up to 1600 pt leave the high byte 0.
            for (int i = 0; i < 3; ++i) rec[5 + i] = static_cast<std::uint8_t>(*row.newRawSize >> (8 * i));
        } else if (row.changeSize) {
            if (const auto bytes = fontSizeBytes(row.newSize)) std::copy(bytes->begin(), bytes->end(), rec + 5);
        }
        if (s.chineseFaceNames) setSuggestedFace(image, row.offset, targetLanguage(s.language));
    }
    using formdata::VbHeader;
    const auto sig = s.header;
    const std::size_t end = std::max(s.fallback ? VbHeader::kBackupLanguageDllField + 2 : 0,
                                     VbHeader::kLanguageDllField + s.languageDll.size() + 1);
    if (!sig || *sig > image.size() || image.size() - *sig < end) return FontPassOutcome::NoSignature;
    writeName(image, *sig + VbHeader::kLanguageDllField, s.languageDll);
    if (s.fallback) writeName(image, *sig + VbHeader::kBackupLanguageDllField, "*");
    return FontPassOutcome::Adjusted;
}

}  // namespace varnelle
