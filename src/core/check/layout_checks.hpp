#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "check/text_checks.hpp"
#include "formlayout/fit_checks.hpp"

namespace varnelle {

// Warnings about the forms as the patched program will show them: a translated text that does
// not fit its control, a control that now overlaps a sibling or leaves its container. Each names
// the control, the pixels needed and available, and concerns an ASCII row: the measured text's,
// or for the placement warnings the control's first text (controls without text are not listed).
[[nodiscard]] std::vector<CheckFinding> checkFormLayouts(
    std::span<const formlayout::FormReport> forms, const ProjectTables& tables,
    const formlayout::TextExtentModel& model);

// The fit of `translation` (bytes of the code page) as the text of ASCII row `row` in its
// control, as the editor checks it while the translator types: a warning when it does not fit,
// none when it fits or the row's text is not laid out in a control of `forms`.
[[nodiscard]] std::optional<CheckFinding> checkRowFit(std::span<const formlayout::FormReport> forms,
                                                      std::size_t row, std::string_view translation,
                                                      const CodePage& codePage,
                                                      const formlayout::TextExtentModel& model);

// The same over the program the tables were scanned from; nothing when its forms cannot be read.
[[nodiscard]] std::vector<CheckFinding> checkFormLayouts(std::span<const std::uint8_t> image,
                                                         const ProjectTables& tables);

}  // namespace varnelle
