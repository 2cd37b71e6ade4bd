#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "edit/balance.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// A proposal to balance blocks (forms, for deep rows) whose growth is not matched by bytes
// given up: bytes are taken from rows of the same block whose translation is shorter than
// their original, the row with the most spare bytes first; rows marked "do not translate"
// never give. A block that gave up more than it grew gets its largest give-ups reduced.
struct AutoBalancePlan {
    struct Change {
        std::size_t row = 0;  // index in the ASCII table
        LengthFlag before;
        LengthFlag after;
        friend bool operator==(const Change&, const Change&) = default;
    };
    struct Shortfall {
        BalanceLine line;       // the block as it stands
        std::uint64_t missing;  // bytes no row of the block can give
    };
    std::vector<Change> changes;
    std::vector<BalanceLine> balanced;     // the blocks the changes balance
    std::vector<Shortfall> shortfalls;     // blocks left as they are: not enough spare bytes

    [[nodiscard]] bool empty() const { return changes.empty(); }
    // One line per block, e.g. "块 3：从 2 行让出 5 字节" and "块 4：还差 3 字节，无法自动配平"
    // (UTF-8).
    [[nodiscard]] std::string text(std::span<const AsciiEntry> rows) const;
};

// The plan for every unbalanced block, or only for `block` when given.
[[nodiscard]] AutoBalancePlan planAutoBalance(std::span<const AsciiEntry> rows,
                                              std::optional<std::uint32_t> block = std::nullopt);

// Writes the plan's flags (rows must be the table the plan was made from).
void applyAutoBalance(AsciiTable& table, const AutoBalancePlan& plan);

}  // namespace varnelle
