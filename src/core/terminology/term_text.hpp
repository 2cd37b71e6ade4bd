#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.hpp"

namespace varnelle {

// A letter or digit of a script that separates its words with spaces (Latin, Greek,
// Cyrillic): a term of such letters only matches whole words. Chinese, Japanese and Korean
// text runs its words together, so a term of those characters matches anywhere.
[[nodiscard]] bool isSpacedWordChar(char16_t c);

// Text as terms are compared: the access-key mark dropped ("&Open" → "Open", "&&" → "&"),
// letters folded to lower case (Latin, Greek, Cyrillic), every run of white space (line
// breaks included) made one space. `origin[i]` is where the i-th unit of `text` stood in the
// input, and origin.back() the input's length.
struct ComparableText {
    std::u16string text;
    std::vector<std::uint32_t> origin;
};
[[nodiscard]] ComparableText comparableText(std::u16string_view input);

// The same for a glossary's own text, without the positions; trimmed.
[[nodiscard]] std::u16string comparableKey(std::u16string_view input);

}  // namespace varnelle
