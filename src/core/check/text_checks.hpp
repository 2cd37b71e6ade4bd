#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tables/entry_table.hpp"
#include "tables/table_kind.hpp"

namespace varnelle {

// What the checks find in a translation. Errors stop a translation from working as the
// original did (a text beyond a limit of its place, see translationLimitBreach, a lost
// placeholder); warnings point at
// what a reviewer usually wants kept (access keys, spaces, line breaks, a trailing "...").
struct CheckFinding {
    enum class Severity : std::uint8_t { Error, Warning };
    enum class Kind : std::uint8_t {
        AccessKey,
        TooLong,  // longer than its place: a Unicode text, or an ASCII text beyond its length field
        ControlCharacter,  // a control character the place cannot show
        NotCodePageText,   // bytes that are not text of the project's code page
        Placeholders,
        Spaces,
        LineBreaks,
        Ellipsis,
        SameAsOriginal,
        TextDoesNotFit,          // wider (or, wrapped, taller) than its control
        ControlOverlaps,         // a moved or resized control now covers a sibling
        ControlLeavesContainer,  // ... or reaches beyond its container
        Inconsistent,      // one original translated differently, or one translation of several
                           // originals
        PunctuationWidth,  // half-width punctuation beside CJK text, or full-width beside Latin
        Terminology,       // a glossary term of the original without its translation
    };
    Severity severity = Severity::Warning;
    Kind kind = Kind::AccessKey;
    TableKind table = TableKind::Ascii;
    std::size_t row = 0;  // index in its table (whole-project checks only)
    std::string message;  // UTF-8

    friend bool operator==(const CheckFinding&, const CheckFinding&) = default;
};

// The checks of one translation (bytes of the code page) against its row, as the editor shows them
// while the text is typed. `markedTranslated`: the row is (or becomes) "translated", so a
// translation equal to the original is worth a word.
[[nodiscard]] std::vector<CheckFinding> checkTranslation(const AsciiEntry& row,
                                                         std::string_view translation,
                                                         const CodePage& codePage,
                                                         bool markedTranslated = false);
[[nodiscard]] std::vector<CheckFinding> checkTranslation(const UnicodeEntry& row,
                                                         std::string_view translation,
                                                         const CodePage& codePage,
                                                         bool markedTranslated = false);

// Every row of both text tables, plus access keys used twice among the controls of one
// form or the items of one menu level, and the checks across rows (checkConsistency,
// checkPunctuationWidth). Rows not translated are not checked. Ordered by table and row.
[[nodiscard]] std::vector<CheckFinding> checkProject(const ProjectTables& tables);

// The access key of a caption ("&File" → 'F', "Save && Exit" → none), upper-cased; 0 when
// it has none.
[[nodiscard]] char accessKeyOf(std::string_view gbk, const CodePage& codePage);

[[nodiscard]] inline bool hasErrors(const std::vector<CheckFinding>& findings) {
    for (const auto& f : findings)
        if (f.severity == CheckFinding::Severity::Error) return true;
    return false;
}

}  // namespace varnelle
