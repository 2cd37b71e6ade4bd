#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/code_page.hpp"

namespace varnelle::formlayout {

// The font a text is drawn in: face (UTF-8), size and weight.
struct TextFont {
    std::string face;
    std::uint32_t size = 82500;  // 1/10000 pt
    bool bold = false;
    std::uint16_t charset = 0;
};

// How wide and tall a text is drawn, in pixels at 96 DPI. The widths of a whole text come from
// the widths of its characters, so a model that knows a face's real metrics can replace this one.
class TextExtentModel {
  public:
    virtual ~TextExtentModel() = default;
    // The width of one line of `text` (bytes of `codePage`).
    [[nodiscard]] virtual std::int32_t lineWidth(std::string_view text, const CodePage& codePage,
                                                 const TextFont& font) const = 0;
    // The width of one character (one or two bytes).
    [[nodiscard]] virtual std::int32_t characterWidth(std::string_view character,
                                                      const TextFont& font) const = 0;
    // The distance between two lines.
    [[nodiscard]] virtual std::int32_t lineHeight(const TextFont& font) const = 0;
    // Which model measured the font, e.g. "gbk-half-em" or "average-width:Tahoma".
    [[nodiscard]] virtual std::string modelName(const TextFont& font) const = 0;
};

// The model without font files: for the Chinese system faces (宋体/SimSun, 新宋体/NSimSun) each
// GBK byte is half an em wide, the em being the font's pixel size; for other faces a single-byte
// character is the face's average character width and a double-byte one (drawn by the linked
// Chinese face) a whole em. A face the table does not know is measured as MS Sans Serif. Bold
// adds a pixel to each character, as the system's synthesized bold does.
class SystemFontExtents final : public TextExtentModel {
  public:
    [[nodiscard]] std::int32_t lineWidth(std::string_view text, const CodePage& codePage,
                                         const TextFont& font) const override;
    [[nodiscard]] std::int32_t characterWidth(std::string_view character,
                                              const TextFont& font) const override;
    [[nodiscard]] std::int32_t lineHeight(const TextFont& font) const override;
    [[nodiscard]] std::string modelName(const TextFont& font) const override;

    // Whether the face is one of the Chinese faces measured by half ems.
    [[nodiscard]] static bool halfEmFace(std::string_view faceUtf8);
};

// The face the system draws with: a font asking for a Chinese, Japanese or Korean character
// set in a face without it gets the system's face of that character set.
[[nodiscard]] TextFont drawnFont(TextFont font);

}  // namespace varnelle::formlayout
