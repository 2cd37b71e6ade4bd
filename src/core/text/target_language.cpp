/*
 * Looks up target languages by tag, names their code pages for messages, and picks the face a font
 * should get in a chosen language. All of the data comes from kTargetLanguages, and both tag and
 * face comparisons ignore ASCII letter case.
 */
#include "text/target_language.hpp"

#include <algorithm>
#include <cctype>


namespace varnelle {

namespace {

// Folds only the ASCII capitals, so every other byte, non-ASCII ones included, compares as it is.
constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameTag(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<TargetLanguage> languageFromTag(std::string_view tag) {
    for (const auto& language : kTargetLanguages) {
        // A linear pass over the table; the first row whose tag matches, letter case aside, is
        // returned as a copy, so "ZH-tw" yields Traditional Chinese.
        if (sameTag(language.tag, tag)) return language;
    }
    return std::nullopt;
}

std::string codePageLabel(const TargetLanguage& language) {
    if (language.id == TargetLanguageId::SimplifiedChinese) return "GBK";
    // Every other language is named by its number, as "代码页 950" for Traditional Chinese.
    return "代码页 " + std::to_string(language.codePage);
}

namespace {

// The Western faces of Windows dialogs and controls, none of which has Chinese glyphs.
constexpr std::array<std::string_view, 12> kWesternFaces = {
    "MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial", "Verdana", "MS Serif",
    "Times New Roman", "Courier New", "Courier", "System", "Segoe UI", "Small Fonts"};

bool sameFace(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string_view> suggestedFaceFor(std::string_view face, const TargetLanguage& language) {
    const auto suggested = suggestedFaceName(language);
    // A language without a suggested face returns none before any face is compared, so Western
    // languages never rename a font.
    if (!suggested) return std::nullopt;
    for (const auto western : kWesternFaces) {
        if (sameFace(face, western)) return suggested;
    }
    return std::nullopt;
}

std::optional<std::string_view> chineseFaceFor(std::string_view face) {
    return suggestedFaceFor(face, targetLanguage(kDefaultTargetLanguage));
}

}  // namespace varnelle
