#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnelle {

// UTF-8 to UTF-16, strictly: overlong forms, surrogates and values past U+10FFFF are refused.
// The byte offset of the first malformed sequence on failure.
[[nodiscard]] std::optional<std::size_t> decodeUtf8(std::string_view utf8, std::u16string& out);

// The byte offset of the first malformed UTF-8 sequence (by decodeUtf8's rules), without
// decoding: none for well-formed text.
[[nodiscard]] std::optional<std::size_t> firstMalformedUtf8(std::string_view utf8);

// The code point at `at` and the bytes it takes; a byte that starts no well-formed sequence
// is one step of its own, not valid, its value as the code point.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t size = 1;
    bool valid = true;
};
[[nodiscard]] Utf8Step utf8At(std::string_view utf8, std::size_t at);

// Appends the code point as UTF-8 (a surrogate as its three bytes).
void appendUtf8(std::string& out, char32_t cp);

}  // namespace varnelle
