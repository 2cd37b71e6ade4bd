#include <CLI/CLI.hpp>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dictionary_session.hpp"
#include "table_output.hpp"

namespace varnelle::cli {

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
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "translate",
        "Open and scan a target, fill its untranslated entries from a dictionary, list the tables");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    auto* basic = cmd->add_flag("--basic", opts->basic,
                                "Use the basic dictionary QX_Basic.QXD beside the program");
    auto* project =
        cmd->add_flag("--project", opts->project,
                      "Use the project's own dictionaries (<target>_A.QXD and <target>_D.QXD)");
    auto* dict = cmd->add_option("--dict", opts->dict, "Use this dictionary file for both tables");
    basic->excludes(project)->excludes(dict);
    project->excludes(dict);
    cmd->add_flag("--undecided", opts->undecided,
                  "Also translate string constants the scan left undecided (single words the "
                  "code neither shows nor compares)");
    cmd->add_flag("--json", opts->json, "Print one JSON object instead of text tables");
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        if (!opts->basic && !opts->project && opts->dict.empty()) {
            throw CLI::ValidationError("translate",
                                       "choose the dictionary: --basic, --project or --dict FILE");
        }
        DictionarySource source;
        if (opts->project)
            source.choice = DictionaryChoice::Project;
        else if (!opts->basic)  // --basic: the basic dictionary of the project's language
            source = {DictionaryChoice::Basic, opts->dict, true};
        source.undecided = opts->undecided;

        const auto project = openScanAndTranslate(opts->target, source, {.deep = opts->deep, .renew = opts->renew});
        printTables(project.tables(), opts->json, project.deep());
    });
}

}  // namespace varnelle::cli
