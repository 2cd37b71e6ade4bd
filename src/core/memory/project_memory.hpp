#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "interchange/project_exchange.hpp"
#include "memory/translation_memory.hpp"
#include "tables/entry_table.hpp"
#include "tables/table_kind.hpp"

namespace varnelle::memory {

// The translation memory and a project's rows.

// The accepted translations of the project as memory units: rows the translator marked
// translated (by editing, accepting a filled row, or a translator's file), with the program's
// file name and the row's place ("form/control/property", "ascii:<offset>", "unicode:<offset>")
// as context, in the project's language. Rows filled from a dictionary or the memory and not
// looked at since, drafts to review, stand-in texts and names not to translate are left out,
// as are rows whose texts are not text of the code page.
[[nodiscard]] std::vector<MemoryUnit> acceptedUnits(const ProjectTables& tables,
                                                    std::string_view program);

// The same for some rows of the ASCII or Unicode table (none named: every row of it).
[[nodiscard]] std::vector<MemoryUnit> acceptedUnits(const ProjectTables& tables,
                                                    std::string_view program, TableKind table,
                                                    std::span<const std::size_t> rows);

// The units of `now` (acceptedUnits after a run) that `before` (acceptedUnits when the run
// started) did not hold at the same place: the translations the run accepted or changed.
// Only these are recorded, each with the time of the run: a translation recorded again
// unchanged would take a newer time and come to outrank a translation made since elsewhere.
[[nodiscard]] std::vector<MemoryUnit> changedUnits(std::span<const MemoryUnit> before,
                                                   std::vector<MemoryUnit> now);

// Adds acceptedUnits to the memory.
[[nodiscard]] Expected<AddReport> recordTranslations(TranslationMemory& memory,
                                                     const ProjectTables& tables,
                                                     std::string_view program);

// Fills the rows still to translate (untranslated, neither accepted as they are nor names not
// to translate) whose original has an exact match in the memory for the project's language:
// they take the most recent match with the status "from memory". A translation the row cannot
// hold (translationLimitBreach) is not written: the row is listed in the report's `refused`.
[[nodiscard]] Expected<interchange::MemoryFillReport> fillFromMemory(
    ProjectTables& tables, const TranslationMemory& memory);

// A row still to translate with no exact match, and the best match the memory has for it.
struct RowSuggestion {
    interchange::ExchangeTable table = interchange::ExchangeTable::Ascii;
    std::size_t index = 0;
    std::string id;  // the row's unit id, as exports name it
    MemoryMatch match;
};

// For each row still to translate whose original has no exact match, the best match of at
// least `minSimilarity` (below 100), in table order. Nothing is written.
[[nodiscard]] Expected<std::vector<RowSuggestion>> suggestionsFor(const ProjectTables& tables,
                                                                  const TranslationMemory& memory,
                                                                  int minSimilarity);

}  // namespace varnelle::memory
