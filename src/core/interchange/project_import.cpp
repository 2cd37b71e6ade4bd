// Importing a translators' file into the project's rows: the units matched to their rows,
// checked against the rows' limits and the blocks' balance, and the report of what was refused.

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "interchange/project_exchange.hpp"
#include "text/code_page.hpp"

namespace varnelle::interchange {

namespace {

// A block's bytes: what its rows grow by, and what they could give up.
struct BlockRoom {
    std::int64_t growth = 0;
    std::int64_t spare = 0;
};

void addRoom(BlockRoom& room, const AsciiEntry& row, std::int64_t sign) {
    room.growth += sign * row.flag.growth();
    room.spare +=
        sign * std::max<std::int64_t>(0, static_cast<std::int64_t>(row.originalLength) -
                                             static_cast<std::int64_t>(row.currentLength));
}

class Importer {
  public:
    Importer(ProjectTables& tables, const ImportOptions& options)
        : tables_(tables), options_(options) {
        for (ExchangeRowId& row : exchangeRowIds(tables)) {
            std::string id = std::move(row.id);
            rows_.emplace(std::move(id), row);
        }
    }

    void apply(const ExchangeUnit& fileUnit) {
        auto found = rows_.find(fileUnit.id);
        if (found == rows_.end()) found = rows_.find(idFromNotes(fileUnit));
        if (found == rows_.end()) {
            report_.unknownIds.push_back(fileUnit.id);
            return;
        }
        // Reported under the row's own id, whatever the file called the unit.
        ExchangeUnit unit = fileUnit;
        unit.id = found->first;
        if (!seen_.insert(unit.id).second) {
            refuse(unit, "文件中该编号出现了不止一次，只采用第一次");
            return;
        }
        const ExchangeRowId& where = found->second;
        if (where.table == ExchangeTable::Ascii) {
            applyTo(tables_.ascii.at(where.index), unit);
        } else {
            applyTo(tables_.unicode.at(where.index), unit);
        }
    }

    // Tools that number the units anew keep the notes, where the export wrote the id too;
    // some join all notes into one, a "key: value" line each.
    static std::string idFromNotes(const ExchangeUnit& unit) {
        for (const auto& [key, value] : unit.notes) {
            if (key == kIdNote) return value;
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t end = std::min(rest.find('\n'), rest.size());
                const std::string_view line = rest.substr(0, end);
                if (line.starts_with(kIdNote) && line.substr(kIdNote.size()).starts_with(": "))
                    return std::string(line.substr(kIdNote.size() + 2));
                rest.remove_prefix(std::min(end + 1, rest.size()));
            }
        }
        return {};
    }

    ImportReport finish() {
        refuseWhatCannotBalance();
        report_.unbalanced = refusedUnbalancedBlocks(tables_.ascii.rows(), options_.allowGrowth);
        return std::move(report_);
    }

  private:
    // The heading under which refusals for one kind of limit are listed together.
    static std::string_view limitGroup(LimitBreach::Kind kind) {
        switch (kind) {
            case LimitBreach::Kind::NotCodePageText:
                return "译文含有不能存入项目的字符";
            case LimitBreach::Kind::TooManyBytes:
                return "译文超出字串长度的上限";
            case LimitBreach::Kind::TooManyUnits:
                return "Unicode 译文比原文长";
            case LimitBreach::Kind::ControlCharacter:
                return "译文含有控制字符";
        }
        return {};
    }

    void refuse(const ExchangeUnit& unit, std::string reason, std::string kind = {}) {
        report_.refused.push_back({unit.id, std::move(reason), std::move(kind)});
    }

    template <typename Row>
    void applyTo(Row& row, const ExchangeUnit& unit) {
        const auto original = tables_.codePage.toUtf8(row.original);
        if (!original || *original != unit.source) {
            report_.sourceMismatches.push_back(unit.id);
            return;
        }
        if (unit.target.empty()) {
            ++report_.untranslated;
            return;
        }
        auto gbk = editorTextFromUtf8(unit.target, tables_.codePage);
        if (!gbk) {
            refuse(unit, gbk.error().text, "译文含有不能存入项目的字符");
            return;
        }
        if (auto breach = translationLimitBreach(row, *gbk, tables_.codePage)) {
            refuse(unit, std::move(breach->reason), std::string(limitGroup(breach->kind)));
            return;
        }
        if (row.status == RowStatus::DoNotTranslate) {
            // A name the program depends on changes only by hand, in the workbench.
            if (*gbk == row.translation) {
                ++report_.unchanged;
            } else {
                refuse(unit, "程序把这一字串用作名称（不翻译），请在工作台中修改");
            }
            return;
        }
        const RowStatus status = importedStatus(row, unit, *gbk);
        if (*gbk == row.translation && status == row.status) {
            ++report_.unchanged;
            return;
        }
        if (!accept(row, unit, std::move(*gbk))) return;
        row.status = status;
        ++report_.applied;
    }

    template <typename Row>
    static RowStatus importedStatus(const Row& row, const ExchangeUnit& unit,
                                    std::string_view gbk) {
        if (unit.state == ExchangeUnit::State::NeedsReview) return RowStatus::NeedsReview;
        // A dictionary's or the memory's fill that comes back untouched has not been looked
        // at by anyone.
        if ((row.status == RowStatus::FromDictionary || row.status == RowStatus::FromMemory) &&
            gbk == row.translation && unit.state != ExchangeUnit::State::Final) {
            return row.status;
        }
        return RowStatus::Translated;
    }

    bool accept(AsciiEntry& row, const ExchangeUnit& unit, std::string gbk) {
        const AsciiEntry before = row;
        acceptAsciiTranslation(row, std::move(gbk), row.fill);
        // Growth that other rows of the block must give up is judged once the whole file is
        // in: a later unit may shorten a text of the same block.
        if (row.flag.growth() > 0 && (!row.fromFormData() || !options_.allowGrowth)) {
            grown_.push_back(
                {static_cast<std::size_t>(&row - tables_.ascii.rows().data()), before, unit.id});
        }
        return true;
    }

    // Takes back, latest first, the grown texts of blocks whose rows cannot give up enough
    // bytes for them, until what is left can balance.
    void refuseWhatCannotBalance() {
        if (grown_.empty()) return;
        std::map<std::uint32_t, BlockRoom> rooms;
        for (const AsciiEntry& row : tables_.ascii.rows()) addRoom(rooms[row.block], row, 1);
        for (auto it = grown_.rbegin(); it != grown_.rend(); ++it) {
            AsciiEntry& row = tables_.ascii.at(it->index);
            BlockRoom& room = rooms[row.block];
            if (room.growth <= room.spare) continue;
            const std::string place = row.fromFormData()
                                          ? "窗体 " + tables_.codePage.toUtf8Lossy(row.form)
                                          : "块 " + std::to_string(row.block);
            report_.refused.push_back(
                {it->id,
                 "译文比原文长 " + std::to_string(row.flag.growth()) + " 字节，" + place +
                     " 中其他字串可让出的字节不够（共需加字 " + std::to_string(room.growth) +
                     "，最多可减字 " + std::to_string(room.spare) + "）",
                 "译文加长，所在窗体（块）中其他字串可让出的字节不够"});
            addRoom(room, row, -1);
            row = it->before;
            addRoom(room, row, 1);
            --report_.applied;
        }
    }

    bool accept(UnicodeEntry& row, const ExchangeUnit& unit, std::string gbk) {
        // The Unicode writer keeps a translation only when it has no more UTF-16 units than
        // the original: there is no room after the constant.
        const auto room = unicodeEditLength(row.original, tables_.codePage) / 2;
        const auto length = unicodeEditLength(gbk, tables_.codePage) / 2;
        if (length > room) {
            refuse(unit,
                   "译文比原文长：最多 " + std::to_string(room) + " 个字符，译文有 " +
                       std::to_string(length) + " 个",
                   "Unicode 译文比原文长");
            return false;
        }
        acceptUnicodeTranslation(row, std::move(gbk), row.fill);
        return true;
    }

    ProjectTables& tables_;
    ImportOptions options_;
    std::unordered_map<std::string, ExchangeRowId> rows_;
    std::unordered_set<std::string> seen_;
    struct Grown {
        std::size_t index = 0;
        AsciiEntry before;
        std::string id;
    };
    std::vector<Grown> grown_;
    ImportReport report_;
};

}  // namespace

ImportReport importExchange(ProjectTables& tables, const ExchangeDocument& doc,
                            const ImportOptions& options) {
    Importer importer(tables, options);
    for (const ExchangeUnit& unit : doc.units) importer.apply(unit);
    return importer.finish();
}

std::vector<std::string> ImportReport::detailLines(std::size_t examples) const {
    std::vector<std::string> lines;
    // Reasons in the order they first occur.
    std::vector<std::pair<std::string_view, std::vector<const ImportRefusal*>>> groups;
    std::unordered_map<std::string_view, std::size_t> groupOf;
    for (const ImportRefusal& refusal : refused) {
        const std::string_view kind = refusal.kind.empty() ? refusal.reason : refusal.kind;
        const auto [at, added] = groupOf.emplace(kind, groups.size());
        if (added) groups.emplace_back(kind, std::vector<const ImportRefusal*>{});
        groups[at->second].second.push_back(&refusal);
    }
    for (const auto& [kind, units] : groups) {
        lines.push_back("拒绝 " + std::to_string(units.size()) + " 条：" + std::string(kind));
        for (std::size_t i = 0; i < units.size() && i < examples; ++i) {
            const ImportRefusal& unit = *units[i];
            lines.push_back("    " + unit.id +
                            (unit.kind.empty() || unit.kind == unit.reason ? std::string()
                                                                           : "：" + unit.reason));
        }
        if (units.size() > examples)
            lines.push_back("    ……另有 " + std::to_string(units.size() - examples) + " 条");
    }
    const auto listIds = [&](const std::vector<std::string>& ids, const std::string& what) {
        if (ids.empty()) return;
        std::string line = what + " " + std::to_string(ids.size()) + " 条：";
        for (std::size_t i = 0; i < ids.size() && i < examples; ++i)
            line += (i ? "、" : "") + ids[i];
        if (ids.size() > examples) line += " 等";
        lines.push_back(std::move(line));
    };
    listIds(sourceMismatches, "原文已与项目不符，未采用");
    listIds(unknownIds, "项目中没有这一编号，未采用");
    return lines;
}

std::string ImportReport::summaryText() const {
    std::string text = "导入完成：采用译文 " + std::to_string(applied) + " 条，与项目相同 " +
                       std::to_string(unchanged) + " 条，未翻译（译文为空）" +
                       std::to_string(untranslated) + " 条";
    if (!refused.empty()) text += "；拒绝 " + std::to_string(refused.size()) + " 条";
    if (!sourceMismatches.empty()) {
        text += "；原文已与项目不符、未采用 " + std::to_string(sourceMismatches.size()) + " 条";
    }
    if (!unknownIds.empty()) {
        text += "；项目中找不到的编号 " + std::to_string(unknownIds.size()) + " 个";
    }
    text += "。";
    if (!unbalanced.empty()) {
        text += "另有 " + std::to_string(unbalanced.size()) +
                " 个块（窗体）加字未配平，打补丁前请让出字节。";
    }
    return text;
}

}  // namespace varnelle::interchange
