#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tables/entries.hpp"

namespace varnelle::usage {

// What the forms say about their controls beyond the rows themselves: every control's and
// form's name, and the controls the runtime never shows (a menu with Visible off, which the
// program opens as a popup, shows its items but never its own caption).
struct FormNames {
    std::set<std::string, std::less<>> names;              // as stored, without array index
    std::set<std::pair<std::string, std::string>> hidden;  // form, control ("Label2(3)")
};

// Form strings that are names rather than texts a user reads: a caption left at its control's
// default name ("Frame1", "Label3") or equal to a control's name ("mnuPopup", "lblPercent"),
// a name-shaped caption of a control invisible at run time, file masks and lists of them
// ("*.txt", "*.htm, *.html"), numbers, version numbers ("2.00.0049") and file names
// ("AstroGrep.exe"). The reason (UTF-8) when the row is one.
[[nodiscard]] std::optional<std::string_view> formStringNameReason(const AsciiEntry& row,
                                                                   const FormNames& forms = {});

// The same from the row alone: what needs the other controls of the program is not seen.
[[nodiscard]] std::optional<std::string_view> asciiNameReason(const AsciiEntry& row);

// Marks the untranslated rows formStringNameReason finds to be names "do not translate"; the
// translator may still translate them.
void markAsciiNames(std::span<AsciiEntry> rows, const FormNames& forms = {});

}  // namespace varnelle::usage
