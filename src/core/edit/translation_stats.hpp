#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#include "edit/translation_progress.hpp"
#include "tables/entries.hpp"

namespace varnelle {

// The state of the work on one table at a glance: rows per status, its progress (see
// TranslationProgress) and, for the ASCII table, the bytes grown and given up.
struct TranslationStats {
    std::size_t rows = 0;
    std::array<std::size_t, std::size(kAllRowStatuses)> byStatus{};  // indexed by RowStatus
    std::uint64_t grown = 0;
    std::uint64_t givenUp = 0;

    [[nodiscard]] std::size_t count(RowStatus s) const {
        return byStatus[static_cast<std::size_t>(s)];
    }
    [[nodiscard]] TranslationProgress progress() const;
    // progress().percent().
    [[nodiscard]] unsigned percentTranslated() const { return progress().percent(); }
    // "共 120 行：已翻译 30，来自字典 50，待复查 2，未翻译 38，不翻译 0；完成 66%" (伪翻译 only
    // when there are such rows) and, when
    // `withBytes`, "；加字 12 字节，减字 12 字节" (UTF-8).
    [[nodiscard]] std::string text(bool withBytes) const;
};

[[nodiscard]] TranslationStats translationStatsOf(std::span<const AsciiEntry> rows);
[[nodiscard]] TranslationStats translationStatsOf(std::span<const UnicodeEntry> rows);

}  // namespace varnelle
