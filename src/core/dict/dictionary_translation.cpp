#include "dict/dictionary_translation.hpp"

#include <string>

#include "dict/dictionary_format.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace fs = std::filesystem;

namespace {

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void showMissing(DictionaryPrompts& prompts, std::string_view prefix, const fs::path& path) {
    prompts.show(DictionaryMessage{DictionaryMessage::Kind::MissingDictionary,
                                   std::string(prefix) + pathText(path) + "]", path});
}

}  // namespace

DictionaryMessage warningMessage(const DictionaryWarning& warning) {
    std::string text = "字典文件 [" + pathText(warning.file) + "]";
    if (warning.line != 0) text += " 第 " + std::to_string(warning.line) + " 行";
    text += "：" + warning.text;
    return DictionaryMessage{
        DictionaryMessage::Kind::Warning, std::move(text), warning.file, warning.line, 0, warning};
}

namespace {

// Reads a pass's file and runs the pass; warnings and a bad line are shown here, a read
// failure returned.
template <typename Table, typename PassFn>
Expected<PassOutcome> runPass(Table& table, const CodePage& codePage, const fs::path& file,
                              PassFn pass, DictionaryPrompts& prompts, bool warn = true) {
    const auto bytes = readDictionaryFile(file);
    if (!bytes) return std::unexpected(bytes.error());
    PassOutcome outcome = pass(table, *bytes, codePage);
    if (warn) {
        for (const auto& warning : dictionaryWarnings(outcome.findings, file, codePage))
            prompts.show(warningMessage(warning));
    }
    if (outcome.badLine) {
        // The line is shown as the file holds it; bytes that are not GBK show as U+FFFD.
        prompts.show(DictionaryMessage{
            DictionaryMessage::Kind::BadLine,
            codePage.toUtf8Lossy(outcome.badLine->text) + "\r\n" + std::string(kBadDictionaryLine),
            file, outcome.badLine->number});
    }
    return outcome;
}

}  // namespace

Expected<TranslationSummary> runDictionaryTranslation(ProjectTables& tables,
                                                      const DictionaryFiles& files,
                                                      DictionaryChoice choice,
                                                      DictionaryScope& scope,
                                                      DictionaryPrompts& prompts) {
    TranslationSummary summary;
    const bool basic = choice == DictionaryChoice::Basic;
    const fs::path& asciiFile = basic ? files.basic : files.ascii;
    const fs::path& unicodeFile = basic ? files.basic : files.unicode;

    if (basic) {
        if (!fileExists(files.basic)) {
            showMissing(prompts, kMissingBasicDictionary, files.basic);
            return summary;
        }
    } else {
        if (!fileExists(files.ascii)) {
            showMissing(prompts, kMissingAsciiDictionary, files.ascii);
            summary.asciiUnchecked = true;
            scope.ascii = false;
        }
        if (!fileExists(files.unicode)) {
            showMissing(prompts, kMissingUnicodeDictionary, files.unicode);
            summary.unicodeUnchecked = true;
            scope.unicode = false;
        }
    }

    if (scope.ascii) {
        auto outcome = runPass(tables.ascii, tables.codePage, asciiFile, translateAsciiTable, prompts);
        if (!outcome) return std::unexpected(outcome.error());
        summary.ascii = std::move(*outcome);
        if (summary.ascii->badLine) return summary;
    }
    if (scope.unicode) {
        // The basic dictionary serves both passes: its warnings are shown once.
        const bool warned = scope.ascii && unicodeFile == asciiFile;
        const auto pass = [&scope](UnicodeTable& table, std::string_view bytes,
                                   const CodePage& codePage) {
            return translateUnicodeTable(table, bytes, codePage, scope.undecided);
        };
        auto outcome =
            runPass(tables.unicode, tables.codePage, unicodeFile, pass, prompts, !warned);
        if (!outcome) return std::unexpected(outcome.error());
        summary.unicode = std::move(*outcome);
        if (summary.unicode->badLine) return summary;
    }
    // What the pass filled, per table: the translator sees at once whether the dictionary
    // fitted the program.
    std::string finished(kDictionaryTranslationFinished);
    std::string counts;
    if (summary.ascii)
        counts += "ASCII 表填入 " + std::to_string(summary.ascii->rowsTranslated) + " 行";
    if (summary.unicode) {
        if (!counts.empty()) counts += "，";
        counts += "Unicode 表填入 " + std::to_string(summary.unicode->rowsTranslated) + " 行";
    }
    const std::size_t refused = (summary.ascii ? summary.ascii->rowsRefused : 0) +
                                (summary.unicode ? summary.unicode->rowsRefused : 0);
    if (refused) {
        if (!counts.empty()) counts += "，";
        counts += std::to_string(refused) + " 行的译文超出字串的限制（长度或控制字符），未填入";
    }
    if (!counts.empty()) finished += "\r\n" + counts;
    prompts.show(DictionaryMessage{DictionaryMessage::Kind::TranslationFinished, finished, {}});
    summary.finished = true;
    return summary;
}

}  // namespace varnelle
