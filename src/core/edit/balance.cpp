#include "edit/balance.hpp"

#include <map>

namespace varnelle {

std::vector<BalanceLine> unbalancedForms(std::span<const AsciiEntry> rows) {
    // Grouped by block rather than by runs, so a form is judged on all of its rows.
    std::map<std::uint32_t, std::size_t> lineOf;
    std::vector<BalanceLine> forms;
    for (const auto& row : rows) {
        if (!row.fromFormData()) continue;
        auto [it, added] = lineOf.try_emplace(row.block, forms.size());
        if (added) forms.push_back({row.block, 0, 0, row.form});
        forms[it->second].growth += row.flag.growth();
        forms[it->second].giveUp += row.flag.givenUp();
    }
    std::erase_if(forms, [](const BalanceLine& line) { return line.balanced(); });
    return forms;
}

bool checkBalance(std::span<const AsciiEntry> rows) {
    std::uint64_t growth = 0;
    std::uint64_t giveUp = 0;
    bool deep = false;
    for (const auto& row : rows) {
        if (row.fromFormData()) {
            deep = true;
            continue;
        }
        growth += row.flag.growth();
        giveUp += row.flag.givenUp();
    }
    return growth == giveUp && (!deep || unbalancedForms(rows).empty());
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

std::string formBalanceText(const BalanceLine& line) {
    return "窗体 " + line.form + "（块 " + std::to_string(line.block) + "）：加字 " +
           std::to_string(line.growth) + "，减字 " + std::to_string(line.giveUp);
}

std::string unbalancedMessage(std::span<const AsciiEntry> rows) {
    std::string text(kUnbalancedMessage);
    for (const auto& line : unbalancedForms(rows)) text += "\n" + formBalanceText(line);
    return text;
}

}  // namespace varnelle
