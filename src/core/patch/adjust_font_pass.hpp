#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "tables/entries.hpp"
#include "text/target_language.hpp"

namespace varnelle {

struct FontPassSettings {
    std::uint8_t charsetByte = 0x86;
    std::string_view languageDll = "VB6CHS.DLL";  // system code page bytes, at most 13
    bool fallback = true;  // also write "*" into the backup language DLL field
    // File offset of the program's VB header ("VB5!"), as the program model found it; none
    // for a file without one.
    std::optional<std::size_t> header;
    // Give fonts whose face lacks the language's glyphs the language's face (see suggestedFaceFor).
    bool chineseFaceNames = true;
    // The language the texts are in: which face the option gives.
    TargetLanguageId language = kDefaultTargetLanguage;
};


enum class FontPassOutcome : std::uint8_t {
    Adjusted,     // records and the header name written
    NoFonts,      // the table is empty: nothing written, not even the name
    NoSignature,  // records written, no header found for the name
};

// Sets the character set of every font record, its style and size when the row asks for
// them, then the language DLL name (followed by one zero byte) in the program header.
// A style that is none of the eight, or a size without size bytes, leaves those bytes.
[[nodiscard]] Expected<FontPassOutcome> adjustFontPass(std::span<std::uint8_t> image,
                                                       std::span<const FontEntry> rows,
                                                       const FontPassSettings& settings);

}  // namespace varnelle
