#pragma once

namespace varnelle::gui {

// How the entry editor counts the length of the text being typed: bytes of the 8-bit
// text (ASCII) or twice the UTF-16 code units (Unicode). The page commands set it.
enum class EditMode { Ascii, Unicode };

}  // namespace varnelle::gui
