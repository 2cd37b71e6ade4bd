#pragma once

#include <cstdint>
#include <span>

#include "check/project_findings.hpp"
#include "tables/entry_table.hpp"
#include "terminology/term_index.hpp"

namespace varnelle {

class Project;

// What the checks of a whole project look at besides its rows.
struct ProjectCheckInput {
    // The glossary whose terms the translations should use; none or empty: terms not checked.
    const TermIndex* terms = nullptr;
    // The program the rows were scanned from where the deep scan read its forms; empty: the
    // fit of the translations in their controls is not checked.
    std::span<const std::uint8_t> formsImage;
    // Deep-scan forms may be rebuilt and moved, so only pattern-scan blocks must balance.
    bool formsMayMove = true;
};

// Every check of a project in one: the text checks of each row, the checks across rows
// (access keys, consistency, punctuation width), the glossary's terms, whether each
// translation fits its control, and the blocks (forms) a patch run refuses as unbalanced.
[[nodiscard]] ProjectFindings checkWholeProject(const ProjectTables& tables,
                                                const ProjectCheckInput& input);

// The same for an opened project: its forms are looked at where the deep scan read them.
[[nodiscard]] ProjectFindings checkWholeProject(const Project& project, const TermIndex* terms,
                                                bool formsMayMove);

}  // namespace varnelle
