#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "tables/entries.hpp"

namespace varnelle {

// How far the translation of some rows has come, the one figure every view of the work shows
// (the status bar, the form view's form list, the report, the command line's state line).
// The rows to translate are all rows not marked "do not translate"; a row is done when it
// holds a translation that counts: translated by hand, or filled from a dictionary or the
// memory. Stand-in texts never count, nor do rows to review.
struct TranslationProgress {
    std::size_t toTranslate = 0;
    std::size_t done = 0;

    // `rows` rows of status `s`.
    void add(RowStatus s, std::size_t rows = 1) {
        if (s == RowStatus::DoNotTranslate) return;
        toTranslate += rows;
        if (countsAsTranslated(s)) done += rows;
    }
    // 0..100, rounded down; 100 when there is nothing to translate.
    [[nodiscard]] unsigned percent() const {
        return toTranslate == 0 ? 100u : static_cast<unsigned>(done * 100 / toTranslate);
    }
    // "33/48".
    [[nodiscard]] std::string fraction() const {
        return std::to_string(done) + "/" + std::to_string(toTranslate);
    }
    friend bool operator==(const TranslationProgress&, const TranslationProgress&) = default;
};

[[nodiscard]] inline TranslationProgress progressOf(std::span<const AsciiEntry> rows) {
    TranslationProgress p;
    for (const auto& r : rows) p.add(r.status);
    return p;
}
[[nodiscard]] inline TranslationProgress progressOf(std::span<const UnicodeEntry> rows) {
    TranslationProgress p;
    for (const auto& r : rows) p.add(r.status);
    return p;
}

}  // namespace varnelle
