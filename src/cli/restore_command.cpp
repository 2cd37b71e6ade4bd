#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "patch/restore.hpp"

namespace varnelle::cli {

void addRestoreCommand(CLI::App& app) {
    auto target = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand("restore", "Put the working copy back to its state before the last patch run");
    cmd->add_option("TARGET", *target, "The VB5/6 program whose project is restored")->required();
    cmd->callback([target] {
        std::error_code ec;
        const ProjectPaths paths(std::filesystem::absolute(*target, ec));
        auto result = restoreWorkingCopy(paths);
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
