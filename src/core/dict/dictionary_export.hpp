#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "dict/dictionary_options.hpp"
#include "dict/dictionary_prompts.hpp"
#include "project/project_paths.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// What writing one dictionary did.
struct ExportResult {
    std::filesystem::path path;
    std::size_t written = 0;  // lines written
    std::size_t leftOut = 0;  // entries the format cannot carry (line break, "=" in the source)
};

// Write a table's translations as a dictionary: one line per row, in table order, no
// deduplication. Untranslated rows are skipped unless `includeUntranslated`
// ("提取未翻译字串", `CheckBox8`). A row whose texts hold a line break, or whose
// `Original` holds "=", would read back as other lines than it was written (stopping
// every later translation, or translating unrelated entries), so it is left out and
// counted. The file is written in full beside its final place and then renamed over it;
// a failure leaves the old file as it was.
[[nodiscard]] Expected<ExportResult> writeAsciiDictionary(const AsciiTable& table, bool includeUntranslated,
                                             const std::filesystem::path& path);
[[nodiscard]] Expected<ExportResult> writeUnicodeDictionary(const UnicodeTable& table, bool includeUntranslated,
                                               const std::filesystem::path& path);

// The success message: the prefix, the full path, "]", and a note of the entries left out.
[[nodiscard]] std::string dictionaryWrittenMessage(std::string_view prefix,
                                                   const ExportResult& result);

struct ExportSummary {
    std::optional<ExportResult> ascii;    // written, when the ASCII dictionary was written
    std::optional<ExportResult> unicode;  // written, when the Unicode dictionary was written
};

// The "导出" command: for each table in scope, ask before overwriting an existing
// dictionary (Cancel skips that one dictionary), write it and show the success
// message. A failure ends the command at once and is returned: after a failed ASCII
// dictionary the Unicode one is not attempted.
[[nodiscard]] Expected<ExportSummary> exportDictionaries(
    const ProjectTables& tables, const std::filesystem::path& asciiDictionary,
    const std::filesystem::path& unicodeDictionary, DictionaryScope scope, bool includeUntranslated,
    DictionaryPrompts& prompts);

// The project's own two dictionaries, written under the project lock (another command that
// writes this program's project files waits or is refused), after the files were checked to
// be plain files and not the target itself.
[[nodiscard]] Expected<ExportSummary> exportProjectDictionaries(const ProjectTables& tables,
                                                                const ProjectPaths& paths,
                                                                DictionaryScope scope,
                                                                bool includeUntranslated,
                                                                DictionaryPrompts& prompts);

}  // namespace varnelle
