#include "row_fit_check.hpp"

#include "check/layout_checks.hpp"
#include "workbench_project.hpp"

namespace varnelle::gui {

std::optional<CheckFinding> RowFitCheck::check(std::size_t row, std::string_view gbk) {
    const auto program = project_.program();
    if (!program || !project_.deep()) return std::nullopt;
    if (program != program_.lock()) {
        program_ = program;
        reports_.reset();
    }
    if (!reports_) {
        reports_.emplace();
        if (auto forms = program->forms())
            *reports_ =
                formlayout::formReports(**forms, program->bytes(), project_.tables(), extents_);
    }
    return checkRowFit(*reports_, row, gbk, project_.codePage(), extents_);
}

}  // namespace varnelle::gui
