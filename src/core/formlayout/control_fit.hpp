#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formdata/form_data.hpp"
#include "formlayout/control_bounds.hpp"
#include "formlayout/fit_checks.hpp"
#include "formlayout/form_layout.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::formlayout {

struct FitOptions {
    // The largest window a form may grow to, in pixels: a 1024×768 screen less its taskbar.
    std::int32_t maxFormWidthPx = 1024;
    std::int32_t maxFormHeightPx = 768 - 30;
};

// A text that still does not fit once the fit went as far as it could.
struct FitShortfall {
    std::string form;
    std::string control;  // displayName
    std::int32_t needPx = 0;
    std::int32_t havePx = 0;
    bool lines = false;  // heights: a text that needs more lines
};

// A control that overlaps a sibling or leaves its container after the fit, where the program's
// own layout had it clear.
struct FitOverlap {
    std::string form;
    std::string control;
    std::string other;  // the sibling; empty: its container
    std::int32_t needPx = 0;
    std::int32_t havePx = 0;
};

struct FitOutcome {
    std::size_t widened = 0;  // controls made wider (fitting or not), containers included
    std::size_t moved = 0;    // controls moved aside or down
    std::size_t wrapped = 0;  // controls put into a row of their own below their row
    std::vector<std::string> grownForms;  // forms made larger, "frmMain 640x480"
    std::vector<FitShortfall> unfitted;
    std::vector<FitOverlap> overlaps;
};

// Fits the controls whose translation does not fit (and auto-sized labels that grow into their
// neighbours) to their texts, each step only when the one before is not enough:
// - widens the control to the right (to the left for a right-aligned one) into free room,
//   moving the siblings to its right aside as far as its container allows;
// - widens its container (frame, picture box) the same way, as far as the container's own
//   container allows, and at the top the form, up to `options`' largest window;
// - puts the control and the rest of its row into a new row below the row, moving what lies
//   below down and making the containers and the form taller.
// Every change goes into `tables.controls` through setControlBound and setFormBound; what still
// does not fit, and every overlap the fit leaves, is listed in the outcome. `reports` are
// formReports of the same tables. `only`, when given, chooses the controls to fit by form
// (index in `reports`) and control (index in its layout); the others move only to make room.
using FitChoice = std::function<bool(std::size_t form, std::size_t control)>;
[[nodiscard]] FitOutcome fitControls(const std::vector<FormReport>& reports,
                                     const formdata::FormData& forms,
                                     std::span<const std::uint8_t> image, ProjectTables& tables,
                                     const TextExtentModel& model, const FitChoice& only = {},
                                     const FitOptions& options = {});

// The largest client area (twips) a form may have in a window of `options`' largest size: the
// window less its borders, title bar and menu bar.
[[nodiscard]] Extent largestClient(const FormLayout& form, const FitOptions& options);

// "1024x738" (or "1024×738"): the largest window a form may grow to; none when the text is not
// two positive numbers of pixels.
[[nodiscard]] std::optional<FitOptions> parseLargestForm(std::string_view text);

// What the fit did and left, one line each, for both front ends.
[[nodiscard]] std::vector<std::string> describeFit(const FitOutcome& outcome);

}  // namespace varnelle::formlayout
