/*
 * Decodes one 32-bit x86 instruction at a byte position and classifies it only as far as stack,
 * call and register tracking needs: pushes, pops, changes to esp, calls and jumps with their
 * targets or slots, immediate loads and stores, and the overwritten register. decodeInstruction
 * reads prefixes, then dispatches on the opcode. Cursor bounds every read, and a truncated or
 * unhandled encoding yields a default Instruction. Register numbers are the 3-bit encoding fields.
 * Any write to esp other than add or sub of a constant is reported as StackReset.
 */
#include "usage/x86_decoder.hpp"

namespace varnelle::usage {

namespace {

// Bounded reader over the code span. Each read fails without moving when too few bytes remain, and
// the pos_ <= size test keeps size - pos_ from wrapping.
class Cursor {
  public:
    Cursor(std::span<const std::uint8_t> code, std::size_t pos) : code_(code), pos_(pos) {}
    [[nodiscard]] bool has(std::size_t n) const {
        return pos_ <= code_.size() && code_.size() - pos_ >= n;
    }
    [[nodiscard]] std::size_t pos() const { return pos_; }
    bool skip(std::size_t n) {
        if (!has(n)) return false;
        pos_ += n;
        return true;
    }
    bool u8(std::uint8_t& v) {
        if (!has(1)) return false;
        v = code_[pos_++];
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (!has(4)) return false;
        v = static_cast<std::uint32_t>(code_[pos_]) |
            (static_cast<std::uint32_t>(code_[pos_ + 1]) << 8) |
            (static_cast<std::uint32_t>(code_[pos_ + 2]) << 16) |
            (static_cast<std::uint32_t>(code_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    bool i8(std::int64_t& v) {
        std::uint8_t b = 0;
        if (!u8(b)) return false;
        v = static_cast<std::int8_t>(b);
        return true;
    }
    // Sign-extends a 32-bit field, so 0xFFFFFFF0 gives -16, as i8 turns 0xF8 into -8.
    bool i32(std::int64_t& v) {
        std::uint32_t w = 0;
        if (!u32(w)) return false;
        v = static_cast<std::int32_t>(w);
        return true;
    }

  private:
    std::span<const std::uint8_t> code_;
    std::size_t pos_;
};

// A decoded ModRM byte with its SIB and displacement. mod 3 means rm is a register, and then base
// and disp keep their defaults.
struct ModRm {
    int mod = 0, reg = 0, rm = 0;
    bool absolute = false;  // [disp32] without a base register
    int base = -1;          // base register of a memory operand
    std::int64_t disp = 0;
};

// Splits the byte as mod:2, reg:3, rm:3, so 0x45 gives mod 1, reg 0, rm 5, which is [ebp + disp8].
// When rm is 4, the displacement follows the SIB byte.
bool readModRm(Cursor& c, ModRm& m) {
    std::uint8_t b = 0;
    if (!c.u8(b)) return false;
    m.mod = b >> 6;
    m.reg = (b >> 3) & 7;
    m.rm = b & 7;
    if (m.mod == 3) return true;
    m.base = m.rm;
    // rm 4 brings a SIB byte. An index field of 4 means no index, so the SIB base becomes the
    // base. Any other index leaves base at -1.
    if (m.rm == 4) {
        std::uint8_t sib = 0;
        if (!c.u8(sib)) return false;
        // An index register makes the address more than base + displacement.
        m.base = ((sib >> 3) & 7) == 4 ? (sib & 7) : -1;
        // mod 0 with SIB base 5 is disp32 with no base. absolute stays false because an index may
        // still be present.
        if (m.mod == 0 && (sib & 7) == 5) {
            m.base = -1;
            return c.i32(m.disp);
        }
    }
    // mod 0, rm 5 is a bare [disp32], the form used by call [slot] through an import address table
    // slot (FF 15: mod 0, reg 2, rm 5).
    if (m.mod == 0 && m.rm == 5) {
        m.absolute = true;
        m.base = -1;
        return c.i32(m.disp);
    }
    if (m.mod == 1) return c.i8(m.disp);
    if (m.mod == 2) return c.i32(m.disp);
    return true;
}

// length counts from the first prefix byte, so 66 B8 34 12 has length 4.
Instruction done(Instruction in, const Cursor& c, std::size_t start) {
    in.length = c.pos() - start;
    return in;
}

// Only memory operands get a base and a displacement. Base -1 means absolute or indexed.
Instruction withMemory(Instruction in, const ModRm& m) {
    if (m.mod != 3) {
        in.memoryBase = m.base;
        in.memoryDisplacement = m.disp;
    }
    return in;
}

using K = Instruction::Kind;

// An instruction with a ModRM byte whose reg field is the destination (mov r, r/m; add r, r/m ...).
Instruction regDestination(Cursor& c, std::size_t start, std::size_t immediate) {
    // The reg field is a register, so loading esp is a StackReset. The immediate bytes are
    // skipped, not read.
    ModRm m;
    if (!readModRm(c, m) || !c.skip(immediate)) return {};
    Instruction in{.kind = K::Other, .writes = m.reg};
    if (m.reg == kEsp) in.kind = K::StackReset;
    return done(in, c, start);
}

// An instruction with a ModRM byte whose r/m operand is the destination.
Instruction rmDestination(Cursor& c, std::size_t start, std::size_t immediate) {
    // A memory destination writes no register, so writes keeps its default.
    ModRm m;
    if (!readModRm(c, m) || !c.skip(immediate)) return {};
    Instruction in{.kind = K::Other};
    if (m.mod == 3) {
        in.writes = m.rm;
        if (m.rm == kEsp) in.kind = K::StackReset;
    }
    return done(in, c, start);
}

// Handles 0F xx. jcc rel32 becomes a Branch with no target. cmovcc, imul, movzx, movsx, bsf and
// bsr go through regDestination. setcc and the bit-test and double-shift forms go through
// rmDestination, with an imm8 where the encoding has one. cpuid and rdtsc are marked as writing
// eax and edx, and bswap writes the register in its low three bits.
Instruction twoByte(Cursor& c, std::size_t start) {
    std::uint8_t op = 0;
    if (!c.u8(op)) return {};
    if (op >= 0x80 && op <= 0x8F) {
        std::int64_t rel = 0;
        if (!c.i32(rel)) return {};
        return done({.kind = K::Branch}, c, start);
    }
    if ((op >= 0x40 && op <= 0x4F) || op == 0xAF || op == 0xB6 || op == 0xB7 || op == 0xBE ||
        op == 0xBF || op == 0xBC || op == 0xBD)
        return regDestination(c, start, 0);
    if (op >= 0x90 && op <= 0x9F) return rmDestination(c, start, 0);
    if (op == 0xA3 || op == 0xAB || op == 0xB3 || op == 0xBB || op == 0xA5 || op == 0xAD)
        return rmDestination(c, start, 0);
    if (op == 0xA4 || op == 0xAC || op == 0xBA) return rmDestination(c, start, 1);
    if (op == 0xA2 || op == 0x31) return done({.kind = K::Other, .writesEaxEdx = true}, c, start);
    if (op >= 0xC8 && op <= 0xCF) return done({.kind = K::Other, .writes = op - 0xC8}, c, start);
    return {};
}

}  // namespace

// Returns a default Instruction when the bytes run out or the opcode is not handled.
Instruction decodeInstruction(std::span<const std::uint8_t> code, std::size_t pos) {
    Cursor c(code, pos);
    bool operand16 = false;
    std::uint8_t op = 0;
    // At most four prefix bytes are accepted, and a fifth fails. 0x66 only changes immediate
    // sizes, while lock, rep and segment prefixes are passed over.
    for (int prefixes = 0;; ++prefixes) {
        if (prefixes > 4 || !c.u8(op)) return {};
        if (op == 0x66) {
            operand16 = true;
        } else if (op == 0x67) {
            return {};  // 16-bit addressing: not produced by the compiler
        } else if (op != 0xF0 && op != 0xF2 && op != 0xF3 && op != 0x26 && op != 0x2E &&
                   op != 0x36 && op != 0x3E && op != 0x64 && op != 0x65) {
            break;
        }
    }
    // Full-size immediates are 2 bytes under 0x66, else 4.
    const std::size_t imm = operand16 ? 2 : 4;

    if (op == 0x0F) return twoByte(c, pos);
    // The eight ALU groups (add, or, adc, sbb, and, sub, xor, cmp) use low bits 0 to 5, and bits 3
    // to 5 pick the operation. 0x38 there is cmp, which writes no register. Example: 0x3D is cmp
    // eax, imm32, writes -1, while 0x05 is add eax, imm32 and writes eax.
    if (op < 0x40 && (op & 7) <= 5) {
        switch (op & 7) {
            case 0:
            case 1: {
                if ((op & 0x38) == 0x38) {  // cmp r/m, r
                    ModRm m;
                    if (!readModRm(c, m)) return {};
                    return done({.kind = K::Other}, c, pos);
                }
                return rmDestination(c, pos, 0);
            }
            case 2:
            case 3: {
                if ((op & 0x38) == 0x38) {  // cmp r, r/m
                    ModRm m;
                    if (!readModRm(c, m)) return {};
                    return done({.kind = K::Other}, c, pos);
                }
                return regDestination(c, pos, 0);
            }
            case 4:
                return c.skip(1)
                           ? done({.kind = K::Other, .writes = (op & 0x38) == 0x38 ? -1 : kEax}, c,
                                  pos)
                           : Instruction{};
            case 5:
                return c.skip(imm)
                           ? done({.kind = K::Other, .writes = (op & 0x38) == 0x38 ? -1 : kEax}, c,
                                  pos)
                           : Instruction{};
        }
    }
    if (op < 0x40) return done({.kind = K::Other}, c, pos);  // segment push/pop, daa ...
    // inc and dec of a register. Touching esp this way counts as StackReset.
    if (op <= 0x4F) {
        const int r = op & 7;
        return done({.kind = r == kEsp ? K::StackReset : K::Other, .writes = r}, c, pos);
    }
    if (op <= 0x57) return done({.kind = K::Push, .pushedRegister = op - 0x50}, c, pos);
    if (op <= 0x5F) {
        const int r = op - 0x58;
        return done({.kind = r == kEsp ? K::StackReset : K::Pop, .writes = r}, c, pos);
    }
    switch (op) {
        case 0x60:
            // pushad pushes eight 4-byte registers, so esp moves by -32. value is the change to
            // esp, as with add and sub below.
            return done({.kind = K::StackAdjust, .value = -32}, c, pos);
        case 0x61:
            return done({.kind = K::StackReset}, c, pos);
        // push imm32 keeps the constant both as value and as address, so a pushed pointer can be
        // looked up. The 16-bit form fails.
        case 0x68: {
            std::uint32_t v = 0;
            if (operand16) return {};
            if (!c.u32(v)) return {};
            return done({.kind = K::Push, .value = v, .address = v}, c, pos);
        }
        case 0x6A: {
            std::int64_t v = 0;
            if (!c.i8(v)) return {};
            return done({.kind = K::Push, .value = v}, c, pos);
        }
        case 0x69:
            return regDestination(c, pos, imm);
        case 0x6B:
            return regDestination(c, pos, 1);
        case 0x80:
        case 0x82:
        case 0x83:
        // Group 1 with an immediate, where reg 7 is cmp and writes nothing. For the 32-bit forms
        // on esp, add gives StackAdjust +v and sub gives -v. 83 C4 0C (mod 3, reg 0, rm 4) is add
        // esp, 12 with value 12, and 83 EC 10 gives value -16. Other operations on esp are
        // StackReset. 0x80 and 0x82 are left out because rm 4 names a byte register there.
        case 0x81: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            std::int64_t v = 0;
            if (!(op == 0x81 ? (operand16 ? c.skip(2) : c.i32(v)) : c.i8(v))) return {};
            Instruction in{.kind = K::Other};
            if (m.mod == 3 && m.reg != 7) in.writes = m.rm;
            if (m.mod == 3 && m.rm == kEsp && op != 0x80 && op != 0x82 && m.reg != 7) {
                if (m.reg == 0)
                    in = {.kind = K::StackAdjust, .value = v};
                else if (m.reg == 5)
                    in = {.kind = K::StackAdjust, .value = -v};
                else
                    in = {.kind = K::StackReset};
            }
            return done(in, c, pos);
        }
        case 0x84:
        case 0x85: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            return done({.kind = K::Other}, c, pos);
        }
        case 0x86:
        case 0x87: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            return done({.kind = m.reg == kEsp ? K::StackReset : K::Other, .writes = m.reg}, c,
                        pos);
        }
        case 0x88:
            return rmDestination(c, pos, 0);
        // mov r/m32, r32. Between registers it is a MoveRegister from reg to rm. To memory it is a
        // StoreRegister with base and displacement, e.g. 89 45 F8 stores eax at [ebp-8].
        case 0x89: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            if (m.mod == 3) {
                if (m.rm == kEsp) return done({.kind = K::StackReset}, c, pos);
                return done({.kind = K::MoveRegister, .source = m.reg, .writes = m.rm}, c, pos);
            }
            return done(withMemory({.kind = K::StoreRegister, .source = m.reg}, m), c, pos);
        }
        case 0x8A:
            return regDestination(c, pos, 0);
        // lea writes reg without reading memory, and loadsAddress tells that base plus
        // displacement is the value: 8D 45 F8 is lea eax, [ebp-8], base 5, displacement -8.
        case 0x8D: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            if (m.reg == kEsp) return done({.kind = K::StackReset}, c, pos);
            Instruction in = withMemory({.kind = K::Other, .writes = m.reg}, m);
            in.loadsAddress = m.mod != 3;
            return done(in, c, pos);
        }
        // mov r32, r/m32. A register source is a MoveRegister from rm to reg, and a memory load
        // keeps its base and displacement.
        case 0x8B: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            if (m.reg == kEsp) return done({.kind = K::StackReset}, c, pos);
            if (m.mod == 3)
                return done({.kind = K::MoveRegister, .source = m.rm, .writes = m.reg}, c, pos);
            return done(withMemory({.kind = K::Other, .writes = m.reg}, m), c, pos);
        }
        case 0x8C:
            return rmDestination(c, pos, 0);
        case 0x8E: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            return done({.kind = K::Other}, c, pos);
        }
        case 0x8F: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            return done({.kind = K::Pop}, c, pos);
        }
        case 0x90:
            return done({.kind = K::Other}, c, pos);
        case 0x98:
            return done({.kind = K::Other, .writes = kEax}, c, pos);
        case 0x99:
            return done({.kind = K::Other, .writes = kEdx}, c, pos);
        case 0x9C:
            return done({.kind = K::Push}, c, pos);
        case 0x9D:
            return done({.kind = K::Pop}, c, pos);
        case 0x9B:
        case 0x9E:
        case 0x9F:
            return done({.kind = K::Other, .writes = op == 0x9F ? kEax : -1}, c, pos);
        case 0xA0:
        case 0xA1:
            return c.skip(4) ? done({.kind = K::Other, .writes = kEax}, c, pos) : Instruction{};
        case 0xA2:
        case 0xA3:
            return c.skip(4) ? done({.kind = K::Other}, c, pos) : Instruction{};
        case 0xA8:
            return c.skip(1) ? done({.kind = K::Other}, c, pos) : Instruction{};
        case 0xA9:
            return c.skip(imm) ? done({.kind = K::Other}, c, pos) : Instruction{};
        case 0xC0:
        case 0xC1:
        case 0xC6:
            return rmDestination(c, pos, 1);
        // ret imm16. C2 08 00 gives value 8, the bytes of arguments the return pops.
        case 0xC2: {
            std::uint8_t lo = 0, hi = 0;
            if (!c.u8(lo) || !c.u8(hi)) return {};
            return done({.kind = K::Return, .value = lo | (hi << 8)}, c, pos);
        }
        case 0xC3:
            return done({.kind = K::Return}, c, pos);
        // mov r/m32, imm32. To a register it is LoadImmediate with the constant in address. To
        // memory it is StoreImmediate with base and displacement. The 16-bit form only skips its
        // immediate.
        case 0xC7: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            std::uint32_t v = 0;
            if (operand16) return c.skip(2) ? done({.kind = K::Other}, c, pos) : Instruction{};
            if (!c.u32(v)) return {};
            if (m.mod == 3) {
                if (m.rm == kEsp) return done({.kind = K::StackReset}, c, pos);
                return done({.kind = K::LoadImmediate, .writes = m.rm, .address = v}, c, pos);
            }
            return done(withMemory({.kind = K::StoreImmediate, .address = v}, m), c, pos);
        }
        // leave sets esp from ebp and pops ebp, so it is a StackReset writing register 5.
        case 0xC9:
            return done({.kind = K::StackReset, .writes = 5}, c, pos);
        case 0xCC:
            return done({.kind = K::Other}, c, pos);
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:
            return rmDestination(c, pos, 0);
        case 0xE8:
        case 0xE9: {
            std::int64_t rel = 0;
            if (!c.i32(rel)) return {};
            // The target is an offset into the code span: the position after the instruction plus
            // rel. E8 at 0x10 with rel 0x20 ends at 0x15 and targets 0x35.
            const std::int64_t target = static_cast<std::int64_t>(c.pos()) + rel;
            return done({.kind = op == 0xE8 ? K::CallRelative : K::JumpRelative, .target = target},
                        c, pos);
        }
        case 0xEB: {
            std::int64_t rel = 0;
            if (!c.i8(rel)) return {};
            return done(
                {.kind = K::JumpRelative, .target = static_cast<std::int64_t>(c.pos()) + rel}, c,
                pos);
        }
        // Group 3. test (reg 0, 1) carries an immediate, not and neg (2, 3) write a register
        // operand, and mul, imul, div and idiv (4 to 7) write eax and edx.
        case 0xF6:
        case 0xF7: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            if (m.reg <= 1 && !c.skip(op == 0xF6 ? 1 : imm)) return {};
            Instruction in{.kind = K::Other};
            if (m.reg >= 4)
                in.writesEaxEdx = true;
            else if (m.reg >= 2 && m.mod == 3)
                in.writes = m.rm;
            return done(in, c, pos);
        }
        case 0xFE:
            return rmDestination(c, pos, 0);
        // Group 5 by reg covers inc and dec, near call, near jmp and push. Far call, far jmp (3,
        // 5) and reg 7 fail.
        case 0xFF: {
            ModRm m;
            if (!readModRm(c, m)) return {};
            switch (m.reg) {
                case 0:
                case 1:
                    return done({.kind = K::Other, .writes = m.mod == 3 ? m.rm : -1}, c, pos);
                case 2:
                    // call [disp32] gives the slot address, which can be looked up in ImportSlots.
                    // Other calls keep the register (rm, or -1 for memory) and the displacement,
                    // e.g. call [eax+0x1C] gives value 0x1C.
                    if (m.absolute)
                        return done({.kind = K::CallAbsolute,
                                     .address = static_cast<std::uint32_t>(m.disp)},
                                    c, pos);
                    return done({.kind = K::CallOther,
                                 .callRegister = m.mod == 3 ? m.rm : -1,
                                 .value = m.disp},
                                c, pos);
                case 4:
                    return done({.kind = K::JumpOther}, c, pos);
                case 6:
                    return done(withMemory({.kind = K::Push}, m), c, pos);
                default:
                    return {};
            }
        }
        default:
            break;
    }
    if (op >= 0x70 && op <= 0x7F)
        return c.skip(1) ? done({.kind = K::Branch}, c, pos) : Instruction{};
    if (op >= 0xE0 && op <= 0xE3)
        return c.skip(1) ? done({.kind = K::Branch, .writes = kEcx}, c, pos) : Instruction{};
    // xchg eax, reg records the other register only, and 0x94 exchanges esp, a StackReset.
    if (op >= 0x91 && op <= 0x97)
        return done({.kind = op == 0x94 ? K::StackReset : K::Other,
                     .writes = op - 0x90,
                     .writesEaxEdx = false},
                    c, pos);
    if (op >= 0xA4 && op <= 0xAF) return done({.kind = K::Other}, c, pos);  // string ops
    // mov r8, imm8. op & 3 folds al to bl and ah to bh onto their 32-bit register, so B4 (ah)
    // writes eax.
    if (op >= 0xB0 && op <= 0xB7)
        return c.skip(1) ? done({.kind = K::Other, .writes = op & 3}, c, pos) : Instruction{};
    // mov r32, imm32 keeps the constant in address as LoadImmediate, and mov esp is a StackReset.
    if (op >= 0xB8 && op <= 0xBF) {
        std::uint32_t v = 0;
        if (operand16)
            return c.skip(2) ? done({.kind = K::Other, .writes = op - 0xB8}, c, pos)
                             : Instruction{};
        if (!c.u32(v)) return {};
        const int r = op - 0xB8;
        if (r == kEsp) return done({.kind = K::StackReset}, c, pos);
        return done({.kind = K::LoadImmediate, .writes = r, .address = v}, c, pos);
    }
    if (op >= 0xD8 && op <= 0xDF) {  // x87: ModRM, no immediate
        ModRm m;
        if (!readModRm(c, m)) return {};
        const bool storesStatus = op == 0xDF && m.mod == 3 && m.reg == 4;  // fnstsw ax
        return done({.kind = K::Other, .writes = storesStatus ? kEax : -1}, c, pos);
    }
    return {};
}

}  // namespace varnelle::usage
