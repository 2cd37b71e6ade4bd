#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnelle::usage {

// The name of the VB6 runtime export with `ordinal`; nullopt for other DLLs and unknown
// ordinals. (No table for the VB5 runtime: its ordinal imports keep the "#N" name.)
[[nodiscard]] std::optional<std::string_view> runtimeExportName(std::string_view dll,
                                                                std::uint32_t ordinal);

}  // namespace varnelle::usage
