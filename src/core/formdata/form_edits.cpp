/*
 * Handles the length fields of edited form texts and plans the size fields that must follow them.
 * encodeLength and storedTextLength write and read a text's length prefix in the layout that
 * lengthPrefixedFieldOf picks for a row. shiftedOffset maps working-copy offsets past earlier
 * changes. planFormSizeFields checks every change against the form's texts and collects the
 * record, list, stream, buffer and blob size updates, sorted by offset. Changes must come in
 * ascending offset order, and any failed check returns an error instead of a partial plan.
 */
#include "formdata/form_edits.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "formdata/activex_stream.hpp"

namespace varnelle::formdata {

std::vector<std::uint8_t> LengthPrefixedField::encodeLength(std::size_t textBytes) const {
    // The two-byte form ignores the bias, and its second byte is 1 from 256 on, so 300 bytes give
    // 0x2C, 0x01. Lengths above 511 cannot be stored, and planFormSizeFields refuses them.
    if (lengthBytes == 2) {
        // Form strings keep the writers' two-byte form: low byte, then 0 or 1.
        return {static_cast<std::uint8_t>(textBytes & 0xFF),
                static_cast<std::uint8_t>(textBytes >= 256 ? 1 : 0)};
    }
    // Wider fields are little-endian with the bias added; in the stream layout, a 5-byte text
    // gives 06 00 00 00.
    const auto value = static_cast<std::uint32_t>(textBytes + lengthBias);
    std::vector<std::uint8_t> bytes(lengthBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes;
}

std::optional<std::uint32_t> LengthPrefixedField::storedTextLength(
    std::span<const std::uint8_t> field) const {
    // A field shorter than its length prefix gives no length.
    if (field.size() < lengthBytes) return std::nullopt;
    // Read little-endian over lengthBytes, so the two-byte form reads back as the low byte plus
    // 256 times the second byte.
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i)
        value |= static_cast<std::uint32_t>(field[i]) << (8 * i);
    // A stored value below the bias, such as 0 in the stream layout, is not a length of this
    // field.
    if (value < lengthBias) return std::nullopt;
    return value - lengthBias;
}

LengthPrefixedField lengthPrefixedFieldOf(const AsciiEntry& row) {
    // Only rows from the form data whose property is a stream text property get the four-byte
    // layout.
    if (row.fromFormData() && isStreamTextProperty(row.property)) return kStreamTextField;
    return kFormStringField;
}

std::uint64_t shiftedOffset(std::span<const FieldChange> changes, std::uint64_t offset) {
    std::int64_t shift = 0;
    for (const auto& c : changes) {
        // Only changes before offset move it, and with ascending changes the loop stops at the
        // first one at or after it. With +3 at 100 and -1 at 200, offset 150 maps to 153, 200 to
        // 203 and 250 to 252.
        if (c.offset >= offset) break;
        shift += c.delta();
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) + shift);
}

Expected<std::vector<SizeFieldUpdate>> planFormSizeFields(const Form& form,
                                                          std::span<const FieldChange> changes) {
    // Texts are found by the offset of their length field, which is the offset FieldChange::offset
    // holds.
    std::map<std::uint64_t, const FormText*> textAt;
    for (const auto& t : form.texts) textAt.emplace(t.lengthOffset, &t);
    // Every refusal fails the whole plan and names the form.
    const auto refuse = [&](const std::string& what) {
        return fail(Error::Code::Format, form.label() + "：" + what + "，未写入任何文件");
    };

    std::vector<SizeFieldUpdate> updates;
    std::int64_t formDelta = 0;
    std::map<std::size_t, std::int64_t> recordDelta;
    std::map<std::uint64_t, std::uint32_t> newLengthAt;  // text offset -> new length
    std::set<std::uint64_t> changedLists;                // max-length offsets
    // stream length offset -> (the stream's length, net change of its texts)
    std::map<std::uint64_t, std::pair<StreamLength, std::int64_t>> streamDelta;
    for (const auto& c : changes) {
        const auto found = textAt.find(c.offset);
        if (found == textAt.end())
            return refuse("偏移量 " + std::to_string(c.offset) + " 处没有字串");
        const FormText& text = *found->second;
        // A change must hit a known text and repeat its old byte count. UTF-16 texts are refused,
        // and the stream layout must be used exactly for stream texts.
        if (text.kind == TextKind::Utf16 || text.bytes.size() != c.oldLength ||
            (text.kind == TextKind::StreamText) != (c.field == kStreamTextField)) {
            return refuse(text.control + " 的 " + text.property + " 与要改写的字串不符");
        }
        // 511 is the most the two-byte encoding can express.
        if (c.field.lengthBytes == 2 && c.newText.size() > 511)
            return refuse(text.control + " 的 " + text.property + " 超过 511 字节");
        // One change's growth counts toward the blob, its record, its list and its stream at once.
        formDelta += c.delta();
        recordDelta[text.record] += c.delta();
        newLengthAt[c.offset] = static_cast<std::uint32_t>(c.newText.size());
        if (text.maxItemLengthOffset) changedLists.insert(*text.maxItemLengthOffset);
        if (text.stream) {
            // The stream's length is taken from the first of its texts seen; later changes only
            // add to its net change.
            auto& stream =
                streamDelta.try_emplace(text.stream->offset, *text.stream, 0).first->second;
            stream.second += c.delta();
        }
        // The control reads the text by the length and sizes its buffer by the copy.
        if (text.bufferLengthOffset) {
            // The copy gets the new byte count plus 1, for example 7 for a 6-byte text.
            updates.push_back(
                {*text.bufferLengthOffset, 4, static_cast<std::uint32_t>(c.newText.size() + 1)});
        }
    }
    for (const auto& [index, delta] : recordDelta) {
        // A record whose changes cancel out keeps its size field untouched.
        if (delta == 0) continue;
        const auto& record = form.records[index];
        // The control-array bit stays as it was.
        const std::uint32_t raw = record.declaredSize | (record.index ? 0x80000000u : 0u);
        // The size is the low 31 bits. With index set and declaredSize 0x40, a delta of +5 writes
        // 0x80000045.
        const std::int64_t size = static_cast<std::int64_t>(raw & 0x7FFFFFFFu) + delta;
        // A size that goes negative or would spill into bit 31 is refused.
        if (size < 0 || size > 0x7FFFFFFF)
            return refuse("控件 " + record.displayName() + " 的记录大小无法调整");
        updates.push_back(
            {record.offset, 4, (raw & 0x80000000u) | static_cast<std::uint32_t>(size)});
    }
    for (const auto maxAt : changedLists) {
        std::uint32_t longest = 0;
        // The maximum is recomputed over all items sharing this field, using the new length for
        // changed items and the old byte count for the rest, so shortening the longest item lowers
        // it.
        for (const auto& text : form.texts) {
            if (text.maxItemLengthOffset != maxAt) continue;
            const auto changed = newLengthAt.find(text.lengthOffset);
            longest = std::max<std::uint32_t>(longest,
                                              changed != newLengthAt.end()
                                                  ? changed->second
                                                  : static_cast<std::uint32_t>(text.bytes.size()));
        }
        updates.push_back({maxAt, 2, longest});
    }
    for (const auto& [at, stream] : streamDelta) {
        // The stream's stored length moves by its texts' net change and must stay within u32.
        const std::int64_t length = static_cast<std::int64_t>(stream.first.value) + stream.second;
        if (length < 0 || length > 0xFFFFFFFFll)
            return refuse("偏移量 " + std::to_string(at) + " 处的控件数据长度无法调整");
        updates.push_back({at, 4, static_cast<std::uint32_t>(length)});
    }
    if (formDelta != 0) {
        // blob + 0x59 counts the bytes from itself to the blob's end.
        const std::int64_t size = static_cast<std::int64_t>(form.walkedSize) + formDelta;
        // The blob must keep at least 0x59 + 4 bytes so the field still covers itself. With
        // walkedSize 0x200 and +4, the field becomes 0x204 - 0x59 = 0x1AB.
        if (size < static_cast<std::int64_t>(kBlobSizeField + 4) || size > 0x7FFFFFFF)
            return refuse("窗体数据的长度无法调整");
        updates.push_back(
            {form.blobOffset + kBlobSizeField, 4,
             static_cast<std::uint32_t>(size - static_cast<std::int64_t>(kBlobSizeField))});
    }
    // Updates come back in ascending offset order, whatever order they were gathered in.
    std::sort(
        updates.begin(), updates.end(),
        [](const SizeFieldUpdate& a, const SizeFieldUpdate& b) { return a.offset < b.offset; });
    return updates;
}

}  // namespace varnelle::formdata
