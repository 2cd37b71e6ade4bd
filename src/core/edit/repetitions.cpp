/*
 * Finds rows of one table that share an original and copies a translated row's text and status
 * onto them. sameOriginal scans the whole table and compares originals byte for byte. propagate
 * keeps only the rows takesPropagation allows and checks each against translationLimitBreach. It
 * then hands the text to a per-table accept callback and overwrites the status with the source's.
 * propagateTranslation picks the callback for each table kind and returns an empty result for
 * fonts.
 */
#include "edit/repetitions.hpp"

#include "edit/entry_editor.hpp"
#include "edit/translation_limits.hpp"

namespace varnelle {

namespace {

template <typename Row>
std::vector<std::size_t> sameOriginal(const EntryTable<Row>& table, std::size_t row) {
    std::vector<std::size_t> found;
    // An out-of-range row gives an empty list instead of failing.
    if (row >= table.count()) return found;
    const std::string& original = table.at(row).original;
    for (std::size_t i = 0; i < table.count(); ++i) {
        if (i != row && table.at(i).original == original) found.push_back(i);
    }
    return found;
}

template <typename Row>
bool takesPropagation(const Row& row) {
    // These two statuses are checked before isUntranslated, so they exclude a row whatever
    // isUntranslated says.
    if (row.status == RowStatus::DoNotTranslate || row.status == RowStatus::Translated)
        return false;
    return row.isUntranslated() || row.status == RowStatus::Pseudo;
}

template <typename Row, typename Accept>
Propagation propagate(EntryTable<Row>& table, std::size_t row, const CodePage& codePage,
                      Accept accept) {
    Propagation result;
    if (row >= table.count()) return result;
    const Row& from = table.at(row);
    if (from.isUntranslated() || from.status == RowStatus::Pseudo) return result;
    // The text and status are taken once from the source, so every repetition gets the same
    // values.
    const std::string translation = from.translation;
    const RowStatus status = from.status;
    for (const std::size_t i : sameOriginal(table, row)) {
        Row& to = table.at(i);
        if (!takesPropagation(to)) continue;
        if (auto breach = translationLimitBreach(to, translation, codePage)) {
            result.refused.push_back({i, std::move(breach->reason)});
            continue;
        }
        accept(to, translation);
        // Both accept functions set Translated; this line replaces that with the source's own
        // status, so a source marked for review passes that mark on.
        to.status = status;
        result.changed.push_back(i);
    }
    return result;
}

}  // namespace

std::vector<std::size_t> repetitionsOf(const AsciiTable& table, std::size_t row) {
    return sameOriginal(table, row);
}

std::vector<std::size_t> repetitionsOf(const UnicodeTable& table, std::size_t row) {
    return sameOriginal(table, row);
}

Propagation propagateTranslation(ProjectTables& tables, TableKind table, std::size_t row) {
    switch (table) {
        case TableKind::Ascii:
            return propagate(
                tables.ascii, row, tables.codePage,
                [](AsciiEntry& r, const std::string& t) { acceptAsciiTranslation(r, t, r.fill); });
        case TableKind::Unicode:
            return propagate(tables.unicode, row, tables.codePage,
                             [](UnicodeEntry& r, const std::string& t) {
                                 acceptUnicodeTranslation(r, t, r.fill);
                             });
        case TableKind::Font:
            // Font rows have no repetitions here and get an empty Propagation.
            break;
    }
    return {};
}

}  // namespace varnelle
