#include "patch/add_char_pass.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "patch/patch_messages.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

std::string rowName(const AsciiEntry& row) {
    return "偏移量 " + std::to_string(row.offset) + "（" + row.flag.text() + "）";
}

Error cannotCreate(const Error& e) {
    return Error{Error::Code::Io, std::string(PatchMessages::kCannotCreatePatched) + "\n" + e.text,
                 e.where};
}

}  // namespace

Expected<AddCharPlan> planAddChar(std::span<const AsciiEntry> rows,
                                  std::span<const std::uint8_t> working,
                                  const formdata::FormData* forms) {
    AddCharPlan plan;
    std::vector<std::string> problems;
    std::int64_t shift = 0;
    std::uint64_t previousEnd = 0;
    for (const auto& r : rows) {
        if (r.flag.isNone()) continue;
        const bool growing = r.flag.kind() == LengthFlag::Kind::Grow;
        const std::uint32_t n = r.flag.amount();
        const std::uint64_t olen = r.original.size();
        const std::uint64_t tlen = r.translation.size();
        const std::int64_t newLength =
            growing ? static_cast<std::int64_t>(tlen) : static_cast<std::int64_t>(olen) - n;
        if (growing && tlen != olen + n) {
            problems.push_back(rowName(r) + "：译文实际增长 " +
                               std::to_string(static_cast<std::int64_t>(tlen - olen)) +
                               " 字节，与标志不符");
        }
        if (!growing && (n > olen || tlen > olen - n)) {
            problems.push_back(rowName(r) + "：译文 " + std::to_string(tlen) +
                               " 字节，放不进让出后的 " +
                               std::to_string(static_cast<std::int64_t>(olen) - n) + " 字节");
        }
        if (newLength < 0 || newLength > kMaxFieldLength) {
            problems.push_back(rowName(r) + "：新长度 " + std::to_string(newLength) +
                               " 超出 0 到 511");
        }
        const TextField field = textFieldOf(r);
        if (r.offset < previousEnd)
            problems.push_back(rowName(r) + "：与前一个加减字字串重叠或顺序颠倒");
        previousEnd = r.offset + field.lengthBytes + olen;
        if (r.offset > working.size() || working.size() - r.offset < field.lengthBytes + olen) {
            problems.push_back(rowName(r) + "：超出工作副本的范围");
        } else if (field.storedTextLength(working.subspan(r.offset)) != olen) {
            problems.push_back(rowName(r) + "：工作副本中该处的长度不是 " + std::to_string(olen));
        }
        shift += growing ? static_cast<std::int64_t>(n) : -static_cast<std::int64_t>(n);
        if (!problems.empty()) continue;
        FieldChange change{&r, r.offset, static_cast<std::uint32_t>(olen), {}, field};
        change.newText.assign(r.translation.begin(), r.translation.end());
        if (!growing) change.newText.resize(static_cast<std::size_t>(newLength), fillByte(r.fill));
        plan.changes.push_back(std::move(change));
    }
    if (shift != 0) problems.push_back("加字与减字总数相差 " + std::to_string(shift) + " 字节");
    if (!problems.empty()) {
        std::string text = "加字调整条件不满足，未写入任何文件：";
        for (const auto& p : problems) text += "\n" + p;
        return fail(Error::Code::InvalidValue, text);
    }
    auto formPlan = planFormDataChanges(forms, plan.changes);
    if (!formPlan) return std::unexpected(formPlan.error());
    plan.forms = std::move(*formPlan);
    return plan;
}

Expected<void> writePatchedCopy(StagedFile& out, std::span<const std::uint8_t> working,
                                const AddCharPlan& plan) {
    std::uint64_t from = 0;
    for (const auto& c : plan.changes) {
        if (auto w = out.append(working.subspan(from, c.offset - from)); !w)
            return std::unexpected(cannotCreate(w.error()));
        const auto length = c.field.encodeLength(c.newText.size());
        if (auto w = out.append(length); !w) return std::unexpected(cannotCreate(w.error()));
        if (auto w = out.append(c.newText); !w) return std::unexpected(cannotCreate(w.error()));
        from = c.field.textOffset(c.offset) + c.oldLength;
    }
    if (auto w = out.append(working.subspan(from)); !w)
        return std::unexpected(cannotCreate(w.error()));

    // The size fields of the changed forms follow their texts.
    for (const auto& u : plan.forms.updates) {
        std::vector<std::uint8_t> bytes(u.width);
        for (std::size_t i = 0; i < u.width; ++i)
            bytes[i] = static_cast<std::uint8_t>(u.value >> (8 * i));
        if (auto w = out.writeAt(shiftedOffset(plan.changes, u.offset), bytes); !w) {
            return std::unexpected(cannotCreate(w.error()));
        }
    }

    // Read the new file back before anything replaces the earlier one.
    const auto where = out.destination().string();
    auto builtSize = out.size();
    if (!builtSize) return std::unexpected(cannotCreate(builtSize.error()));
    if (*builtSize != working.size()) {
        return fail(Error::Code::Format,
                    "加字调整后的文件大小 " + std::to_string(*builtSize) + " 与工作副本的 " +
                        std::to_string(working.size()) + " 不同，未替换目标文件",
                    where);
    }
    std::vector<std::uint8_t> back;
    for (const auto& c : plan.changes) {
        const auto at = shiftedOffset(plan.changes, c.offset);
        const auto length = c.field.encodeLength(c.newText.size());
        back.resize(length.size() + c.newText.size());
        if (auto rd = out.readAt(at, back);
            !rd || !std::equal(length.begin(), length.end(), back.begin()) ||
            !std::equal(c.newText.begin(), c.newText.end(),
                        back.begin() + static_cast<std::ptrdiff_t>(length.size()))) {
            return fail(
                Error::Code::Format,
                "加字调整后偏移量 " + std::to_string(at) + " 处的字串与预期不符，未替换目标文件",
                where);
        }
    }
    if (auto v = verifyPatchedForms(
            plan.forms, plan.changes,
            [&](std::uint64_t at, std::span<std::uint8_t> buf) { return out.readAt(at, buf); });
        !v) {
        return fail(v.error().code, v.error().text, where);
    }
    return {};
}

Expected<std::size_t> addCharPass(std::span<const AsciiEntry> rows,
                                  std::span<const std::uint8_t> working,
                                  const formdata::FormData* forms, const fs::path& patchedCopy) {
    auto plan = planAddChar(rows, working, forms);
    if (!plan) return std::unexpected(plan.error());
    auto staged = StagedFile::create(patchedCopy);
    if (!staged) return std::unexpected(cannotCreate(staged.error()));
    if (auto w = writePatchedCopy(*staged, working, *plan); !w) return std::unexpected(w.error());
    if (auto c = staged->commit(); !c) return std::unexpected(cannotCreate(c.error()));
    return plan->changes.size();
}

}  // namespace varnelle
