/*
 * Builds a translation memory from the project tables and applies one back to them. memoryOf walks
 * the rows in exchangeRowIds order and adds a Translated unit for each selected, translated row,
 * with both texts converted from the code page to UTF-8. fillFromMemory goes the other way. It
 * converts the usable units into a code-page map from original to translation, then fills each
 * fillable ASCII and Unicode row whose original is in the map. Targets that break a row's limits
 * are refused, and every outcome is counted in the report that summaryText words.
 */
#include <unordered_map>

#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"
#include "interchange/project_exchange.hpp"
#include "interchange/xml_support.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::interchange {

namespace {

// The rows a dictionary pass fills: still showing their original, and neither accepted by
// the translator nor a name the program depends on.
template <typename Row>
bool fillable(const Row& row) {
    // Rows marked DoNotTranslate or Translated are never overwritten, even when they still show
    // their original.
    return row.isUntranslated() && row.status != RowStatus::DoNotTranslate &&
           row.status != RowStatus::Translated;
}

template <typename Row>
void addMemoryUnit(ExchangeDocument& doc, const Row& row, const std::string& id,
                   const CodePage& codePage, RowStatusSet statuses) {
    // The row needs both a status that counts as translated and a status among those the export
    // asked for.
    if (!countsAsTranslated(row.status) || !statuses.contains(row.status)) return;
    auto source = codePage.toUtf8(row.original);
    auto target = codePage.toUtf8(row.translation);
    // Rows whose text does not convert, and rows with an empty translation, are skipped without
    // any error.
    if (!source || !target || target->empty()) return;
    // Text that XML cannot carry drops the row rather than failing the whole export.
    if (!detail::xmlCanCarry(*source) || !detail::xmlCanCarry(*target)) return;
    ExchangeUnit unit;
    unit.id = id;
    unit.source = std::move(*source);
    unit.target = std::move(*target);
    unit.state = ExchangeUnit::State::Translated;
    doc.units.push_back(std::move(unit));
}

}  // namespace

ExchangeDocument memoryOf(const ProjectTables& tables, const ExportOptions& options) {
    ExchangeDocument doc;
    doc.original = options.original;
    // The target language comes from the project's code page, not from the export options.
    doc.targetLanguage = std::string(tables.codePage.language().tag);
    for (const ExchangeRowId& ref : exchangeRowIds(tables)) {
        // The ascii and unicode options choose each table as a whole; the row order still follows
        // exchangeRowIds.
        if (ref.table == ExchangeTable::Ascii) {
            if (options.ascii)
                addMemoryUnit(doc, tables.ascii.at(ref.index), ref.id, tables.codePage,
                              options.statuses);
        } else if (options.unicode) {
            addMemoryUnit(doc, tables.unicode.at(ref.index), ref.id, tables.codePage,
                          options.statuses);
        }
    }
    return doc;
}

MemoryFillReport fillFromMemory(ProjectTables& tables, const ExchangeDocument& doc) {
    const CodePage& codePage = tables.codePage;
    MemoryFillReport report;
    report.codePage = codePage.label();
    // Source (GBK) -> translation (GBK); the first usable unit for a source wins.
    std::unordered_map<std::string, std::string> memory;
    for (const ExchangeUnit& unit : doc.units) {
        // An empty target, or a target equal to its source, would change nothing, so such units
        // are skipped.
        if (unit.target.empty() || unit.target == unit.source) continue;
        // Only New units are excluded; NeedsReview and Final units both feed the memory.
        if (unit.state == ExchangeUnit::State::New) continue;
        auto source = codePage.fromUtf8(unit.source);
        auto target = codePage.fromUtf8(unit.target);
        if (!source) continue;  // no row can hold this original
        // The original fits the code page but the translation does not, so the unit is counted as
        // unusable.
        if (!target) {
            ++report.unusable;
            continue;
        }
        // try_emplace keeps the first entry. With two units for "Open" translated first as "A" and
        // then as "B", rows get "A".
        memory.try_emplace(std::move(*source), std::move(*target));
    }
    for (std::size_t i = 0; i < tables.ascii.count(); ++i) {
        AsciiEntry& row = tables.ascii.at(i);
        if (!fillable(row)) continue;
        const auto found = memory.find(row.original);
        if (found == memory.end()) continue;
        // A refused row is left as it was and recorded with its table, index and reason.
        if (auto breach = translationLimitBreach(row, found->second, codePage)) {
            ++report.breaksLimits;
            report.refused.push_back({ExchangeTable::Ascii, i, std::move(breach->reason)});
            continue;
        }
        acceptAsciiTranslation(row, found->second, row.fill);
        row.status = RowStatus::FromMemory;
        ++report.asciiFilled;
    }
    for (std::size_t i = 0; i < tables.unicode.count(); ++i) {
        UnicodeEntry& row = tables.unicode.at(i);
        if (!fillable(row)) continue;
        const auto found = memory.find(row.original);
        if (found == memory.end()) continue;
        if (const auto breach = translationLimitBreach(row, found->second, codePage)) {
            // Unicode refusals are split: TooManyUnits counts as tooLong, and any other breach
            // counts as breaksLimits. ASCII refusals always count as breaksLimits.
            ++(breach->kind == LimitBreach::Kind::TooManyUnits ? report.tooLong
                                                               : report.breaksLimits);
            report.refused.push_back({ExchangeTable::Unicode, i, std::move(breach->reason)});
            continue;
        }
        acceptUnicodeTranslation(row, found->second, row.fill);
        row.status = RowStatus::FromMemory;
        ++report.unicodeFilled;
    }
    return report;
}

// The filled counts always appear; each further sentence is added only when its count is nonzero.
std::string MemoryFillReport::summaryText() const {
    std::string text = "记忆库翻译完成：ASCII 字串 " + std::to_string(asciiFilled) +
                       " 条，Unicode 字串 " + std::to_string(unicodeFilled) + " 条。";
    if (unusable) {
        text += "记忆库中 " + std::to_string(unusable) + " 条译文含有 " + codePage + " 无法表示的字符，未采用。";
    }
    if (breaksLimits) {
        text += std::to_string(breaksLimits) + " 条译文超出字串的限制（长度或控制字符），未采用。";
    }
    if (tooLong) {
        text += std::to_string(tooLong) + " 条 Unicode 字串的译文比原文长，未采用。";
    }
    return text;
}

}  // namespace varnelle::interchange
