#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/entries.hpp"

namespace varnelle {

// True when the bytes gained ("+N") equal the bytes given up ("-N"). Rows of the pattern
// scan balance over the whole table. Rows of the deep scan balance within their form (their
// Block): the bytes of one form's data cannot move into another's.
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

// The forms whose deep-scan rows do not balance, in table order; empty when every form
// balances or no row comes from the deep scan.
[[nodiscard]] std::vector<BalanceLine> unbalancedForms(std::span<const AsciiEntry> rows);

// The message shown when a run is refused because the flags do not balance (UTF-8).
inline constexpr std::string_view kUnbalancedMessage = "字串加字未配平，请检查!";

// kUnbalancedMessage, followed by one line per form out of balance, e.g.
// "窗体 frmMain（块 1）：加字 5，减字 3".
[[nodiscard]] std::string unbalancedMessage(std::span<const AsciiEntry> rows);
[[nodiscard]] std::string formBalanceText(const BalanceLine& line);

}  // namespace varnelle
