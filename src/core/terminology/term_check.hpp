#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "check/text_checks.hpp"
#include "terminology/term_index.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// The terms of one original (code-page bytes) whose translation is missing from the
// translation: a warning per term that has translations in the glossary and none of them in
// the translation (compared without case, access keys and spacing; any one allowed
// translation satisfies the term).
[[nodiscard]] std::vector<CheckFinding> checkTerms(std::string_view original,
                                                   std::string_view translation,
                                                   const CodePage& codePage,
                                                   const TermIndex& index);

struct TerminologyCheck {
    std::vector<CheckFinding> findings;  // ordered by table and row
    std::size_t rowsWithTerms = 0;       // translated rows whose original holds a term
};

// checkTerms over every row of both text tables holding a translation (translated, from a
// dictionary, to review); untranslated, do-not-translate and pseudo rows are left alone.
[[nodiscard]] TerminologyCheck checkTerminology(const ProjectTables& tables,
                                                const TermIndex& index);

}  // namespace varnelle
