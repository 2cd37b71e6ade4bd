#pragma once

#include <optional>
#include <string_view>

#include "common/error.hpp"
#include "project/project_paths.hpp"
#include "text/target_language.hpp"

namespace varnelle {

// The settings key under which a project keeps its target language (a tag such as "zh-TW").
inline constexpr std::string_view kLanguageSetting = "language";

// The language a project is translated into: `requested` when given, else the one its saved
// project names, else Simplified Chinese. Texts are held in the language's code page, so a
// project whose saved rows hold translations keeps its language: asking for another is
// refused (the translations would be read in the wrong code page).
[[nodiscard]] Expected<TargetLanguage> projectLanguage(const ProjectPaths& paths,
                                                       std::optional<std::string_view> requested);

}  // namespace varnelle
