#pragma once

#include <QFont>

namespace varnelle::gui {

// The workbench's song typeface (SimSun where installed, else a CJK font present on
// the system), at a size in points or pixels.
[[nodiscard]] QFont songFontPoints(int points);
[[nodiscard]] QFont songFontPixels(int pixels);

}  // namespace varnelle::gui
