#pragma once

#include <string>
#include <string_view>

#include "text/code_page.hpp"

namespace varnelle {

// Dictionary lines match entries without regard to letter case. Entry originals are
// ASCII, so folding the ASCII letters is the whole rule; the two bytes of a double-byte
// character of the project's code page are kept as they are, because the second byte may
// look like a letter and must not make two different characters equal.

// Writes the case-folded form of `text` into `out` (replacing its content). Two texts
// match exactly when their folded forms are equal.
void foldDictionaryKey(std::string_view text, std::string& out, const CodePage& codePage);

// Whether two texts are equal without regard to letter case.
[[nodiscard]] bool sameDictionaryText(std::string_view a, std::string_view b,
                                      const CodePage& codePage);

}  // namespace varnelle
