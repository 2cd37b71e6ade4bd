// Feeds arbitrary bytes to the form data reader, both as a whole file and as a single
// form blob: it must never read outside the input or crash, and every offset it reports
// must point inside the input.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formdata/form_data.hpp"

namespace {

void checkForm(const varnelle::formdata::Form& form, std::size_t size) {
    for (const auto& r : form.records) {
        if (r.offset >= size || r.walkedSize > size - r.offset) std::abort();
    }
    for (const auto& t : form.texts) {
        if (t.lengthOffset >= size || t.bytes.size() > size - t.lengthOffset) std::abort();
    }
    for (const auto& f : form.fonts) {
        if (f.versionOffset >= size) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> image(data, size);
    if (const auto all = varnelle::formdata::readFormData(image)) {
        for (const auto& form : all->forms) checkForm(form, size);
    }
    if (const auto blob = varnelle::formdata::readFormBlob(image, 0, size)) checkForm(*blob, size);
    return 0;
}
