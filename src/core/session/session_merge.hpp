#pragma once

#include <cstddef>
#include <string>

#include "session/session_state.hpp"

namespace varnelle {

// What carrying a saved session onto a fresh scan did. For the same build every saved row
// is carried; for a new build of the program rows are found again by what they are:
// a deep row by form, control and property; a pattern row by its control and original
// text, a Unicode row by its text and a font by its style and size (each at the nearest
// offset).
struct CarryReport {
    std::size_t carried = 0;  // found again with the same original text
    std::size_t changed = 0;  // found again, but its original text changed: needs review
    std::size_t added = 0;    // rows of the new scan the saved session did not know
    std::size_t gone = 0;     // saved rows the new scan no longer lists
    std::size_t goneWithWork = 0;  // of those, rows that held a translation or a choice
    std::size_t removed = 0;  // rows kept out of the tables because the translator removed them

    // "沿用 N 行，原文改变 N 行（待复查），新增 N 行，消失 N 行（其中 M 行有译文）" (UTF-8).
    [[nodiscard]] std::string text() const;
};

// Puts the saved work onto freshly scanned tables: each fresh row found in `saved` takes
// its translation, fill, flag, prefix, font choices, status and note; rows the translator
// removed leave the tables again. `saved.removed` is brought up to date with the rows
// still removed. Fresh rows keep what the scan read (original, lengths, form, usage).
[[nodiscard]] CarryReport carryOver(ProjectTables& fresh, SessionState& saved);

}  // namespace varnelle
