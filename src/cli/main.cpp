// varnelle-cli: the workbench's jobs without a window, over the same engine.
#include <CLI/CLI.hpp>
#include <clocale>

#include "commands.hpp"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Varnelle — localization workbench for compiled Visual Basic 5/6 programs"};
    app.require_subcommand(1);
    varnelle::cli::addScanCommand(app);
    varnelle::cli::addTranslateCommand(app);
    varnelle::cli::addExportCommand(app);
    varnelle::cli::addPatchCommand(app);
    varnelle::cli::addRestoreCommand(app);
    varnelle::cli::addCheckCommand(app);
    // A program may be named like an option; "--" ends the options (CLI11 honours it).
    constexpr const char* kDashFooter = "Use -- before a TARGET whose name starts with '-'.";
    app.footer(kDashFooter);
    for (auto* command : app.get_subcommands({})) command->footer(kDashFooter);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
