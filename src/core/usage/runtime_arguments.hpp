#pragma once

#include <optional>
#include <string_view>

namespace varnelle::usage {

// True for the VB5 and VB6 runtime DLLs.
[[nodiscard]] bool isVbRuntime(std::string_view dll);

// Bytes of stack arguments the runtime export `function` of `dll` pops on return; nullopt
// for other DLLs, unknown exports and exports without a fixed count.
[[nodiscard]] std::optional<int> runtimeArgumentBytes(std::string_view dll,
                                                      std::string_view function);

}  // namespace varnelle::usage
