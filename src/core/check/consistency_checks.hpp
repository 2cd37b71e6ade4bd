#pragma once

#include <vector>

#include "check/text_checks.hpp"

namespace varnelle {

// Checks across rows, over the rows holding a translation (translated, from a dictionary, or
// to review) of both text tables; each finding is a warning on one row.

// The same original translated differently, and the same translation given to different
// originals: one warning on every row of such a group, naming the other texts.
[[nodiscard]] std::vector<CheckFinding> checkConsistency(const ProjectTables& tables);

// For the double-byte (CJK) languages: punctuation whose width disagrees with the text around
// it, i.e. a half-width ":" "," ";" "?" "!" "(" ")" beside the language's characters ("名称:"
// where "名称：" is meant), or a full-width one between Latin letters or digits ("Ver：1").
// An access key in half-width brackets ("文件(&F)") is the convention and stays. Nothing for
// single-byte languages.
[[nodiscard]] std::vector<CheckFinding> checkPunctuationWidth(const ProjectTables& tables);

// Whether a row holds a translation the project-wide checks look at.
[[nodiscard]] constexpr bool holdsTranslation(RowStatus s) {
    return countsAsTranslated(s) || s == RowStatus::NeedsReview;
}

}  // namespace varnelle
