#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/form_layout.hpp"
#include "tables/control_edit.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::formlayout {

[[nodiscard]] std::int32_t& boundsValue(Bounds& bounds, BoundsField field);
[[nodiscard]] std::int32_t boundsValue(const Bounds& bounds, BoundsField field);

// Sets one bounds field of `form.controls[control]`, a control of the program as it was read
// (its bounds are the original values), in `edits`: a value the stored field cannot hold (a
// negative width or height, beyond an i16 in the 8-byte form or an i32 in the 18-byte one) is
// refused, a value back to the original removes the row. `edits` stays in offset order.
[[nodiscard]] Expected<void> setControlBound(ControlEditTable& edits, const FormLayout& form,
                                             std::size_t control, BoundsField field,
                                             std::int64_t value);

// Sets the form's own Width or Height: its client area's ClientWidth or ClientHeight, which the
// runtime sizes the window from. The edit names the form as its control. Left and Top, where
// the window opens, are not a layout matter and are refused.
[[nodiscard]] Expected<void> setFormBound(ControlEditTable& edits, const FormLayout& form,
                                          BoundsField field, std::int64_t value);

// setControlBound for a control named by form, name and index among `layouts` (the program's
// forms as read).
[[nodiscard]] Expected<void> setControlBound(ControlEditTable& edits,
                                             std::span<const FormLayout> layouts,
                                             const ControlBoundsRequest& request);

// The layout with the edited fields' values in its controls' bounds and its client area.
void applyControlEdits(FormLayout& form, std::span<const ControlEdit> edits);

// Every stored bounds field (Left, Top, Width, Height) of every control of the program's forms,
// and every form's ClientWidth and ClientHeight.
[[nodiscard]] std::vector<Field> boundsFields(const formdata::FormData& forms,
                                              std::span<const std::uint8_t> image);

}  // namespace varnelle::formlayout
