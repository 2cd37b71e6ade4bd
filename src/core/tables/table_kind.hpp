#pragma once

#include <cstdint>

namespace varnelle {

// The three tables a row can belong to; the numbers are how a saved project stores them.
enum class TableKind : std::uint8_t { Ascii = 0, Unicode = 1, Font = 2 };

}  // namespace varnelle
