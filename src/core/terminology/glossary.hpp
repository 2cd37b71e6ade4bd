#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"

namespace varnelle {

// One line of a glossary: a term of the program's language, a translation the translator
// is to use for it, and a note (a definition, where it applies). A term may stand on several
// lines, one per allowed translation. Texts are UTF-8.
struct GlossaryEntry {
    std::string term;
    std::string translation;
    std::string note;

    friend bool operator==(const GlossaryEntry&, const GlossaryEntry&) = default;
};

struct Glossary {
    std::vector<GlossaryEntry> entries;
    // The languages of terms and translations as a TBX file names them ("en", "zh-CN");
    // empty where the file does not say (a TSV file).
    std::string sourceLanguage;
    std::string targetLanguage;
};

enum class GlossaryFormat : std::uint8_t { Tsv, Tbx };

// The largest glossary file read: real ones hold a few thousand terms in well under a
// megabyte.
inline constexpr std::uint64_t kMaxGlossaryFileSize = std::uint64_t{64} << 20;

// Tab-separated text, UTF-8: term, translation, note (optional) on each line; a header
// line ("term<TAB>translation...") may lead. A tab, line break or backslash inside a field is
// written "\t", "\n", "\r", "\\"; any other backslash stays as it is. Empty lines are
// skipped; a line with one field, more than three, no term, or bytes that are not UTF-8 is an
// error naming its line, and so is one holding another control character (ESC, ...) unless
// `keepControlCharacters` (a glossary kept by an earlier version, read to be shown escaped).
// Repeated lines are kept once.
[[nodiscard]] Expected<Glossary> readTsvGlossary(std::string_view content,
                                                 bool keepControlCharacters = false);
[[nodiscard]] std::string writeTsvGlossary(const Glossary& glossary);

// TBX-Basic, version 2 (martif, termEntry/langSet/tig) or 3 (tbx, conceptEntry/langSec/
// termSec), read with either name of each element. The terms come from the source language
// (the document's own xml:lang, else the first language that is not the target) and the
// translations from `targetLanguage` ("zh-CN"; a file of one "zh" or any other single second
// language serves too); language tags are compared without letter case. Notes: a concept's
// descrip type="definition" and a term's "note". The file is read in the encoding it
// declares; a text holding a control character other than tab and line breaks is refused
// unless `keepControlCharacters`.
[[nodiscard]] Expected<Glossary> readTbxGlossary(std::string_view content,
                                                 std::string_view targetLanguage,
                                                 bool keepControlCharacters = false);
// TBX-Basic version 2: one termEntry per term, its translations as terms of the target
// language, a note as the translation's <note>.
[[nodiscard]] std::string writeTbxGlossary(const Glossary& glossary);

// Either format, told by the content (XML starts with "<"). An error too for a file that
// holds no term.
[[nodiscard]] Expected<Glossary> parseGlossary(std::string_view content,
                                               std::string_view targetLanguage);
// The format a file name asks for: ".tbx" and ".xml" TBX, anything else TSV.
[[nodiscard]] GlossaryFormat glossaryFormatOf(std::string_view fileName);

// How a merge went: lines added, and terms whose lines the newer glossary replaced.
struct GlossaryMerge {
    std::size_t added = 0;
    std::size_t replacedTerms = 0;
};
// Puts `newer` over `base`: a term of `newer` replaces all lines of the same term in `base`
// (terms compared as the finder compares them: case, access keys and spacing aside).
GlossaryMerge mergeGlossary(Glossary& base, const Glossary& newer);

// The number of different terms.
[[nodiscard]] std::size_t termCount(const Glossary& glossary);

}  // namespace varnelle
