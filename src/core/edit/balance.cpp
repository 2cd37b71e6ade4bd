#include "edit/balance.hpp"

namespace varnelle {

bool A_view(std::span<const AsciiEntry> rows) {
    std::uint64_t growth = 0;
    std::uint64_t giveUp = 0;
    for (const auto& row : rows) {
        growth += row.Flag.growth();
        giveUp += row.Flag.givenUp();
    }
    return growth == giveUp;
}

std::vector<BalanceLine> balanceList(std::span<const AsciiEntry> rows) {
    std::vector<BalanceLine> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].Block != rows[i - 1].Block) lines.push_back({rows[i].Block, 0, 0});
        lines.back().growth += rows[i].Flag.growth();
        lines.back().giveUp += rows[i].Flag.givenUp();
    }
    return lines;
}

}  // namespace varnelle
