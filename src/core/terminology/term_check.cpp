/*
 * Flags glossary terms that appear in an original when its translation contains none of their
 * allowed renderings. checkRow decodes the original through the project's code page and asks the
 * TermIndex for matches. It then searches the translation, folded by comparableText, for each
 * unshadowed term's translation keys. checkTerms runs this on a single text. checkTerminology
 * walks the translated rows of the Ascii table and then the Unicode table, appending findings in
 * visiting order and counting rows whose original held any term.
 */
#include "terminology/term_check.hpp"

#include <set>

#include "check/consistency_checks.hpp"
#include "terminology/term_text.hpp"

namespace varnelle {

namespace {

// Quotes up to three translations joined by 或. On reaching a fourth it stops and appends 等, so a
// term with five translations shows only the first three.
std::string allowedText(const TermHit& hit) {
    std::string out;
    for (std::size_t i = 0; i < hit.translations.size(); ++i) {
        if (i == 3) return out + "等";
        out += (i ? "或「" : "「") + hit.translations[i] + "」";
    }
    return out;
}

// The findings of one row, and whether its original holds a term at all.
bool checkRow(std::string_view original, std::string_view translation, const CodePage& codePage,
              const TermIndex& index, TableKind table, std::size_t row,
              std::vector<CheckFinding>& out) {
    const auto matches = index.find(codePage.toUtf16Lossy(original));
    if (matches.empty()) return false;
    // The translation is folded exactly as the keys were, so case, access keys and spacing cannot
    // cause a miss. The test is a plain substring search, so a key found anywhere, even inside a
    // longer word, satisfies the term.
    const std::u16string target = comparableText(codePage.toUtf16Lossy(translation)).text;
    // Holds the terms already warned about, so a term that occurs several times in one original
    // yields one warning.
    std::set<std::size_t> reported;
    for (const TermMatch& m : matches) {
        // A shadowed match lies inside a longer term, and that longer term is the one checked.
        if (m.shadowed || reported.contains(m.term)) continue;
        const auto& keys = index.translationKeys(m.term);
        // A term with no usable translation in the glossary cannot be missing one.
        if (keys.empty()) continue;
        bool found = false;
        for (const auto& key : keys) found = found || target.find(key) != std::u16string::npos;
        if (found) continue;
        reported.insert(m.term);
        const TermHit& hit = index.term(m.term);
        out.push_back({CheckFinding::Severity::Warning, CheckFinding::Kind::Terminology, table, row,
                       "术语「" + hit.term + "」按术语表应译为" + allowedText(hit)});
    }
    // True whenever any match existed, even if every match was shadowed or satisfied, so
    // rowsWithTerms counts rows holding terms rather than rows with warnings.
    return true;
}

}  // namespace

std::vector<CheckFinding> checkTerms(std::string_view original, std::string_view translation,
                                     const CodePage& codePage, const TermIndex& index) {
    std::vector<CheckFinding> out;
    // An empty index returns no findings without decoding anything. A lone text has no table
    // position, so Ascii and row 0 are fixed.
    if (!index.empty())
        (void)checkRow(original, translation, codePage, index, TableKind::Ascii, 0, out);
    return out;
}

TerminologyCheck checkTerminology(const ProjectTables& tables, const TermIndex& index) {
    TerminologyCheck check;
    if (index.empty()) return check;
    const auto walk = [&](TableKind kind, const auto& rows) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Only statuses accepted by holdsTranslation are checked or counted.
            if (!holdsTranslation(rows[i].status)) continue;
            // The bool result adds 0 or 1.
            check.rowsWithTerms += checkRow(rows[i].original, rows[i].translation, tables.codePage,
                                            index, kind, i, check.findings);
        }
    };
    walk(TableKind::Ascii, tables.ascii.rows());
    walk(TableKind::Unicode, tables.unicode.rows());
    return check;
}

}  // namespace varnelle
