/*
 * Collects every non-empty record name of each form, and the form name paired with the display
 * name of each laid-out control that is not visible; the Program overload returns empty names for
 * a non-VB program or forms that cannot be read.
 */
#include "scan/form_names.hpp"

#include "formlayout/form_layout.hpp"

namespace varnelle {

usage::FormNames formNamesOf(const formdata::FormData& forms, std::span<const std::uint8_t> image) {
    usage::FormNames names;
    for (const formdata::Form& form : forms.forms) {
        for (const formdata::Record& record : form.records) {
            if (!record.name.empty()) names.names.insert(record.name);
        }
        for (const formlayout::Control& c : formlayout::layoutOf(form, image).controls) {
            if (!c.visible) names.hidden.emplace(form.name, c.displayName());
        }
    }
    return names;
}

usage::FormNames formNamesOf(const Program& program) {
    if (!program.isVbProgram()) return {};
    const auto forms = program.forms();
    if (!forms) return {};
    return formNamesOf(**forms, program.bytes());
}

}  // namespace varnelle
