/*
 * Normalizes and compares language tags whose subtags are split by "-" or "_".
 * canonicalLanguageTag re-cases the subtags in place and keeps the separators. sameLanguageTag
 * compares two tags without regard to ASCII case. tagServesLanguage decides whether a file's tag
 * fits a target language by its primary subtag and, for Chinese, by its script or region.
 */
#include "text/language_tag.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace varnelle {

namespace {

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Always returns at least one subtag, so front() is safe; an empty tag gives one empty subtag, and
// "a--b" gives an empty middle one.
std::vector<std::string> subtagsOf(std::string_view tag) {
    std::vector<std::string> subtags;
    for (std::size_t start = 0;;) {
        const std::size_t end = tag.find_first_of("-_", start);
        // At the last subtag, npos as the length takes the rest of the tag.
        std::string subtag(tag.substr(start, end == std::string_view::npos ? end : end - start));
        std::ranges::transform(subtag, subtag.begin(), lower);
        subtags.push_back(std::move(subtag));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return subtags;
}

bool isLetters(std::string_view s) {
    return std::ranges::all_of(s, [](char c) { return lower(c) >= 'a' && lower(c) <= 'z'; });
}

}  // namespace

std::string canonicalLanguageTag(std::string_view tag) {
    std::string out(tag);
    bool extension = false;
    // Looping while start ≤ size means a trailing separator or an empty tag still yields one empty
    // subtag. The loop ends once start passes the size.
    for (std::size_t start = 0, index = 0; start <= out.size(); ++index) {
        std::size_t end = out.find_first_of("-_", start);
        if (end == std::string::npos) end = out.size();
        const std::string_view subtag(out.data() + start, end - start);
        // After the first subtag, four letters are a script (title case) and any two characters a
        // region (upper case); everything else is lower case. E.g. "ZH_hant_tw" → "zh_Hant_TW".
        const bool script = index > 0 && !extension && subtag.size() == 4 && isLetters(subtag);
        const bool region = index > 0 && !extension && subtag.size() == 2;
        for (std::size_t i = start; i < end; ++i) {
            const bool capital = region || (script && i == start);
            out[i] = capital ? upper(out[i]) : lower(out[i]);
        }
        // A single-character subtag opens an extension, and everything after it stays lower case.
        if (index > 0 && subtag.size() == 1) extension = true;
        start = end + 1;
    }
    return out;
}

bool sameLanguageTag(std::string_view a, std::string_view b) {
    // Separators are compared literally, so "zh-CN" and "zh_CN" differ here, although
    // tagServesLanguage accepts either through subtagsOf.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool tagServesLanguage(std::string_view tag, const TargetLanguage& language) {
    if (sameLanguageTag(tag, language.tag)) return true;
    const auto file = subtagsOf(tag);
    const auto own = subtagsOf(language.tag);
    if (file.front() != own.front()) return false;
    // For any other language, a shared primary subtag is enough, whatever the region.
    if (file.front() != "zh") return true;
    // Chinese is written two ways: the script says which, else the region.
    constexpr std::array<std::string_view, 3> kSimplified = {"hans", "cn", "sg"};
    constexpr std::array<std::string_view, 4> kTraditional = {"hant", "tw", "hk", "mo"};
    const bool traditional = language.id == TargetLanguageId::TraditionalChinese;
    // Scans the subtags after the primary one, stopping at a singleton, and the first known marker
    // decides. E.g. in "zh-Hant-CN", "hant" comes first and means traditional.
    for (std::size_t i = 1; i < file.size() && file[i].size() > 1; ++i) {
        if (std::ranges::find(kSimplified, file[i]) != kSimplified.end()) return !traditional;
        if (std::ranges::find(kTraditional, file[i]) != kTraditional.end()) return traditional;
    }
    // A plain "zh" or an unlisted region serves either written form.
    return true;
}

}  // namespace varnelle
