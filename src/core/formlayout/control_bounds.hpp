#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formlayout/fit_checks.hpp"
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

// setControlBound for a control named by form, name and index among `layouts` (the program's
// forms as read).
[[nodiscard]] Expected<void> setControlBound(ControlEditTable& edits,
                                             std::span<const FormLayout> layouts,
                                             const ControlBoundsRequest& request);

// The layout with the edited fields' values in its controls' bounds.
void applyControlEdits(FormLayout& form, std::span<const ControlEdit> edits);

// Every stored bounds field (Left, Top, Width, Height) of every control of the program's forms.
[[nodiscard]] std::vector<Field> boundsFields(const formdata::FormData& forms,
                                              std::span<const std::uint8_t> image);

// A control whose translation still does not fit once the widening went as far as it could.
struct FitShortfall {
    std::string form;
    std::string control;  // displayName
    std::int32_t needPx = 0;
    std::int32_t havePx = 0;
};

struct FitOutcome {
    std::size_t widened = 0;  // controls made wider (fitting or not)
    std::vector<FitShortfall> unfitted;
};

// Widens every control whose translation does not fit its width: to the right (to the left
// for a right-aligned one) as far as its container's inner area allows without overlapping a
// sibling that shares some of its height, just far enough for the text. The new widths (and
// lefts) go into `tables.controls` through setControlBound; `reports` are formReports of the
// same tables. Word-wrapped texts, which need height, are listed when they do not fit.
// `only`, when given, chooses the controls to fit by form (index in `reports`) and control
// (index in its layout); the others keep their size.
using FitChoice = std::function<bool(std::size_t form, std::size_t control)>;
[[nodiscard]] FitOutcome fitControls(const std::vector<FormReport>& reports,
                                     const formdata::FormData& forms,
                                     std::span<const std::uint8_t> image, ProjectTables& tables,
                                     const TextExtentModel& model, const FitChoice& only = {});

}  // namespace varnelle::formlayout
