#pragma once

#include <cstdint>

namespace varnelle {

// Where a translatable row stands. An accepted edit makes it translated, even when the
// translation equals the original; reverting a row makes it untranslated again.
enum class RowStatus : std::uint8_t {
    Untranslated,
    Translated,
};

}  // namespace varnelle
