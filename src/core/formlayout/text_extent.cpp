/*
 * Estimates pixel extents of text without reading font files, using a fixed table of average
 * character widths per face, a half-em rule for a set of Chinese faces, and a switch that gives
 * the system face for each listed double-byte charset. characterWidth chooses a rule from the
 * face. lineWidth splits the bytes into one- or two-byte characters by the code page's lead bytes
 * and sums characterWidth over them. lineHeight and modelName use the same face test, and
 * drawnFont replaces a face that is not known to carry the font's charset.
 */
#include "formlayout/text_extent.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "formlayout/pixels.hpp"

namespace varnelle::formlayout {

namespace {

// Average character width of common Windows faces, in thousandths of the em.
struct AverageWidth {
    std::string_view face;
    std::int32_t perMille;
};
// Looked up by face name without regard to case. The first row also stands for every face that is
// not listed, so the order of the rows matters.
constexpr std::array<AverageWidth, 14> kAverageWidths = {{
    {"MS Sans Serif", 455},
    {"Microsoft Sans Serif", 455},
    {"MS Shell Dlg", 455},
    {"Tahoma", 455},
    {"Arial", 441},
    {"Verdana", 579},
    {"Segoe UI", 500},
    {"Times New Roman", 401},
    {"MS Serif", 401},
    {"Courier New", 600},
    {"Courier", 600},
    {"Lucida Console", 600},
    {"Comic Sans MS", 520},
    {"Trebuchet MS", 460},
}};

constexpr std::string_view kHalfEmFaces[] = {"宋体", "SimSun", "新宋体", "NSimSun"};

// Lengths must match and bytes are compared through tolower on unsigned char, so only single-byte
// letters fold and multibyte UTF-8 names must match exactly.
bool sameFace(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

const AverageWidth& averageOf(std::string_view face) {
    for (const auto& a : kAverageWidths)
        if (sameFace(a.face, face)) return a;
    // An unknown face does not fail; it gets the first row.
    return kAverageWidths.front();
}

std::int32_t emOf(const TextFont& font) {
    // Clamped to at least 1, so a zero or very small size still gives nonzero widths and heights.
    return std::max(1, emPixels(font.size));
}

// The system face of each double-byte character set.
std::string_view systemFaceOf(std::uint16_t charset) {
    switch (charset) {
        case 134:
            return "宋体";
        case 136:
            return "新細明體";
        case 128:
            return "ＭＳ Ｐゴシック";
        case 129:
            return "굴림";
        default:
            return {};
    }
}

bool knowsCharset(std::string_view face, std::uint16_t charset) {
    // For this charset every half-em face counts as carrying it, not only the one face that
    // systemFaceOf returns.
    if (charset == 134) return SystemFontExtents::halfEmFace(face);
    return sameFace(face, systemFaceOf(charset));
}

}  // namespace

bool SystemFontExtents::halfEmFace(std::string_view faceUtf8) {
    return std::ranges::any_of(kHalfEmFaces, [&](auto f) { return sameFace(f, faceUtf8); });
}

std::int32_t SystemFontExtents::characterWidth(std::string_view character,
                                               const TextFont& font) const {
    const std::int32_t em = emOf(font);
    const std::int32_t extra = font.bold ? 1 : 0;
    // Each byte is half an em. At em 11 a two-byte character is 2*11/2 = 11 and a one-byte
    // character is 11/2 = 5, plus 1 when bold.
    if (halfEmFace(font.face)) return static_cast<std::int32_t>(character.size()) * em / 2 + extra;
    // In any other face, a multibyte character takes a whole em.
    if (character.size() > 1) return em + extra;
    // Rounded to the nearest pixel. At em 11 in Tahoma: (11*455+500)/1000 = 5505/1000 = 5.
    return (em * averageOf(font.face).perMille + 500) / 1000 + extra;
}

std::int32_t SystemFontExtents::lineWidth(std::string_view text, const CodePage& codePage,
                                          const TextFont& font) const {
    std::int32_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte that is the last byte of the text is measured alone, so a cut-off pair never
        // reads past the end.
        const std::size_t n =
            codePage.isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        width += characterWidth(text.substr(i, n), font);
        i += n;
    }
    return width;
}

std::int32_t SystemFontExtents::lineHeight(const TextFont& font) const {
    const std::int32_t em = emOf(font);
    // The Chinese faces have no leading; the Western dialog faces about a fifth of the em.
    return halfEmFace(font.face) ? em : (em * 6 + 2) / 5;
}

std::string SystemFontExtents::modelName(const TextFont& font) const {
    if (halfEmFace(font.face)) return "gbk-half-em";
    // Names the table row actually used, so an unknown face reports the fallback row's face.
    return "average-width:" + std::string(averageOf(font.face).face);
}

TextFont drawnFont(TextFont font) {
    const auto system = systemFaceOf(font.charset);
    // Only the charsets that systemFaceOf lists can change the face; for any other charset the
    // font comes back as given.
    if (!system.empty() && !knowsCharset(font.face, font.charset)) font.face = system;
    return font;
}

}  // namespace varnelle::formlayout
