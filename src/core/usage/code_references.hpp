#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "formdata/pe_image.hpp"
#include "usage/pe_imports.hpp"
#include "usage/sink_table.hpp"

namespace varnelle::usage {

// What the native code of a program does with the address of one constant.
struct ConstantUses {
    std::size_t references = 0;         // push / mov instructions carrying the address
    SinkKind verdict = SinkKind::None;  // Identifier if any reference reaches an identifier sink
    std::string evidence;               // "compared in code (__vbaStrCmp)"; empty without a verdict

    // Counts one more reference, whose use is `kind`: an identifier use anywhere wins over a
    // text use elsewhere.
    void record(SinkKind kind, std::string use) {
        ++references;
        const bool better = (kind == SinkKind::Identifier && verdict != SinkKind::Identifier) ||
                            (kind == SinkKind::Text && verdict == SinkKind::None);
        if (better) {
            verdict = kind;
            evidence = std::move(use);
        }
    }
};

// Every `push imm32`, `mov r32, imm32` and `mov [m], imm32` of the executable sections,
// indexed once by immediate, and the runtime call each reference leads to: the value is
// followed forward through the stack (argument bytes of the runtime exports, `add esp`
// after cdecl calls, `ret N` of the program's own procedures), through registers and
// through the runtime functions that only copy or concatenate it. Everything is worked
// out by build(); the result keeps no reference to the image.
class CodeReferences {
  public:
    CodeReferences() = default;
    [[nodiscard]] static CodeReferences build(std::span<const std::uint8_t> image,
                                              const formdata::PeImage& pe, ImportSlots imports);

    [[nodiscard]] ConstantUses usesOf(std::uint32_t va) const;

  private:
    std::unordered_map<std::uint32_t, ConstantUses> uses_;
};

}  // namespace varnelle::usage
