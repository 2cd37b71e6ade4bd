// varnelle-cli: the workbench's jobs without a window, over the same engine.
#include <CLI/CLI.hpp>
#include <clocale>
#include <exception>
#include <iostream>
#include <new>

#include "commands.hpp"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    CLI::App app{"Varnelle — localization workbench for compiled Visual Basic 5/6 programs"};
    app.require_subcommand(1);
    varnelle::cli::addScanCommand(app);
    varnelle::cli::addTranslateCommand(app);
    varnelle::cli::addExportCommand(app);
    varnelle::cli::addImportCommand(app);
    varnelle::cli::addPatchCommand(app);
    varnelle::cli::addRestoreCommand(app);
    varnelle::cli::addCheckCommand(app);
    // A program may be named like an option; "--" ends the options (CLI11 honours it).
    constexpr const char* kDashFooter = "Use -- before a TARGET whose name starts with '-'.";
    app.footer(kDashFooter);
    for (auto* command : app.get_subcommands({})) command->footer(kDashFooter);
    // A last resort: an exception no command turned into a message ends the command with
    // one, never with an abort.
    try {
        CLI11_PARSE(app, argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "varnelle-cli: 内存不足，命令未完成\n";
        return 1;
    } catch (const std::ios_base::failure& e) {
        std::cerr << "varnelle-cli: 读写文件失败：" << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "varnelle-cli: 命令未完成：" << e.what() << '\n';
        return 1;
    }
    return 0;
}
