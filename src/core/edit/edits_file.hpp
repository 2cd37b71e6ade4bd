#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "common/error.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// Hand edits from a tab-separated file (UTF-8): a header line naming the columns, then one
// edit per line. `table` (ascii, unicode or font) and `Offset` find the row; the other
// columns are the cells to set: Translation, Fill, Flag, PrefixLength, NewStyle, NewSize,
// ChangeStyle, ChangeSize. An empty cell leaves that cell alone. In Translation the
// escapes \t, \n, \r and \\ stand for a tab, line feed, carriage return and backslash.
//
// Every edit goes through the editor's and the table commands' rules: a longer ASCII
// translation becomes "+N", a Flag "-N" lends bytes as the borrowed-bytes control does
// (refused beyond the spare bytes), "*" clears the flag, a style or a size sets its switch.
// The edits apply all or nothing: the first bad line (a row that does not exist, a value
// out of range, text the code page cannot hold, a translation beyond a limit of its row as
// translationLimitBreach states) is an error naming its line number and
// the tables stay as they were. Returns the number of edits applied.
//
// A line whose first cell is "control" moves or resizes a control instead, whatever the
// header's columns: its four cells are always `control`, `<form>/<control>` (with
// `(<index>)` for a control-array member), one of Left, Top, Width or Height, and the value
// (twips, as the form stores it). `setControlBound` finds the control among the program's
// forms and checks the value; without one such lines are refused.
using ControlBoundsSetter =
    std::function<Expected<void>(ControlEditTable&, const ControlBoundsRequest&)>;
[[nodiscard]] Expected<std::size_t> applyEditsFile(ProjectTables& tables, std::string_view utf8Text,
                                                   const ControlBoundsSetter& setControlBound = {});

}  // namespace varnelle
