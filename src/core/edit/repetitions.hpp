#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables/entry_table.hpp"
#include "tables/table_kind.hpp"

namespace varnelle {

// Repetitions: rows of one table (ASCII rows among ASCII rows, Unicode among Unicode) whose
// original is the same text.

// The other rows of the table with the same original as `row`, in table order.
[[nodiscard]] std::vector<std::size_t> repetitionsOf(const AsciiTable& table, std::size_t row);
[[nodiscard]] std::vector<std::size_t> repetitionsOf(const UnicodeTable& table, std::size_t row);

// What giving a row's translation to its repetitions did.
struct Propagation {
    std::vector<std::size_t> changed;  // rows that took the translation
    struct Refusal {
        std::size_t row = 0;
        std::string reason;  // the limit the row's place sets (UTF-8)
    };
    std::vector<Refusal> refused;  // rows that cannot hold it: left as they were
};

// Gives the translation and status of `row` of the ASCII or Unicode table to its repetitions
// still to translate (untranslated or holding a stand-in text; never one accepted as it is or
// a name not to translate), each as the entry editor stores it (an ASCII row gets its own
// length flag, keeps its fill). A repetition whose place cannot hold the text
// (translationLimitBreach) is left alone and reported. Nothing happens when `row` itself is
// untranslated, or is a font row. The caller makes it one step with the edit of `row`.
Propagation propagateTranslation(ProjectTables& tables, TableKind table, std::size_t row);

}  // namespace varnelle
