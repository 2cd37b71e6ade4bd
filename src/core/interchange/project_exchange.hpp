#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/balance.hpp"
#include "interchange/exchange_document.hpp"
#include "tables/entry_table.hpp"

namespace varnelle::interchange {

// The project's rows as units of a translator's file, and such a file's translations back
// onto the rows. Font rows are never exchanged.
//
// A unit's id is the row's identity: "form/control/property" for rows of the deep scan
// (the property carries its index, "List(2)"), "ascii:<offset>" for rows of the pattern scan
// and "unicode:<offset>" for Unicode rows. When two rows would share an id, the later ones
// in table order get "#2", "#3", ... so the ids of the same tables are always the same.
//
// Row status and unit state:
//   Untranslated   -> New, no target            (imported target -> Translated)
//   FromDictionary -> Translated, with target   (kept when the file brings the same text back)
//   FromMemory     -> Translated, with target   (as FromDictionary)
//   Translated     -> Final, with target        (imported -> Translated)
//   NeedsReview    -> NeedsReview, with target  (imported NeedsReview/fuzzy -> NeedsReview)
//   DoNotTranslate -> translate="no"; Final with the hand-made target, else New
// Any non-empty target imported in a state other than NeedsReview makes the row Translated:
// the translator's file is the translator's decision. The one exception keeps a row filled
// from a dictionary as it is when its unit comes back unchanged and not marked final.

enum class ExchangeTable : std::uint8_t { Ascii, Unicode };

// One exchanged row: which table, its index there and its unit id.
struct ExchangeRowId {
    ExchangeTable table = ExchangeTable::Ascii;
    std::size_t index = 0;
    std::string id;
};

// The ids of every ASCII row, then every Unicode row, in table order.
[[nodiscard]] std::vector<ExchangeRowId> exchangeRowIds(const ProjectTables& tables);

// The ids of some rows of one table, in table order (rows out of range are left out), the
// same exchangeRowIds gives them. The work grows with the highest row named, not with
// both tables: a row's id depends only on the rows before it.
[[nodiscard]] std::vector<ExchangeRowId> exchangeRowIds(const ProjectTables& tables,
                                                        ExchangeTable table,
                                                        std::span<const std::size_t> rows);

struct ExportOptions {
    bool ascii = true;
    bool unicode = true;
    // Deep-scan forms may be rebuilt and moved when their texts grow (the patch run's
    // "move forms" option): their rows then carry the length field's limit, 511 bytes. Other
    // ASCII rows carry their original's length in GBK bytes: the room they have without bytes
    // given up by others.
    bool allowGrowth = true;
    std::string original;  // the program's file name
    // The rows to write, by status; rows of any other status are left out (not counted in
    // `leftOut`).
    RowStatusSet statuses = RowStatusSet::all();
};

// The program's file name as a file's "original": the name's bytes when they are UTF-8, else
// read in the project's code page (a name made on a Chinese Windows), else with the bytes
// that are neither written as "%XX".
[[nodiscard]] std::string exchangeOriginalName(const std::filesystem::path& target,
                                               const CodePage& codePage);

// Every unit also carries its id as a note: tools that number units anew keep the notes.
inline constexpr std::string_view kIdNote = "id";

// Name of the note that gives a Unicode row's limit: at most this many UTF-16 code units
// (a limit in GBK bytes cannot say it: a Chinese character takes 2 bytes but 1 unit).
inline constexpr std::string_view kMaxUnitsNote = "max-utf16-units";

// One unit per ASCII and Unicode row of the chosen tables. Rows whose texts are not GBK, or
// hold control characters an XML file cannot carry, are left out and counted in `leftOut`.
[[nodiscard]] ExchangeDocument exportProject(const ProjectTables& tables,
                                             const ExportOptions& options,
                                             std::size_t* leftOut = nullptr);

struct ImportOptions {
    // As ExportOptions::allowGrowth: a longer deep-scan translation needs no bytes given up.
    bool allowGrowth = true;
};

// A unit that was not applied, and why (UTF-8).
struct ImportRefusal {
    std::string id;
    std::string reason;  // for this unit, with its numbers
    // The reason shared by all units refused alike, for reports that group them; empty: the
    // reason itself.
    std::string kind;
    friend bool operator==(const ImportRefusal&, const ImportRefusal&) = default;
};

struct ImportReport {
    std::size_t applied = 0;       // rows whose translation or status changed
    std::size_t unchanged = 0;     // units that bring back what the row holds
    std::size_t untranslated = 0;  // units without a target: nothing to apply
    std::vector<ImportRefusal> refused;
    std::vector<std::string> unknownIds;        // no row has this id
    std::vector<std::string> sourceMismatches;  // ids whose row's original is another text now
    // Blocks (forms) whose texts grow more than others give up, after the import; a patch
    // run refuses them until bytes are given up.
    std::vector<BalanceLine> unbalanced;

    // One paragraph for the front ends (UTF-8).
    [[nodiscard]] std::string summaryText() const;
    // What was not taken, grouped: a line per reason with its count, followed by at most
    // `examples` of its units, indented; then the ids the project lacks and the units whose
    // original changed, each counted with a few examples. A file of a million refused units
    // gives a few lines (UTF-8).
    [[nodiscard]] std::vector<std::string> detailLines(std::size_t examples = 3) const;
    // Whether the import changed nothing the file asked for: no row took a translation or a
    // status from it. The command then fails.
    [[nodiscard]] bool nothingApplied() const { return applied == 0; }
};

// Applies the file's translations by id. Every unit is judged on its own: what is valid is
// applied, the rest is reported. A unit is refused when its text is one GBK cannot hold (it
// never becomes "?"), when it breaks a limit of its row (translationLimitBreach: more than
// 511 bytes, a control character, a Unicode text with more UTF-16 units than its original), when
// its row is a name the program depends on (do not translate), when its id occurs twice, or
// when an ASCII text grows in a block whose other rows cannot give up enough bytes (pattern
// scan rows always; deep rows unless forms may grow). A longer ASCII text gets its "+N" flag
// as the entry editor gives it.
[[nodiscard]] ImportReport importExchange(ProjectTables& tables, const ExchangeDocument& doc,
                                          const ImportOptions& options = {});

// A translation memory: every translated row (translated by hand or from a dictionary) of
// the chosen tables as a unit, English to Chinese.
[[nodiscard]] ExchangeDocument memoryOf(const ProjectTables& tables,
                                        const ExportOptions& options = {});

// A row the memory had a translation for that the row cannot take.
struct MemoryFillRefusal {
    ExchangeTable table = ExchangeTable::Ascii;
    std::size_t index = 0;
    std::string reason;  // the limit it breaks (UTF-8)
};

struct MemoryFillReport {
    std::size_t asciiFilled = 0;
    std::size_t unicodeFilled = 0;
    std::size_t unusable = 0;  // units whose target GBK cannot hold
    std::size_t tooLong = 0;   // Unicode rows left alone: the translation has more units
    std::size_t breaksLimits = 0;  // rows left alone for another limit (translationLimitBreach)
    std::string codePage;          // how the summary names the project's code page ("GBK")
    std::vector<MemoryFillRefusal> refused;  // the rows counted in tooLong and breaksLimits
    [[nodiscard]] std::string summaryText() const;
};

// Fills the rows a dictionary pass would fill from the memory: rows still showing their
// original that are neither translated nor names not to translate, whose original equals a
// unit's source exactly. The first unit for a source counts; filled rows are "from memory".
[[nodiscard]] MemoryFillReport fillFromMemory(ProjectTables& tables, const ExchangeDocument& doc);

}  // namespace varnelle::interchange
