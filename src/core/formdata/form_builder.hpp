#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "formdata/form_edits.hpp"

namespace varnelle::formdata {

// The bytes of `form` (walked from `image`) with `changes` applied: each changed text with
// its own length field, and every size field that follows the texts (record sizes, the own
// record at blob + 0x5D, list max item lengths, control stream lengths, column header buffer
// sizes, blob + 0x59) set to the value `updates` plans for it (planFormSizeFields). `changes`
// lie in the form, in ascending offset order; `updates` lie in the form, outside every
// changed text. The result has the form's walked length plus the net change of its texts;
// where it goes in the file is the caller's choice.
[[nodiscard]] Expected<std::vector<std::uint8_t>> buildFormBlob(
    std::span<const std::uint8_t> image, const Form& form, std::span<const FieldChange> changes,
    std::span<const SizeFieldUpdate> updates);

}  // namespace varnelle::formdata
