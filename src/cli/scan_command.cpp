/*
 * Implements the "scan" subcommand: it opens the target, with its project, and prints the three
 * tables as aligned text or as one JSON object.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli_session.hpp"
#include "commands.hpp"
#include "scan/form_names.hpp"
#include "table_output.hpp"

namespace varnelle::cli {

void addScanCommand(CLI::App& app) {
    struct Options {
        PathArgument target;
        bool json = false;
        bool deep = true;
        bool renew = false;
    };
    auto opts = std::make_shared<Options>();
    auto* cmd = app.add_subcommand(
        "scan", "Open a target (project folder, working copy) and list its three tables");
    cmd->add_option("TARGET", opts->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    cmd->add_flag("--json", opts->json, "Print one JSON object instead of text tables");
    addScanModeFlags(*cmd, opts->deep);
    addProjectFlags(*cmd, opts->renew);
    cmd->callback([opts] {
        auto project =
            openForCommand(opts->target, OpenOptions{.deep = opts->deep, .renew = opts->renew});
        // Form names are gathered only for deep JSON output, where they judge each row's usage;
        // otherwise an empty set is passed.
        printTables(
            project.tables(), opts->json, project.deep(),
            opts->json && project.deep() ? formNamesOf(project.program()) : usage::FormNames{});
    });
}

}  // namespace varnelle::cli
