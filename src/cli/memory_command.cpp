/*
 * Implements the "memory" subcommand and the translation-memory helpers that other commands share.
 * A process-wide --memory choice decides which file memoryFile, openMemory and recordIntoMemory
 * use, with the default location used otherwise. Commands that change a project call
 * acceptedAtOpen before the change and recordIntoMemory after it, so only translations that
 * changed are added. The subcommands import a TMX file with progress shown, export to TMX and
 * report any units left out, or search by similarity or by contained text.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dict/dictionary_prompts.hpp"
#include "interchange/project_exchange.hpp"
#include "memory/memory_location.hpp"
#include "memory/memory_tmx.hpp"
#include "memory/project_memory.hpp"
#include "memory_session.hpp"
#include "platform/platform.hpp"
#include "text/control_characters.hpp"
#include "workspace/output_guard.hpp"

namespace varnelle::cli {

namespace {

// The --memory of the command being run (one command per process).
std::optional<PathArgument> chosenMemoryFile;

// An explicit --memory always wins; otherwise the default file is used, and that path may be
// empty, which callers check for.
std::filesystem::path memoryFile() {
    if (chosenMemoryFile) return chosenMemoryFile->path();
    return memory::defaultMemoryFile();
}

std::string addedText(const memory::AddReport& r) {
    return "新增 " + std::to_string(r.added) + " 条，更新 " + std::to_string(r.updated) + " 条";
}

// The similarity column is printed only for fuzzy results. Every field is passed through
// terminalText, so control characters cannot break the tab-separated layout.
void printUnit(const memory::MemoryUnit& u, std::optional<int> similarity) {
    if (similarity) std::cout << *similarity << "%\t";
    std::cout << terminalText(u.source) << '\t' << terminalText(u.target) << '\t'
              << terminalText(u.language) << '\t' << terminalText(u.program) << '\t'
              << terminalText(u.context) << '\n';
}

// Defaults: the library's minimum similarity, fuzzy mode, and at most 20 units.
struct SearchOptions {
    std::string text;
    int minMatch = memory::kDefaultMinSimilarity;
    bool concordance = false;
    std::size_t limit = 20;
};

// Searches only read, so the memory is opened read-only; any query error ends with exit code 1.
void runSearch(const SearchOptions& o) {
    const auto tm = openMemory(memory::MemoryAccess::ReadOnly);
    if (o.concordance) {
        const auto found = tm.concordance(o.text, o.limit);
        if (!found) {
            printError(found.error());
            throw CLI::RuntimeError(1);
        }
        for (const auto& u : *found) printUnit(u, std::nullopt);
        // An empty result is not an error: the message goes to stderr and the exit code stays 0.
        if (found->empty()) std::cerr << "varnelle-cli: 记忆库中没有含有这段文字的译文\n";
        return;
    }
    const auto found = tm.fuzzy(o.text, "", o.minMatch, o.limit);
    if (!found) {
        printError(found.error());
        throw CLI::RuntimeError(1);
    }
    for (const auto& m : *found) printUnit(m.unit, m.similarity);
    if (found->empty())
        std::cerr << "varnelle-cli: 记忆库中没有相似度达到 " << o.minMatch << "% 的译文\n";
}

}  // namespace

// Registered both on the app and on "memory", so --memory is accepted before the subcommand and
// after "memory". The file is checked during parsing, so an unusable one stops the command before
// any work starts.
void addMemoryFileOption(CLI::App& command) {
    command
        .add_option_function<std::string>(
            "--memory",
            [](const std::string& file) {
                // The choice is stored before the check, so it is already set when the check's
                // error is printed.
                chosenMemoryFile = PathArgument(file);
                // Opened as a database, a program or a project's file would be changed.
                if (auto usable = checkMemoryFile(chosenMemoryFile->path()); !usable) {
                    printError(usable.error());
                    throw CLI::RuntimeError(1);
                }
            },
            "The translation memory file to use instead of the user's (created when missing)")
        ->type_name("FILE");
}

std::filesystem::path memoryInUse() {
    return memoryFile();
}

// Resolves the memory file and opens it with the given access; an unknown location or an open
// failure ends the command with exit code 1.
memory::TranslationMemory openMemory(memory::MemoryAccess access) {
    const auto file = memoryFile();
    if (file.empty()) {
        printError("无法确定记忆库的位置（没有 HOME 或 APPDATA）：请用 --memory FILE 指定");
        throw CLI::RuntimeError(1);
    }
    auto opened = memory::TranslationMemory::open(file, access);
    if (!opened) {
        printError(opened.error());
        throw CLI::RuntimeError(1);
    }
    return std::move(*opened);
}

// Snapshot of the project's accepted translations, tagged with the program's exchange name; it is
// compared later against a second snapshot.
std::vector<memory::MemoryUnit> acceptedAtOpen(const ProjectTables& tables,
                                               const std::filesystem::path& target) {
    return memory::acceptedUnits(tables,
                                 interchange::exchangeOriginalName(target, tables.codePage));
}

void recordIntoMemory(const ProjectTables& tables, const std::filesystem::path& target,
                      std::span<const memory::MemoryUnit> before) {
    // Only units that differ from the earlier snapshot are recorded; with none, the memory is not
    // even opened.
    const auto units = memory::changedUnits(before, acceptedAtOpen(tables, target));
    if (units.empty()) return;
    const auto file = memoryFile();
    // From here on, failures only print a warning and return, so the calling command still
    // completes.
    if (file.empty()) {
        std::cerr << "varnelle-cli: warning: 无法确定记忆库的位置，译文未存入记忆库\n";
        return;
    }
    auto tm = memory::TranslationMemory::open(file);
    if (!tm) {
        std::cerr << "varnelle-cli: warning: 译文未存入记忆库：" << tm.error().describe() << '\n';
        return;
    }
    const auto added = tm->add(units);
    if (!added) {
        std::cerr << "varnelle-cli: warning: 译文未存入记忆库：" << added.error().describe()
                  << '\n';
        return;
    }
    std::cerr << "记忆库：" << addedText(*added) << '\n';
}

void addMemoryCommand(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "memory",
        "The translation memory shared by all projects: import or export it as TMX, search it");
    // "memory" on its own does nothing, so exactly one of import, export or search is required.
    cmd->require_subcommand(1);
    addMemoryFileOption(*cmd);

    // The FILE value lives in a shared_ptr so the callback can read it after this function
    // returns.
    auto importFile = std::make_shared<PathArgument>();
    auto* import = cmd->add_subcommand("import", "Add the units of a TMX file to the memory");
    import->add_option("FILE", *importFile, "The TMX file")->required();
    import->fallthrough();
    import->callback([importFile] {
        auto tm = openMemory();
    // A large file's progress, on a terminal only.
    int shown = -1;
    memory::ImportProgress progress;
    if (platform::stderrIsTerminal()) {
        progress = [&shown](std::uint64_t read, std::uint64_t size) {
            // An empty file counts as complete. Otherwise, 512 bytes read out of 2048 gives 25.
            const int percent = size == 0 ? 100 : static_cast<int>(read * 100 / size);
            // Redraws only when the whole percent changes, overwriting the line through the
            // carriage return.
            if (percent == shown) return;
            shown = percent;
            std::cerr << "\r导入记忆库：" << percent << "%" << std::flush;
        };
    }
    const auto added = memory::importMemoryTmx(tm, *importFile, progress);
    // Ends the progress line only if one was drawn.
    if (shown >= 0) std::cerr << '\n';
    if (!added) {
        printError(added.error());
        throw CLI::RuntimeError(1);
    }
    std::cout << "导入记忆库：" << addedText(*added) << "（" << pathText(tm.file()) << "）\n";
});

auto exportFile = std::make_shared<PathArgument>();
auto* exportCmd = cmd->add_subcommand("export", "Write every unit of the memory to a TMX file");
exportCmd->add_option("FILE", *exportFile, "The TMX file to write")->required();
exportCmd->fallthrough();
exportCmd->callback([exportFile] {
    // The output path is checked before the memory is opened.
    refuseGuardedOutput(*exportFile, "导出");
    const auto tm = openMemory(memory::MemoryAccess::ReadOnly);
    std::vector<memory::MemoryUnit> leftOut;
    // Units that could not be written are collected in leftOut, not dropped.
    const auto written = memory::exportMemoryTmx(tm, *exportFile, &leftOut);
    if (!written) {
        printError(written.error());
        throw CLI::RuntimeError(1);
    }
    std::cout << "导出记忆库：" << *written << " 条，写入 " << exportFile->text() << '\n';
    // Even though the file was written, a short export lists each missing unit and ends with exit
    // code 1.
    if (!leftOut.empty()) {
        // Every unit the file lacks, by name: a memory is never exported short in silence.
        for (const auto& u : leftOut) {
            std::cerr << "varnelle-cli: 未导出：" << terminalText(u.source) << " → "
                      << terminalText(u.target) << "（" << terminalText(u.language) << "）\n";
        }
        printError("记忆库中 " + std::to_string(leftOut.size()) +
                   " 条译文含有 XML 文件无法保存的控制字符或不是 UTF-8 的字节，未导出（见上）");
        throw CLI::RuntimeError(1);
    }
});

auto search = std::make_shared<SearchOptions>();
auto* searchCmd = cmd->add_subcommand(
    "search",
    "Find the units whose source resembles TEXT, best first (similarity, source, target, "
    "language, program, context; tab-separated)");
searchCmd->add_option("TEXT", search->text, "The source text to look up")->required();
// The minimum similarity is limited to 1–100 percent.
searchCmd->add_option("--min-match", search->minMatch, "Lowest similarity to list, in percent")
    ->check(CLI::Range(1, 100));
searchCmd->add_flag("--concordance", search->concordance,
                    "List the units whose source or target contains TEXT instead (letter "
                    "case ignored), the most recent first");
// The limit is limited to 1–100000 units.
searchCmd->add_option("--limit", search->limit, "At most this many units")
    ->check(CLI::Range(1, 100000));
searchCmd->fallthrough();
searchCmd->callback([search] { runSearch(*search); });
}  // namespace varnelle::cli

}  // namespace varnelle::cli
