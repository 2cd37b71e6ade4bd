#pragma once

namespace varnelle {

// Indexes into the image list shared by the three tables and the balance list.
inline constexpr int kImageFont = 4;          // font row ("TT" document)
inline constexpr int kImageTranslated = 9;    // translated entry; balanced block
inline constexpr int kImageUntranslated = 10; // untranslated entry; unbalanced block

}  // namespace varnelle
