#include <CLI/CLI.hpp>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dict/dictionary_export.hpp"
#include "dictionary_session.hpp"

namespace varnelle::cli {

void addExportCommand(CLI::App& app) {
    struct Options {
        std::string target;
        std::string dict;
        bool untranslated = false;
        bool deep = true;
        bool renew = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "export",
        "Open and scan a target, translate it from a dictionary, and write the project's two "
        "dictionaries "
        "(<target>_A.QXD, <target>_D.QXD in VB_Project) from the translated tables");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_option("--dict", opts->dict, "Dictionary to translate from first (serves both tables)")
        ->required();
    cmd->add_flag("--untranslated", opts->untranslated,
                  "Also write entries that stay untranslated");
    addScanModeFlags(*cmd, opts->deep);
    addRenewFlag(*cmd, opts->renew);
    cmd->callback([opts] {
        const DictionarySource source{DictionaryChoice::Basic, opts->dict, true};
        auto project = openScanAndTranslate(opts->target, source, {.deep = opts->deep, .renew = opts->renew});

        // Existing project dictionaries are replaced: asking for the export on the command
        // line is the answer to the overwrite question.
        TerminalPrompts prompts;
        const auto written =
            exportProjectDictionaries(project.tables, project.paths, DictionaryScope{}, opts->untranslated, prompts);
        if (!written) {
            printError(written.error());
            throw CLI::RuntimeError(1);
        }
    });
}

}  // namespace varnelle::cli
