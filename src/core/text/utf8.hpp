#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnelle {

// UTF-8 to UTF-16, strictly: overlong forms, surrogates and values past U+10FFFF are refused.
// The byte offset of the first malformed sequence on failure.
[[nodiscard]] std::optional<std::size_t> decodeUtf8(std::string_view utf8, std::u16string& out);

}  // namespace varnelle
