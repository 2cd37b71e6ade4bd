#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tables/fill_code.hpp"
#include "tables/font_style.hpp"
#include "tables/length_flag.hpp"
#include "tables/row_status.hpp"

namespace varnelle {

// All texts are bytes in the system code page (GBK), exactly as lengths are counted.

// A string of a form or control property (ASCII table).
struct AsciiEntry {
    std::uint64_t offset =
        0;  // byte offset of the 2-byte length field; the text starts at offset + 2
    std::string original;
    std::string translation;
    std::string controlName;
    std::uint32_t block = 1;           // form data block, from 1
    std::uint32_t originalLength = 0;  // the value of the length field
    std::uint32_t currentLength = 0;   // byte length of Translation after the last edit
    FillCode fill = FillCode::Zero;
    LengthFlag flag;
    RowStatus status = RowStatus::Untranslated;
    // Rows read from the forms' own structure (deep scan) also name the form and the
    // property ("Caption", "ToolTipText", "List(2)"); both stay empty for the pattern scan.
    // Such a row's bytes can only move within its form, whose number is its Block.
    std::string form;
    std::string property;
    std::string note;  // the translator's note (UTF-8)
    // Deep rows whose text carries an access key ("&File"): the rows among which that key
    // must stay unique, i.e. the form for its controls and top-level menus, or the form and
    // parent menu for the items of one menu. Empty where the scan cannot tell.
    std::string accessKeyGroup;

    [[nodiscard]] bool isUntranslated() const { return translation == original; }
    [[nodiscard]] bool fromFormData() const { return !form.empty(); }
    friend bool operator==(const AsciiEntry&, const AsciiEntry&) = default;
};

// A UTF-16 string constant of the program's code (Unicode table).
struct UnicodeEntry {
    std::uint64_t offset = 0;  // in 2-byte units: the text starts at byte 2 * offset
    std::string original;      // one byte per code unit
    std::string translation;
    FillCode fill = FillCode::Zero;
    // none = "*": the translation's own length in bytes where the row is a whole
    // length-prefixed string, else the prefix is left alone (see writeUnicodePass)
    std::optional<std::uint32_t> prefixLength;
    RowStatus status = RowStatus::Untranslated;
    // What the program does with the constant, as far as the scan could tell (UTF-8), e.g.
    // "compared in code (__vbaStrCmp)"; empty when the row was not classified.
    std::string usage;
    std::string note;  // the translator's note (UTF-8)

    [[nodiscard]] bool isUntranslated() const { return translation == original; }
    friend bool operator==(const UnicodeEntry&, const UnicodeEntry&) = default;
};

// A font descriptor (font table).
struct FontEntry {
    std::uint64_t offset = 0;  // byte offset of the character-set byte (after the version byte 1)
    FontStyle originalStyle;
    std::uint8_t originalSize = 9;  // size number 2..15 of the matched size-table slot
    FontStyle newStyle;
    std::uint8_t newSize = 9;  // 8, 9 or 10: the dialog sizes of the size table
    // Any other size the translator asked for, in the font's own unit (1/10000 pt); it
    // replaces newSize when set.
    std::optional<std::uint32_t> newRawSize;
    bool changeStyle = false;  // "Y": write NewStyle
    bool changeSize = true;    // "Y": write NewSize (see keepsItsSizeByDefault)
    // Deep scan rows only: the stored size (1/10000 pt) when no size-table slot holds it;
    // "原字号" then shows the points ("10.5pt") instead of originalSize.
    std::optional<std::uint32_t> rawSize;
    // Deep scan rows only: the form and the control the font belongs to.
    std::string form;
    std::string control;
    // The face name as the program stores it ("MS Sans Serif", "宋体"); empty where the
    // descriptor holds no readable name.
    std::string face;

    [[nodiscard]] bool fromFormData() const { return !form.empty(); }
    // A dialog font (8 to 10 points) gets the chosen dialog size by default; any other size
    // (a large heading, a small print) keeps its own unless the translator asks.
    [[nodiscard]] bool hasDialogSize() const {
        return !rawSize && originalSize >= 8 && originalSize <= 10;
    }

    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

}  // namespace varnelle
