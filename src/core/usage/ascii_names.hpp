#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "tables/entries.hpp"

namespace varnelle::usage {

// Form strings that are names rather than texts a user reads: a caption left at its control's
// default name ("Frame1", "Check1", "Form1", "Label3"), a file mask ("*.txt", "*.*",
// "*.bmp;*.jpg") and a bare number ("0", "-1", "2.5"). The scans mark such rows "do not
// translate"; the translator may still translate them. The reason (UTF-8) when the row is one.
[[nodiscard]] std::optional<std::string_view> asciiNameReason(const AsciiEntry& row);

// Marks the rows asciiNameReason finds as "do not translate" (untranslated rows only).
void markAsciiNames(std::span<AsciiEntry> rows);

}  // namespace varnelle::usage
