/*
 * Turns a project's ASCII and Unicode table rows into translation memory units and back.
 * acceptedUnits walks the rows named by interchange::exchangeRowIds and keeps translated rows
 * whose texts convert from the project's code page to UTF-8. Each unit is tagged with the program,
 * the row's exchange id and the code page's language tag. changedUnits narrows a later such list
 * to what an earlier one lacked, and recordTranslations adds a whole list to a memory.
 * fillFromMemory and suggestionsFor go the other way, looking up each open row's converted
 * original with the memory's exact or fuzzy search.
 */
#include "memory/project_memory.hpp"

#include <algorithm>
#include <tuple>

#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::memory {

namespace {

using interchange::ExchangeRowId;
using interchange::ExchangeTable;

// A row is open unless it is marked not to translate or already translated; of the rest, an
// untranslated row counts, and so does a Pseudo row whatever isUntranslated says.
template <typename Row>
bool stillToTranslate(const Row& row) {
    if (row.status == RowStatus::DoNotTranslate || row.status == RowStatus::Translated)
        return false;
    return row.isUntranslated() || row.status == RowStatus::Pseudo;
}

template <typename Row>
void addAccepted(std::vector<MemoryUnit>& units, const Row& row, const std::string& id,
                 const CodePage& codePage, std::string_view program, const std::string& language) {
    // Only Translated rows for which isUntranslated is false become units.
    if (row.status != RowStatus::Translated || row.isUntranslated()) return;
    auto source = codePage.toUtf8(row.original);
    auto target = codePage.toUtf8(row.translation);
    // A text the code page cannot convert, or an empty converted translation, drops just this row
    // rather than failing the whole list.
    if (!source || !target || target->empty()) return;
    MemoryUnit u;
    u.source = std::move(*source);
    u.target = std::move(*target);
    u.language = language;
    u.program = std::string(program);
    // The exchange id is the context, so changedUnits can tell the same text at two places apart.
    u.context = id;
    units.push_back(std::move(u));
}

std::string languageOf(const ProjectTables& tables) {
    return std::string(tables.codePage.language().tag);
}

void addAccepted(std::vector<MemoryUnit>& units, const ProjectTables& tables,
                 const ExchangeRowId& ref, std::string_view program, const std::string& language) {
    // Any table other than Ascii is read from the Unicode table.
    if (ref.table == ExchangeTable::Ascii)
        addAccepted(units, tables.ascii.at(ref.index), ref.id, tables.codePage, program, language);
    else
        addAccepted(units, tables.unicode.at(ref.index), ref.id, tables.codePage, program,
                    language);
}

}  // namespace

std::vector<MemoryUnit> acceptedUnits(const ProjectTables& tables, std::string_view program) {
    std::vector<MemoryUnit> units;
    const std::string language = languageOf(tables);
    for (const ExchangeRowId& ref : interchange::exchangeRowIds(tables))
        addAccepted(units, tables, ref, program, language);
    return units;
}

std::vector<MemoryUnit> acceptedUnits(const ProjectTables& tables, std::string_view program,
                                      TableKind table, std::span<const std::size_t> rows) {
    std::vector<MemoryUnit> units;
    // Font rows never become units, whatever rows names.
    if (table == TableKind::Font) return units;
    const std::string language = languageOf(tables);
    const ExchangeTable wanted =
        table == TableKind::Ascii ? ExchangeTable::Ascii : ExchangeTable::Unicode;
    // An empty rows span means every row of the wanted table, picked from the full id list instead
    // of being passed on as an empty selection.
    if (rows.empty()) {
        for (const ExchangeRowId& ref : interchange::exchangeRowIds(tables))
            if (ref.table == wanted) addAccepted(units, tables, ref, program, language);
        return units;
    }
    for (const ExchangeRowId& ref : interchange::exchangeRowIds(tables, wanted, rows))
        addAccepted(units, tables, ref, program, language);
    return units;
}

std::vector<MemoryUnit> changedUnits(std::span<const MemoryUnit> before,
                                     std::vector<MemoryUnit> now) {
    // Units compare on all five fields, so a unit whose translation changed, or that moved to
    // another place, counts as new.
    const auto key = [](const MemoryUnit& u) {
        return std::tie(u.context, u.source, u.target, u.language, u.program);
    };
    // Pointers are sorted instead of copies, so before is neither copied nor reordered, and each
    // unit of now costs one binary search.
    std::vector<const MemoryUnit*> had;
    had.reserve(before.size());
    for (const MemoryUnit& u : before) had.push_back(&u);
    const auto less = [&](const MemoryUnit* a, const MemoryUnit* b) { return key(*a) < key(*b); };
    std::sort(had.begin(), had.end(), less);
    // Every unit of now that matches one in before is removed, duplicates included; the rest keep
    // their order.
    std::erase_if(now, [&](const MemoryUnit& u) {
        return std::binary_search(had.begin(), had.end(), &u, less);
    });
    return now;
}

Expected<AddReport> recordTranslations(TranslationMemory& memory, const ProjectTables& tables,
                                       std::string_view program) {
    const auto units = acceptedUnits(tables, program);
    // With nothing accepted the memory is not touched and an empty report is returned.
    if (units.empty()) return AddReport{};
    return memory.add(units);
}

Expected<interchange::MemoryFillReport> fillFromMemory(ProjectTables& tables,
                                                       const TranslationMemory& memory) {
    // The exact matches of the rows' originals, as a memory document the fill takes.
    interchange::ExchangeDocument matches;
    // Lookups use the project's language, the same tag accepted units are recorded under.
    matches.targetLanguage = languageOf(tables);
    std::vector<std::string> looked;
    const auto lookUp = [&](const std::string& original) -> Expected<void> {
        auto source = tables.codePage.toUtf8(original);
        // An original the code page cannot convert is skipped, not reported as an error.
        if (!source) return {};
        auto found = memory.exact(*source, matches.targetLanguage);
        // A failing lookup aborts the whole fill before interchange::fillFromMemory runs.
        if (!found) return std::unexpected(found.error());
        if (!*found) return {};
        interchange::ExchangeUnit unit;
        // Ids only need to be unique within matches: 1, 2, 3 in lookup order.
        unit.id = std::to_string(matches.units.size() + 1);
        unit.source = std::move(*source);
        unit.target = std::move((*found)->target);
        unit.state = interchange::ExchangeUnit::State::Translated;
        matches.units.push_back(std::move(unit));
        return {};
    };
    std::vector<std::string> originals;
    for (const AsciiEntry& row : tables.ascii.rows())
        if (stillToTranslate(row) && row.isUntranslated()) originals.push_back(row.original);
    for (const UnicodeEntry& row : tables.unicode.rows())
        if (stillToTranslate(row) && row.isUntranslated()) originals.push_back(row.original);
    // Sorting and removing duplicates looks up an original shared by several rows only once; which
    // rows take each match is left to interchange::fillFromMemory.
    std::sort(originals.begin(), originals.end());
    originals.erase(std::unique(originals.begin(), originals.end()), originals.end());
    for (const std::string& original : originals) {
        if (auto ok = lookUp(original); !ok) return std::unexpected(ok.error());
    }
    return interchange::fillFromMemory(tables, matches);
}

Expected<std::vector<RowSuggestion>> suggestionsFor(const ProjectTables& tables,
                                                    const TranslationMemory& memory,
                                                    int minSimilarity) {
    std::vector<RowSuggestion> suggestions;
    const std::string language = languageOf(tables);
    for (const ExchangeRowId& ref : interchange::exchangeRowIds(tables)) {
        const bool ascii = ref.table == ExchangeTable::Ascii;
        const std::string& original =
            ascii ? tables.ascii.at(ref.index).original : tables.unicode.at(ref.index).original;
        const bool open = ascii ? stillToTranslate(tables.ascii.at(ref.index))
                                : stillToTranslate(tables.unicode.at(ref.index));
        if (!open) continue;
        const auto source = tables.codePage.toUtf8(original);
        if (!source) continue;
        // Only the single best match at or above minSimilarity is requested.
        auto found = memory.fuzzy(*source, language, minSimilarity, 1);
        if (!found) return std::unexpected(found.error());
        // A score of 100 is an exact match, the kind fillFromMemory deals with, so only near
        // matches become suggestions.
        if (found->empty() || found->front().similarity == 100) continue;
        suggestions.push_back({ref.table, ref.index, ref.id, std::move(found->front())});
    }
    return suggestions;
}

}  // namespace varnelle::memory
