#pragma once

#include <cstdint>
#include <map>
#include <span>

#include "common/error.hpp"
#include "patch/form_edit_plan.hpp"

namespace varnelle {

// Re-reads the form data of the whole patched copy and compares it with what the plan should
// have made of it: every form walks; each changed form, found through its GUI entry wherever
// it now lies, has the same records, texts and fonts at their shifted places within the blob,
// the new texts, record sizes moved by their growth or give-up, every changed list's max item
// length equal to its longest item, every control stream's length moved by the net change of
// its texts, both lengths of a changed column header equal to its bytes + 1, and its blob
// sizes (GUI entry, blob + 0x59) equal to the walked length; every other form has the texts
// and fonts it had, where it had them (or, for one that gave way to a growing form, where
// `movedUnchanged` says it went: new file offsets by form number).
[[nodiscard]] Expected<void> verifyPatchedForms(
    const FormEditPlan& plan, std::span<const std::uint8_t> patched,
    const std::map<int, std::size_t>& movedUnchanged = {});

}  // namespace varnelle
