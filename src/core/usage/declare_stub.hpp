#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formdata/pe_image.hpp"
#include "usage/sink_table.hpp"

namespace varnelle::usage {

// The Windows function a Declare stub of the program calls (`mov eax, [p]; or eax, eax;
// jz +2; jmp eax; push descriptor`, the descriptor naming the DLL and the function), when
// the bytes at file offset `at` are one. Native code calls the stub; p-code names it in the
// constant pool.
[[nodiscard]] std::optional<std::string> declaredFunction(std::span<const std::uint8_t> image,
                                                          const formdata::PeImage& pe,
                                                          std::size_t at);

// What a Windows function does with a string argument: the functions that show or draw a
// text take a text, every other one a name, a path, a verb or a key (an unnamed stub too).
[[nodiscard]] SinkInfo declareSink(std::string_view function);

}  // namespace varnelle::usage
