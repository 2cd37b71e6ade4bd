#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.hpp"

namespace varnelle {

// What fills the rest of an original's place when the translation is shorter:
// byte 0 ("00", shown as "空串" in the editor) or the space ("32", "空格").
enum class FillCode : std::uint8_t { Zero = 0, Space = 32 };

[[nodiscard]] constexpr std::string_view fillText(FillCode f) {
    return f == FillCode::Zero ? "00" : "32";
}
[[nodiscard]] constexpr std::uint8_t fillByte(FillCode f) { return static_cast<std::uint8_t>(f); }
[[nodiscard]] Expected<FillCode> parseFillCode(std::string_view text);

}  // namespace varnelle
