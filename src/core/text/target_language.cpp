#include "text/target_language.hpp"

#include <algorithm>


namespace varnelle {

namespace {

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
        if (sameTag(language.tag, tag)) return language;
    }
    return std::nullopt;
}

std::string codePageLabel(const TargetLanguage& language) {
    if (language.id == TargetLanguageId::SimplifiedChinese) return "GBK";
    return "代码页 " + std::to_string(language.codePage);
}

}  // namespace varnelle
