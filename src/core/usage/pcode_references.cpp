#include "usage/pcode_references.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "formdata/vb_header.hpp"
#include "usage/declare_stub.hpp"
#include "usage/runtime_arguments.hpp"
#include "usage/sink_table.hpp"

namespace varnelle::usage {

namespace {

// Offsets in the VB structures that lead from the program header to the procedures.
constexpr std::uint32_t kProjectInfo = 0x30;     // VB header -> project information
constexpr std::uint32_t kObjectTable = 0x04;     // project information -> object table
constexpr std::uint32_t kObjectCount = 0x2A;     // object table: number of objects
constexpr std::uint32_t kObjectArray = 0x30;     // object table: the object descriptors
constexpr std::uint32_t kDescriptorSize = 0x30;  // one object descriptor
constexpr std::uint32_t kMethodCount = 0x20;     // object information
constexpr std::uint32_t kMethodArray = 0x24;     // object information
constexpr std::uint32_t kConstantCount = 0x28;   // object information
constexpr std::uint32_t kConstantPool = 0x34;    // object information
constexpr std::uint32_t kProcedureSize = 0x08;   // procedure descriptor: bytes of p-code
constexpr std::size_t kMaxObjects = 4096;
// Pool slots and p-code bytes read in all: a damaged object table cannot make the scan
// run away (a real program has a few thousand slots and a few MiB of p-code).
constexpr std::size_t kMaxSlots = 1u << 20;
constexpr std::size_t kMaxPcodeBytes = 64u << 20;
constexpr std::size_t kMaxStringBytes = 1u << 20;

// P-code operations the evidence needs.
constexpr std::uint8_t kLitStr = 0x1B;       // LitStr idx: a string constant
constexpr std::uint8_t kLitVarStr = 0x3A;    // LitVarStr frame idx: a string in a Variant
constexpr std::uint8_t kStoreString = 0x31;  // FStStr frame: stored into a variable
constexpr std::uint8_t kLead4 = 0xFC, kStoreVariant = 0xF6;  // FStVar frame
constexpr std::uint8_t kImportCalls[] = {0x0A, 0x0B, 0x5E};  // idx, argument bytes
constexpr std::uint8_t kMethodCall = 0x0D;  // VCallHresult offset idx: idx names the interface
// A comparison right after the load, the string its second operand: `FB 30` (strings),
// `FB 33`, `FB 2F`, `FB 40` (Variants, after `5D` fixing the Variant's type); a Select
// Case compares the same way.
constexpr std::uint8_t kLead0 = 0xFB, kHardType = 0x5D;
constexpr std::uint8_t kComparisons[] = {0x2F, 0x30, 0x33, 0x40};
// Arguments of a Windows function called through a Declare: four bytes each, a handful.
constexpr std::uint16_t kMaxDeclareArgumentBytes = 64;

// Bytes after a load within which the call that takes the string must come: enough for
// the other arguments of a message box, short enough to stay in one statement.
constexpr std::size_t kWindow = 40;

class Reader {
  public:
    Reader(std::span<const std::uint8_t> image, const formdata::PeImage& pe)
        : image_(image), pe_(pe) {}

    std::optional<std::uint32_t> u32(std::uint32_t va) const {
        const auto at = pe_.fileOffset(va, 4);
        if (!at) return std::nullopt;
        return static_cast<std::uint32_t>(image_[*at]) | (image_[*at + 1] << 8) |
               (image_[*at + 2] << 16) | (static_cast<std::uint32_t>(image_[*at + 3]) << 24);
    }
    std::optional<std::uint16_t> u16(std::uint32_t va) const {
        const auto at = pe_.fileOffset(va, 2);
        if (!at) return std::nullopt;
        return static_cast<std::uint16_t>(image_[*at] | (image_[*at + 1] << 8));
    }

    // A length-prefixed UTF-16 constant starts at `va`.
    bool isString(std::uint32_t va) const {
        const auto length = u32(va - 4);
        if (!length || *length == 0 || *length % 2 != 0 || *length > kMaxStringBytes) return false;
        const auto at = pe_.fileOffset(va, *length + 2);
        return at && image_[*at + *length] == 0 && image_[*at + *length + 1] == 0;
    }

    // `jmp [slot]`: the import thunk the pool names.
    const ImportedFunction* thunk(std::uint32_t va, const ImportSlots& imports) const {
        const auto at = pe_.fileOffset(va, 6);
        if (!at || image_[*at] != 0xFF || image_[*at + 1] != 0x25) return nullptr;
        const auto slot = u32(va + 2);
        const auto it = slot ? imports.find(*slot) : imports.end();
        return it == imports.end() ? nullptr : &it->second;
    }

    std::span<const std::uint8_t> bytes(std::uint32_t va, std::size_t size) const {
        const auto at = pe_.fileOffset(va, size);
        return at ? image_.subspan(*at, size) : std::span<const std::uint8_t>{};
    }

  private:
    std::span<const std::uint8_t> image_;
    const formdata::PeImage& pe_;
};

struct PoolSlot {
    std::uint32_t va = 0;
    bool string = false;
    const ImportedFunction* import = nullptr;
    bool other = true;  // neither: a procedure stub, a GUID, an object ...
    std::optional<std::array<std::uint8_t, 16>> guid;  // the 16 bytes the slot points at
    std::optional<std::string> declared;  // a Declare stub: the Windows function it calls
};

struct Consumer {
    SinkKind kind = SinkKind::None;
    std::string evidence;
};

std::uint16_t u16At(std::span<const std::uint8_t> code, std::size_t at) {
    return static_cast<std::uint16_t>(code[at] | (code[at + 1] << 8));
}

std::optional<Consumer> methodCall(std::span<const std::uint8_t> code, std::size_t at,
                                   const std::vector<PoolSlot>& pool);

// The call that takes the string loaded just before `from`, if one follows closely.
Consumer consumerAfter(std::span<const std::uint8_t> code, std::size_t from,
                       const std::vector<PoolSlot>& pool) {
    std::size_t op = from < code.size() && code[from] == kHardType ? from + 1 : from;
    if (op + 1 < code.size() && code[op] == kLead0 &&
        std::find(std::begin(kComparisons), std::end(kComparisons), code[op + 1]) !=
            std::end(kComparisons))
        return {SinkKind::Identifier, "在代码中比较（p-code）"};
    const std::size_t end = std::min(code.size(), from + kWindow);
    for (std::size_t at = from; at < end; ++at) {
        if (code[at] == kStoreString) return {};
        if (code[at] == kLead4 && at + 1 < code.size() && code[at + 1] == kStoreVariant) return {};
        if (auto method = methodCall(code, at, pool)) return std::move(*method);
        if (std::find(std::begin(kImportCalls), std::end(kImportCalls), code[at]) ==
                std::end(kImportCalls) ||
            at + 5 > code.size())
            continue;
        const std::uint16_t index = u16At(code, at + 1);
        if (index >= pool.size()) continue;
        const PoolSlot& slot = pool[index];
        if (slot.import != nullptr) {
            const auto bytes = runtimeArgumentBytes(slot.import->dll, slot.import->name);
            if (!bytes || *bytes != u16At(code, at + 3)) continue;  // not a call after all
            const SinkInfo sink = runtimeSink(slot.import->name);
            if (sink.kind != SinkKind::Identifier && sink.kind != SinkKind::Text) return {};
            return {sink.kind,
                    std::string(sink.description) + "（" + slot.import->name + "，p-code）"};
        }
        if (slot.declared) {
            const std::uint16_t bytes = u16At(code, at + 3);
            if (bytes == 0 || bytes % 4 != 0 || bytes > kMaxDeclareArgumentBytes) continue;
            const SinkInfo sink = declareSink(*slot.declared);
            std::string evidence(sink.description);
            if (!slot.declared->empty()) evidence += "：" + *slot.declared;
            return {sink.kind, evidence + "（p-code）"};
        }
        if (slot.other) return {};  // a procedure of the program, a method: no evidence
    }
    return {};
}

// A method call `0D offset idx` at `at`: the interface named by the pool slot and the
// vtable offset give the use (a control's Caption, AddItem, Err.Raise ...).
std::optional<Consumer> methodCall(std::span<const std::uint8_t> code, std::size_t at,
                                   const std::vector<PoolSlot>& pool) {
    if (code[at] != kMethodCall || at + 5 > code.size()) return std::nullopt;
    const std::uint16_t index = u16At(code, at + 3);
    if (index >= pool.size() || !pool[index].guid) return std::nullopt;
    const SinkInfo sink = interfaceSink(*pool[index].guid, u16At(code, at + 1));
    if (sink.kind != SinkKind::Identifier && sink.kind != SinkKind::Text) return Consumer{};
    return Consumer{sink.kind, std::string(sink.description) + "（p-code）"};
    return {};
}

}  // namespace

PcodeReferences PcodeReferences::build(std::span<const std::uint8_t> image,
                                       const formdata::PeImage& pe, const ImportSlots& imports) {
    PcodeReferences refs;
    const auto header = formdata::readVbHeader(image, pe);
    if (!header) return refs;
    const Reader read(image, pe);
    const auto project = read.u32(header->va + kProjectInfo);
    const auto table = project ? read.u32(*project + kObjectTable) : std::nullopt;
    const auto count = table ? read.u16(*table + kObjectCount) : std::nullopt;
    const auto objects = table ? read.u32(*table + kObjectArray) : std::nullopt;
    if (!count || !objects) return refs;
    std::size_t slotBudget = kMaxSlots, byteBudget = kMaxPcodeBytes;

    for (std::size_t i = 0; i < std::min<std::size_t>(*count, kMaxObjects); ++i) {
        const auto info = read.u32(*objects + static_cast<std::uint32_t>(i) * kDescriptorSize);
        if (!info) continue;
        const auto constants = read.u16(*info + kConstantCount);
        const auto poolVa = read.u32(*info + kConstantPool);
        const auto methods = read.u16(*info + kMethodCount);
        const auto methodArray = read.u32(*info + kMethodArray);
        if (!constants || !poolVa || !methods || !methodArray) continue;
        if (*constants > slotBudget) break;
        slotBudget -= *constants;

        std::vector<PoolSlot> pool(*constants);
        for (std::uint32_t k = 0; k < *constants; ++k) {
            const auto va = read.u32(*poolVa + 4 * k);
            if (!va) break;
            PoolSlot& slot = pool[k];
            slot.va = *va;
            // An import thunk first: the bytes before it may pass for a length prefix. The
            // bytes before an interface's GUID may too: what the p-code does with the slot
            // (loads it, or calls a method through it) tells which it is.
            slot.import = read.thunk(*va, imports);
            slot.string = slot.import == nullptr && read.isString(*va);
            slot.other = !slot.string && slot.import == nullptr;
            if (slot.other) {
                if (const auto at = pe.fileOffset(*va, 16))
                    slot.declared = declaredFunction(image, pe, *at);
            }
            if (const auto iid = read.bytes(*va, 16); !slot.import && iid.size() == 16) {
                slot.guid.emplace();
                std::copy(iid.begin(), iid.end(), slot.guid->begin());
            }
        }

        for (std::uint32_t m = 0; m < *methods; ++m) {
            // A procedure descriptor points back at its object; its p-code lies just before it.
            const auto descriptor = read.u32(*methodArray + 4 * m);
            if (!descriptor || read.u32(*descriptor) != info) continue;
            const auto size = read.u16(*descriptor + kProcedureSize);
            if (!size || *size > *descriptor) continue;
            if (*size > byteBudget) break;
            const auto code = read.bytes(*descriptor - *size, *size);
            if (code.empty()) continue;
            byteBudget -= code.size();
            ++refs.procedures_;

            for (std::size_t at = 0; at < code.size(); ++at) {
                std::size_t next = 0;
                std::uint16_t index = 0;
                if (code[at] == kLitStr && at + 3 <= code.size()) {
                    index = u16At(code, at + 1);
                    next = at + 3;
                } else if (code[at] == kLitVarStr && at + 5 <= code.size()) {
                    index = u16At(code, at + 3);
                    next = at + 5;
                } else {
                    continue;
                }
                if (index >= pool.size() || !pool[index].string) continue;
                Consumer consumer = consumerAfter(code, next, pool);
                refs.uses_[pool[index].va].record(consumer.kind, std::move(consumer.evidence));
            }
        }
    }
    return refs;
}

ConstantUses PcodeReferences::usesOf(std::uint32_t va) const {
    const auto it = uses_.find(va);
    return it == uses_.end() ? ConstantUses{} : it->second;
}

}  // namespace varnelle::usage
