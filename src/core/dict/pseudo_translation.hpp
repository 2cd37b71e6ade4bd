#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tables/entry_table.hpp"
#include "text/code_page.hpp"

namespace varnelle {

// Pseudo-translation: every row still to translate gets a marked stand-in text in the
// project's code page, so that the patched program shows what is cut, what is never
// translated and what breaks before real translation begins.
//
// The stand-in keeps what the program or the reader depends on: access keys ("&F" keeps
// its letter), placeholders (%s, %-5d, %1, {0}), line breaks and tabs, leading and
// trailing spaces and a trailing "..." or ":". The rest is marked: single-byte code pages
// accent the letters and bracket the text ("Open file..." → "[Öpéñ fîléxx]..."); double-
// byte code pages keep the original words and add characters of the language
// ("[Open file伪译]..."). The text is longer than the original by at least the share.
//
// Only where a row's place can grow does the text grow: deep ASCII rows (their forms move).
// Pattern ASCII rows, whose growth would have to be balanced within their block, and
// Unicode constants, whose place in the code cannot grow, get a stand-in of the original's
// length instead: accented letters, or for double-byte code pages the first two adjacent
// letters of each word as one character of the language ("Open &file" → "伪en &f译e").

struct PseudoOptions {
    unsigned expandPercent = 30;
    bool undecided = false;  // also string constants the scan left undecided
};

// The stand-in text of one original (bytes of the code page); none when the original holds
// no letter to mark (an empty text, a number, a separator).
[[nodiscard]] std::optional<std::string> pseudoText(std::string_view original,
                                                    const CodePage& codePage,
                                                    unsigned expandPercent, bool mayGrow);

struct PseudoSummary {
    std::size_t ascii = 0;  // rows filled
    std::size_t unicode = 0;
};

// Fills every untranslated row (and renews every pseudo row) that is not marked "do not
// translate" with its stand-in, status "pseudo". A grown ASCII row gets its "+N" flag as
// any longer translation does. Rows holding a translation are left alone.
PseudoSummary pseudoTranslate(ProjectTables& tables, const PseudoOptions& options = {});

// Takes every stand-in away: pseudo rows become untranslated again. Returns how many rows.
// The controls fitted to stand-ins keep their edits (see dropStandInFitEdits).
std::size_t removePseudoTranslation(ProjectTables& tables);

// The control edits made by fitting controls to stand-in texts (patch --fit-controls, the
// form view's fit), which a patch run writes like any other.
[[nodiscard]] std::size_t standInFitEdits(const ProjectTables& tables);
// Those edits once no stand-in is left to need them (0 while a row is still pseudo): what a
// patch run would write for texts that are gone.
[[nodiscard]] std::size_t leftoverStandInFitEdits(const ProjectTables& tables);
// Drops the edits fitted to stand-ins: those controls get the place and size the program
// stores back. Returns how many edits went.
std::size_t dropStandInFitEdits(ProjectTables& tables);

}  // namespace varnelle
