#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "check/text_checks.hpp"
#include "edit/balance.hpp"

namespace varnelle {

// The glossary the terminology check used: its number of terms, and the rows holding a
// translation whose original contains one of them.
struct GlossaryUse {
    std::size_t terms = 0;
    std::size_t rowsWithTerms = 0;
};

// Everything the checks found in a project, as the check list, the command line's check and
// the report show it: the findings on rows (the text checks, the checks across rows, the
// glossary's terms and the fit in the forms) and the blocks (forms) a patch run would refuse
// as unbalanced, each an error without a row of its own.
struct ProjectFindings {
    std::vector<CheckFinding> findings;   // the text checks by table and row, then terms, fit
    std::vector<BalanceLine> unbalanced;  // in the order the blocks first occur
    bool fitChecked = false;              // the deep scan read the forms, so fit was checked
    std::optional<GlossaryUse> glossary;  // none: no glossary, terms not checked

    [[nodiscard]] std::size_t errors() const {
        std::size_t n = unbalanced.size();
        for (const auto& f : findings) n += f.severity == CheckFinding::Severity::Error;
        return n;
    }
    [[nodiscard]] std::size_t warnings() const {
        return findings.size() + unbalanced.size() - errors();
    }
    [[nodiscard]] bool empty() const { return findings.empty() && unbalanced.empty(); }
};

}  // namespace varnelle
