/*
 * Writes the project's text tables out as dictionary files. writeDictionary walks one table,
 * builds the whole file in memory with appendDictionaryLine and hands the bytes to
 * writeFileAtomic; the two public writers only pick the table. exportDictionaries does the ASCII
 * dictionary first, then the Unicode one, asking through DictionaryPrompts before replacing a file
 * and showing a message after each write. exportProjectDictionaries takes the project lock and
 * checks the project files before the export, and keeps the lock object alive until the export
 * returns.
 */
#include "dict/dictionary_export.hpp"

#include <cstdint>
#include <span>

#include "dict/dictionary_format.hpp"
#include "io/file_ops.hpp"
#include "project/project_lock.hpp"
#include "project/working_copy.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

template <typename Row>
Expected<ExportResult> writeDictionary(const EntryTable<Row>& table, bool includeUntranslated,
                                       const fs::path& path) {
    ExportResult result{path, 0, 0};
    std::string out;
    for (const Row& row : table.rows()) {
        // A pseudo text is a stand-in, never a translation: such a row counts as untranslated.
        const bool pseudo = row.status == RowStatus::Pseudo;
        if ((row.isUntranslated() || pseudo) && !includeUntranslated) continue;
        const std::string& translation = pseudo ? row.original : row.translation;
        // Rows the format cannot carry are counted in leftOut rather than written; for example, 10
        // rows with one original holding "=" give written 9 and leftOut 1.
        if (!isWritableDictionaryEntry(row.original, translation)) {
            ++result.leftOut;
            continue;
        }
        appendDictionaryLine(out, row.original, translation);
        ++result.written;
    }
    // The string's bytes are viewed as unsigned bytes for writing; an empty table still writes an
    // empty file.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    // On failure the counts are dropped and only the write error is returned.
    if (auto written = writeFileAtomic(path, bytes); !written)
        return std::unexpected(written.error());
    return result;
}

// Asks before replacing an existing file; true when the dictionary is to be written.
bool mayWrite(const fs::path& path, std::string_view question, DictionaryPrompts& prompts) {
    std::error_code ec;
    // If the existence check itself fails, ec is set and false comes back, so the file is written
    // without asking.
    if (!fs::exists(path, ec)) return true;
    return prompts.confirm(question);
}

}  // namespace

Expected<ExportResult> writeAsciiDictionary(const AsciiTable& table, bool includeUntranslated,
                               const fs::path& path) {
    return writeDictionary(table, includeUntranslated, path);
}

Expected<ExportResult> writeUnicodeDictionary(const UnicodeTable& table, bool includeUntranslated,
                                 const fs::path& path) {
    return writeDictionary(table, includeUntranslated, path);
}

std::string dictionaryWrittenMessage(std::string_view prefix, const ExportResult& result) {
    std::string text(prefix);
    text += pathText(result.path);
    text += "]";
    // The note is added only when entries were left out.
    if (result.leftOut > 0) {
        text += "\r\n另有" + std::to_string(result.leftOut) +
                "条字串含换行符或原文含\"=\",字典无法保存,已略过。";
    }
    return text;
}

Expected<ExportSummary> exportDictionaries(const ProjectTables& tables,
                                           const fs::path& asciiDictionary,
                                           const fs::path& unicodeDictionary, DictionaryScope scope,
                                           bool includeUntranslated, DictionaryPrompts& prompts) {
    ExportSummary summary;
    const auto announce = [&](std::string_view prefix, const ExportResult& result) {
        prompts.show(DictionaryMessage{DictionaryMessage::Kind::DictionaryWritten,
                                       dictionaryWrittenMessage(prefix, result), result.path, 0,
                                       result.leftOut});
    };
    // When confirm returns false only this dictionary is skipped, and summary.ascii stays empty.
    if (scope.ascii && mayWrite(asciiDictionary, kAsciiOverwriteQuestion, prompts)) {
        auto result = writeAsciiDictionary(tables.ascii, includeUntranslated, asciiDictionary);
        // Returning here means the Unicode dictionary is never tried after a failed ASCII one.
        if (!result) return std::unexpected(result.error());
        announce(kAsciiDictionaryWritten, *result);
        summary.ascii = std::move(*result);
    }
    if (scope.unicode && mayWrite(unicodeDictionary, kUnicodeOverwriteQuestion, prompts)) {
        auto result = writeUnicodeDictionary(tables.unicode, includeUntranslated, unicodeDictionary);
        if (!result) return std::unexpected(result.error());
        announce(kUnicodeDictionaryWritten, *result);
        summary.unicode = std::move(*result);
    }
    return summary;
}

Expected<ExportSummary> exportProjectDictionaries(const ProjectTables& tables, const ProjectPaths& paths,
                                                 DictionaryScope scope, bool includeUntranslated,
                                                 DictionaryPrompts& prompts) {
    auto lock = ProjectLock::acquire(paths);
    if (!lock) return std::unexpected(lock.error());
    // A failed check returns before anything is written.
    if (auto files = checkProjectFiles(paths); !files) return std::unexpected(files.error());
    return exportDictionaries(tables, paths.asciiDictionary(), paths.unicodeDictionary(), scope,
                              includeUntranslated, prompts);
}

}  // namespace varnelle
