#include "patch/write_ascii_pass.hpp"

#include <algorithm>
#include <string>

namespace varnelle {

Expected<SkippedEntries> WriteAsciiPass(std::span<std::uint8_t> image, std::span<const AsciiEntry> rows) {
    SkippedEntries skipped;
    for (const auto& row : rows) {
        if (!row.Flag.isNone() || row.isUntranslated()) continue;
        const std::size_t slot = row.Original.size();
        if (row.Translation.size() > slot) {
            skipped.push_back({SkippedEntry::Table::Ascii, row.Offset});
            continue;
        }
        if (row.Offset > image.size() || image.size() - row.Offset < 2 + slot) {
            return fail(Error::Code::Format, "ASCII 字串超出工作副本的范围", "偏移量 " + std::to_string(row.Offset));
        }
        auto* at = image.data() + row.Offset + 2;
        at = std::copy(row.Translation.begin(), row.Translation.end(), at);
        std::fill_n(at, slot - row.Translation.size(), row.Fill == FillCode::Zero ? 0x00 : 0x20);
    }
    return skipped;
}

}  // namespace varnelle
