/*
 * Plans and checks the size fields that must follow when deep-scan rows rewrite form texts in
 * place with a different length. planFormDataChanges matches each change to the text whose length
 * field it names. It refuses the whole set unless every form's texts balance, then lists the
 * record sizes, list maximum lengths, buffer lengths and control-stream lengths to rewrite, sorted
 * by offset. After patching, verifyPatchedForms re-reads each planned form through the supplied
 * reader and compares it with the plan's copy, shifting old offsets by the changes before them.
 * shiftedOffset, and so verifyPatchedForms, expects `changes` in ascending offset order.
 */
#include "patch/form_data_fixups.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "formdata/activex_stream.hpp"
#include "formdata/byte_reader.hpp"

namespace varnelle {

namespace {

using formdata::Form;
using formdata::FormText;
using formdata::TextKind;

// Label used in every problem message: the row's offset and its flag text.
std::string rowName(const AsciiEntry& row) {
    return "偏移量 " + std::to_string(row.offset) + "（" + row.flag.text() + "）";
}

// Where a text lies: the index of its form in data->forms and of the text in that form's texts.
struct TextRef {
    std::size_t form;
    std::size_t text;
};

std::string formName(const Form& form) {
    return "窗体 " + form.name + "（块 " + std::to_string(form.number) + "）";
}

// Length-field layout given to text properties stored in control streams; every other row gets a
// default-constructed TextField (see textFieldOf).
constexpr TextField kStreamTextField{4, 1};

}  // namespace

std::vector<std::uint8_t> TextField::encodeLength(std::size_t textBytes) const {
    // The two-byte form ignores lengthBias; for example, 300 bytes gives {0x2C, 0x01} and 200
    // bytes gives {0xC8, 0x00}.
    if (lengthBytes == 2) {
        // Form strings keep the writers' two-byte form: low byte, then 0 or 1.
        return {static_cast<std::uint8_t>(textBytes & 0xFF),
                static_cast<std::uint8_t>(textBytes >= 256 ? 1 : 0)};
    }
    // Other widths store textBytes + lengthBias little-endian over lengthBytes bytes; for example,
    // 4 bytes with a bias of 1 turn a 10-byte text into {0x0B, 0, 0, 0}.
    const auto value = static_cast<std::uint32_t>(textBytes + lengthBias);
    std::vector<std::uint8_t> bytes(lengthBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

// Reads lengthBytes bytes little-endian and removes the bias, giving nullopt when the field is too
// short or holds less than the bias. Read this way, the two-byte {0x2C, 0x01} comes back as 300.
std::optional<std::uint32_t> TextField::storedTextLength(
    std::span<const std::uint8_t> field) const {
    if (field.size() < lengthBytes) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i)
        value |= static_cast<std::uint32_t>(field[i]) << (8 * i);
    if (value < lengthBias) return std::nullopt;
    return value - lengthBias;
}

TextField textFieldOf(const AsciiEntry& row) {
    // The stream-text layout applies only to deep-scan rows whose property isStreamTextProperty
    // accepts; pattern-scan rows always get the default.
    if (row.fromFormData() && formdata::isStreamTextProperty(row.property)) return kStreamTextField;
    return {};
}

// Where a working-copy offset lies after the edits: the sum of delta() of every change strictly
// before it. The loop stops at the first change at or past `offset`, so `changes` must be
// ascending. For example, with changes at 100 (+3) and 200 (-1), 150 maps to 153, 200 to 203 and
// 250 to 252.
std::uint64_t shiftedOffset(std::span<const FieldChange> changes, std::uint64_t offset) {
    std::int64_t shift = 0;
    for (const auto& c : changes) {
        if (c.offset >= offset) break;
        shift += c.delta();
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + shift);
}

Expected<FormDataPlan> planFormDataChanges(const formdata::FormData* data,
                                           std::span<const FieldChange> changes) {
    FormDataPlan plan;
    // There is nothing to plan, and no form data is needed, when no change comes from the deep
    // scan.
    if (std::none_of(changes.begin(), changes.end(),
                     [](const FieldChange& c) { return c.row->fromFormData(); })) {
        return plan;
    }
    if (data == nullptr) {
        return fail(Error::Code::Format, "程序的窗体数据无法读取，未写入任何文件");
    }

    // Every text of every form, keyed by the offset of its length field, which is what a change's
    // offset names; with two texts at one offset the first is kept.
    std::map<std::uint64_t, TextRef> textAt;
    for (std::size_t f = 0; f < data->forms.size(); ++f) {
        const auto& texts = data->forms[f].texts;
        for (std::size_t t = 0; t < texts.size(); ++t)
            textAt.emplace(texts[t].lengthOffset, TextRef{f, t});
    }

    // Problems are gathered across all rows so that one error names every offending row, and
    // nothing is planned while any remain.
    std::vector<std::string> problems;
    std::map<std::size_t, std::int64_t> formDelta;                            // by form index
    std::map<std::pair<std::size_t, std::size_t>, std::int64_t> recordDelta;  // (form, record)
    std::map<std::uint64_t, std::size_t> changedLists;   // max-length offset -> form
    std::map<std::uint64_t, std::uint32_t> newLengthAt;  // text offset -> new length
    // stream length offset -> (the stream's length, net change of its texts)
    std::map<std::uint64_t, std::pair<formdata::StreamLength, std::int64_t>> streamDelta;
    for (const auto& c : changes) {
        if (!c.row->fromFormData()) continue;
        const AsciiEntry& row = *c.row;
        const auto found = textAt.find(c.offset);
        if (found == textAt.end()) {
            problems.push_back(rowName(row) + "：工作副本的窗体数据中此处没有字串");
            continue;
        }
        const Form& form = data->forms[found->second.form];
        const FormText& text = form.texts[found->second.text];
        // The row's block must be the number of the form holding the text, or the row was matched
        // to another form's string.
        if (static_cast<std::uint32_t>(form.number) != row.block) {
            problems.push_back(rowName(row) + "：此字串属于" + formName(form) + "，不是块 " +
                               std::to_string(row.block));
            continue;
        }
        // UTF-16 texts are refused, and the current length must equal the change's oldLength, so a
        // change planned against other data is caught here.
        if (text.kind == TextKind::Utf16 || text.bytes.size() != c.oldLength) {
            problems.push_back(rowName(row) + "：工作副本中此处的字串与原文长度不符");
            continue;
        }
        // A stream text must come with kStreamTextField, and any other text with a different field
        // layout.
        if ((text.kind == TextKind::StreamText) != (c.field == kStreamTextField)) {
            problems.push_back(rowName(row) + "：属性 " + row.property +
                               " 与工作副本中此处字串的存放方式不符");
            continue;
        }
        // Net byte change per form and per control record; rows whose length is unchanged still
        // record their new length, list and stream below.
        formDelta[found->second.form] += c.delta();
        recordDelta[{found->second.form, text.record}] += c.delta();
        newLengthAt[c.offset] = static_cast<std::uint32_t>(c.newText.size());
        // A list is remembered by its max-item-length field, so that its maximum can be recomputed
        // once every item's new length is known.
        if (text.maxItemLengthOffset)
            changedLists.emplace(*text.maxItemLengthOffset, found->second.form);
        // Changes to texts inside one control stream add up to a single length update, seeded with
        // the stream's current length.
        if (text.stream) {
            auto& stream =
                streamDelta.try_emplace(text.stream->offset, *text.stream, 0).first->second;
            stream.second += c.delta();
        }
        // The control reads the text by the length and sizes its buffer by the copy.
        if (text.bufferLengthOffset) {
            // The buffer size is the new text length plus one; for example, 12 for an 11-byte
            // text.
            plan.updates.push_back(
                {*text.bufferLengthOffset, 4, static_cast<std::uint32_t>(c.newText.size() + 1)});
        }
    }
    // Any form whose added and removed bytes differ is a problem; for example, +3 in one text and
    // -2 in another leaves 1.
    for (const auto& [f, delta] : formDelta) {
        if (delta != 0) {
            problems.push_back(formName(data->forms[f]) + "：加字与减字相差 " +
                               std::to_string(delta) + " 字节，窗体数据只能在窗体内部配平");
        }
    }
    if (!problems.empty()) {
        std::string text = "加字调整条件不满足，未写入任何文件：";
        for (const auto& p : problems) text += "\n" + p;
        return fail(Error::Code::InvalidValue, text);
    }

    for (const auto& [key, delta] : recordDelta) {
        if (delta == 0) continue;
        const auto& record = data->forms[key.first].records[key.second];
        // The control-array bit stays as it was.
        const std::uint32_t raw = record.declaredSize | (record.index ? 0x80000000u : 0u);
        // For example, declaredSize 0x120 with an index gives raw 0x80000120, and a delta of +5
        // writes 0x80000125; a size outside 0..0x7FFFFFFF aborts the plan.
        const std::int64_t size = static_cast<std::int64_t>(raw & 0x7FFFFFFFu) + delta;
        if (size < 0 || size > 0x7FFFFFFF) {
            return fail(Error::Code::Format, formName(data->forms[key.first]) + "：控件 " +
                                                 record.displayName() +
                                                 " 的记录大小无法调整，未写入任何文件");
        }
        plan.updates.push_back(
            {record.offset, 4, (raw & 0x80000000u) | static_cast<std::uint32_t>(size)});
    }
    // The maximum over all items of each list with a changed item, using the new length for
    // changed items and the old one for the rest, written as a 2-byte field. For example, items of
    // 5, 9 and 7 bytes with the 9 cut to 4 give 7.
    for (const auto& [maxAt, f] : changedLists) {
        std::uint32_t longest = 0;
        for (const auto& text : data->forms[f].texts) {
            if (text.maxItemLengthOffset != maxAt) continue;
            const auto changed = newLengthAt.find(text.lengthOffset);
            longest = std::max<std::uint32_t>(longest,
                                              changed != newLengthAt.end()
                                                  ? changed->second
                                                  : static_cast<std::uint32_t>(text.bytes.size()));
        }
        plan.updates.push_back({maxAt, 2, longest});
    }
    // Each stream's 4-byte length moves by the net change of its texts and must stay within
    // 0..0xFFFFFFFF.
    for (const auto& [at, stream] : streamDelta) {
        const std::int64_t length = static_cast<std::int64_t>(stream.first.value) + stream.second;
        if (length < 0 || length > 0xFFFFFFFFll) {
            return fail(Error::Code::Format, "偏移量 " + std::to_string(at) +
                                                 " 处的控件数据长度无法调整，未写入任何文件");
        }
        plan.updates.push_back({at, 4, static_cast<std::uint32_t>(length)});
    }
    std::sort(
        plan.updates.begin(), plan.updates.end(),
        [](const SizeFieldUpdate& a, const SizeFieldUpdate& b) { return a.offset < b.offset; });
    // The plan keeps a copy of every form with an accepted change; verifyPatchedForms compares the
    // patched file against these copies.
    for (const auto& [f, delta] : formDelta) plan.forms.push_back(data->forms[f]);
    return plan;
}

Expected<void> verifyPatchedForms(const FormDataPlan& plan, std::span<const FieldChange> changes,
                                  const PatchedReader& read) {
    // Changes keyed by the working-copy offset of the length field they rewrite.
    std::map<std::uint64_t, const FieldChange*> changeAt;
    for (const auto& c : changes) changeAt.emplace(c.offset, &c);
    // The net change of each control stream, by its length field in the working copy.
    std::map<std::uint64_t, std::int64_t> streamDelta;
    for (const Form& form : plan.forms) {
        for (const auto& t : form.texts) {
            const auto c = changeAt.find(t.lengthOffset);
            if (t.stream && c != changeAt.end())
                streamDelta[t.stream->offset] += c->second->delta();
        }
    }
    // Stream lengths match when both are absent, or when both are present, with the new one at the
    // shifted offset and equal to the old value plus the stream's net change.
    const auto sameStream = [&](const std::optional<formdata::StreamLength>& b,
                                const std::optional<formdata::StreamLength>& a, const auto& rel) {
        if (b.has_value() != a.has_value()) return false;
        if (!b) return true;
        const auto d = streamDelta.find(b->offset);
        const std::int64_t want =
            static_cast<std::int64_t>(b->value) + (d == streamDelta.end() ? 0 : d->second);
        return a->offset == rel(b->offset) && static_cast<std::int64_t>(a->value) == want;
    };

    for (const Form& before : plan.forms) {
        const auto mismatch = [&](const std::string& what) {
            return fail(Error::Code::Format, "加字调整后" + formName(before) +
                                                 "的窗体数据与预期不符（" + what +
                                                 "），未替换目标文件");
        };
        // A form's blob must start at the same offset after patching, because the plan only
        // balances texts inside each form.
        const std::uint64_t start = shiftedOffset(changes, before.blobOffset);
        if (start != before.blobOffset) return mismatch("窗体数据的位置移动了");
        std::vector<std::uint8_t> blob(before.walkedSize);
        // A read failure is returned with the reader's own error, not as a mismatch.
        if (auto r = read(start, blob); !r) return std::unexpected(r.error());
        // The blob is parsed from its own first byte, so offsets in `after` are relative to
        // `start`.
        auto after = formdata::readFormBlob(blob, 0, blob.size());
        if (!after) return mismatch("重新读取失败：" + after.error().describe());
        // Maps a working-copy offset from `before` to its place in the re-read blob; for example,
        // with the blob at 1000 and one change of +4 at 1040, offset 1100 becomes 1104 - 1000 =
        // 104.
        const auto rel = [&](std::uint64_t workingOffset) {
            return shiftedOffset(changes, workingOffset) - start;
        };

        // The parser must walk the same number of bytes and find the same number of records,
        // texts, fonts and skipped controls.
        if (after->walkedSize != before.walkedSize) return mismatch("窗体数据的长度变了");
        if (after->records.size() != before.records.size() ||
            after->texts.size() != before.texts.size() ||
            after->fonts.size() != before.fonts.size() ||
            after->skippedControls.size() != before.skippedControls.size()) {
            return mismatch("控件、字串或字体的数目变了");
        }
        for (std::size_t i = 0; i < before.records.size(); ++i) {
            const auto& b = before.records[i];
            const auto& a = after->records[i];
            // Each record's declared and walked sizes must grow by the net change of its own
            // texts.
            std::int64_t delta = 0;
            for (const auto& t : before.texts) {
                if (t.record != i) continue;
                if (const auto c = changeAt.find(t.lengthOffset); c != changeAt.end())
                    delta += c->second->delta();
            }
            if (a.name != b.name || a.index != b.index || a.type != b.type || a.cid != b.cid ||
                a.parent != b.parent || a.offset != rel(b.offset)) {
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
        // Lists with a changed item are keyed by their relative max-length offset; each starts at
        // 0 and is raised below to the longest item in the re-read blob.
        for (const auto& b : before.texts) {
            if (b.maxItemLengthOffset && changeAt.contains(b.lengthOffset))
                longestItem[rel(*b.maxItemLengthOffset)] = 0;
        }
        for (std::size_t i = 0; i < before.texts.size(); ++i) {
            const auto& b = before.texts[i];
            const auto& a = after->texts[i];
            const auto c = changeAt.find(b.lengthOffset);
            // Each text must read back as its new text when changed, else as before, at its
            // shifted offset and with the same kind, property and control.
            const std::string want = c == changeAt.end() ? b.bytes
                                                         : std::string(c->second->newText.begin(),
                                                                       c->second->newText.end());
            if (a.lengthOffset != rel(b.lengthOffset) || a.bytes != want || a.kind != b.kind ||
                a.property != b.property || a.control != b.control) {
                return mismatch(b.control + " 的 " + b.property + " 与预期不符");
            }
            if (!sameStream(b.stream, a.stream, rel))
                return mismatch(b.control + " 的控件数据长度不对");
            // A changed text's buffer must be its new length plus one; an unchanged one keeps its
            // old buffer length.
            if (b.bufferLengthOffset) {
                const std::uint32_t buffer = c == changeAt.end()
                                                 ? b.bufferLength
                                                 : static_cast<std::uint32_t>(a.bytes.size() + 1);
                if (!a.bufferLengthOffset || *a.bufferLengthOffset != rel(*b.bufferLengthOffset) ||
                    a.bufferLength != buffer) {
                    return mismatch(b.control + " 的 " + b.property + " 的缓冲区长度不对");
                }
            }
            // Offsets in `after` are already relative, so they match longestItem's keys directly.
            if (a.maxItemLengthOffset) {
                if (auto list = longestItem.find(*a.maxItemLengthOffset);
                    list != longestItem.end()) {
                    list->second = std::max<std::uint32_t>(
                        list->second, static_cast<std::uint32_t>(a.bytes.size()));
                }
            }
        }
        // The stored 2-byte maximum of each such list must equal its longest item; an unreadable
        // field counts as 0.
        for (const auto& [at, longest] : longestItem) {
            formdata::ByteReader reader(blob);
            if (!reader.seek(at) || reader.u16().value_or(0) != longest)
                return mismatch("列表的最大项长度不等于最长的一项");
        }
        // Fonts carry no edited text, but they must follow the shift and keep their stream
        // lengths.
        for (std::size_t i = 0; i < before.fonts.size(); ++i) {
            const auto& b = before.fonts[i];
            const auto& a = after->fonts[i];
            if (a.versionOffset != rel(b.versionOffset) || a.faceName != b.faceName ||
                a.control != b.control) {
                return mismatch(b.control + " 的字体不在预期位置");
            }
            if (!sameStream(b.stream, a.stream, rel))
                return mismatch(b.control + " 的控件数据长度不对");
        }
    }
    return {};
}

}  // namespace varnelle
