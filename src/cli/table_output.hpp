#pragma once

#include "tables/entry_table.hpp"
#include "usage/ascii_names.hpp"

namespace varnelle::cli {

// Prints the three tables: aligned text with the column headers, or one JSON object
// {"ascii": [...], "unicode": [...], "font": [...]} keyed by field names. With `deep` the
// ASCII rows gain "窗体"/"属性" (Form, Property) and the font rows "窗体"/"控件" (Form, Control).
// JSON text rows carry the scan's verdict ("Usage") and its reason ("UsageReason"), judged
// with the names of the program's controls in `forms`.
void printTables(const ProjectTables& tables, bool json, bool deep = false,
                 const usage::FormNames& forms = {});

}  // namespace varnelle::cli
