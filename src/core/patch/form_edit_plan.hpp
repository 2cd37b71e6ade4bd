#pragma once

#include <span>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formdata/form_edits.hpp"

namespace varnelle {

// What the add-character pass needs besides the rewritten texts when marked rows come from
// the deep scan: the forms they lie in, as read from the working copy, each with its own
// changes and the size fields those changes move (the one place they are worked out: the
// builder writes them as they are), and the other walked forms, which must read back as
// they were. The VB header the forms were read by finds them again in the working copy.
struct FormEditPlan {
    std::vector<formdata::Form> forms;                            // the changed forms
    std::vector<std::vector<formdata::FieldChange>> formChanges;  // each changed form's, ascending
    std::vector<std::vector<formdata::SizeFieldUpdate>>
        formUpdates;  // each changed form's, ascending
    std::vector<formdata::Form> unchanged;
    formdata::VbHeader header;
    [[nodiscard]] bool empty() const { return forms.empty(); }
};

// Plans the changes of the deep-scan rows from the program's forms (the working copy has the
// target's layout: in-place edits never move a byte). Fails, naming every offending row, when
// such a row is not the length field of an ANSI text or list item of its form (its block), or,
// unless `formsMayResize`, when a form's texts do not balance (its data then keeps its
// length), or when there are such rows and no forms (`forms` null). Rows of the pattern scans
// are left alone. An empty plan when no changed row comes from the deep scan.
[[nodiscard]] Expected<FormEditPlan> planFormEdits(const formdata::FormData* forms,
                                                   std::span<const formdata::FieldChange> changes,
                                                   bool formsMayResize);

}  // namespace varnelle
