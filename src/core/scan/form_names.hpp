#pragma once

#include <cstdint>
#include <span>

#include "formdata/form_data.hpp"
#include "program/program.hpp"
#include "usage/ascii_names.hpp"

namespace varnelle {

// The names of the program's forms and controls, and the controls it never shows, which
// tell a caption that is a name from a text.
[[nodiscard]] usage::FormNames formNamesOf(const formdata::FormData& forms,
                                           std::span<const std::uint8_t> image);
// The same for an opened program; none when its forms cannot be read.
[[nodiscard]] usage::FormNames formNamesOf(const Program& program);

}  // namespace varnelle
