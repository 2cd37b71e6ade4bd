#pragma once

#include "edit/string_info.hpp"

class QLabel;

namespace varnelle::gui {

// Shows a length in its colour: blue for bytes to lend, red for too long, the
// window-text colour otherwise. Set on the label itself, so a skin cannot hide it.
void showLengthColour(QLabel* label, LengthColour colour);

}  // namespace varnelle::gui
