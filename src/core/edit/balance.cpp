#include "edit/balance.hpp"

#include <map>

namespace varnelle {

std::vector<BalanceLine> unbalancedBlocks(std::span<const AsciiEntry> rows) {
    // Grouped by block rather than by runs, so a block is judged on all of its rows: bytes
    // move only between fields of one block (of one form in the deep scan), never across
    // the data of other blocks, whose addresses nothing would adjust.
    std::map<std::uint32_t, std::size_t> lineOf;
    std::vector<BalanceLine> lines;
    for (const auto& row : rows) {
        auto [it, added] = lineOf.try_emplace(row.block, lines.size());
        if (added) lines.push_back({row.block, 0, 0, row.form});
        lines[it->second].growth += row.flag.growth();
        lines[it->second].giveUp += row.flag.givenUp();
    }
    std::erase_if(lines, [](const BalanceLine& line) { return line.balanced(); });
    return lines;
}

std::vector<BalanceLine> refusedUnbalancedBlocks(std::span<const AsciiEntry> rows,
                                                 bool formsMayResize) {
    auto lines = unbalancedBlocks(rows);
    if (formsMayResize)
        std::erase_if(lines, [](const BalanceLine& line) { return !line.form.empty(); });
    return lines;
}

bool checkBalance(std::span<const AsciiEntry> rows) {
    return unbalancedBlocks(rows).empty();
}

std::vector<BalanceLine> balanceList(std::span<const AsciiEntry> rows) {
    std::vector<BalanceLine> lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].block != rows[i - 1].block)
            lines.push_back({rows[i].block, 0, 0, rows[i].form});
        lines.back().growth += rows[i].flag.growth();
        lines.back().giveUp += rows[i].flag.givenUp();
    }
    return lines;
}

std::string balanceLineText(const BalanceLine& line) {
    const std::string amounts =
        "：加字 " + std::to_string(line.growth) + "，减字 " + std::to_string(line.giveUp);
    if (line.form.empty()) return "块 " + std::to_string(line.block) + amounts;
    return "窗体 " + line.form + "（块 " + std::to_string(line.block) + "）" + amounts;
}

std::string unbalancedMessage(std::span<const BalanceLine> lines) {
    std::string text(kUnbalancedMessage);
    for (const auto& line : lines) text += "\n" + balanceLineText(line);
    return text;
}

}  // namespace varnelle
