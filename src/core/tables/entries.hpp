#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tables/fill_code.hpp"
#include "tables/font_style.hpp"
#include "tables/length_flag.hpp"
#include "tables/row_image.hpp"

namespace varnelle {

// All texts are bytes in the system code page (GBK), exactly as lengths are counted.

// A string of a form or control property (ASCII table).
struct AsciiEntry {
    std::uint64_t Offset = 0;  // byte offset of the 2-byte length field; the text starts at Offset + 2
    std::string Original;
    std::string Translation;
    std::string ControlName;
    std::uint32_t Block = 1;           // form data block, from 1
    std::uint32_t OriginalLength = 0;  // the value of the length field
    std::uint32_t CurrentLength = 0;   // byte length of Translation after the last edit
    FillCode Fill = FillCode::Zero;
    LengthFlag Flag;
    int Image = kImageUntranslated;
    // Rows read from the forms' own structure (deep scan) also name the form and the
    // property ("Caption", "ToolTipText", "List(2)"); both stay empty for the pattern scan.
    // Such a row's bytes can only move within its form, whose number is its Block.
    std::string Form;
    std::string Property;

    [[nodiscard]] bool isUntranslated() const { return Translation == Original; }
    [[nodiscard]] bool fromFormData() const { return !Form.empty(); }
    friend bool operator==(const AsciiEntry&, const AsciiEntry&) = default;
};

// A UTF-16 string constant of the program's code (Unicode table).
struct UnicodeEntry {
    std::uint64_t Offset = 0;  // in 2-byte units: the text starts at byte 2 * Offset
    std::string Original;      // one byte per code unit
    std::string Translation;
    FillCode Fill = FillCode::Zero;
    std::optional<std::uint32_t> PrefixLength;  // none = "*": leave the length prefix alone
    int Image = kImageUntranslated;

    [[nodiscard]] bool isUntranslated() const { return Translation == Original; }
    friend bool operator==(const UnicodeEntry&, const UnicodeEntry&) = default;
};

// A font descriptor (font table).
struct FontEntry {
    std::uint64_t Offset = 0;  // byte offset of the character-set byte (after the version byte 1)
    FontStyle OriginalStyle;
    std::uint8_t OriginalSize = 9;  // size number 2..15 of the matched size-table slot
    FontStyle NewStyle;
    std::uint8_t NewSize = 9;       // 8, 9 or 10
    bool ChangeStyle = false;       // "Y": write NewStyle
    bool ChangeSize = true;         // "Y": write NewSize
    int Image = kImageFont;
    // Deep scan rows only: the stored size (1/10000 pt) when no size-table slot holds it;
    // "原字号" then shows the points ("10.5pt") instead of OriginalSize.
    std::optional<std::uint32_t> RawSize;
    // Deep scan rows only: the form and the control the font belongs to.
    std::string Form;
    std::string Control;

    [[nodiscard]] bool fromFormData() const { return !Form.empty(); }

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

}  // namespace varnelle
