#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "formdata/pe_image.hpp"
#include "usage/code_references.hpp"
#include "usage/pe_imports.hpp"

namespace varnelle::usage {

// What the p-code of a program does with its string constants, as far as it can be read
// without decoding every instruction. P-code reaches a constant only through its object's
// constant pool (VB header -> project -> object table -> each object's pool, an array of
// addresses that also holds the runtime import thunks). In each procedure of the object,
// a string load (`1B idx`, `3A frame idx`) followed by a call of a runtime import
// (`0A`/`0B`/`5E idx argbytes`, the argument bytes matching the export's) within a short
// stretch, with no store to a variable in between, hands the string to that import: its
// role in the sink table is the evidence. A call of anything else, a store, or no call
// close enough leaves the load without evidence.
class PcodeReferences {
  public:
    PcodeReferences() = default;
    [[nodiscard]] static PcodeReferences build(std::span<const std::uint8_t> image,
                                               const formdata::PeImage& pe,
                                               const ImportSlots& imports);

    [[nodiscard]] ConstantUses usesOf(std::uint32_t va) const;
    [[nodiscard]] std::size_t procedures() const { return procedures_; }

  private:
    std::unordered_map<std::uint32_t, ConstantUses> uses_;
    std::size_t procedures_ = 0;
};

}  // namespace varnelle::usage
