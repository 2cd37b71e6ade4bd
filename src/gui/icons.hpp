#pragma once

#include <QIcon>

namespace varnelle::gui {

// The small icon set of the workbench (SVG in the ":/icons" resource).
enum class IconRole {
    Open, TestRun, Restore, Help, About, Delete, Cancel, LengthFlag,
    Font, Translated, Untranslated, Ascii, Unicode, Dictionary, Replace, Up
};

[[nodiscard]] QIcon icon(IconRole role);

// The image of a table row by its index in the shared image list: 4 font row,
// 9 translated entry / balanced block, 10 untranslated entry / unbalanced block.
// Other indexes show no image.
[[nodiscard]] QIcon rowImage(int index);

}  // namespace varnelle::gui
