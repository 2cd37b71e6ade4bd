#pragma once

#include <QIcon>
#include <QString>

#include "tables/entries.hpp"

namespace varnelle::gui {

// The small icon set of the workbench (SVG in the ":/icons" resource).
enum class IconRole {
    Open,
    TestRun,
    Restore,
    Help,
    About,
    Delete,
    Cancel,
    LengthFlag,
    Font,
    Translated,
    Untranslated,
    Ascii,
    Unicode,
    Dictionary,
    Replace,
    Up,
    FromDictionary,
    NeedsReview,
    FromMemory,
    Undecided
};

[[nodiscard]] QIcon icon(IconRole role);

// The picture of a row: a font row, or a translated / untranslated entry; an untranslated
// constant whose use the scan could not decide has its own.
[[nodiscard]] QIcon rowImage(const AsciiEntry& row);
[[nodiscard]] QIcon rowImage(const UnicodeEntry& row);
[[nodiscard]] QIcon rowImage(const FontEntry& row);
// What the row's tooltip says: for a Unicode row, what the program does with the constant
// and whether it is marked do-not-translate; nothing for other rows.
[[nodiscard]] QString rowToolTip(const AsciiEntry& row);
[[nodiscard]] QString rowToolTip(const UnicodeEntry& row);
[[nodiscard]] QString rowToolTip(const FontEntry& row);
// A block or form of the balance list: balanced or not.
[[nodiscard]] QIcon balanceImage(bool balanced);

}  // namespace varnelle::gui
