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
// a string load (`1B idx`, `3A frame idx`) directly compared (`FB 30` and the Variant
// comparisons) is a name; one followed within a short stretch, with no store to a variable
// in between, by a call of a runtime import (`0A`/`0B`/`5E idx argbytes`, the argument
// bytes matching the export's) or of a method of a runtime interface (`0D offset idx`, the
// slot holding the interface's GUID) is handed to it: its role in the sink tables is the
// evidence. A call of anything else, a store, or no call close enough leaves the load
// without evidence. Without a table of every operation's length the stretch is read byte
// by byte, so each link is checked against the pool (a string slot, an import whose
// argument bytes match, a GUID the interface table knows).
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
