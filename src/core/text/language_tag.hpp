#pragma once

#include <string>
#include <string_view>

#include "text/target_language.hpp"

namespace varnelle {

// Language tags as files spell them ("zh-CN", "ZH-cn", "en-US", "zh-Hant-TW"): the letter case
// of a tag carries no meaning.

// The tag in its usual letter case: the language lower ("zh"), a script title ("Hant"), a
// region upper ("CN"), other subtags lower, and everything after a one-letter subtag ("x-...")
// lower. Separators stay as written.
[[nodiscard]] std::string canonicalLanguageTag(std::string_view tag);

// Whether two tags are the same tag, letter case aside.
[[nodiscard]] bool sameLanguageTag(std::string_view a, std::string_view b);

// Whether a file's tag names the project's language: the same language, in no other variant
// its script or region names. "de-AT" serves German; "zh-Hant", "zh-TW" and "zh-HK" serve
// Traditional Chinese and not Simplified; a bare "zh" serves either.
[[nodiscard]] bool tagServesLanguage(std::string_view tag, const TargetLanguage& language);

}  // namespace varnelle
