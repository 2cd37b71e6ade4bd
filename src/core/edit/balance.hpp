#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/entries.hpp"

namespace varnelle {

// True when, in every block, the bytes gained ("+N") equal the bytes given up ("-N"). Rows of
// the pattern scan balance within their form-data block, rows of the deep scan within their
// form (their block): bytes cannot move into another block's data.
[[nodiscard]] bool checkBalance(std::span<const AsciiEntry> rows);

// One line of the balance list: a run of consecutive rows with the same block. For rows of
// the deep scan the block is a form, named in `form`.
struct BalanceLine {
    std::uint32_t block = 0;
    std::uint64_t growth = 0;
    std::uint64_t giveUp = 0;
    std::string form;  // empty for rows of the pattern scan
    [[nodiscard]] bool balanced() const { return growth == giveUp; }
    friend bool operator==(const BalanceLine&, const BalanceLine&) = default;
};

// The lines in table order; empty for an empty table (then nothing is shown).
[[nodiscard]] std::vector<BalanceLine> balanceList(std::span<const AsciiEntry> rows);

// The blocks (forms, for deep-scan rows) that do not balance, in the order they first occur;
// empty when every block balances.
[[nodiscard]] std::vector<BalanceLine> unbalancedBlocks(std::span<const AsciiEntry> rows);

// The unbalanced blocks a run refuses: every pattern-scan block, and deep-scan forms only
// when they may not be resized (a form that may is rebuilt and placed where it fits).
[[nodiscard]] std::vector<BalanceLine> refusedUnbalancedBlocks(std::span<const AsciiEntry> rows,
                                                               bool formsMayResize);

// The message shown when a run is refused because the flags do not balance (UTF-8).
inline constexpr std::string_view kUnbalancedMessage = "字串加字未配平，请检查!";

// kUnbalancedMessage, followed by one line per block out of balance, e.g. "块 3：加字 2，减字 0"
// or "窗体 frmMain（块 1）：加字 5，减字 3".
[[nodiscard]] std::string unbalancedMessage(std::span<const BalanceLine> unbalanced);
[[nodiscard]] std::string balanceLineText(const BalanceLine& line);

}  // namespace varnelle
