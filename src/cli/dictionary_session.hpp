#pragma once

// Shared by the translate and export commands: applying a dictionary to a scanned
// project and reporting the dictionary messages on the terminal.

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "cli_session.hpp"
#include "dict/dictionary_translation.hpp"

namespace varnelle::cli {

// Where the dictionary comes from: the basic dictionary or a named file serve both
// tables; the project's own two dictionaries serve one table each.
struct DictionarySource {
    DictionaryChoice choice = DictionaryChoice::Basic;
    std::filesystem::path file;  // the basic dictionary or the --dict file
    bool named = false;          // `file` was named on the command line
    bool undecided = false;      // --undecided: also the constants the scan left undecided
};

// Prints messages instead of showing boxes. Questions are answered OK: the command
// line itself asked for the work.
class TerminalPrompts final : public DictionaryPrompts {
  public:
    bool confirm(std::string_view) override { return true; }
    void show(const DictionaryMessage& m) override {
        switch (m.kind) {
            case DictionaryMessage::Kind::BadLine: {
                // The box shows the line above the message; here the file and line number lead.
                const auto br = m.text.find("\r\n");
                printError(pathText(m.file) + ", line " + std::to_string(m.line) + ": " +
                           std::string(kBadDictionaryLine) + "\n    " + m.text.substr(0, br));
                break;
            }
            case DictionaryMessage::Kind::Warning: {
                std::string where = pathText(m.file);
                if (m.line != 0) where += ", line " + std::to_string(m.line);
                std::cerr << "varnelle-cli: warning: " << where << ": "
                          << (m.warning ? m.warning->text : m.text) << '\n';
                break;
            }
            case DictionaryMessage::Kind::MissingDictionary:
                printError(m.text);
                break;
            case DictionaryMessage::Kind::TranslationFinished:
                std::cerr << m.text << '\n';
                break;
            case DictionaryMessage::Kind::DictionaryWritten: {
                std::string text = m.text;
                for (auto p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n"))
                    text.replace(p, 2, "\n");
                std::cout << text << '\n';
                break;
            }
        }
    }
};

// Fails with a clear message, before any work is done, when a dictionary is missing.
inline void requireDictionaries(const DictionarySource& source, const ProjectPaths& paths) {
    std::error_code ec;
    bool missing = false;
    const auto need = [&](const std::filesystem::path& file, std::string_view prefix) {
        const auto status = std::filesystem::status(file, ec);
        if (std::filesystem::is_regular_file(status)) return;
        // Something that is there but no file is named for what it is, not "missing".
        if (std::filesystem::is_directory(status)) {
            printError("字典文件 [" + pathText(file) + "] 是文件夹，不是文件");
        } else if (std::filesystem::exists(status)) {
            printError("字典文件 [" + pathText(file) + "] 不是普通文件（设备、管道或套接字）");
        } else if (ec && ec != std::errc::no_such_file_or_directory) {
            printError("无法读取字典文件 [" + pathText(file) + "]：" + ec.message());
        } else {
            printError(std::string(prefix) + pathText(file) + "]");
        }
        missing = true;
    };
    if (source.choice == DictionaryChoice::Basic) {
        need(source.file, source.named ? "找不到字典文件![" : kMissingBasicDictionary);
    } else {
        need(paths.asciiDictionary(), kMissingAsciiDictionary);
        need(paths.unicodeDictionary(), kMissingUnicodeDictionary);
    }
    if (missing) throw CLI::RuntimeError(1);
}

// Translates both tables of the project. Ends the command with exit status 1 on a
// line without "=" or a dictionary that cannot be read.
inline void translateProject(Project& project, const DictionarySource& source) {
    const DictionaryFiles files{source.file, project.paths().asciiDictionary(),
                                project.paths().unicodeDictionary()};
    DictionaryScope scope;
    scope.undecided = source.undecided;
    TerminalPrompts prompts;
    const auto summary =
        runDictionaryTranslation(project.tables(), files, source.choice, scope, prompts);
    if (!summary) {
        printError(summary.error());
        throw CLI::RuntimeError(1);
    }
    if (!summary->finished) throw CLI::RuntimeError(1);
}

// Opens and scans the target and, when a dictionary is named, translates both tables
// from it. Missing dictionaries and targets end the command before any work is done.
// `first`, when given, works on the project before the dictionary (the translation memory's
// fill); the project is then saved even without a dictionary.
inline Project openScanAndTranslate(const std::filesystem::path& target,
                                    const std::optional<DictionarySource>& source,
                                    OpenOptions options,
                                    const std::function<void(Project&)>& first = {}) {
    // The language decides which basic dictionary serves.
    const TargetLanguage language = projectLanguageOf(target);
    std::optional<DictionarySource> chosen = source;
    if (chosen && chosen->choice == DictionaryChoice::Basic && !chosen->named)
        chosen->file = basicDictionaryPath(programFolder(), language);
    if (chosen) requireDictionaries(*chosen, ProjectPaths(resolvedTargetPath(target)));
    auto project = openAndScan(target, options);
    if (!project) {
        printError(project.error());
        throw CLI::RuntimeError(1);
    }
    for (const auto& m : project->messages()) printError(m);
    if (first) first(*project);
    if (chosen) translateProject(*project, *chosen);
    if (chosen || first) saveProject(*project);
    return std::move(*project);
}

}  // namespace varnelle::cli
