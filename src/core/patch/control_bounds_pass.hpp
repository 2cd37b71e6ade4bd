#pragma once

#include <cstdint>
#include <span>

#include "common/error.hpp"
#include "formlayout/form_layout.hpp"
#include "tables/control_edit.hpp"

namespace varnelle {

// Writes the controls' bounds fields in the working copy's image, in place: every field of
// `fields` (all bounds fields of the target's forms) gets the target's own value back, then
// every edit its value, `size` bytes little-endian at its offset, so that an edit taken back
// is undone in the working copy too. An edit outside the image, of a size other than 2 or 4,
// or with a value its field cannot hold is an error and nothing is written. Returns whether
// any byte changed.
[[nodiscard]] Expected<bool> writeControlBoundsPass(std::span<std::uint8_t> image,
                                                    std::span<const ControlEdit> edits,
                                                    std::span<const std::uint8_t> target,
                                                    std::span<const formlayout::Field> fields);

}  // namespace varnelle
