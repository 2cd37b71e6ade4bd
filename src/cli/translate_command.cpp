/*
 * Implements the "translate" subcommand. The callback requires a dictionary source or --memory,
 * then opens and scans the target. In a hook that openScanAndTranslate calls with the opened
 * project, it notes the accepted translations and, with --memory, fills rows from the translation
 * memory. After translation, it records newly accepted translations into the memory unless
 * --no-memory is given, and prints the tables.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dictionary_session.hpp"
#include "memory/project_memory.hpp"
#include "memory_session.hpp"
#include "scan/form_names.hpp"
#include "table_output.hpp"
#include "text/control_characters.hpp"

namespace varnelle::cli {

namespace {

// Fills the rows still to translate from the memory's exact matches, then lists (never
// writes) the best fuzzy match of each row left when the lowest similarity asked is below 100.
void translateFromMemory(Project& project, int minMatch) {
    // Lookups only: a memory the user may not write still serves them.
    const auto tm = openMemory(memory::MemoryAccess::ReadOnly);
    // An error from filling ends the command with exit status 1 before any suggestion is looked
    // up.
    const auto filled = memory::fillFromMemory(project.tables(), tm);
    if (!filled) {
        printError(filled.error());
        throw CLI::RuntimeError(1);
    }
    std::cerr << filled->summaryText() << '\n';
    // Row ids are computed only when a refusal needs one. Each refusal is reported under the id
    // whose table and index match it.
    const auto ids = filled->refused.empty() ? std::vector<interchange::ExchangeRowId>()
                                             : interchange::exchangeRowIds(project.tables());
    for (const auto& refusal : filled->refused) {
        for (const auto& id : ids) {
            if (id.table == refusal.table && id.index == refusal.index)
                std::cerr << "varnelle-cli: " << id.id << "：" << refusal.reason << '\n';
        }
    }
    // A minimum of 100 asks only for exact matches, which the fill above already used.
    if (minMatch >= 100) return;
    const auto suggestions = memory::suggestionsFor(project.tables(), tm, minMatch);
    if (!suggestions) {
        printError(suggestions.error());
        throw CLI::RuntimeError(1);
    }
    // Suggestions go to stderr, leaving stdout for the tables printed afterwards.
    for (const auto& s : *suggestions) {
        std::cerr << "相似译文 " << s.match.similarity << "%  " << s.id << "："
                  << terminalText(s.match.unit.source) << " → " << terminalText(s.match.unit.target)
                  << '\n';
    }
}

}  // namespace

void addTranslateCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        bool basic = false;
        bool project = false;
        PathArgument dict;
        bool json = false;
        bool deep = true;
        bool renew = false;
        bool undecided = false;
        bool memory = false;
        // CLI11 keeps it within 1..100 and accepts it only together with --memory.
        int minMatch = 100;
        bool noMemory = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "translate",
        "Open and scan a target, fill its untranslated entries from the translation memory "
        "and/or a dictionary, list the tables");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    auto* basic = cmd->add_flag("--basic", opts->basic,
                                "Use the basic dictionary QX_Basic.QXD beside the program");
    auto* project =
        cmd->add_flag("--project", opts->project,
                      "Use the project's own dictionaries (<target>_A.QXD and <target>_D.QXD)");
    auto* dict = cmd->add_option("--dict", opts->dict, "Use this dictionary file for both tables");
    basic->excludes(project)->excludes(dict);
    project->excludes(dict);
    auto* memory = cmd->add_flag(
        "--memory", opts->memory,
        "Fill untranslated entries whose original the translation memory holds exactly (status "
        "\"from memory\"), before any dictionary; the memory is the user's, or the file given "
        "as varnelle-cli --memory FILE translate ...");
    cmd->add_option("--min-match", opts->minMatch,
                    "With --memory: also list, without writing them, the best match of at least "
                    "this similarity (percent) for each entry left untranslated")
        ->check(CLI::Range(1, 100))
        ->needs(memory);
    cmd->add_flag("--no-memory", opts->noMemory,
                  "Do not record the project's accepted translations into the translation memory");
    cmd->add_flag("--undecided", opts->undecided,
                  "Also translate string constants the scan left undecided (single words the "
                  "code neither shows nor compares)");
    cmd->add_flag("--json", opts->json, "Print one JSON object instead of text tables");
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        const bool dictionary = opts->basic || opts->project || !opts->dict.empty();
        // Thrown as a validation error, so CLI11 reports it like any other bad command line.
        if (!dictionary && !opts->memory) {
            throw CLI::ValidationError(
                "translate",
                "choose the dictionary: --basic, --project or --dict FILE, or --memory");
        }
        std::optional<DictionarySource> source;
        if (dictionary) {
            // --project sets only the choice. --dict replaces the whole source with the file.
            // --basic keeps the default-constructed source.
            source.emplace();
            if (opts->project)
                source->choice = DictionaryChoice::Project;
            else if (!opts->basic)  // --basic: the basic dictionary of the project's language
                *source = {DictionaryChoice::Basic, opts->dict, true};
            // Set after the choice because the --dict assignment replaces every field, so this
            // value holds for all three sources.
            source->undecided = opts->undecided;
        }
        // What the project held accepted before this run is not recorded again.
        std::vector<memory::MemoryUnit> before;
        // `before` is taken ahead of the memory fill, so it reflects the project exactly as
        // opened.
        const std::function<void(Project&)> first = [&](Project& p) {
            if (!opts->noMemory) before = acceptedAtOpen(p.tables(), opts->target);
            if (opts->memory) translateFromMemory(p, opts->minMatch);
        };
        const auto project = openScanAndTranslate(
            opts->target, source, {.deep = opts->deep, .renew = opts->renew}, first);
        // A memory that cannot be opened or written only warns here; the project is already saved
        // and the command still succeeds.
        if (!opts->noMemory) recordIntoMemory(project.tables(), opts->target, before);
        printTables(
            project.tables(), opts->json, project.deep(),
            opts->json && project.deep() ? formNamesOf(project.program()) : usage::FormNames{});
    });
}

}  // namespace varnelle::cli
