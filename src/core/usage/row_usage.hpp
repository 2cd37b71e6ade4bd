#pragma once

#include <string>
#include <string_view>

#include "tables/entries.hpp"
#include "usage/ascii_names.hpp"

namespace varnelle::usage {

// What a row's text was taken for: a text a user reads, a name the program depends on
// (marked "do not translate"), or undecided (dictionary translation leaves it alone unless
// asked).
enum class TextUse { Text, Identifier, Undecided };

struct RowUsage {
    TextUse use = TextUse::Text;
    std::string reason;  // UTF-8
};

// "text", "identifier", "undecided": the verdict as scripts and exchange files name it.
[[nodiscard]] std::string_view textUseName(TextUse use);

// A form string's verdict: a name by the rules of formStringNameReason, else a text the form
// shows.
[[nodiscard]] RowUsage asciiRowUsage(const AsciiEntry& row, const FormNames& forms);

// A constant's verdict as the table shows it: undecided by its usage text, a name when it is
// marked "do not translate", else a text; the reason is what the scan found.
[[nodiscard]] RowUsage unicodeRowUsage(const UnicodeEntry& row);

}  // namespace varnelle::usage
