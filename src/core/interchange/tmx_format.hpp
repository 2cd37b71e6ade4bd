#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "interchange/exchange_document.hpp"

namespace varnelle::interchange {

// TMX 1.4 as a translator's file of the project: a memory of the translated and final units
// only, each with its id and notes as properties. The user's translation memory has a TMX
// form of its own, with times and places (memory/memory_tmx.hpp).
[[nodiscard]] std::string writeExchangeTmx(const ExchangeDocument& doc);
// Read for a language, a unit's target is its variant in that language (a unit without one is
// untranslated), and a file with no variant in it is refused; else the first language other
// than the source met.
[[nodiscard]] Expected<ExchangeDocument> readExchangeTmx(
    std::string_view content, const std::optional<TargetLanguage>& language = std::nullopt);

}  // namespace varnelle::interchange
