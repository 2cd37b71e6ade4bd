#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnelle {

// Where a translatable row stands. An accepted edit makes it translated, even when the
// translation equals the original; reverting a row makes it untranslated again. A row
// filled from a dictionary is "from a dictionary" until the translator accepts or edits it.
// "Needs review" marks a row whose translation should be looked at again (a changed
// original in a new build, a fuzzy unit from a translator's tool). A row the program uses
// as a name (a registry key, a compared command word, a file name) is "do not translate":
// dictionary translation leaves it alone, the translator may still edit it. A "pseudo"
// row holds a generated stand-in text (see pseudoTranslate) for testing the program's
// screens before translation: it never counts as translated and goes back to untranslated
// in one step. A row filled from the translation memory by an exact match is "from memory",
// like one from a dictionary until the translator accepts or edits it.
// The numeric values are stored in saved projects: append, never renumber.
enum class RowStatus : std::uint8_t {
    Untranslated = 0,
    Translated = 1,
    DoNotTranslate = 2,
    FromDictionary = 3,
    NeedsReview = 4,
    Pseudo = 5,
    FromMemory = 6,
};

inline constexpr RowStatus kAllRowStatuses[] = {
    RowStatus::Untranslated, RowStatus::FromDictionary, RowStatus::FromMemory,
    RowStatus::Translated,   RowStatus::NeedsReview,    RowStatus::DoNotTranslate,
    RowStatus::Pseudo};

// The status as the workbench names it (UTF-8).
[[nodiscard]] constexpr std::string_view statusName(RowStatus s) {
    switch (s) {
        case RowStatus::Untranslated: return "未翻译";
        case RowStatus::Translated: return "已翻译";
        case RowStatus::DoNotTranslate: return "不翻译";
        case RowStatus::FromDictionary: return "来自字典";
        case RowStatus::NeedsReview: return "待复查";
        case RowStatus::Pseudo: return "伪翻译";
        case RowStatus::FromMemory: return "来自记忆库";
    }
    return "未翻译";
}

// A stored status number back to a status; none for numbers this build does not know.
[[nodiscard]] constexpr std::optional<RowStatus> rowStatusFromNumber(unsigned n) {
    if (n > static_cast<unsigned>(RowStatus::FromMemory)) return std::nullopt;
    return static_cast<RowStatus>(n);
}

// A choice of statuses, e.g. the rows an export is to include.
class RowStatusSet {
  public:
    constexpr RowStatusSet() = default;
    [[nodiscard]] static constexpr RowStatusSet all() {
        RowStatusSet set;
        for (const RowStatus s : kAllRowStatuses) set.add(s);
        return set;
    }
    constexpr void add(RowStatus s) { bits_ |= bit(s); }
    constexpr void remove(RowStatus s) { bits_ &= static_cast<std::uint8_t>(~bit(s)); }
    [[nodiscard]] constexpr bool contains(RowStatus s) const { return (bits_ & bit(s)) != 0; }
    [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
    friend constexpr bool operator==(RowStatusSet, RowStatusSet) = default;

  private:
    static constexpr std::uint8_t bit(RowStatus s) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(s));
    }
    std::uint8_t bits_ = 0;
};

// The status's name on the command line ("untranslated", "review", ...).
[[nodiscard]] constexpr std::string_view statusKeyword(RowStatus s) {
    switch (s) {
        case RowStatus::Untranslated:
            return "untranslated";
        case RowStatus::Translated:
            return "translated";
        case RowStatus::DoNotTranslate:
            return "do-not-translate";
        case RowStatus::FromDictionary:
            return "dictionary";
        case RowStatus::NeedsReview:
            return "review";
        case RowStatus::Pseudo:
            return "pseudo";
        case RowStatus::FromMemory:
            return "memory";
    }
    return "untranslated";
}

// Counts as done in the translated percentage.
[[nodiscard]] constexpr bool countsAsTranslated(RowStatus s) {
    return s == RowStatus::Translated || s == RowStatus::FromDictionary ||
           s == RowStatus::FromMemory;
}

}  // namespace varnelle
