#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "check/text_checks.hpp"
#include "formlayout/fit_checks.hpp"
#include "formlayout/text_extent.hpp"

namespace varnelle {
class Program;
}

namespace varnelle::gui {

class WorkbenchProject;

// Whether a typed translation of an ASCII row fits the control that shows it, for the editors
// (the pane and the dialog). The forms' layouts are worked out once and kept until a control,
// a font or the rows change (`invalidate`) or another program is open.
class RowFitCheck {
  public:
    explicit RowFitCheck(const WorkbenchProject& project) : project_(project) {}

    void invalidate() { reports_.reset(); }
    // None when the text fits, the row is shown by no control, or the scan was not deep.
    [[nodiscard]] std::optional<CheckFinding> check(std::size_t row, std::string_view gbk);

  private:
    const WorkbenchProject& project_;
    // Whose forms `reports_` lays out; not kept alive once another program is open.
    std::weak_ptr<const Program> program_;
    std::optional<std::vector<formlayout::FormReport>> reports_;
    formlayout::SystemFontExtents extents_;
};

}  // namespace varnelle::gui
