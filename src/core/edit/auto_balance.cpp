#include "edit/auto_balance.hpp"

#include <algorithm>
#include <map>

namespace varnelle {

namespace {

std::uint32_t spareOf(const AsciiEntry& row) {
    return row.originalLength > row.currentLength ? row.originalLength - row.currentLength : 0;
}

std::string blockName(const BalanceLine& line) {
    if (line.form.empty()) return "块 " + std::to_string(line.block);
    return "窗体 " + line.form;
}

}  // namespace

AutoBalancePlan planAutoBalance(std::span<const AsciiEntry> rows,
                                std::optional<std::uint32_t> onlyBlock) {
    AutoBalancePlan plan;
    std::map<std::uint32_t, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < rows.size(); ++i) members[rows[i].block].push_back(i);

    for (const BalanceLine& line : unbalancedBlocks(rows)) {
        if (onlyBlock && line.block != *onlyBlock) continue;
        auto& indexes = members[line.block];
        std::vector<AutoBalancePlan::Change> changes;
        if (line.growth > line.giveUp) {
            std::uint64_t need = line.growth - line.giveUp;
            // Rows that can give more than they do now, the largest room first; ties keep
            // table order so the plan is the same every time.
            std::vector<std::size_t> givers;
            for (std::size_t i : indexes) {
                const AsciiEntry& r = rows[i];
                if (r.status == RowStatus::DoNotTranslate || r.flag.growth() > 0) continue;
                if (spareOf(r) > r.flag.givenUp()) givers.push_back(i);
            }
            std::stable_sort(givers.begin(), givers.end(), [&](std::size_t a, std::size_t b) {
                return spareOf(rows[a]) - rows[a].flag.givenUp() >
                       spareOf(rows[b]) - rows[b].flag.givenUp();
            });
            for (std::size_t i : givers) {
                if (need == 0) break;
                const AsciiEntry& r = rows[i];
                const std::uint32_t room = spareOf(r) - r.flag.givenUp();
                const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(room, need));
                changes.push_back({i, r.flag, LengthFlag::giveUp(r.flag.givenUp() + take)});
                need -= take;
            }
            if (need > 0) {
                plan.shortfalls.push_back({line, need});
                continue;
            }
        } else {
            std::uint64_t excess = line.giveUp - line.growth;
            std::vector<std::size_t> givers;
            for (std::size_t i : indexes)
                if (rows[i].flag.givenUp() > 0) givers.push_back(i);
            std::stable_sort(givers.begin(), givers.end(), [&](std::size_t a, std::size_t b) {
                return rows[a].flag.givenUp() > rows[b].flag.givenUp();
            });
            for (std::size_t i : givers) {
                if (excess == 0) break;
                const std::uint32_t has = rows[i].flag.givenUp();
                const auto back = static_cast<std::uint32_t>(std::min<std::uint64_t>(has, excess));
                changes.push_back({i, rows[i].flag, LengthFlag::giveUp(has - back)});
                excess -= back;
            }
        }
        plan.changes.insert(plan.changes.end(), changes.begin(), changes.end());
        plan.balanced.push_back(line);
    }
    return plan;
}

std::string AutoBalancePlan::text(std::span<const AsciiEntry> rows) const {
    std::string s;
    for (const BalanceLine& line : balanced) {
        std::size_t count = 0;
        std::int64_t bytes = 0;
        for (const Change& c : changes) {
            if (c.row >= rows.size() || rows[c.row].block != line.block) continue;
            ++count;
            bytes += static_cast<std::int64_t>(c.after.givenUp()) -
                     static_cast<std::int64_t>(c.before.givenUp());
        }
        if (!s.empty()) s += "\n";
        s += blockName(line) + (bytes >= 0 ? "：从 " + std::to_string(count) + " 行让出 " +
                                                  std::to_string(bytes) + " 字节"
                                            : "：" + std::to_string(count) + " 行少让出 " +
                                                  std::to_string(-bytes) + " 字节");
    }
    for (const Shortfall& f : shortfalls) {
        if (!s.empty()) s += "\n";
        s += blockName(f.line) + "：还差 " + std::to_string(f.missing) + " 字节，无法自动配平";
    }
    return s;
}

void applyAutoBalance(AsciiTable& table, const AutoBalancePlan& plan) {
    for (const auto& c : plan.changes) {
        if (c.row < table.count()) table.at(c.row).flag = c.after;
    }
}

}  // namespace varnelle
