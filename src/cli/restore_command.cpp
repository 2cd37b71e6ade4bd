/*
 * Implements the "restore" subcommand. It prepares the project without opening its tables, then
 * puts the working copy back either to its state before the last patch run or, with --original, to
 * a copy of the untouched program. Both prepare errors and refused restores end with exit status
 * 1.
 */
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "workspace/project.hpp"

namespace varnelle::cli {

void addRestoreCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        bool original = false;
        bool deep = true;
    };
    auto o = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "restore", "Put the working copy back to its state before the last patch run");
    cmd->add_option("TARGET", o->target, "The VB5/6 program whose project is restored")->required();
    cmd->add_flag("--original", o->original,
                  "Make the working copy a copy of the untouched program again (the current one "
                  "goes into the backup)");
    addScanModeFlags(*cmd, o->deep);
    cmd->callback([o] {
        auto project = Project::prepare({.target = o->target, .deep = o->deep});
        if (!project) {
            printError(project.error());
            throw CLI::RuntimeError(1);
        }
        // Going back to the state before the last run needs to know where the rows lie.
        if (!o->original) project->scan();
        const auto result =
            o->original ? project->restoreOriginal() : project->restoreWorkingCopy();
        // An error from the restore itself.
        if (!result) {
            printError(result.error());
            throw CLI::RuntimeError(1);
        }
        // The restore ran but did not happen; its message says why and goes to stderr.
        if (!result->restored) {
            printError(result->message);
            throw CLI::RuntimeError(1);
        }
        std::cout << result->message << '\n';
    });
}

}  // namespace varnelle::cli
