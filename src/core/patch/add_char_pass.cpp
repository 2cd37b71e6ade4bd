#include "patch/add_char_pass.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "formdata/form_builder.hpp"
#include "patch/patch_messages.hpp"
#include "patch/patched_forms_check.hpp"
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
        const formdata::LengthPrefixedField field = formdata::lengthPrefixedFieldOf(r);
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
        formdata::FieldChange change{&r, r.offset, static_cast<std::uint32_t>(olen), {}, field};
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
    auto formPlan = planFormEdits(forms, plan.changes, formsMayResize);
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

namespace {

void copyInto(std::vector<std::uint8_t>& image, std::size_t at,
              std::span<const std::uint8_t> bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}

// The forms as the in-place passes left them in the working copy (the target's layout,
// other bytes in unchanged texts and fonts), read where the plan found them.
Expected<FormEditPlan> formsAsWorking(std::span<const std::uint8_t> working,
                                      const FormEditPlan& plan, const formdata::PeImage& pe) {
    auto data = formdata::readFormData(working, pe, plan.header);
    if (!data) return fail(Error::Code::Format, data.error().text);
    FormEditPlan current = plan;
    const auto refresh = [&](formdata::Form& f) -> Expected<void> {
        for (const auto& w : data->forms) {
            if (w.number == f.number && w.blobOffset == f.blobOffset) {
                f = w;
                return {};
            }
        }
        return fail(Error::Code::Format, "工作副本中的窗体 " + f.name + " 无法读取");
    };
    for (auto& f : current.forms) {
        if (auto r = refresh(f); !r) return std::unexpected(r.error());
    }
    for (auto& f : current.unchanged) {
        if (auto r = refresh(f); !r) return std::unexpected(r.error());
    }
    return current;
}

}  // namespace

Expected<PatchedCopy> buildPatchedCopy(std::span<const std::uint8_t> working,
                                       const AddCharPlan& plan, const formdata::PeImage& pe) {
    // Pattern-scan fields shift bytes within their block; deep-scan forms are rebuilt whole.
    std::vector<formdata::FieldChange> pattern;
    for (const auto& c : plan.changes) {
        if (!c.row->fromFormData()) pattern.push_back(c);
    }
    std::optional<FormEditPlan> current;
    std::optional<PlacementPlan> placement;
    if (!plan.forms.empty()) {
        auto forms = formsAsWorking(working, plan.forms, pe);
        if (!forms) return std::unexpected(forms.error());
        current = std::move(*forms);
        std::vector<RebuiltForm> rebuilt;
        for (std::size_t i = 0; i < current->forms.size(); ++i) {
            auto blob = formdata::buildFormBlob(working, current->forms[i], current->formChanges[i],
                                                current->formUpdates[i]);
            if (!blob) return std::unexpected(blob.error());
            rebuilt.push_back({&current->forms[i], std::move(*blob)});
        }
        // Unchanged forms may give way to a growing one, unless a pattern field lies in them.
        std::vector<formdata::Form> movable;
        for (const formdata::Form& f : current->unchanged) {
            const bool holdsField = std::ranges::any_of(pattern, [&](const formdata::FieldChange& c) {
                return c.offset + c.oldLength + 8 > f.blobOffset &&
                       c.offset < f.blobOffset + f.walkedSize;
            });
            if (!holdsField) movable.push_back(f);
        }
        auto placed = placeForms(working, pe, rebuilt, movable);
        if (!placed) return std::unexpected(placed.error());
        placement = std::move(*placed);
    }

    PatchedCopy built;
    PatchedCopyReport& report = built.report;
    report.size = placement ? placement->newSize() : working.size();
    if (!placement) {
        // Nothing but fields shifting within their blocks: the working copy's bytes between
        // them are written as they lie.
        std::uint64_t from = 0;
        built.owned.reserve(pattern.size());
        for (const auto& c : pattern) {
            built.pieces.push_back(working.subspan(from, c.offset - from));
            auto field = c.field.encodeLength(c.newText.size());
            field.insert(field.end(), c.newText.begin(), c.newText.end());
            built.owned.push_back(std::move(field));
            built.pieces.emplace_back(built.owned.back());
            from = c.field.textOffset(c.offset) + c.oldLength;
        }
        built.pieces.push_back(working.subspan(from));
        if (built.size() != report.size) {
            return fail(Error::Code::Format,
                        "加字调整后的文件大小 " + std::to_string(built.size()) + " 与预期的 " +
                            std::to_string(report.size) + " 不同，未替换目标文件");
        }
        return built;
    }

    std::vector<std::uint8_t> image;
    image.reserve(std::max<std::size_t>(working.size(), report.size));
    std::uint64_t from = 0;
    for (const auto& c : pattern) {
        const auto before = working.subspan(from, c.offset - from);
        image.insert(image.end(), before.begin(), before.end());
        const auto length = c.field.encodeLength(c.newText.size());
        image.insert(image.end(), length.begin(), length.end());
        image.insert(image.end(), c.newText.begin(), c.newText.end());
        from = c.field.textOffset(c.offset) + c.oldLength;
    }
    const auto rest = working.subspan(from);
    image.insert(image.end(), rest.begin(), rest.end());
    for (const auto& w : placement->writes) copyInto(image, w.offset, w.bytes);
    image.resize(placement->cutAt, 0);
    image.insert(image.end(), placement->tail.begin(), placement->tail.end());
    report.placements = placement->forms;
    report.summary = placementSummary(*placement);

    if (image.size() != report.size) {
        return fail(Error::Code::Format, "加字调整后的文件大小 " + std::to_string(image.size()) +
                                             " 与预期的 " + std::to_string(report.size) +
                                             " 不同，未替换目标文件");
    }
    // The placement's writes must have left every pattern field alone.
    for (const auto& c : pattern) {
        const auto at = formdata::shiftedOffset(pattern, c.offset);
        const auto length = c.field.encodeLength(c.newText.size());
        const std::span<const std::uint8_t> field(image);
        if (at + length.size() + c.newText.size() > field.size() ||
            !std::ranges::equal(length, field.subspan(at, length.size())) ||
            !std::ranges::equal(c.newText, field.subspan(at + length.size(), c.newText.size()))) {
            return fail(Error::Code::Format, "加字调整后偏移量 " + std::to_string(at) +
                                                 " 处的字串与预期不符，未替换目标文件");
        }
    }
    updateChecksum(image, *placement);
    if (auto v = formdata::checkPeLayout(image); !v)
        return fail(Error::Code::Format, v.error().text + "，未替换目标文件");
    std::map<int, std::size_t> movedUnchanged;
    for (const auto& p : placement->forms) {
        if (p.oldSize == p.newSize && p.kind != PlacementKind::InPlace &&
            p.kind != PlacementKind::Padding && p.kind != PlacementKind::FollowersMoved) {
            for (const auto& f : current->unchanged) {
                if (f.number == p.number) movedUnchanged[p.number] = p.offset;
            }
        }
    }
    if (auto v = verifyPatchedForms(*current, image, movedUnchanged); !v)
        return std::unexpected(v.error());
    built.owned.push_back(std::move(image));
    built.pieces.emplace_back(built.owned.back());
    return built;
}

std::uint64_t PatchedCopy::size() const {
    std::uint64_t total = 0;
    for (const auto& p : pieces) total += p.size();
    return total;
}

Expected<PatchedCopyReport> writePatchedCopy(StagedFile& out, std::span<const std::uint8_t> working,
                                             const AddCharPlan& plan, const formdata::PeImage& pe) {
    const auto where = out.destination().string();
    auto built = buildPatchedCopy(working, plan, pe);
    if (!built) {
        // A form with no room is the plan's refusal; what failed a check names the copy.
        if (built.error().code == Error::Code::InvalidValue) return std::unexpected(built.error());
        return fail(built.error().code, built.error().text, where);
    }
    for (const auto& piece : built->pieces) {
        if (auto w = out.append(piece); !w) return std::unexpected(cannotCreate(w.error()));
    }
    return std::move(built->report);
}

Expected<std::size_t> addCharPass(std::span<const AsciiEntry> rows,
                                  std::span<const std::uint8_t> working,
                                  const formdata::FormData* forms, const fs::path& patchedCopy,
                                  bool formsMayResize) {
    auto plan = planAddChar(rows, working, forms, formsMayResize);
    if (!plan) return std::unexpected(plan.error());
    // Only rebuilt forms need the sections; without them any headers will do.
    formdata::PeImage pe;
    if (!plan->forms.empty()) {
        auto read = formdata::readPeImage(working);
        if (!read) return fail(Error::Code::Format, read.error().text, patchedCopy.string());
        pe = std::move(*read);
    }
    auto staged = StagedFile::create(patchedCopy);
    if (!staged) return std::unexpected(cannotCreate(staged.error()));
    if (auto w = writePatchedCopy(*staged, working, *plan, pe); !w)
        return std::unexpected(w.error());
    if (auto c = staged->commit(); !c) return std::unexpected(cannotCreate(c.error()));
    return plan->changes.size();
}

}  // namespace varnelle
