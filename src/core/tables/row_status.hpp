#pragma once

#include <cstdint>

namespace varnelle {

// Where a translatable row stands. An accepted edit makes it translated, even when the
// translation equals the original; reverting a row makes it untranslated again. A row the
// program uses as a name (a registry key, a compared command word, a file name) is "do not
// translate": dictionary translation leaves it alone, the translator may still edit it.
enum class RowStatus : std::uint8_t {
    Untranslated,
    Translated,
    DoNotTranslate,
};

}  // namespace varnelle
