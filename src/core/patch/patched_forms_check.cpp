/*
 * Checks, before anything is written, that the form data of a patched copy is what a form edit
 * plan should have produced. verifyPatchedForms re-reads every form of the patched bytes and finds
 * each form by its number. It hands each changed form, with that form's changes, to
 * verifyChangedForm. That function maps every working-copy offset to its expected place relative
 * to the blob start, so a form whose blob moved in the file still compares equal. It then checks
 * sizes, records, texts, list lengths, buffer lengths, stream lengths and fonts. Unchanged forms
 * are compared last, at their old offset or at the one `movedUnchanged` gives.
 */
#include "patch/patched_forms_check.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "formdata/byte_reader.hpp"

namespace varnelle {

namespace {

using formdata::FieldChange;
using formdata::Form;
using formdata::kBlobSizeField;

// Linear search that returns the first form with this number, or nullptr when none has it.
const Form* formNumbered(const formdata::FormData& data, int number) {
    for (const auto& f : data.forms) {
        if (f.number == number) return &f;
    }
    return nullptr;
}

// Reads a little-endian 32-bit value through ByteReader; an offset past the end, or fewer than
// four bytes left, reads as 0.
std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    formdata::ByteReader reader(bytes);
    if (!reader.seek(at)) return 0;
    return reader.u32().value_or(0);
}

// Compares one changed form as re-read from the patched copy with what its changes should
// have made of it; offsets within the blob.
Expected<void> verifyChangedForm(const Form& before, std::span<const FieldChange> changes,
                                 const Form& after, std::span<const std::uint8_t> patched) {
    // Every failure of one form goes through here, so each message names the form and the part
    // that differs.
    const auto mismatch = [&](const std::string& what) {
        return fail(Error::Code::Format, "加字调整后" + before.label() + "的窗体数据与预期不符（" +
                                             what + "），未替换目标文件");
    };
    // Changes are keyed by the working-copy offset of the text's length field, which is how texts
    // in `before` point at their change.
    std::map<std::uint64_t, const FieldChange*> changeAt;
    std::int64_t formDelta = 0;
    for (const auto& c : changes) {
        changeAt.emplace(c.offset, &c);
        formDelta += c.delta();
    }
    // The net change of each control stream, by its length field in the working copy.
    std::map<std::uint64_t, std::int64_t> streamDelta;
    for (const auto& t : before.texts) {
        const auto c = changeAt.find(t.lengthOffset);
        // A changed text adds its delta to the stream that holds it. For example, texts growing by
        // 4 and 2 in one stream give that stream +6.
        if (t.stream && c != changeAt.end()) streamDelta[t.stream->offset] += c->second->delta();
    }
    // Where a working-copy offset of the blob lies in the rebuilt one, relative to its start.
    const auto rel = [&](std::uint64_t workingOffset) {
        // shiftedOffset places the working-copy offset after all earlier changes; subtracting the
        // old blob start makes it comparable with `at` of the re-read form.
        return formdata::shiftedOffset(changes, workingOffset) - before.blobOffset;
    };
    const auto at = [&](std::uint64_t afterOffset) { return afterOffset - after.blobOffset; };
    const auto sameStream = [&](const std::optional<formdata::StreamLength>& b,
                                const std::optional<formdata::StreamLength>& a) {
        // A stream length must be present on both sides or on neither.
        if (b.has_value() != a.has_value()) return false;
        if (!b) return true;
        const auto d = streamDelta.find(b->offset);
        const std::int64_t want =
            static_cast<std::int64_t>(b->value) + (d == streamDelta.end() ? 0 : d->second);
        // The length field must sit at its shifted place and hold the old value plus the stream's
        // net change: 100 with a net +6 must read 106.
        return at(a->offset) == rel(b->offset) && static_cast<std::int64_t>(a->value) == want;
    };

    // Expected walked size is the old one plus every delta: 0x200 with deltas +6 and -2 must walk
    // 0x204 bytes.
    const std::int64_t size = static_cast<std::int64_t>(before.walkedSize) + formDelta;
    if (static_cast<std::int64_t>(after.walkedSize) != size) return mismatch("窗体数据的长度不对");
    if (after.declaredSize != after.walkedSize) return mismatch("窗体表中的窗体数据大小不对");
    const auto blob = patched.subspan(after.blobOffset, after.walkedSize);
    // The blob's own size field counts the bytes after that field. It is only checked when the
    // form's size changed.
    if (formDelta != 0 && u32At(blob, kBlobSizeField) != after.walkedSize - kBlobSizeField)
        return mismatch("窗体数据头部的长度不对");
    // Items are compared by index below, so the counts must match first.
    if (after.records.size() != before.records.size() ||
        after.texts.size() != before.texts.size() || after.fonts.size() != before.fonts.size() ||
        after.skippedControls.size() != before.skippedControls.size()) {
        return mismatch("控件、字串或字体的数目变了");
    }
    for (std::size_t i = 0; i < before.records.size(); ++i) {
        const auto& b = before.records[i];
        const auto& a = after.records[i];
        // A record grows by the deltas of the texts it owns: texts of +3 and -1 mean both its
        // declared and walked sizes grow by 2.
        std::int64_t delta = 0;
        for (const auto& t : before.texts) {
            if (t.record != i) continue;
            if (const auto c = changeAt.find(t.lengthOffset); c != changeAt.end())
                delta += c->second->delta();
        }
        if (a.name != b.name || a.index != b.index || a.type != b.type || a.cid != b.cid ||
            a.parent != b.parent || at(a.offset) != rel(b.offset)) {
            return mismatch("控件 " + b.displayName() + " 的记录不在预期位置");
        }
        if (static_cast<std::int64_t>(a.declaredSize) !=
                static_cast<std::int64_t>(b.declaredSize) + delta ||
            static_cast<std::int64_t>(a.walkedSize) !=
                static_cast<std::int64_t>(b.walkedSize) + delta) {
            return mismatch("控件 " + b.displayName() + " 的记录大小不对");
        }
    }
    // Lists with a changed item: relative max-length offset -> longest item.
    std::map<std::uint64_t, std::uint32_t> longestItem;
    for (const auto& b : before.texts) {
        if (b.maxItemLengthOffset && changeAt.contains(b.lengthOffset))
            longestItem[rel(*b.maxItemLengthOffset)] = 0;
    }
    for (std::size_t i = 0; i < before.texts.size(); ++i) {
        const auto& b = before.texts[i];
        const auto& a = after.texts[i];
        const auto c = changeAt.find(b.lengthOffset);
        // An unchanged text must keep its bytes; a changed one must hold exactly the plan's new
        // text.
        const std::string want =
            c == changeAt.end() ? b.bytes
                                : std::string(c->second->newText.begin(), c->second->newText.end());
        if (at(a.lengthOffset) != rel(b.lengthOffset) || a.bytes != want || a.kind != b.kind ||
            a.property != b.property || a.control != b.control) {
            return mismatch(b.control + " 的 " + b.property + " 与预期不符");
        }
        if (!sameStream(b.stream, a.stream)) return mismatch(b.control + " 的控件数据长度不对");
        if (b.bufferLengthOffset) {
            // A changed text's buffer must be its length plus one (a 5-byte text gives 6); an
            // unchanged one keeps its old buffer value.
            const std::uint32_t buffer = c == changeAt.end()
                                             ? b.bufferLength
                                             : static_cast<std::uint32_t>(a.bytes.size() + 1);
            if (!a.bufferLengthOffset || at(*a.bufferLengthOffset) != rel(*b.bufferLengthOffset) ||
                a.bufferLength != buffer) {
                return mismatch(b.control + " 的 " + b.property + " 的缓冲区长度不对");
            }
        }
        // All items of a checked list feed its maximum, changed or not, since the field must equal
        // the longest item overall.
        if (a.maxItemLengthOffset) {
            if (auto list = longestItem.find(at(*a.maxItemLengthOffset));
                list != longestItem.end()) {
                list->second = std::max<std::uint32_t>(list->second,
                                                       static_cast<std::uint32_t>(a.bytes.size()));
            }
        }
    }
    for (const auto& [offset, longest] : longestItem) {
        formdata::ByteReader reader(blob);
        // The 16-bit max-length field is read from the patched blob; a field out of range reads as
        // 0.
        if (!reader.seek(offset) || reader.u16().value_or(0) != longest)
            return mismatch("列表的最大项长度不等于最长的一项");
    }
    for (std::size_t i = 0; i < before.fonts.size(); ++i) {
        const auto& b = before.fonts[i];
        const auto& a = after.fonts[i];
        if (at(a.versionOffset) != rel(b.versionOffset) || a.faceName != b.faceName ||
            a.control != b.control) {
            return mismatch(b.control + " 的字体不在预期位置");
        }
        if (!sameStream(b.stream, a.stream)) return mismatch(b.control + " 的控件数据长度不对");
    }
    return {};
}

}  // namespace

Expected<void> verifyPatchedForms(const FormEditPlan& plan, std::span<const std::uint8_t> patched,
                                  const std::map<int, std::size_t>& movedUnchanged) {
    // An empty plan changed no form, so the patched copy is not re-read.
    if (plan.empty()) return {};
    auto after = formdata::readFormData(patched);
    if (!after) {
        return fail(Error::Code::Format, "加字调整后的窗体数据无法读取（" +
                                             after.error().describe() + "），未替换目标文件");
    }
    for (std::size_t i = 0; i < plan.forms.size(); ++i) {
        const Form& before = plan.forms[i];
        const Form* found = formNumbered(*after, before.number);
        if (found == nullptr || found->name != before.name) {
            std::string why = "找不到";
            for (const auto& p : after->problems) {
                // When several problems carry this number, the last one supplies the reason.
                if (p.number == before.number) why = "重新读取失败：" + p.why;
            }
            return fail(Error::Code::Format, "加字调整后" + before.label() +
                                                 "的窗体数据与预期不符（" + why +
                                                 "），未替换目标文件");
        }
        if (auto v = verifyChangedForm(before, plan.formChanges[i], *found, patched); !v) return v;
    }
    // A form that failed to walk is missing from `forms`, so a count below changed plus unchanged
    // means some form no longer reads; every recorded problem is listed.
    if (after->forms.size() != plan.forms.size() + plan.unchanged.size()) {
        std::string text = "加字调整后有窗体无法读取，未替换目标文件";
        for (const auto& p : after->problems) text += "\n" + p.formName + "：" + p.why;
        return fail(Error::Code::Format, text);
    }
    for (const Form& before : plan.unchanged) {
        const Form* a = formNumbered(*after, before.number);
        const auto moved = movedUnchanged.find(before.number);
        // A form that gave way to a growing form is expected at its new file offset, any other one
        // at its old offset.
        const std::size_t at = moved == movedUnchanged.end() ? before.blobOffset : moved->second;
        const auto same = [&] {
            if (a == nullptr || a->blobOffset != at ||
                a->walkedSize != before.walkedSize || a->texts.size() != before.texts.size() ||
                a->fonts.size() != before.fonts.size())
                return false;
            for (std::size_t t = 0; t < a->texts.size(); ++t) {
                if (a->texts[t].bytes != before.texts[t].bytes) return false;
            }
            for (std::size_t t = 0; t < a->fonts.size(); ++t) {
                if (a->fonts[t].faceName != before.fonts[t].faceName) return false;
            }
            return true;
        };
        if (!same()) {
            return fail(Error::Code::Format,
                        "加字调整后未改动的" + before.label() + "与原来不同，未替换目标文件");
        }
    }
    return {};
}

}  // namespace varnelle
