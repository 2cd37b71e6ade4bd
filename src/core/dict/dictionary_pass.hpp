#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "dict/dictionary_format.hpp"
#include "tables/entry_table.hpp"

namespace varnelle {

// What one pass of dictionary translation did.
struct PassOutcome {
    std::size_t lines = 0;           // lines applied (the bad line not counted)
    std::size_t rowsTranslated = 0;  // untranslated rows that now hold a translation
    std::size_t rowsRefused = 0;     // rows left untranslated after a line broke a limit of theirs
    std::optional<BadLine> badLine;  // the line without "=" that stopped the pass
    DictionaryFindings findings;     // what the file's user should fix (lines up to the stop)
};

// Applies a dictionary's lines, first to last, to the untranslated rows of a table.
// A line matches every untranslated row whose `Original` equals its source text without
// regard to letter case, and gives it the line's translation text; a row stays
// untranslated when that text equals its `Original`, so a later line may still
// translate it. Rows already translated are never touched. In the ASCII table a
// matching line also sets `CurrentLength` to the translation's byte length and, when
// the translation is longer than the line's source text, `Flag` to +difference; the
// flag is never reset. In the Unicode table only `Translation` changes.
//
// A line whose translation a row's place cannot take (translationLimitBreach) does not
// touch that row, so a later line may still translate it; rows that stay untranslated so
// are counted in rowsRefused.
// Unicode rows whose constant neither the code nor its shape decided (see
// usage::isUndecidedUsage) take part only with `undecided`.
// Lines that are not GBK are skipped and noted (see DictionaryLineReader).
// The pass stops at the first line without "=" and reports it; the lines before it keep
// their effect. The result is the same as applying each line to the whole table in turn,
// but the work is proportional to lines + rows.
PassOutcome translateAsciiTable(AsciiTable& table, std::string_view dictionaryBytes,
                                const CodePage& codePage);
PassOutcome translateUnicodeTable(UnicodeTable& table, std::string_view dictionaryBytes,
                                  const CodePage& codePage, bool undecided = false);

}  // namespace varnelle
