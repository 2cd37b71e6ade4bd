/*
 * Builds per-table status counts from ASCII or Unicode rows and turns them into one progress
 * figure and a one-line summary. progress() feeds each status count into TranslationProgress, so
 * the percentage in text() follows the same counting rule as every other progress view. Only the
 * ASCII overload sums grown and given-up bytes; Unicode stats keep both at zero.
 */
#include "edit/translation_stats.hpp"

namespace varnelle {

TranslationProgress TranslationStats::progress() const {
    TranslationProgress p;
    // Adding a whole status count at once gives the same result as adding its rows one by one,
    // since TranslationProgress::add looks only at the status.
    for (const RowStatus st : kAllRowStatuses) p.add(st, count(st));
    return p;
}

std::string TranslationStats::text(bool withBytes) const {
    std::string s = "共 " + std::to_string(rows) + " 行：";
    bool first = true;
    for (const RowStatus st : kAllRowStatuses) {
        // Stand-in texts are a passing state: named only while there are any.
        if (st == RowStatus::Pseudo && count(st) == 0) continue;
        if (st == RowStatus::FromMemory && count(st) == 0) continue;
        if (!first) s += "，";
        first = false;
        s += std::string(statusName(st)) + " " + std::to_string(count(st));
    }
    s += "；完成 " + std::to_string(percentTranslated()) + "%";
    if (withBytes)
        s += "；加字 " + std::to_string(grown) + " 字节，减字 " + std::to_string(givenUp) + " 字节";
    return s;
}

TranslationStats translationStatsOf(std::span<const AsciiEntry> rows) {
    TranslationStats p;
    p.rows = rows.size();
    for (const auto& r : rows) {
        ++p.byStatus[static_cast<std::size_t>(r.status)];
        p.grown += r.flag.growth();
        p.givenUp += r.flag.givenUp();
    }
    return p;
}

TranslationStats translationStatsOf(std::span<const UnicodeEntry> rows) {
    TranslationStats p;
    p.rows = rows.size();
    for (const auto& r : rows) ++p.byStatus[static_cast<std::size_t>(r.status)];
    return p;
}

}  // namespace varnelle
