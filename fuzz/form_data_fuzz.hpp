#pragma once
// The form-data harness's work, shared with the test that replays the crash corpus in
// the normal build: feeds bytes to the form data reader, both as a whole file and as a
// single form blob, and checks that every offset it reports points inside the input.
#include <cstdint>
#include <span>
#include <string>

#include "formdata/form_data.hpp"

namespace varnelle::fuzz {

namespace detail {

inline std::string formOutsideInput(const formdata::Form& form, std::size_t size) {
    for (const auto& r : form.records) {
        if (r.offset >= size || r.walkedSize > size - r.offset) return "a record outside the input";
    }
    for (const auto& t : form.texts) {
        if (t.lengthOffset >= size || t.bytes.size() > size - t.lengthOffset)
            return "a text outside the input";
    }
    for (const auto& f : form.fonts) {
        if (f.versionOffset >= size) return "a font outside the input";
    }
    return {};
}

}  // namespace detail

// What the reader got wrong about `input`, or empty. Reading outside the input is left
// to the sanitizers (or a guard page) to catch.
inline std::string readFormDataInput(std::span<const std::uint8_t> input) {
    if (const auto all = formdata::readFormData(input)) {
        for (const auto& form : all->forms) {
            if (auto wrong = detail::formOutsideInput(form, input.size()); !wrong.empty())
                return wrong;
        }
    }
    if (const auto blob = formdata::readFormBlob(input, 0, input.size()))
        return detail::formOutsideInput(*blob, input.size());
    return {};
}

}  // namespace varnelle::fuzz
