#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check/project_findings.hpp"
#include "check/text_checks.hpp"

namespace varnelle {

// Where a row stands, as lists name it (UTF-8): "ASCII 1234 frmMain.cmdOK.Caption",
// "ASCII 1234 cmdOK" for pattern rows, "Unicode 5678".
[[nodiscard]] std::string rowPlace(const ProjectTables& tables, TableKind table, std::size_t row);

// Text made safe for HTML element content and attribute values.
[[nodiscard]] std::string htmlEscaped(std::string_view utf8);

// Words of a text as translators count them: runs of letters or digits, and each CJK
// character on its own.
[[nodiscard]] std::size_t wordCount(std::u16string_view text);

// A self-contained HTML page (no scripts, no files of its own) for a project manager titled
// after `programName` (UTF-8): rows, bytes and words per status and per form with each form's
// progress, the rows still to translate or to review, and the findings grouped as translators
// read them (inconsistent translations, punctuation width, terminology, fit in the forms, the
// text checks, the unbalanced blocks). Every text of the project is escaped.
[[nodiscard]] std::string projectReportHtml(const ProjectTables& tables,
                                            std::string_view programName,
                                            const ProjectFindings& findings);

}  // namespace varnelle
