#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "patch/restore.hpp"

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
        const std::filesystem::path target = resolvedTargetPath(o->target);
        auto program = readProgram(target);
        if (!program) {
            printError(program.error());
            throw CLI::RuntimeError(1);
        }
        const ProjectPaths paths(target);
        Expected<RestoreResult> result = o->original ? restoreOriginal(paths, *program) : [&] {
            // Only the rows' places count here, not their texts' code page.
            const auto tables = scanProgram(*program, o->deep, CodePage::defaultOne());
            const auto writable = writableRanges(tables.ascii.rows(), tables.unicode.rows(),
                                                 tables.font.rows(), *program);
            return restoreWorkingCopy(paths, *program, writable);
        }();
        if (!result) {
            printError(result.error());
            throw CLI::RuntimeError(1);
        }
        if (!result->restored) {
            printError(result->message);
            throw CLI::RuntimeError(1);
        }
        std::cout << result->message << '\n';
    });
}

}  // namespace varnelle::cli
