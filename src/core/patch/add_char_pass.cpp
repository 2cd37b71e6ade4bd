#include "patch/add_char_pass.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "formdata/form_builder.hpp"
#include "patch/patch_messages.hpp"
#include "platform/platform.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

std::string rowName(const AsciiEntry& row) {
    return "偏移量 " + std::to_string(row.offset) + "（" + row.flag.text() + "）";
}

Error cannotCreate(const Error& e) {
    return cannotCreatePatched(e);
}

}  // namespace

Error cannotCreatePatched(const Error& cause) {
    std::string text = std::string(PatchMessages::kCannotCreatePatched) + "：" + cause.text;
    // Only a full disk (or quota) is worth the hint; any other cause speaks for itself.
    if (platform::isDiskFullText(cause.text))
        text += "。" + std::string(PatchMessages::kCheckDiskSpace);
    return Error{Error::Code::Io, std::move(text), cause.where};
}

Expected<AddCharPlan> planAddChar(std::span<const AsciiEntry> rows,
                                  std::span<const std::uint8_t> working,
                                  const formdata::FormData* forms, bool formsMayResize) {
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
        // Deep-scan rows balance within their form (or the form is rebuilt), see below.
        if (!r.fromFormData())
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
    auto formPlan = planFormDataChanges(forms, plan.changes, formsMayResize);
    if (!formPlan) return std::unexpected(formPlan.error());
    plan.forms = std::move(*formPlan);
    // A rebuilt form replaces its whole blob: a pattern-scan field inside it would be lost.
    for (const auto& c : plan.changes) {
        if (c.row->fromFormData()) continue;
        for (const auto& f : plan.forms.forms) {
            if (c.offset >= f.blobOffset && c.offset < f.blobOffset + f.walkedSize) {
                return fail(Error::Code::InvalidValue,
                            "加字调整条件不满足，未写入任何文件：\n" + rowName(*c.row) +
                                "：位于窗体 " + f.name + " 的数据中，而该窗体按窗体结构改写");
            }
        }
    }
    return plan;
}

Expected<PatchedCopyReport> writePatchedCopy(StagedFile& out, std::span<const std::uint8_t> working,
                                             const AddCharPlan& plan) {
    // Pattern-scan fields shift bytes within their block; deep-scan forms are rebuilt whole.
    std::vector<FieldChange> pattern;
    for (const auto& c : plan.changes) {
        if (!c.row->fromFormData()) pattern.push_back(c);
    }
    std::uint64_t from = 0;
    for (const auto& c : pattern) {
        if (auto w = out.append(working.subspan(from, c.offset - from)); !w)
            return std::unexpected(cannotCreate(w.error()));
        const auto length = c.field.encodeLength(c.newText.size());
        if (auto w = out.append(length); !w) return std::unexpected(cannotCreate(w.error()));
        if (auto w = out.append(c.newText); !w) return std::unexpected(cannotCreate(w.error()));
        from = c.field.textOffset(c.offset) + c.oldLength;
    }
    if (auto w = out.append(working.subspan(from)); !w)
        return std::unexpected(cannotCreate(w.error()));

    const auto where = out.destination().string();
    PatchedCopyReport report;
    report.size = working.size();
    std::optional<FormDataPlan> current;
    std::optional<PlacementPlan> placement;
    if (!plan.forms.empty()) {
        // The forms as the in-place passes left them in the working copy (same layout as the
        // target's, other bytes in unchanged texts and fonts).
        auto data = formdata::readFormData(working);
        if (!data) return fail(Error::Code::Format, data.error().text, where);
        current = plan.forms;
        const auto refresh = [&](formdata::Form& f) {
            for (const auto& w : data->forms) {
                if (w.number == f.number && w.blobOffset == f.blobOffset) {
                    f = w;
                    return true;
                }
            }
            return false;
        };
        for (auto& f : current->forms) {
            if (!refresh(f))
                return fail(Error::Code::Format, "工作副本中的窗体 " + f.name + " 无法读取", where);
        }
        for (auto& f : current->unchanged) {
            if (!refresh(f))
                return fail(Error::Code::Format, "工作副本中的窗体 " + f.name + " 无法读取", where);
        }
        std::vector<RebuiltForm> rebuilt;
        for (std::size_t i = 0; i < current->forms.size(); ++i) {
            auto blob =
                formdata::buildFormBlob(working, current->forms[i], current->formChanges[i]);
            if (!blob) return std::unexpected(blob.error());
            rebuilt.push_back({&current->forms[i], std::move(*blob)});
        }
        auto pe = formdata::readPeImage(working);
        if (!pe) return fail(Error::Code::Format, pe.error().text, where);
        auto placed = placeForms(working, *pe, rebuilt);
        if (!placed) return std::unexpected(placed.error());
        placement = std::move(*placed);
        for (const auto& w : placement->writes) {
            if (auto r = out.writeAt(w.offset, w.bytes); !r)
                return std::unexpected(cannotCreate(r.error()));
        }
        if (placement->cutAt != working.size()) {
            if (auto t = out.truncate(placement->cutAt); !t)
                return std::unexpected(cannotCreate(t.error()));
        }
        if (auto w = out.append(placement->tail); !w)
            return std::unexpected(cannotCreate(w.error()));
        report.placements = placement->forms;
        report.size = placement->newSize();
        report.summary = placementSummary(*placement);
    }

    // Read the new file back before anything replaces the earlier one.
    auto builtSize = out.size();
    if (!builtSize) return std::unexpected(cannotCreate(builtSize.error()));
    if (*builtSize != report.size) {
        return fail(Error::Code::Format,
                    "加字调整后的文件大小 " + std::to_string(*builtSize) + " 与预期的 " +
                        std::to_string(report.size) + " 不同，未替换目标文件",
                    where);
    }
    std::vector<std::uint8_t> back;
    for (const auto& c : pattern) {
        const auto at = shiftedOffset(pattern, c.offset);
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
    if (current) {
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(*builtSize));
        if (auto rd = out.readAt(0, whole); !rd) return std::unexpected(cannotCreate(rd.error()));
        if (auto sum = updateChecksum(whole, *placement)) {
            if (auto w = out.writeAt(*placement->checksumOffset,
                                     std::span(whole).subspan(*placement->checksumOffset, 4));
                !w)
                return std::unexpected(cannotCreate(w.error()));
        }
        if (auto v = formdata::checkPeLayout(whole); !v)
            return fail(Error::Code::Format, v.error().text + "，未替换目标文件", where);
        if (auto v = verifyPatchedForms(*current, whole); !v)
            return fail(v.error().code, v.error().text, where);
    }
    return report;
}

Expected<std::size_t> addCharPass(std::span<const AsciiEntry> rows,
                                  std::span<const std::uint8_t> working,
                                  const formdata::FormData* forms, const fs::path& patchedCopy,
                                  bool formsMayResize) {
    auto plan = planAddChar(rows, working, forms, formsMayResize);
    if (!plan) return std::unexpected(plan.error());
    auto staged = StagedFile::create(patchedCopy);
    if (!staged) return std::unexpected(cannotCreate(staged.error()));
    if (auto w = writePatchedCopy(*staged, working, *plan); !w) return std::unexpected(w.error());
    if (auto c = staged->commit(); !c) return std::unexpected(cannotCreate(c.error()));
    return plan->changes.size();
}

}  // namespace varnelle
