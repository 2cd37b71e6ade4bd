/*
 * Gathers every project check into one ProjectFindings. The row and cross-row checks run on every
 * call, while the glossary and form-fit checks run only when their inputs are present. The
 * unbalanced blocks are computed on every call as well. The second overload builds the input from
 * an opened project and forwards to the first, so both give the same result for the same tables.
 */
#include "workspace/project_checks.hpp"

#include <utility>

#include "check/layout_checks.hpp"
#include "terminology/term_check.hpp"
#include "workspace/project.hpp"

namespace varnelle {

ProjectFindings checkWholeProject(const ProjectTables& tables, const ProjectCheckInput& input) {
    ProjectFindings result;
    result.findings = checkProject(tables);
    // A null or empty glossary adds no findings and leaves glossary unset. Otherwise its findings
    // follow the row findings in the same list.
    if (input.terms && !input.terms->empty()) {
        auto terms = checkTerminology(tables, *input.terms);
        for (auto& f : terms.findings) result.findings.push_back(std::move(f));
        result.glossary = GlossaryUse{input.terms->termCount(), terms.rowsWithTerms};
    }
    // An empty image skips the fit check and leaves fitChecked false, so callers can tell "not
    // checked" from "no findings".
    if (!input.formsImage.empty()) {
        for (auto& f : checkFormLayouts(input.formsImage, tables))
            result.findings.push_back(std::move(f));
        result.fitChecked = true;
    }
    result.unbalanced = refusedUnbalancedBlocks(tables.ascii.rows(), input.formsMayMove);
    return result;
}

ProjectFindings checkWholeProject(const Project& project, const TermIndex* terms,
                                  bool formsMayMove) {
    // The fit is measured from the forms' own records, so only where the deep scan read them.
    return checkWholeProject(
        project.tables(),
        {.terms = terms,
         .formsImage = project.deep() ? project.program().bytes() : std::span<const std::uint8_t>(),
         .formsMayMove = formsMayMove});
}

}  // namespace varnelle
