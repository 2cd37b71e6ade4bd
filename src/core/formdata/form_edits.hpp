#pragma once

// The edits of a form's ANSI texts and the size fields that have to follow them: a text's
// length-prefixed field, a change of one, and the planning of the size-field updates a form's
// changes need.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "formdata/form_data.hpp"
#include "tables/entries.hpp"

namespace varnelle::formdata {

// How an ASCII row's field is stored at its Offset: a length of `lengthBytes` bytes holding
// the text's byte count plus `lengthBias`, then the text. Form strings: two bytes (low byte,
// then 0 or 1), the NUL after the text not counted. ListView column headers inside a hosted
// control's stream: a u32 that counts the NUL too (bytes + 1). In both the NUL, when there is
// one, stays right after the text and is never rewritten.
struct LengthPrefixedField {
    std::uint8_t lengthBytes = 2;
    std::uint8_t lengthBias = 0;

    [[nodiscard]] std::uint64_t textOffset(std::uint64_t fieldOffset) const {
        return fieldOffset + lengthBytes;
    }
    // The length bytes for a text of `textBytes` bytes.
    [[nodiscard]] std::vector<std::uint8_t> encodeLength(std::size_t textBytes) const;
    // The text length the bytes at the field's start say; nullopt when too few bytes or the
    // stored value cannot be a length of this field.
    [[nodiscard]] std::optional<std::uint32_t> storedTextLength(
        std::span<const std::uint8_t> field) const;
    friend bool operator==(const LengthPrefixedField&, const LengthPrefixedField&) = default;
};

// A form string's field, and a text's field inside a hosted control's stream.
inline constexpr LengthPrefixedField kFormStringField{2, 0};
inline constexpr LengthPrefixedField kStreamTextField{4, 1};

// The field layout of `row`: a deep-scan row whose Property is a ListView column header
// ("ColumnHeader(1).Text") has the stream layout, every other row the form-string layout.
[[nodiscard]] LengthPrefixedField lengthPrefixedFieldOf(const AsciiEntry& row);

// One marked field as the add-character pass rewrites it.
struct FieldChange {
    const AsciiEntry* row = nullptr;
    std::uint64_t offset = 0;           // its length field in the working copy
    std::uint32_t oldLength = 0;        // bytes of Original
    std::vector<std::uint8_t> newText;  // the bytes written after the new length (text and fill)
    LengthPrefixedField field;

    [[nodiscard]] std::int64_t delta() const {
        return static_cast<std::int64_t>(newText.size()) - static_cast<std::int64_t>(oldLength);
    }
};

// Where a byte of the working copy lands in the patched copy: moved by the growth and
// give-up of every changed field before it. `changes` are in ascending offset order.
[[nodiscard]] std::uint64_t shiftedOffset(std::span<const FieldChange> changes,
                                          std::uint64_t offset);

// A size field of the form data that has to follow the rewritten texts: the u32 size of a
// record whose property stream changed length (the form's own record at blob + 0x5D
// included; the control-array bit is kept), the u16 max item length of a list, the u32
// length of a hosted control's stream whose texts changed, or the buffer-size copy of a
// changed ListView column header's length (bytes + 1, like the length itself).
struct SizeFieldUpdate {
    std::uint64_t offset = 0;  // in the working copy
    std::uint8_t width = 4;    // 4 or 2 bytes, little-endian
    std::uint32_t value = 0;
};

// blob + 0x59: the blob's size less 0x59.
inline constexpr std::size_t kBlobSizeField = 0x59;

// The size fields to update when `changes` rewrite texts of `form` (each change at the
// length field of one of its ANSI texts, list items or column headers, in ascending offset
// order), offsets in the image the form was read from: the record sizes moved by their
// growth or give-up (the own record at blob + 0x5D included, the control-array bit kept),
// every changed list's max item length set to its longest item, every control stream's
// length moved by the net change of its texts, a changed column header's buffer-size copy,
// and blob + 0x59 when the blob's length changes. Fails naming the field that cannot follow.
[[nodiscard]] Expected<std::vector<SizeFieldUpdate>> planFormSizeFields(
    const Form& form, std::span<const FieldChange> changes);

}  // namespace varnelle::formdata
