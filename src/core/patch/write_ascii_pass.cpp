/*
 * Overwrites each plain translated ASCII row's text in place and returns the rows whose
 * translation is too long for their place.
 */
#include "patch/write_ascii_pass.hpp"

#include <algorithm>
#include <string>

#include "formdata/form_edits.hpp"

namespace varnelle {

Expected<SkippedEntries> writeAsciiPass(std::span<std::uint8_t> image,
                                        std::span<const AsciiEntry> rows) {
    SkippedEntries skipped;
    for (const auto& row : rows) {
        // Rows with a flag, and untranslated rows, are left alone here.
        if (!row.flag.isNone() || row.isUntranslated()) continue;
        const std::size_t slot = row.original.size();
        if (row.translation.size() > slot) {
            skipped.push_back({SkippedEntry::Table::Ascii, row.offset});
            continue;
        }
        const formdata::LengthPrefixedField field = formdata::lengthPrefixedFieldOf(row);
        // Offset is tested against the size first, so the subtraction cannot wrap.
        if (row.offset > image.size() || image.size() - row.offset < field.lengthBytes + slot) {
            return fail(Error::Code::Format, "ASCII 字串超出工作副本的范围",
                        "偏移量 " + std::to_string(row.offset));
        }
        auto* at = image.data() + field.textOffset(row.offset);
        at = std::copy(row.translation.begin(), row.translation.end(), at);
        // The rest of the place after the translation is filled with zeros or spaces; a
        // translation as long as the original writes no fill.
        std::fill_n(at, slot - row.translation.size(), row.fill == FillCode::Zero ? 0x00 : 0x20);
    }
    return skipped;
}

}  // namespace varnelle
