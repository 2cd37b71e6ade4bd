/*
 * Finds what the machine code of a PE image does with each constant address it carries. Every
 * push, register load or memory store of an immediate that maps into the file is traced forward.
 * The trace ends at the first consumer it finds: a runtime import, a Declare stub's Windows
 * function, an interface method called through a vtable, or a parameter of one of the program's
 * own procedures, which is traced in turn. Tracer follows the value on the stack, in registers, in
 * memory or in an ebp-based local, and every loop is bounded by step, jump and depth limits. build
 * records one verdict with its evidence per reference, and usesOf reads them back by address.
 */
#include "usage/code_references.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "usage/declare_stub.hpp"
#include "usage/runtime_arguments.hpp"
#include "usage/x86_decoder.hpp"

namespace varnelle::usage {

namespace {

using K = Instruction::Kind;

constexpr int kMaxSteps = 256;       // instructions followed from one reference or one call
constexpr int kMaxJumps = 8;         // direct jumps followed
constexpr int kMaxPassThroughs = 12;  // copies and concatenations followed
// Instructions decoded from a procedure's entry while looking for its first ret.
constexpr int kMaxProcedureScan = 4096;
constexpr std::size_t kMaxRegisterLoadDistance = 8192;  // bytes back to `mov reg, [slot]`
constexpr int kMaxCallDepth = 3;           // procedures of the program followed into, nested
constexpr int kMaxSlotScan = 2048;         // instructions searched for the uses of a local
constexpr int kMaxSlotUses = 16;           // uses of one local or parameter followed
constexpr std::int64_t kVariantValue = 8;  // offset of a Variant's value in its 16 bytes
// Marks that no local destination is known, so the fallback to localUses is skipped.
constexpr std::int64_t kNoLocal = INT64_MIN;

// A verdict: None with empty evidence means nothing was found; otherwise the evidence is UTF-8
// text built from sink descriptions and names.
struct Consumer {
    SinkKind kind = SinkKind::None;
    std::string evidence;
};

// Appended once to evidence found inside a called procedure; intoProcedure checks ends_with so
// nested calls do not repeat it.
constexpr std::string_view kThroughProcedure = "，经由程序自己的过程";

// One executable section: every position inside Tracer is an offset into bytes, and va is the
// section's virtual address.
struct Code {
    std::span<const std::uint8_t> bytes;
    std::uint32_t va = 0;
};

// Combines the consumers of several uses of one value: an identifier use anywhere wins.
void merge(Consumer& into, Consumer c) {
    // Ranks Identifier above Text above None. Cleanup and PassThrough never replace what is held,
    // and an equal kind keeps the first. So Text followed by Identifier ends as Identifier, and
    // Identifier followed by Text stays Identifier.
    const bool better = (c.kind == SinkKind::Identifier && into.kind != SinkKind::Identifier) ||
                        (c.kind == SinkKind::Text && into.kind == SinkKind::None);
    if (better) into = std::move(c);
}

// A fresh Tracer per reference starts passThroughs_ at zero, while the two caches are shared by
// reference among all tracers of one section.
class Tracer {
  public:
    using ProcedureCache = std::unordered_map<std::int64_t, std::optional<std::int64_t>>;
    // What a procedure of the program does with the argument at one stack offset.
    using ParameterCache = std::unordered_map<std::uint64_t, Consumer>;

    // depth counts nested procedures of the program; intoProcedure builds inner tracers with depth
    // + 1.
    Tracer(std::span<const std::uint8_t> image, const formdata::PeImage& pe, const Code& code,
           const ImportSlots& imports, ProcedureCache& procedures, ParameterCache& parameters,
           int depth = 0)
        : image_(image),
          pe_(pe),
          code_(code),
          imports_(imports),
          procedures_(procedures),
          parameters_(parameters),
          depth_(depth) {}

    // The consumer of the value an instruction at `pos` pushes, loads or stores.
    Consumer fromReference(std::size_t pos) {
        const Instruction in = decodeInstruction(code_.bytes, pos);
        const std::size_t next = pos + in.length;
        // push imm32 leaves the value on top of the stack, with 0 bytes above it.
        if (in.kind == K::Push) return followStack(next, 0);
        // Registers are tracked as a bitmask indexed by register number.
        if (in.kind == K::LoadImmediate) return followRegisters(next, 1u << in.writes);
        if (in.kind == K::StoreImmediate) {
            Consumer c = followMemory(next);
            // A local string or Variant of the procedure: follow where the local is used.
            if (c.kind == SinkKind::None && in.memoryBase == kEbp)
                c = localUses(next, in.memoryDisplacement);
            return c;
        }
        return {};
    }

  private:
    const ImportedFunction* importAt(std::uint32_t slot) const {
        const auto it = imports_.find(slot);
        return it == imports_.end() ? nullptr : &it->second;
    }

    // A relative call to `jmp [slot]` is an import too.
    const ImportedFunction* importThunk(std::int64_t target) const {
        // jmp dword ptr [imm32] is FF 25 followed by the 4-byte slot address, so 6 bytes must lie
        // inside the section.
        if (target < 0 || static_cast<std::size_t>(target) + 6 > code_.bytes.size()) return nullptr;
        const auto t = static_cast<std::size_t>(target);
        if (code_.bytes[t] != 0xFF || code_.bytes[t + 1] != 0x25) return nullptr;
        const Instruction in = decodeInstruction(code_.bytes, t);
        // The slot is read straight from the bytes, and the decode confirms the instruction is the
        // indirect jump.
        return in.kind == K::JumpOther ? importAt(readU32(t + 2)) : nullptr;
    }

    // The runtime function a call instruction at `pos` reaches: through the import table,
    // through a `jmp [slot]` thunk, or through a register loaded from the import table
    // (`mov esi, [slot]` earlier in the procedure; the nearest such load counts).
    const ImportedFunction* callee(const Instruction& in, std::size_t pos) const {
        if (in.kind == K::CallAbsolute) return importAt(in.address);
        if (in.kind == K::CallRelative) return importThunk(in.target);
        // callRegister below zero means a call through memory rather than through a register; esp
        // is never taken as a function pointer.
        if (in.kind != K::CallOther || in.callRegister < 0 || in.callRegister == kEsp)
            return nullptr;
        // The ModRM byte of mov reg, [disp32]: mod 00, rm 101, and the register in the reg field.
        // For esi (6) that gives 0x35, matching 8B 35.
        const auto modrm = static_cast<std::uint8_t>(0x05 | (in.callRegister << 3));
        const std::size_t lowest =
            pos > kMaxRegisterLoadDistance ? pos - kMaxRegisterLoadDistance : 0;
        // Walks back one byte at a time without decoding, so the first hit is the nearest load. A
        // hit whose slot is no import is passed over, and the walk stops at
        // kMaxRegisterLoadDistance or at the section start.
        for (std::size_t at = pos; at >= lowest + 6 && at >= 6; --at) {
            const std::size_t load = at - 6;
            if (code_.bytes[load] != 0x8B || code_.bytes[load + 1] != modrm) continue;
            if (const ImportedFunction* f = importAt(readU32(load + 2))) return f;
        }
        return nullptr;
    }

    // A call of a Declare stub: the Windows function it names takes the string.
    std::optional<Consumer> declareCall(std::int64_t target) const {
        if (target < 0 || static_cast<std::size_t>(target) >= code_.bytes.size())
            return std::nullopt;
        // target is an offset into the section, while declaredFunction takes an offset into the
        // whole image, so the section's place in the image is added.
        const auto at = static_cast<std::size_t>(code_.bytes.data() - image_.data()) +
                        static_cast<std::size_t>(target);
        const auto function = declaredFunction(image_, pe_, at);
        if (!function) return std::nullopt;
        const SinkInfo sink = declareSink(*function);
        std::string evidence(sink.description);
        // The description, then "：" and the function's name; an empty name leaves the description
        // alone.
        if (!function->empty()) evidence += "：" + *function;
        return Consumer{sink.kind, std::move(evidence)};
    }

    std::uint32_t readU32(std::size_t at) const {
        // A little-endian 32-bit value; callers keep at + 3 inside the section.
        return static_cast<std::uint32_t>(code_.bytes[at]) |
               (static_cast<std::uint32_t>(code_.bytes[at + 1]) << 8) |
               (static_cast<std::uint32_t>(code_.bytes[at + 2]) << 16) |
               (static_cast<std::uint32_t>(code_.bytes[at + 3]) << 24);
    }

    // Bytes of arguments a procedure of the program removes: its first `ret N`.
    std::optional<std::int64_t> procedureArguments(std::int64_t target) const {
        const auto known = procedures_.find(target);
        if (known != procedures_.end()) return known->second;
        // A missing result is cached too, so a procedure without a found ret is scanned only once.
        return procedures_[target] = scanProcedure(target);
    }

    std::optional<std::int64_t> scanProcedure(std::int64_t target) const {
        if (target < 0) return std::nullopt;
        std::size_t pos = static_cast<std::size_t>(target);
        for (int i = 0; i < kMaxProcedureScan && pos < code_.bytes.size(); ++i) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            if (in.kind == K::Invalid) return std::nullopt;
            // The first ret in decode order counts, and its value is the byte count it removes. An
            // invalid decode, or kMaxProcedureScan instructions without a ret, gives none.
            if (in.kind == K::Return) return in.value;
            pos += in.length;
        }
        return std::nullopt;
    }

    // `add esp, N` right after a call that leaves its arguments to the caller.
    std::int64_t callerCleanup(std::size_t after) const {
        const Instruction in = decodeInstruction(code_.bytes, after);
        // Gives 0 when no positive add esp follows the call.
        return in.kind == K::StackAdjust && in.value > 0 ? in.value : 0;
    }

    std::size_t skipCleanup(std::size_t after) const {
        const Instruction in = decodeInstruction(code_.bytes, after);
        // Returns the position past that add, so the result is followed from after the caller's
        // cleanup.
        return in.kind == K::StackAdjust && in.value > 0 ? after + in.length : after;
    }

    bool jumpTo(std::int64_t target, std::size_t& pos, int& jumps) const {
        // Every attempt counts, a failing one included; past kMaxJumps in one follow loop, or with
        // a target outside the section, the loop ends.
        if (++jumps > kMaxJumps || target < 0 ||
            static_cast<std::size_t>(target) >= code_.bytes.size())
            return false;
        pos = static_cast<std::size_t>(target);
        return true;
    }

    // The verdict of a runtime import reached as the consumer; pass-throughs continue,
    // with the result in eax and, when the copy went to a local (`lea ecx, [ebp-x]` before
    // __vbaStrMove), in that local.
    Consumer reachedImport(const ImportedFunction& f, std::size_t after, bool inMemory,
                           std::int64_t local = kNoLocal) {
        const SinkInfo sink = runtimeSink(f.name);
        if (sink.kind == SinkKind::PassThrough) {
            // The count belongs to the whole tracer, so chains of copies stop after
            // kMaxPassThroughs.
            if (++passThroughs_ > kMaxPassThroughs) return {};
            const std::size_t next = skipCleanup(after);
            // A value that came through memory is followed as memory again; otherwise the helper's
            // result is followed in eax.
            Consumer c = inMemory ? followMemory(next) : followRegisters(next, 1u << kEax);
            // If the result reached no consumer and the copy went to a known local, that local's
            // uses are tried.
            if (c.kind == SinkKind::None && local != kNoLocal) c = localUses(next, local);
            return c;
        }
        if (sink.kind == SinkKind::Identifier || sink.kind == SinkKind::Text)
            return {sink.kind, std::string(sink.description) + "（" + f.name + "）"};
        // Cleanup is returned as a kind so localUses can stop at it.
        if (sink.kind == SinkKind::Cleanup) return {SinkKind::Cleanup, {}};  // freed here
        return {};
    }

    // A call through a vtable: the __vbaHresultCheckObj(hr, object, &IID, offset) that
    // follows names the interface and the method.
    Consumer reachedVtable(std::size_t after) const {
        std::vector<std::int64_t> pushes;
        std::size_t pos = after;
        for (int i = 0; i < 16; ++i) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            // Arguments are pushed last first, so pushes[0] is taken as the method offset and
            // pushes[1] as &IID.
            if (in.kind == K::Push) pushes.push_back(in.value);
            if (in.kind == K::CallAbsolute || in.kind == K::CallOther ||
                in.kind == K::CallRelative) {
                const ImportedFunction* f = callee(in, pos);
                if (f == nullptr || f->name != "__vbaHresultCheckObj" || pushes.size() < 2)
                    return {};
                return interfaceMethod(static_cast<std::uint32_t>(pushes[1]),
                                       static_cast<std::uint32_t>(pushes[0]));
            }
            // Only a short straight run of at most 16 instructions is searched; any change of
            // control flow ends it with no evidence.
            if (in.kind == K::Invalid || in.kind == K::Return || in.kind == K::JumpRelative ||
                in.kind == K::JumpOther)
                return {};
            pos += in.length;
        }
        return {};
    }

    Consumer interfaceMethod(std::uint32_t iidVa, std::uint32_t offset) const {
        // Asks for 16 bytes, the size of an IID, at its address.
        const auto at = pe_.fileOffset(iidVa, 16);
        if (!at) return {};
        const SinkInfo sink = interfaceSink(image_.subspan(*at).first<16>(), offset);
        if (sink.kind == SinkKind::None) return {};
        return {sink.kind, std::string(sink.description)};
    }

    // The argument `offset` bytes above the return address of a call to the procedure at
    // `target`: followed into the procedure, where it is the parameter at [ebp+8+offset].
    Consumer intoProcedure(std::int64_t target, std::int64_t offset) {
        // Arguments occupy 4-byte slots, so an offset that is not a multiple of 4 finds nothing.
        if (depth_ >= kMaxCallDepth || offset < 0 || offset % 4 != 0 || target < 0 ||
            static_cast<std::size_t>(target) >= code_.bytes.size())
            return {};
        // Packs target and offset: target 0x1234 with offset 8 gives 0x12340008.
        const std::uint64_t key =
            (static_cast<std::uint64_t>(target) << 16) | static_cast<std::uint64_t>(offset);
        if (const auto known = parameters_.find(key); known != parameters_.end())
            return known->second;
        // The placeholder is stored before tracing, so a recursive call of the same procedure with
        // the same argument returns None instead of looping.
        parameters_[key] = {};  // a recursive call finds no evidence
        Tracer inner(image_, pe_, code_, imports_, procedures_, parameters_, depth_ + 1);
        // With a standard frame, [ebp] holds the saved ebp and [ebp+4] the return address. The
        // argument with 0 bytes above it is therefore [ebp+8], and the one 4 bytes up is [ebp+12].
        // The scan starts at the procedure's entry.
        Consumer c = inner.localUses(static_cast<std::size_t>(target), 8 + offset);
        if (c.kind != SinkKind::None && !c.evidence.ends_with(kThroughProcedure))
            c.evidence += kThroughProcedure;
        parameters_[key] = c;
        return c;
    }

    // The uses of the local or parameter at [ebp+disp] from `pos` to the procedure's end
    // (or until it is overwritten): each push, load or address of it is followed. For a
    // Variant whose value lies there, the Variant itself (8 bytes lower) counts as well.
    Consumer localUses(std::size_t pos, std::int64_t disp) {
        Consumer result;
        int uses = 0;
        for (int i = 0; i < kMaxSlotScan && pos < code_.bytes.size(); ++i) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            if (in.kind == K::Invalid || in.kind == K::Return) break;
            const std::size_t next = pos + in.length;
            pos = next;
            if (in.memoryBase != kEbp) continue;
            const std::int64_t d = in.memoryDisplacement;
            // A value slot at disp -0x20 also matches the Variant at -0x28, whose value lies at
            // -0x20.
            const bool value = d == disp;
            const bool variant = d == disp - kVariantValue;
            if (!value && !variant) continue;
            // Only a store to the exact slot ends the scan, because after it the slot holds
            // another value.
            if (value && (in.kind == K::StoreImmediate || in.kind == K::StoreRegister)) break;
            Consumer c;
            if (in.kind == K::Push) {
                c = followStack(next, 0);
            } else if (in.kind == K::Other && in.writes >= 0 && in.writes != kEsp &&
                       (value || in.loadsAddress)) {
                c = followRegisters(next, 1u << in.writes);
            } else {
                continue;
            }
            // A cleanup ends the scan, but any verdict merged before it stays.
            if (c.kind == SinkKind::Cleanup) break;  // freed: a later use holds another value
            merge(result, std::move(c));
            // Identifier cannot be improved on, so the scan stops there; otherwise it stops after
            // kMaxSlotUses uses.
            if (result.kind == SinkKind::Identifier || ++uses >= kMaxSlotUses) break;
        }
        return result;
    }

    // above is the number of bytes pushed on top of the tracked value since it was pushed. Pushes
    // raise it and pops and adds lower it; going below zero means the value was popped, and the
    // trace ends with no evidence.
    Consumer followStack(std::size_t pos, std::int64_t above) {
        int jumps = 0;
        for (int step = 0; step < kMaxSteps && pos < code_.bytes.size(); ++step) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            const std::size_t next = pos + in.length;
            switch (in.kind) {
                case K::Push:
                    above += 4;
                    break;
                case K::Pop:
                    above -= 4;
                    if (above < 0) return {};
                    break;
                case K::StackAdjust:
                    above -= in.value;
                    if (above < 0) return {};
                    break;
                case K::JumpRelative:
                    if (!jumpTo(in.target, pos, jumps)) return {};
                    continue;
                case K::CallAbsolute:
                case K::CallRelative:
                case K::CallOther: {
                    const ImportedFunction* f = callee(in, pos);
                    if (f == nullptr && in.kind == K::CallOther) {
                        // A call through memory with no import behind it is taken as a vtable
                        // call; a call through an unresolved register ends the trace.
                        return in.callRegister < 0 ? reachedVtable(next) : Consumer{};
                    }
                    std::optional<std::int64_t> args;
                    if (f != nullptr) {
                        // The argument size comes from the runtime table; when it is unknown or
                        // zero, a following add esp supplies it.
                        if (auto n = runtimeArgumentBytes(f->dll, f->name)) args = *n;
                        if (!args || *args == 0) {
                            const std::int64_t cleanup = callerCleanup(next);
                            if (cleanup > 0) args = cleanup;
                        }
                        // With above below args, the value is one of this call's arguments, so the
                        // import is its consumer. A call with an unknown size is also taken as the
                        // consumer.
                        if (!args || above < *args) return reachedImport(*f, next, false);
                    } else if (auto api = in.kind == K::CallRelative ? declareCall(in.target)
                                                                     : std::nullopt) {
                        // A relative call that reaches a Declare stub gives its function's
                        // verdict.
                        return std::move(*api);
                    } else if (in.kind == K::CallRelative) {
                        args = procedureArguments(in.target);
                        if (!args) return {};
                        // The value is one of this procedure's arguments, and above is its offset
                        // from the first.
                        if (above < *args) return intoProcedure(in.target, above);
                    } else {
                        return {};
                    }
                    // The callee removed its arguments, and the value stays under what is left:
                    // with above at 12 and args at 8, above becomes 4.
                    above -= *args;
                    break;
                }
                case K::Invalid:
                case K::Return:
                case K::JumpOther:
                case K::StackReset:
                    return {};
                default:
                    break;
            }
            pos = next;
        }
        return {};
    }

    Consumer followRegisters(std::size_t pos, unsigned regs) {
        // eax, ecx and edx are treated as clobbered by any call; other registers keep their
        // tracking across calls.
        constexpr unsigned kVolatile = (1u << kEax) | (1u << kEcx) | (1u << kEdx);
        std::int64_t ecxLocal = kNoLocal;  // `lea ecx, [ebp+x]`: a copy's destination
        int jumps = 0;
        for (int step = 0; step < kMaxSteps && pos < code_.bytes.size(); ++step) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            const std::size_t next = pos + in.length;
            // A [reg] operand with zero displacement through a tracked register means the tracked
            // value is used as a pointer.
            const bool throughTracked = in.memoryBase >= 0 && in.memoryDisplacement == 0 &&
                                        (regs & (1u << in.memoryBase)) != 0;
            // Remembers lea ecx, [ebp+x] as the destination of a later copy helper; any call
            // resets it.
            if (in.kind == K::Other && in.loadsAddress && in.writes == kEcx &&
                in.memoryBase == kEbp)
                ecxLocal = in.memoryDisplacement;
            switch (in.kind) {
                case K::Push:
                    if (in.pushedRegister >= 0 && (regs & (1u << in.pushedRegister)) != 0)
                        return followStack(next, 0);
                    // The string a tracked pointer (a ByRef argument) points to.
                    if (throughTracked) return followStack(next, 0);
                    break;
                case K::Other:
                    // Loaded through a tracked pointer: the string a ByRef argument holds.
                    if (throughTracked && !in.loadsAddress && in.writes >= 0 && in.writes != kEsp) {
                        // The continue skips the clearing below, which would otherwise drop the
                        // register just added.
                        regs |= 1u << in.writes;
                        pos = next;
                        continue;
                    }
                    break;
                case K::StoreRegister:
                    // A tracked register stored to memory is followed as memory.
                    if ((regs & (1u << in.source)) != 0) return followMemory(next);
                    break;
                case K::MoveRegister:
                    if ((regs & (1u << in.source)) != 0) {
                        // The destination joins the tracked set; continue keeps the clearing below
                        // from removing it.
                        regs |= 1u << in.writes;
                        pos = next;
                        continue;
                    }
                    break;
                case K::JumpRelative:
                    if (!jumpTo(in.target, pos, jumps)) return {};
                    continue;
                case K::CallAbsolute:
                case K::CallOther: {
                    // The runtime's copy and move helpers take their operands in ecx and edx.
                    const ImportedFunction* f = callee(in, pos);
                    if (f != nullptr && (regs & ((1u << kEcx) | (1u << kEdx))) != 0 &&
                        runtimeSink(f->name).kind == SinkKind::PassThrough)
                        return reachedImport(*f, next, false, ecxLocal);
                    // __vbaFreeStr / __vbaFreeVar take the place to free in ecx.
                    if (f != nullptr && (regs & (1u << kEcx)) != 0 &&
                        runtimeSink(f->name).kind == SinkKind::Cleanup)
                        return {SinkKind::Cleanup, {}};
                    regs &= ~kVolatile;
                    ecxLocal = kNoLocal;
                    break;
                }
                case K::CallRelative:
                    regs &= ~kVolatile;
                    ecxLocal = kNoLocal;
                    break;
                case K::Invalid:
                case K::Return:
                case K::JumpOther:
                    return {};
                default:
                    break;
            }
            // Any other write to a tracked register, including instructions that write the eax:edx
            // pair, ends the tracking of that register.
            if (in.writes >= 0) regs &= ~(1u << in.writes);
            if (in.writesEaxEdx) regs &= ~((1u << kEax) | (1u << kEdx));
            // Once no register is left, the value is lost and no evidence is given.
            if (regs == 0) return {};
            pos = next;
        }
        return {};
    }

    // A value stored to memory: the next call that is not cleanup receives it.
    Consumer followMemory(std::size_t pos) {
        int jumps = 0;
        for (int step = 0; step < kMaxSteps && pos < code_.bytes.size(); ++step) {
            const Instruction in = decodeInstruction(code_.bytes, pos);
            const std::size_t next = pos + in.length;
            switch (in.kind) {
                case K::JumpRelative:
                    if (!jumpTo(in.target, pos, jumps)) return {};
                    continue;
                case K::CallAbsolute:
                case K::CallRelative:
                case K::CallOther: {
                    const ImportedFunction* f = callee(in, pos);
                    if (f == nullptr && in.kind == K::CallOther)
                        return in.callRegister < 0 ? reachedVtable(next) : Consumer{};
                    if (f != nullptr) {
                        // Cleanup imports are passed over and the scan continues after them.
                        if (runtimeSink(f->name).kind == SinkKind::Cleanup) break;
                        return reachedImport(*f, next, true);
                    }
                    if (in.kind == K::CallRelative) {
                        if (auto api = declareCall(in.target)) return std::move(*api);
                    }
                    // A relative call that is no Declare stub ends the trace with no evidence.
                    return {};
                }
                case K::Invalid:
                case K::Return:
                case K::JumpOther:
                    return {};
                default:
                    break;
            }
            pos = next;
        }
        return {};
    }

    // The whole file, for Declare stubs and IIDs; code_ holds only the current section.
    std::span<const std::uint8_t> image_;
    const formdata::PeImage& pe_;
    const Code& code_;
    const ImportSlots& imports_;
    ProcedureCache& procedures_;
    ParameterCache& parameters_;
    int depth_ = 0;
    int passThroughs_ = 0;
};

}  // namespace

CodeReferences CodeReferences::build(std::span<const std::uint8_t> image,
                                     const formdata::PeImage& pe, ImportSlots imports) {
    CodeReferences refs;
    for (std::size_t s = 0; s < pe.sections.size(); ++s) {
        if (!isExecutable(pe.sections[s])) continue;
        const formdata::PeSection& section = pe.sections[s];
        // The address is computed in 64 bits, so an imageBase plus virtualAddress past 32 bits is
        // caught and the section is skipped.
        const std::uint64_t va = std::uint64_t{pe.imageBase} + section.virtualAddress;
        if (va > 0xFFFFFFFFu) continue;
        const auto begin = pe.fileOffset(static_cast<std::uint32_t>(va));
        if (!begin) continue;
        const auto end = pe.sectionEnd(*begin);
        if (!end) continue;
        const Code code{image.subspan(*begin, *end - *begin), static_cast<std::uint32_t>(va)};
        // Both caches are keyed by offsets within the section, so each section gets its own.
        Tracer::ProcedureCache procedures;
        Tracer::ParameterCache parameters;

        // Every byte offset is tried, not only instruction starts. The opcode filter keeps 0x68
        // (push imm32), 0xC7 (mov r/m32, imm32) and 0xB8 to 0xBF (mov reg, imm32).
        for (std::size_t pos = 0; pos < code.bytes.size(); ++pos) {
            const std::uint8_t op = code.bytes[pos];
            if (op != 0x68 && op != 0xC7 && (op < 0xB8 || op > 0xBF)) continue;
            const Instruction in = decodeInstruction(code.bytes, pos);
            // A push counts only with the 0x68 opcode, whose immediate is a full 32-bit address.
            const bool carries = (op == 0x68 && in.kind == K::Push) ||
                                 in.kind == K::LoadImmediate || in.kind == K::StoreImmediate;
            // The immediate must be an address that maps into the file.
            if (!carries || !pe.fileOffset(in.address)) continue;
            Tracer tracer(image, pe, code, imports, procedures, parameters);
            const Consumer consumer = tracer.fromReference(pos);
            // Each reference is recorded, None verdicts included, and references to one address
            // accumulate in the same entry.
            refs.uses_[in.address].record(consumer.kind, consumer.evidence);
        }
    }
    return refs;
}

ConstantUses CodeReferences::usesOf(std::uint32_t va) const {
    const auto it = uses_.find(va);
    // An address with no recorded reference gives an empty ConstantUses.
    return it == uses_.end() ? ConstantUses{} : it->second;
}

}  // namespace varnelle::usage
