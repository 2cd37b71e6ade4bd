#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnelle::usage {

// The 32-bit x86 instructions compiled VB code is made of, decoded just far enough to
// follow a value to the call that receives it: length, stack effect, calls and jumps,
// and which register an instruction writes.
struct Instruction {
    enum class Kind {
        Invalid,         // not decoded (unknown opcode or cut off by the end of the code)
        Other,           // no effect the tracker needs beyond `writes`
        Push,            // push imm / reg / [mem]: 4 bytes more on the stack
        Pop,             // pop reg / [mem]
        StackAdjust,     // add/sub esp, imm: `value` bytes removed (negative: added)
        StackReset,      // any other write to esp (leave, mov esp, lea esp ...)
        CallRelative,    // call rel32: `target` is the position of the callee
        CallAbsolute,    // call [abs32]: `address` is the slot
        CallOther,       // call reg (`callRegister`), call [reg+disp] (`value` = displacement)
        JumpRelative,    // jmp rel8/rel32 to `target`
        JumpOther,       // jmp reg / [mem]
        Branch,          // conditional jump or loop: execution may fall through
        Return,          // ret / ret N: `value` is N
        StoreImmediate,  // mov [mem], imm32: `address` is the immediate
        StoreRegister,   // mov [mem], reg: `source` is reg
        MoveRegister,    // mov reg, reg: `writes` gets `source`
        LoadImmediate,   // mov reg, imm32: `writes` gets `address`
    };

    Kind kind = Kind::Invalid;
    std::size_t length = 0;
    int pushedRegister = -1;    // for Push of a register: 0 = eax .. 7 = edi
    int source = -1;            // register read by MoveRegister / StoreRegister
    int writes = -1;            // register the instruction overwrites, -1 none
    int callRegister = -1;      // CallOther through a register (call esi)
    bool writesEaxEdx = false;  // mul/div/cdq-like: eax and edx both change
    // The memory operand of mov r,[m] / lea r,[m] / mov [m],r / mov [m],imm / push [m]:
    // its base register (-1 for none, or for other instructions) and displacement.
    int memoryBase = -1;
    bool loadsAddress = false;  // lea: `writes` gets the operand's address, not its contents
    std::int64_t memoryDisplacement = 0;
    std::int64_t value = 0;   // push imm: the immediate; StackAdjust, Return, CallOther: see above
    std::int64_t target = 0;  // position in the decoded span (may lie outside it)
    std::uint32_t address = 0;
};

// Decodes the instruction at `pos` of `code`; Invalid when it cannot, never reads past the end.
[[nodiscard]] Instruction decodeInstruction(std::span<const std::uint8_t> code, std::size_t pos);

constexpr int kEax = 0, kEcx = 1, kEdx = 2, kEsp = 4, kEbp = 5;

}  // namespace varnelle::usage
