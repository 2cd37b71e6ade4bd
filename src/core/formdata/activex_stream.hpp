#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "formdata/byte_reader.hpp"
#include "formdata/form_data.hpp"

namespace varnelle::formdata {

// The texts and fonts decoded from one hosted control's persisted stream. Texts are
// ListView column headers (kind StreamText, `lengthOffset` at the u32 read length,
// `bufferLengthOffset` at its buffer-size copy, property "ColumnHeader(k).Text" from 1);
// fonts are the control's StdFont (property "Font"). `control`, `record` and `stream` are
// left to the caller.
struct StreamContents {
    std::vector<FormText> texts;
    std::vector<FormFont> fonts;
};

// Decodes `stream` (its first byte at file offset `fileOffset`) of a control whose ProgID is
// `progId`. Understood: MSComctlLib.ListView (6), ComctlLib.ListView (5) and
// RichTextLib.RichTextBox. Fails for any other control and for a stream whose magic, class
// word, block size, column entries or end do not check out: nothing is guessed.
[[nodiscard]] Expected<StreamContents> readActiveXStream(std::span<const std::uint8_t> stream,
                                                         std::size_t fileOffset,
                                                         std::string_view progId);

// "ColumnHeader(3).Text" for the third column.
[[nodiscard]] std::string columnHeaderProperty(std::size_t number);
// True for the property names columnHeaderProperty gives.
[[nodiscard]] bool isStreamTextProperty(std::string_view property);

// A StdFont value: version 01, u16 charset, u8 flags, u16 weight, u32 size, u8 n, n bytes of
// face name. Fills the value fields and versionOffset; `label` names it in errors.
[[nodiscard]] Expected<FormFont> readFontValue(ByteReader& r, std::string_view label);

}  // namespace varnelle::formdata
