#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tables/entries.hpp"

namespace varnelle {

// True when, over all rows, the bytes gained ("+N") equal the bytes given up ("-N").
[[nodiscard]] bool A_view(std::span<const AsciiEntry> rows);

// One line of the balance list: a run of consecutive rows with the same block.
struct BalanceLine {
    std::uint32_t block = 0;
    std::uint64_t growth = 0;
    std::uint64_t giveUp = 0;
    [[nodiscard]] bool balanced() const { return growth == giveUp; }
    [[nodiscard]] int image() const { return balanced() ? kImageTranslated : kImageUntranslated; }
    friend bool operator==(const BalanceLine&, const BalanceLine&) = default;
};

// The lines in table order; empty for an empty table (then nothing is shown).
[[nodiscard]] std::vector<BalanceLine> balanceList(std::span<const AsciiEntry> rows);

// The message shown when a run is refused because the flags do not balance (UTF-8).
inline constexpr std::string_view kUnbalancedMessage = "字串加字未配平，请检查!";

}  // namespace varnelle
