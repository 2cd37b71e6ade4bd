// varnelle-cli: the workbench's jobs without a window, over the same engine.
#include <CLI/CLI.hpp>
#include <clocale>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands.hpp"
#include "common/version.hpp"
#include "memory_session.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    varnelle::platform::useUtf8Console();
    std::vector<std::string> args = varnelle::platform::utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (auto& a : args) utf8Argv.push_back(a.data());
    utf8Argv.push_back(nullptr);
    CLI::App app{"Varnelle — localization workbench for compiled Visual Basic 5/6 programs"};
    app.set_version_flag("--version", "varnelle-cli " VARNELLE_VERSION_TEXT);
    // Options are written "--name" on every system: a "/" starts a path, never an option
    // (the subcommands inherit this).
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    varnelle::cli::addScanCommand(app);
    varnelle::cli::addTranslateCommand(app);
    varnelle::cli::addExportCommand(app);
    varnelle::cli::addImportCommand(app);
    varnelle::cli::addPatchCommand(app);
    varnelle::cli::addRestoreCommand(app);
    varnelle::cli::addCheckCommand(app);
    varnelle::cli::addFormsCommand(app);
    varnelle::cli::addPseudoCommand(app);
    varnelle::cli::addReportCommand(app);
    varnelle::cli::addGlossaryCommand(app);
    varnelle::cli::addMemoryCommand(app);
    // Before the command: the translation memory every command that uses one takes.
    varnelle::cli::addMemoryFileOption(app);
    // A program may be named like an option; "--" ends the options (CLI11 honours it).
    constexpr const char* kDashFooter = "Use -- before a TARGET whose name starts with '-'.";
    app.footer(kDashFooter);
    for (auto* command : app.get_subcommands({})) command->footer(kDashFooter);
    // A last resort: an exception no command turned into a message ends the command with
    // one, never with an abort.
    try {
        CLI11_PARSE(app, static_cast<int>(args.size()), utf8Argv.data());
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
