#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.hpp"

namespace varnelle {

// The length flag of an ASCII entry: "*" (no length change), "+N" (the translation
// is N bytes longer and its place grows) or "-N" (the entry gives up N bytes of its
// place to others of the same block). A sign followed by 0 is never held.
class LengthFlag {
public:
    enum class Kind : std::uint8_t { None, Grow, GiveUp };

    constexpr LengthFlag() = default;
    [[nodiscard]] static constexpr LengthFlag none() { return {}; }
    // N = 0 gives "*": a sign followed by 0 is never written.
    [[nodiscard]] static constexpr LengthFlag grow(std::uint32_t n) { return {n ? Kind::Grow : Kind::None, n}; }
    [[nodiscard]] static constexpr LengthFlag giveUp(std::uint32_t n) { return {n ? Kind::GiveUp : Kind::None, n}; }

    // Reads a flag text: "*", "+N" or "-N" with a decimal N of at least 1. Other texts
    // cannot be held in a table and are refused.
    [[nodiscard]] static Expected<LengthFlag> parse(std::string_view text);

    [[nodiscard]] constexpr Kind kind() const { return kind_; }
    [[nodiscard]] constexpr std::uint32_t amount() const { return kind_ == Kind::None ? 0 : amount_; }
    [[nodiscard]] constexpr bool isNone() const { return kind_ == Kind::None; }
    [[nodiscard]] constexpr std::uint32_t growth() const { return kind_ == Kind::Grow ? amount_ : 0; }
    [[nodiscard]] constexpr std::uint32_t givenUp() const { return kind_ == Kind::GiveUp ? amount_ : 0; }
    [[nodiscard]] std::string text() const;

    friend constexpr bool operator==(LengthFlag, LengthFlag) = default;

private:
    constexpr LengthFlag(Kind k, std::uint32_t n) : kind_(k), amount_(k == Kind::None ? 0 : n) {}
    Kind kind_ = Kind::None;
    std::uint32_t amount_ = 0;
};

}  // namespace varnelle
