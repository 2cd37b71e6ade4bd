#pragma once

#include <filesystem>
#include <optional>

#include "common/error.hpp"
#include "dict/dictionary_options.hpp"
#include "dict/dictionary_pass.hpp"
#include "dict/dictionary_prompts.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// The three dictionary files a translation may read.
struct DictionaryFiles {
    std::filesystem::path basic;    // BasicDictionary, beside the program
    std::filesystem::path ascii;    // AsciiDictionary of the project
    std::filesystem::path unicode;  // UnicodeDictionary of the project
};

// What a dictionary translation did, beyond the messages it showed.
struct TranslationSummary {
    bool asciiUnchecked = false;  // the project's ASCII dictionary is missing: CheckBox1 unchecked
    bool unicodeUnchecked =
        false;  // the project's Unicode dictionary is missing: CheckBox2 unchecked
    std::optional<PassOutcome> ascii;    // the ASCII pass, when it ran
    std::optional<PassOutcome> unicode;  // the Unicode pass, when it ran
    bool finished = false;               // ran to its end and showed "字典汉化结束!"
};

// The "汉化" command. Chooses the files (the basic dictionary for both tables, or the
// project's two); a missing basic dictionary ends the command, a missing project
// dictionary unchecks its scope box in `scope` (the change lasts) and the command goes
// on. Then the ASCII pass and the Unicode pass for the tables in scope, each reading its
// file from the start. What a file's user should fix (a byte-order mark, CR-only line
// ends, UTF-8, lines that are not GBK) is shown as Warning messages after its pass, once
// per file. A line without "=" shows the line and ends the command; the
// changes made by the lines before it stay. A file that cannot be read ends the
// command with the returned error, again keeping the changes made so far.
[[nodiscard]] Expected<TranslationSummary> runDictionaryTranslation(ProjectTables& tables,
                                                                    const DictionaryFiles& files,
                                                                    DictionaryChoice choice,
                                                                    DictionaryScope& scope,
                                                                    DictionaryPrompts& prompts);

}  // namespace varnelle
