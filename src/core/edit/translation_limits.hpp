#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tables/entries.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// What a row's place in the program can take, checked wherever a translation enters the
// project (the entry editor, an edits file, a translator's file, a dictionary, a memory) and
// again by the project check for rows saved before. Texts are bytes of the project's code page.
//
//  - The text must be text of the code page.
//  - An ASCII row's length field holds at most kMaxFormStringBytes bytes. Growth beyond the
//    original is further bound by the balance of its block (pattern rows, and deep rows when
//    forms keep their place), which is judged over the whole block, not here.
//  - A Unicode row's text has no more UTF-16 units than its original: the constant's place
//    in the code cannot grow.
//  - No control character below U+0020, except CR, LF and TAB where the place shows text over
//    several lines (see allowsLineBreaks), and any the original itself holds.
struct LimitBreach {
    enum class Kind : std::uint8_t {
        NotCodePageText,
        TooManyBytes,
        TooManyUnits,
        ControlCharacter
    };
    Kind kind = Kind::ControlCharacter;
    std::string reason;  // UTF-8, names the limit or the character ("U+0000")
};

// The most bytes the two length bytes of a form string can say.
inline constexpr std::uint32_t kMaxFormStringBytes = 511;

[[nodiscard]] std::optional<LimitBreach> translationLimitBreach(const AsciiEntry& row,
                                                                std::string_view text,
                                                                const CodePage& codePage);
[[nodiscard]] std::optional<LimitBreach> translationLimitBreach(const UnicodeEntry& row,
                                                                std::string_view text,
                                                                const CodePage& codePage);

// Whether CR, LF and TAB may stand in the row's text. Unicode constants: yes (the code builds
// messages with them). Deep rows: a control's Caption (labels, buttons, frames, check boxes)
// and a Text (text boxes) may, except menu items below the menu bar and the form's own title;
// ToolTipText, Tag, list items and other properties may not. Pattern rows, whose property the
// scan cannot tell: only when the original already holds a line break or tab.
[[nodiscard]] bool allowsLineBreaks(const AsciiEntry& row);

}  // namespace varnelle
