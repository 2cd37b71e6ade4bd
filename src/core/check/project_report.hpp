#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The glossary the terminology check used: its number of terms, and the rows holding a
// translation whose original contains one of them.
struct GlossaryUse {
    std::size_t terms = 0;
    std::size_t rowsWithTerms = 0;
};

struct ProjectReportInput {
    std::string programName;                 // UTF-8, the report's title
    std::span<const CheckFinding> findings;  // the project's checks, fit checks included
    bool fitChecked = false;                 // whether the fit checks ran (deep scan)
    std::optional<GlossaryUse> glossary;     // none: the project has no glossary
};

// A self-contained HTML page (no scripts, no files of its own) for a project manager: rows,
// bytes and words per status and per form, the rows still to translate or to review, and the
// findings grouped as translators read them (inconsistent translations, punctuation width,
// terminology, fit in the forms, the text checks). Every text of the project is escaped.
[[nodiscard]] std::string projectReportHtml(const ProjectTables& tables,
                                            const ProjectReportInput& input);

}  // namespace varnelle
